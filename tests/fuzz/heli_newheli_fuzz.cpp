// "new_heli.dat": any bytes give flight types whose figures the autopilot
// can fly with (tables filled, nothing it divides by at 0), or the reader's
// fatal message; never an endless table build or a value out of range.
#include <cstdlib>

#include "sim/heli/flier.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objects_fuzz::run_reader("heli_newheli", "new_heli.dat", data, size, [](FileHandle* file) {
        read_heli_data(file, "new_heli.dat");
        for (int32_t handle = 1; handle <= flier_type_count(); ++handle) {
            const FlierType& t = *flier_type(handle);
            if (t.ground_accel <= 0 || t.max_ground_speed <= 0 || t.max_vertical_speed <= 0 || t.max_yaw_rate <= 0 ||
                t.ground_table[FLIER_GROUND_TABLE - 1].deceleration == 0 ||
                t.vertical_table[FLIER_VERTICAL_TABLE - 1].deceleration == 0)
                std::abort();
        }
    });
    free_heli_data();
    return 0;
}
