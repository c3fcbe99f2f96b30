// World: an object that can be placed in the world, with an orientation, a
// shape drawn through a detail-level instance, extents and an update
// countdown. Its file handlers are in worldfile.cpp.
#include "dunmoss/world/world.h"

#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"

// Lets an object stand in the world: handlers for placing, drawing, saving, loading and removing
// it, bound to message names by make_world_class, which needs class_base to exist already.
// Handlers reach their record by id through world_data. Attach and detach change OBJ_ATTACHED
// together with the world's lists and refuse a repeat. Loading restores the record and then
// attaches by message, while destroying drops the view element kept from drawing, detaches, and
// ends in Base's own handler.
ClassRecord* class_world = nullptr;

namespace {

// The shape name in a state text: 31 characters at most.
constexpr int STATE_SHAPE_NAME_MAX = 31;

intptr_t world_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WorldData* data = world_data(id);
    if (data == nullptr) return 0;
    data->orientation = &data->matrix;
    data->matrix = identity_matrix;
    return 1;
}

intptr_t world_attach(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WorldData* data = world_data(id);
    if (data == nullptr || (data->base.flags & OBJ_ATTACHED) != 0) return 0;
    // The flag is read at this moment: setting OBJ_WANTS_UPDATES on an object already attached
    // does not put it on the update list.
    join_world_lists(id, (data->base.flags & OBJ_WANTS_UPDATES) != 0);
    data->base.flags |= OBJ_ATTACHED;
    return 1;
}

intptr_t world_detach(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WorldData* data = world_data(id);
    if (data == nullptr || (data->base.flags & OBJ_ATTACHED) == 0) return 0;
    // A handler may detach others while being told; the walk copes as the
    // passes do.
    {
        PassWalk walk(world_list(), true);
        for (int32_t other = walk.step(); other != 0; other = walk.step()) {
            send2(other, world_messages.detaching, id);
        }
    }
    // Looked up afresh, as a handler run by the walk may have changed or removed the object.
    data = world_data(id);
    if (data == nullptr) return 0;
    // The lists are left before the flags are cleared, because the update flag decides whether the
    // update list is searched. Once cleared, it must be set again before the next attach.
    leave_world_lists(id, (data->base.flags & OBJ_WANTS_UPDATES) != 0);
    data->base.flags &= ~(OBJ_ATTACHED | OBJ_DYING | OBJ_WANTS_UPDATES);
    return 1;
}

intptr_t world_detaching(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }

// An object deleted without the kill list (delete_objects_above_mark, or a
// direct delete_object) leaves no trace behind: its view element, which
// points at its matrix, goes, and it leaves the world's lists.
intptr_t world_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (WorldData* data = world_data(id); data != nullptr && data->instance != nullptr) {
        remove_view_element(data->instance);
        data->instance = nullptr;
    }
    // Sent as a message so that a derived class's own detach runs; World's detach does nothing for
    // an object not attached. It comes before Base's handler because it still reads the instance
    // data.
    send1(id, world_messages.detach);
    leave_kill_list(id);
    return class_chain_send1(class_base, id);
}

// An object does not hit itself: if the first argument is its own id the result is 0, otherwise
// the second is handed back unchanged.
intptr_t world_hit(int32_t id, intptr_t a, intptr_t b, intptr_t, intptr_t) { return a == id ? 0 : b; }

intptr_t world_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    kill_object(id);
    return id;
}

// Base's part comes first, then nine matrix entries, radius, height offset, saved word and shape
// name, the order world_load_state reads. The first failed write stops the rest.
intptr_t world_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_send2(class_base, id, world_messages.save_state, file) == 0) return 0;
    const WorldData* data = world_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    const auto& m = data->matrix.m;
    const int ok = world_printf(out, "%d %d %d %d %d %d %d %d %d\n", m[0], m[1], m[2], m[3], m[4], m[5],
                                m[6], m[7], m[8]) &&
                   world_printf(out, "%ld\n%ld\n%ld\n", long{data->radius}, long{data->height_offset},
                                long{data->saved_word}) &&
                   write_quoted_line(data->shape != nullptr ? data->shape->name : "", out);
    return ok ? id : 0;
}

intptr_t world_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_send2(class_base, id, world_messages.load_state, file) == 0) return 0;
    WorldData* data = world_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    data->orientation = &data->matrix;
    // A set OBJ_ATTACHED would make World's attach, sent below, do nothing.
    data->base.flags &= ~(OBJ_ATTACHED | OBJ_DYING | OBJ_WANTS_UPDATES);
    int values[12] = {};
    for (int i = 0; i < 12; ++i) {
        if (!sfread_int(in, &values[i])) return 0;
    }
    std::memcpy(data->matrix.m.data(), values, sizeof(int32_t) * MATRIX_ROTATION_SIZE);
    data->radius = values[9];
    data->height_offset = values[10];
    data->saved_word = values[11];
    char shape_name[STATE_SHAPE_NAME_MAX + 1];
    const int length = read_quoted(shape_name, STATE_SHAPE_NAME_MAX, in);
    if (length < 0) return 0;
    // An empty name, written when there was no shape, leaves the object's present shape in place.
    if (length > 0) data->shape = get_shape(shape_name, 0);
    send1(id, world_messages.attach);
    return id;
}

}  // namespace

WorldData* world_data(int32_t id) { return instance_as<WorldData>(id); }

// The element's low byte is the owner's: the render flags replace it (and
// may set driver bits above it).
intptr_t world_draw_shape(int32_t id) {
    WorldData* data = world_data(id);
    if (data == nullptr || data->shape == nullptr) return 0;
    const Vector position{data->base.x, data->base.y, data->base.z};
    // The former element is passed in and the result kept, so the next frame carries on with it
    // and world_destroy can remove it.
    data->instance = update_shape_instance(data->shape, position, data->orientation, data->instance);
    if (data->instance != nullptr) {
        data->instance->owner = id;
        // With element flags 0x1234 and render flags 0x05 the result is 0x1205.
        data->instance->flags = (data->instance->flags & ~0xFFu) | data->render_flags;
    }
    return 1;
}

namespace {

intptr_t world_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    world_draw_shape(id);
    return 0;
}

}  // namespace

void make_world_class() {
    // A record of exactly sizeof(ClassRecord) carries no class-wide data.
    class_world = create_class(sizeof(ClassRecord), "World", sizeof(WorldData), class_base);
    declare_method(class_world, "destroy", 1, world_destroy);
    declare_method(class_world, "reset", 1, world_reset);
    declare_method(class_world, "attach", 1, world_attach);
    declare_method(class_world, "detach", 1, world_detach);
    declare_method(class_world, "detaching", 2, world_detaching);
    declare_method(class_world, "draw", 1, world_draw);
    declare_method(class_world, "hit", 3, world_hit);
    declare_method(class_world, "kill", 1, world_kill);
    declare_method(class_world, "save_state", 2, world_save_state);
    declare_method(class_world, "load_state", 2, world_load_state);
    declare_method(class_world, "file_read", 2, world_file_read);
    declare_method(class_world, "fd_read", 2, world_fd_read);
    declare_method(class_world, "file_write", 2, world_file_write);
    declare_method(class_world, "fd_write", 2, world_fd_write);
    declare_method(class_world, "video_kill", 1, world_kill);
}
