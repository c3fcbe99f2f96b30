// Saved states of the steered missiles Guided and Hellfire: the first byte
// picks the class, the rest is load_state text; either the missile is
// filled or the load is refused, then it is drawn and flown a few frames
// (seeking, steering, the laser's loft and dive) without an overrun.
#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/weapons/guided.h"
#include "tests/fuzz/weapons_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = weapons_fuzz::set_up("weapons_guided_state");
    static Symbol* load_state = getsym("load_state");
    if (size == 0) return 0;
    const int32_t id = new_object((data[0] & 1) != 0 ? class_hellfire : class_guided);
    try {
        if (fuzz::write_file(f.dir + "fuzz.state", data + 1, size - 1)) {
            FileHandle* in = sfopen(f.path, "fuzz.state", "r");
            if (in != nullptr) {
                try {
                    send2(id, load_state, reinterpret_cast<intptr_t>(in));
                } catch (...) {
                    sfclose(in);
                    throw;
                }
                sfclose(in);
            }
        }
        attach_object(id);
        for (int frame = 0; frame < 3; ++frame) {
            draw_world_objects();
            update_world_objects();
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    objects_fuzz::clear_animated();
    return 0;
}
