// Dead wrecks and rocks: shapes lying where something died, and the plain
// indestructible scenery object. Neither is updated nor takes damage.
#include "sim/scenery/wrecks.h"

#include <cstddef>
#include <strings.h>

#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_normals.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/mode_state.h"
#include "sim/heli/vortak.h"
#include "sim/heli/clip_drawer.h"
#include "sim/scenery/wrecks_local.h"

// Keeps inert shapes in the world: Dead objects come from a world file or are made by new_dead at
// the place of another object, and Rock objects share the same reader. Drawing goes through
// draw_wreck_shape, which picks the routine that cuts the shape at a water plane when asked to.
// init_dead_class has to run before new_dead, which answers 0 while the class is missing.
ClassRecord* class_dead = nullptr;
ClassRecord* class_rock = nullptr;

namespace {

Symbol* inform_new_object_message = nullptr;

intptr_t dead_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_a_world, id, reader);
    // The extents follow the parent's read, which has to supply the shape first.
    set_object_extents(id);
    return id;
}

intptr_t dead_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DeadData* data = dead_data(id);
    if (data == nullptr) return 0;
    draw_wreck_shape(id, data->aworld.world, data->water_clip);
    return 0;
}

// The water plane the wreck is drawn cut at, while it is.
intptr_t dead_get_clip_plane(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DeadData* data = dead_data(id);
    // The pointer leads into the object's own data, so it is good for as long as the object lives.
    return data != nullptr && data->water_clip ? reinterpret_cast<intptr_t>(data->clip_plane) : 0;
}

intptr_t dead_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_a_world, id);
    // Cleared after the parent's create, so that a flag set there does not last.
    if (WorldData* world = world_data(id)) world->base.flags &= ~OBJ_WANTS_UPDATES;
    return id;
}

intptr_t do_nothing(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }

}  // namespace

void draw_wreck_shape(int32_t id, WorldData& world, int32_t water_clip) {
    if (world.shape == nullptr) return;
    // Compared after the update to notice a new source shape; null on the first draw, which
    // therefore counts as a change.
    const ShapeLOD* before = world.instance != nullptr ? world.instance->source : nullptr;
    const Vector position{world.base.x, world.base.y, world.base.z};
    world.instance = update_shape_instance(world.shape, position, world.orientation, world.instance);
    if (world.instance == nullptr) return;
    world.instance->owner = id;
    world.instance->flags = (world.instance->flags & ~0xFFu) | (world.render_flags & 0xFFu);
    // Chosen again at each draw, so a change of water_clip shows at the next one.
    world.instance->draw = water_clip ? draw_owner_clipped_shape : draw_shape_instance;
    if (world.instance->source != before && (world.render_flags & WRECK_SMOOTH_SHADING))
        refresh_element_normals(world.instance);
}

DeadData* dead_data(int32_t id) {
    DeadData* data = instance_as<DeadData>(id);
    // The order matters: the record is dereferenced only after aworld_data has found the object.
    return data != nullptr && aworld_data(id) != nullptr && object_record(id)->object_class != nullptr &&
                   is_of_class(id, class_dead)
               ? data
               : nullptr;
}

bool is_of_class(int32_t id, const ClassRecord* wanted) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || wanted == nullptr) return false;
    // Climbs from the object's class through its parents, so an object of a class derived from the
    // wanted one also passes.
    for (const ClassRecord* c = record->object_class; c != nullptr; c = c->parent)
        if (c == wanted) return true;
    return false;
}

int32_t new_dead(int32_t source, const Matrix* matrix, const char* shape_name) {
    const WorldData* from = world_data(source);
    if (from == nullptr || matrix == nullptr || class_dead == nullptr) return 0;
    const int32_t id = new_object(class_dead);
    DeadData* data = dead_data(id);
    if (data == nullptr) return 0;
    WorldData& world = data->aworld.world;
    // Position and matrix are copied, and orientation points to the copy, so the wreck does not
    // depend on the source afterwards.
    world.base.x = from->base.x;
    world.base.y = from->base.y;
    world.base.z = from->base.z;
    world.matrix = *matrix;
    world.orientation = &world.matrix;
    // No name, an empty one or "NULL" in any case gives a wreck without a shape, which
    // draw_wreck_shape skips.
    const bool none = shape_name == nullptr || shape_name[0] == '\0' || strcasecmp(shape_name, "NULL") == 0;
    world.shape = none ? nullptr : get_shape(shape_name);
    set_object_extents(id);
    attach_object(id);
    video_record_object(id);
    // Sent last, when place, shape and extents are set.
    if (network_game_flag) send2(id, inform_new_object_message, 0);
    return id;
}

int init_dead_class() {
    inform_new_object_message = getsym("inform_new_object");
    class_dead = create_class(sizeof(ClassRecord), "Dead", sizeof(DeadData), class_a_world);
    ClassRecord* c = class_dead;
    declare_method(c, "update", 1, nullptr);
    declare_method(c, "vk_hit", 4, nullptr);
    declare_method(c, "hit", 3, nullptr);
    declare_method(c, "kill", 1, nullptr);
    declare_method(c, "fd_read", 2, dead_fd_read);
    declare_method(c, "is_dead_obj", 1, answer_true);
    declare_method(c, "draw", 1, dead_draw);
    declare_method(c, "get_clip_plane", 1, dead_get_clip_plane);
    declare_method(c, "create", 1, dead_create);
    return 1;
}

int init_rock_class() {
    class_rock = create_class(sizeof(ClassRecord), "Rock", sizeof(AWorldData), class_a_world);
    ClassRecord* c = class_rock;
    declare_method(c, "update", 1, do_nothing);
    declare_method(c, "vk_hit", 4, nullptr);
    declare_method(c, "hit", 3, nullptr);
    declare_method(c, "kill", 1, nullptr);
    // The shared reader touches no Dead field, so it also suits Rock with its plain AWorldData.
    declare_method(c, "fd_read", 2, dead_fd_read);
    return 1;
}
