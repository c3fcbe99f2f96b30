// "easyheli.dat": any bytes give a parameter set the flight model can fly
// with, or the reader's fatal message; never a division by zero or a
// conversion out of range.
#include <cmath>
#include <cstdlib>

#include "sim/heli/easy_heli.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objects_fuzz::run_reader("heli_easyheli", "easyheli.dat", data, size, [](FileHandle* file) {
        EasyHeliParams p{};
        read_easyheli_file(file, "easyheli.dat", &p);
        // What every flight step divides by and converts.
        if (p.draft_speed == 0 || p.climb_draft_speed == 0 || p.max_lift <= 0 || p.max_speed <= 0 ||
            p.gnd_effect_height <= 0 || !std::isfinite(p.drag))
            std::abort();
    });
    return 0;
}
