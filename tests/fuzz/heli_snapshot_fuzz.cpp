// Vortak snapshot text: any text loaded into a helicopter read from a plain
// record loads, or is refused (0), or ends in a fatal message; the levels
// it leaves stay within their ranges.
#include <cstddef>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "tests/fuzz/heli_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (heli_fuzz::set_up("heli_snapshot"), true);
    (void)ready;
    static Symbol* load_state = getsym("load_state");
    const fuzz::Files& f = objects_fuzz::files("heli_snapshot");
    try {
        const char body[] = ":Type VORTAK 2 ";
        const int32_t id = heli_fuzz::read_vortak("Vortak2", body, sizeof body - 1);
        if (fuzz::write_file(f.dir + "state.txt", data, size)) {
            if (FileHandle* in = sfopen(f.path, "state.txt", "r")) {
                if (send2(id, load_state, reinterpret_cast<intptr_t>(in)) != 0) {
                    const VortakData* v = vortak_data(id);
                    for (const VortakComponentRecord& c : v->components)
                        if (c.level < 0 || c.level > 4) std::abort();
                    if (v->rotor_level < 0 || v->rotor_level > VORTAK_FULL_LEVEL) std::abort();
                }
                sfclose(in);
            }
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    heli_fuzz::clear();
    return 0;
}
