// Infantry from outside text: byte 0 picks a MEN entry of a ground-data
// file, a parameter file read into a man, or snapshot text through
// load_state after a well-formed Animate part. Each makes a man that runs a
// few frames (his death included), or ends in a fatal message, without a
// fault.
#include <string>

#include "dunmoss/files/tokens.h"
#include "tests/fuzz/ai_grunit_fuzz.h"

namespace {

// Frames, then a killing hit and the frames of his death.
void live_and_die(int32_t id) {
    grunit_fuzz::run_frames(id);
    if (man_data(id) == nullptr) return;
    send4(id, getsym("vk_hit"), 0, 100, 1);
    grunit_fuzz::run_frames(id);
}

int32_t read_entry(const fuzz::Files& f) {
    const fuzz::OpenFile in(f.path, "ground.dat", "r");
    return file_read_man(in.handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = grunit_fuzz::set_up("ai_man");
    grunit_fuzz::add_men(f);
    static const std::string prefix = grunit_fuzz::animate_part(f, class_man);
    if (size == 0) return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    try {
        switch (data[0] % 3) {
        case 0:
            if (fuzz::write_file(f.dir + "ground.dat", text, size - 1)) live_and_die(read_entry(f));
            break;
        case 1: {
            if (!fuzz::write_file(f.dir + "fuzz.dat", text, size - 1)) break;
            const int32_t id = new_object(class_man);
            world_data(id)->shape = get_shape("crate.fsd");
            grall_read_param_file(id, "fuzz.dat");
            attach_object(id);
            live_and_die(id);
            break;
        }
        default: {
            std::string state = prefix;
            state.append(text, size - 1);
            if (!fuzz::write_file(f.dir + "state.txt", state.data(), state.size())) break;
            const int32_t id = new_object(class_man);
            bool loaded;
            {
                const fuzz::OpenFile in(f.path, "state.txt", "r");
                loaded = send2(id, getsym("load_state"), reinterpret_cast<intptr_t>(in.handle)) == id;
            }
            if (loaded) {
                attach_object(id);
                live_and_die(id);
            }
        }
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    objects_fuzz::clear_animated();
    return 0;
}
