// Dieing: an object placed in a world file that falls until it reaches the
// ground, where it explodes and leaves a wreck.
#include <algorithm>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/objects/common.h"
#include "sim/scenery/wrecks_local.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/weapons_placeholder.h"

// Null until init_dieing_class has run; dieing_update checks ids against it.
ClassRecord* class_dieing = nullptr;

namespace {

constexpr int32_t DIEING_EXPLOSION_KIND = 0;
constexpr int32_t DEFAULT_DURATION = -1;
// World units in a metre.
constexpr int32_t METRE = 1024;

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Falls one frame at a time and returns early until the object is below the terrain; then it
// explodes, leaves a wreck and is killed, in that order.
intptr_t dieing_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    MobileData* data = is_of_class(id, class_dieing) ? mobile_data(id) : nullptr;
    if (data == nullptr) stop("unsafe data at %s:%d\n", "Sim\\Dieing", 63);
    const int32_t ft = frame_delta;
    WorldData& world = data->world;
    int32_t* v = data->words + DEBRIS_VELOCITY_WORD;
    // Velocity changes before the move, so this frame's pull already counts: from rest with ft 20
    // it becomes -20 and the object drops 400 units.
    v[1] = saturate(int64_t{v[1]} - ft);
    world.base.x = saturate(int64_t{world.base.x} + int64_t{v[0]} * ft);
    world.base.y = saturate(int64_t{world.base.y} + int64_t{v[1]} * ft);
    world.base.z = saturate(int64_t{world.base.z} + int64_t{v[2]} * ft);
    const Vector position{world.base.x, world.base.y, world.base.z};
    if (world.instance != nullptr) move_view_element(world.instance, position, world.orientation);
    const int32_t terrain = get_terrain_height(world.base.x, world.base.z);
    const int32_t h = terrain == NO_HEIGHT ? 0 : terrain;
    // Exactly at ground height still counts as falling; the landing comes once y is below it.
    if (world.base.y >= h) return 0;
    // Back up to the surface, so that explosion and wreck both stand on the ground.
    world.base.y = h;
    const int32_t radius = get_explode_radius(id);
    // Without an explode radius the half width serves instead. The division is between integers,
    // so 1536 units give a size of 1.0, not 1.5.
    const float size = static_cast<float>((radius != 0 ? radius : world.half_width) / METRE);
    const int32_t at[3] = {world.base.x, world.base.y, world.base.z};
    const int32_t still[3] = {};
    new_explosion(at, still, &size, DIEING_EXPLOSION_KIND, DEFAULT_DURATION, 1);
    // Needs the object's orientation and shape name, so it precedes the kill message.
    new_dead(id, world.orientation, world.shape != nullptr ? world.shape->name : nullptr);
    send1(id, world_messages.kill);
    return 0;
}

intptr_t dieing_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    world_draw_shape(id);
    return 0;
}

// The parent reads the object's record first; the extents are then set from what was read.
intptr_t dieing_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_a_mobile, id, reader);
    set_object_extents(id);
    return id;
}

}  // namespace

int init_dieing_class() {
    // Dieing adds no fields of its own, so the instance size is that of the parent's data.
    class_dieing = create_class(sizeof(ClassRecord), "Dieing", sizeof(AMobileData), class_a_mobile);
    ClassRecord* c = class_dieing;
    declare_method(c, "draw", 1, dieing_draw);
    declare_method(c, "update", 1, dieing_update);
    declare_method(c, "vk_hit", 4, nullptr);
    declare_method(c, "hit", 3, nullptr);
    declare_method(c, "fd_read", 2, dieing_fd_read);
    return 1;
}
