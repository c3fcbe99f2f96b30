// Unit parameter files: any text read into a fresh ground unit fills it or
// ends in a fatal message, and the unit then runs a few frames without a
// fault.
#include "tests/fuzz/ai_grunit_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = grunit_fuzz::set_up("ai_grunit_params");
    if (!fuzz::write_file(f.dir + "fuzz.prm", data, size)) return 0;
    const int32_t id = new_object(class_grunit);
    try {
        grall_read_param_file(id, "fuzz.prm");
        attach_object(id);
        grunit_fuzz::run_frames(id);
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    objects_fuzz::clear_animated();
    return 0;
}
