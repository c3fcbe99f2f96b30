// Explode: the class every atlas-animated billboard derives from. This file
// holds what the sprite animations use of it: the instance fields, drawing,
// the atlas frame and the state text.
#include "sim/weapons/explode.h"
#include "sim/weapons/explosion.h"

#include <cstddef>

#include "dunmoss/files/tokens.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"

// Supplies the drawing, texture stepping and saved state of animated billboards. Drawing creates
// or refreshes the shape instance held in the object's world data, and the frame setters then
// change that instance's texture corners, so they have no effect before a first draw. The update
// method registered here, explode_update, advances the time and picks the frame. Saving and
// loading pass through A_Mobile first and then handle this class's own fields in one fixed order.
ClassRecord* class_explode = nullptr;

namespace {

intptr_t explode_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ExplodeData* data = explode_data(id);
    if (data == nullptr) return 0;
    WorldData& world = data->amobile.mobile.world;
    if (world.shape == nullptr) return 0;
    ViewElement* before = world.instance;
    const Vector position{world.base.x, world.base.y, world.base.z};
    // The old pointer was kept above to tell a new instance from a reused one: only a new one is
    // scaled, so the size is not applied again at each draw.
    world.instance = update_shape_instance(world.shape, position, world.orientation, world.instance);
    if (world.instance == nullptr) return 0;
    world.instance->owner = id;
    // Only the low 8 flag bits are replaced: 0x1203 with render flags 10 becomes 0x120A.
    world.instance->flags = (world.instance->flags & ~0xFFu) | (world.render_flags & 0xFFu);
    if (world.instance != before) scale_view_element(world.instance, data->size);
    return 0;
}

intptr_t explode_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    ExplodeData* data = explode_data(id);
    if (data == nullptr || class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    // The load method reads the values by position, so a change of order or count here must be
    // made there too.
    const bool ok = world_printf(out, "%ld\n%ld\n", long{data->reserved_first}, long{data->reserved_second}) &&
                    world_printf(out, "%f\n", static_cast<double>(data->size)) &&
                    world_printf(out, "%ld\n%ld\n%ld\n%ld\n", long{data->reserved_third}, long{data->moving},
                                 long{data->elapsed}, long{data->frame_time});
    return ok ? 1 : 0;
}

intptr_t explode_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    ExplodeData* data = explode_data(id);
    if (data == nullptr || class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    int first = 0, second = 0, third = 0, moving = 0, elapsed = 0, frame_time = 0;
    float size = 0;
    // Everything goes into locals first, so a failed read leaves this class's fields alone, though
    // A_Mobile's part has already been loaded by then.
    if (!sfread_int(in, &first) || !sfread_int(in, &second) || !sfread_float(in, &size) ||
        !sfread_int(in, &third) || !sfread_int(in, &moving) || !sfread_int(in, &elapsed) ||
        !sfread_int(in, &frame_time))
        return 0;
    *data = ExplodeData{data->amobile, first, second, size, third, moving, elapsed, frame_time};
    return 1;
}

}  // namespace

ExplodeData* explode_data(int32_t id) {
    ExplodeData* data = instance_as<ExplodeData>(id);
    // The test is for an A_Mobile rather than for class Explode itself, so objects of derived
    // classes are accepted.
    return data != nullptr && amobile_data(id) != nullptr ? data : nullptr;
}

void set_explode_frame(int32_t id, int32_t frame) {
    const WorldData* world = world_data(id);
    if (world == nullptr || world->instance == nullptr || world->instance->kind != E_SHAPE ||
        world->instance->instance == nullptr)
        return;
    set_atlas_frame(world->instance->instance->polygons, frame);
}

void set_atlas_frame(GPolygon* polygon, int32_t frame) {
    if (polygon == nullptr) return;
    // The second remainder brings negative frames into range: -1 gives cell 15, and 17 gives cell
    // 1.
    const int32_t cell = ((frame % EXPLODE_FRAMES) + EXPLODE_FRAMES) % EXPLODE_FRAMES;
    const int32_t u = (cell % EXPLODE_ATLAS_COLUMNS) * EXPLODE_CELL;
    const int32_t v = (cell / EXPLODE_ATLAS_COLUMNS) * EXPLODE_CELL;
    // Frame 6 is column 2, row 1, so u runs from 32768 to 49151 and v from 16384 to 32767. The 1
    // taken off keeps the far edges out of the neighbouring cell. The polygon must have room for
    // four corners.
    const TexturePair corners[4] = {
        {u, v}, {u + EXPLODE_CELL - 1, v}, {u + EXPLODE_CELL - 1, v + EXPLODE_CELL - 1}, {u, v + EXPLODE_CELL - 1}};
    for (int i = 0; i < 4; ++i) polygon->uv[static_cast<size_t>(i)] = corners[i];
}

int init_Explode_class() {
    class_explode = create_class(sizeof(ClassRecord), "Explode", sizeof(ExplodeData), class_a_mobile);
    ClassRecord* c = class_explode;
    declare_method(c, "draw", 1, explode_draw);
    declare_method(c, "update", 1, explode_update);
    declare_method(c, "save_state", 2, explode_save_state);
    declare_method(c, "load_state", 2, explode_load_state);
    declare_method(c, "remove", 1, recycling_remove);
    // Each machine makes its own explosions from letters: never ghosts.
    declare_method(c, "update_ghost", 1, nullptr);
    declare_method(c, "update_letter", 3, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    return 1;
}
