// Ground unit snapshot text through load_state: after a well-formed Animate
// part, any text loads a unit that saves again and runs a few frames, or is
// refused (answer 0 or a fatal message), without a fault.
#include <string>

#include "dunmoss/files/tokens.h"
#include "tests/fuzz/ai_grunit_fuzz.h"

namespace {

// The Animate part of a unit's snapshot.
std::string animate_part(const fuzz::Files& f) {
    const int32_t id = new_object(class_grunit);
    FileHandle* out = sfopen(f.path, "part.txt", "w");
    class_send2(class_animate, id, getsym("save_state"), reinterpret_cast<intptr_t>(out));
    sfclose(out);
    delete_object(id);
    FileHandle* in = sfopen(f.path, "part.txt", "r");
    std::string text;
    for (int c = sfgetc(in); c >= 0; c = sfgetc(in)) text += static_cast<char>(c);
    sfclose(in);
    return text.substr(text.find('\n') + 1);  // after the class name
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = grunit_fuzz::set_up("ai_grunit_state");
    static const std::string prefix = animate_part(f);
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
