// Mobile: a world object that moves. Its ten words are the moving classes'
// own; the engine only keeps them with the state.
#include <cstdint>

#include "dunmoss/files/tokens.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"

// Extends World's handlers for moving objects: reset, save and load first run World's version on
// the same object and go on only if it answers nonzero. Reset then marks the object as mobile,
// while save and load carry ten further integers behind World's text. The collision and recording
// messages get fixed answers. class_world has to exist with its methods declared before
// make_mobile_class runs, since its handlers are copied then.
ClassRecord* class_mobile = nullptr;

namespace {

intptr_t mobile_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (class_send1(class_world, id, world_messages.reset) == 0) return 0;
    // OR-ed in after World's reset, so the flags that reset leaves are kept.
    world_data(id)->base.flags |= OBJ_MOBILE;
    return 1;
}

intptr_t answer_nothing(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

intptr_t answer_one(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

intptr_t mobile_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return world_draw_shape(id); }

intptr_t mobile_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_send2(class_world, id, world_messages.save_state, file) == 0) return 0;
    const int32_t* w = mobile_data(id)->words;
    auto* out = reinterpret_cast<FileHandle*>(file);
    // World's part is already in the file, so the load handler must let World read first and then
    // take the ten words in this same order.
    const int ok = world_printf(out, "%ld %ld %ld\n", long{w[0]}, long{w[1]}, long{w[2]}) &&
                   world_printf(out, "%d %d %d\n", w[3], w[4], w[5]) &&
                   world_printf(out, "%ld %ld %ld\n", long{w[6]}, long{w[7]}, long{w[8]}) &&
                   world_printf(out, "%ld\n", long{w[9]});
    return ok ? id : 0;
}

intptr_t mobile_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_send2(class_world, id, world_messages.load_state, file) == 0) return 0;
    MobileData* data = mobile_data(id);
    if (data == nullptr) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    for (int32_t& word : data->words) {
        int value = 0;
        if (!sfread_int(in, &value)) return 0;
        // Words are stored as they arrive: if the fifth cannot be read, the first four have
        // already been replaced.
        word = value;
    }
    return id;
}

// Recording is never switched on: the handlers answer as a silent recorder.
intptr_t mobile_video_record(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

intptr_t mobile_chain_to_world(int32_t id, intptr_t body, intptr_t, intptr_t, intptr_t) {
    // Chains by the message now running, which is how one handler serves both fd_read and
    // fd_write. World's answer is dropped and the id returned instead.
    class_chain_send2(class_world, id, body);
    return id;
}

}  // namespace

MobileData* mobile_data(int32_t id) { return instance_as<MobileData>(id); }

void make_mobile_class() {
    // Messages not declared below keep the handler copied from World.
    class_mobile = create_class(sizeof(ClassRecord), "Mobile", sizeof(MobileData), class_world);
    declare_method(class_mobile, "reset", 1, mobile_reset);
    declare_method(class_mobile, "check_collide", 1, answer_nothing);
    declare_method(class_mobile, "collide", 2, answer_nothing);
    declare_method(class_mobile, "draw", 1, mobile_draw);
    declare_method(class_mobile, "save_state", 2, mobile_save_state);
    declare_method(class_mobile, "load_state", 2, mobile_load_state);
    declare_method(class_mobile, "video_record", 2, mobile_video_record);
    declare_method(class_mobile, "video_replay", 2, mobile_video_record);
    declare_method(class_mobile, "video_silent", 1, answer_one);
    declare_method(class_mobile, "fd_read", 2, mobile_chain_to_world);
    declare_method(class_mobile, "fd_write", 2, mobile_chain_to_world);
}

void video_record_close() {}
void video_record_frame() {}
void video_record_object(int32_t) {}
void video_record_removal(int32_t) {}
