// "eniheli.dat": any bytes give types, or the reader's fatal message with
// the file closed; never an overrun or a value that overflowed its unit.
#include <cstdlib>

#include "tests/fuzz/ai_eniheli_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files& f = eniheli_fuzz::set_up("ai_eniheli_types");
    if (!fuzz::write_file(f.dir + "eniheli.dat", data, size)) return 0;
    try {
        read_eniheli_types(f.path, "eniheli.dat");
        for (const EniheliType& t : eniheli_types()) {
            if (t.centre_height < 0 || find_eniheli_type(t.name.c_str()) != &t) std::abort();
            for (int s = 0; s < 2; ++s)
                if (t.weapon_system[static_cast<size_t>(s)] >= 2) std::abort();
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    free_eniheli_types();
    return 0;
}
