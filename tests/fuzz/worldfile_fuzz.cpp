// World files from outside: any bytes as a world file either load or end in
// one of the loader's fatal messages, with every record body read by a class
// that looks keys up, reads numbers, names and tokens; whatever loaded is
// saved, loaded again from the saved file and deleted, all within bounds.
//
// The fatal exit is replaced here: this file defines every function of the
// fatal module, so the engine's own is not linked, and `stop` throws back to
// the fuzzer instead of ending the process.
#include <cstdint>
#include <filesystem>

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct WorldStopped {};

// Reads its body in every way a handler may, then joins the world.
intptr_t probe_fd_read(int32_t id, intptr_t body_arg, intptr_t, intptr_t, intptr_t) {
    auto* body = reinterpret_cast<RecordBody*>(body_arg);
    WorldData* data = world_data(id);
    if (reader_find_key(body, ":level")) reader_read_int(body, &data->class_word);
    if (reader_find_key(body, ":target")) load_symbolic_id(body, &data->spare[0]);
    body->position = 0;
    char token[5];
    for (int step = 0; step < 64 && reader_read_token(body, token, sizeof token); ++step) {
    }
    send1(id, getsym("attach"));
    return id;
}

intptr_t probe_fd_write(int32_t id, intptr_t body_arg, intptr_t, intptr_t, intptr_t) {
    record_body_append(reinterpret_cast<RecordBody*>(body_arg), ":level 1 :target nil");
    return id;
}

fuzz::Files set_up() {
    fuzz::Files files = fuzz::set_up_symbols_and_files("worldfile");
    setup_objects();
    setup_world();
    ClassRecord* probe = create_class(sizeof(ClassRecord), "Probe", sizeof(MobileData), class_mobile);
    declare_method(probe, "fd_read", 2, probe_fd_read);
    declare_method(probe, "fd_write", 2, probe_fd_write);
    // Shapes come from an empty directory of their own: every name but nil
    // is a missing shape, and no input can be read as one.
    const std::string shapes = files.dir + "shapes/";
    std::filesystem::create_directories(shapes);
    setup_shape(shapes.c_str());
    mark_object_ids();
    return files;
}

void load_and_catch(const fuzz::Files& files, const char* name, List* list) {
    try {
        load_worldfile(files.path, name, list);
    } catch (const WorldStopped&) {
        // Records read before the fault stay; they are deleted below.
    }
}

void delete_everything(List* list) {
    kill_all_objects();
    delete_objects_above_mark();
    list_clear(list);
}

}  // namespace

void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw WorldStopped{}; }
void stop_titled(const char*, const char*, ...) { throw WorldStopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = set_up();
    static List* const loaded = list_new();
    if (!fuzz::write_file(files.dir + "in.wld", data, size)) return 0;
    load_and_catch(files, "in.wld", loaded);
    if (list_count(loaded) > 0) {
        try {
            save_worldfile(files.path, "out.wld", loaded);
        } catch (const WorldStopped&) {
        }
        delete_everything(loaded);
        load_and_catch(files, "out.wld", loaded);
    }
    delete_everything(loaded);
    return 0;
}
