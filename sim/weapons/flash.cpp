// Flashobj: a flash that moves with its velocity until its lifetime runs
// out. Nothing in the game makes one; a world file may.
#include <algorithm>
#include <cstdint>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/weapons/explosion.h"

// Ages and moves a flash once per update: its lifetime runs down by the frame time, its position
// follows its velocity, and its view element, if there is one, is moved along. flash_data guards
// the update by refusing objects of other classes.
ClassRecord* class_flashobj = nullptr;

namespace {

intptr_t flash_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    FlashData* data = flash_data(id);
    if (data == nullptr) return 0;
    // The test comes before the subtraction: a lifetime of 3 with dt 5 falls to -2 and the flash
    // still moves, then the next update kills it.
    if (data->lifetime < 0) send1(id, world_messages.kill);
    const int32_t dt = frame_delta;
    data->lifetime = static_cast<int32_t>(std::max<int64_t>(int64_t{data->lifetime} - dt, INT32_MIN));
    WorldData& world = data->amobile.mobile.world;
    const int32_t* v = data->amobile.mobile.words + MOBILE_VELOCITY_WORD;
    for (int i = 0; i < 3; ++i)
        (&world.base.x)[i] = static_cast<int32_t>(
            std::clamp<int64_t>((&world.base.x)[i] + int64_t{v[i]} * dt, INT32_MIN, INT32_MAX));
    // The view element needs a valid orientation, so a flash without one uses its own matrix.
    if (world.orientation == nullptr) world.orientation = &world.matrix;
    if (world.instance != nullptr)
        move_view_element(world.instance, Vector{world.base.x, world.base.y, world.base.z}, world.orientation);
    return id;
}

}  // namespace

FlashData* flash_data(int32_t id) {
    FlashData* data = instance_as<FlashData>(id);
    const ObjectRecord* record = object_record(id);
    // The class must match exactly; an object of a derived class gives null too.
    return data != nullptr && record != nullptr && record->object_class == class_flashobj ? data : nullptr;
}

int init_Flashobj_class() {
    class_flashobj = create_class(sizeof(ClassRecord), "Flashobj", sizeof(FlashData), class_a_mobile);
    declare_method(class_flashobj, "update", 1, flash_update);
    declare_method(class_flashobj, "remove", 1, recycling_remove);
    return 1;
}
