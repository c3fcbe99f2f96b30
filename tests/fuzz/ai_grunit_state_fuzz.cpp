// Ground unit snapshot text through load_state: after a well-formed Animate
// part, any text loads a unit that saves again and runs a few frames, or is
// refused (answer 0 or a fatal message), without a fault.
#include <string>

#include "dunmoss/files/tokens.h"
#include "tests/fuzz/ai_grunit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = grunit_fuzz::set_up("ai_grunit_state");
    static const std::string prefix = grunit_fuzz::animate_part(f, class_grunit);
    static Symbol* load_state = getsym("load_state");
    static Symbol* save_state = getsym("save_state");
    std::string text = prefix;
    text.append(reinterpret_cast<const char*>(data), size);
    if (!fuzz::write_file(f.dir + "state.txt", text.data(), text.size())) return 0;
    const int32_t id = new_object(class_grunit);
    FileHandle* in = sfopen(f.path, "state.txt", "r");
    try {
        if (send2(id, load_state, reinterpret_cast<intptr_t>(in)) == id) {
            FileHandle* out = sfopen(f.path, "again.txt", "w");
            send2(id, save_state, reinterpret_cast<intptr_t>(out));
            sfclose(out);
            attach_object(id);
            grunit_fuzz::run_frames(id);
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    sfclose(in);
    objects_fuzz::clear_animated();
    return 0;
}
