// "weight.dat": any bytes give ten records whose bonuses the mode choice
// can use (weights not below 0, durations of at least 1 cs), or the
// reader's fatal message.
#include <cstdlib>

#include "sim/ai/aimodes.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool read = false;
    objects_fuzz::run_reader("ai_weight", "weight.dat", data, size, [&](FileHandle* file) {
        read_ai_weights(file, "weight.dat");
        read = true;
    });
    if (read)
        for (const AiWeightRecord& record : ai_weights)
            if (record.bonus_weight < 0 || record.bonus_duration < 1) std::abort();
    return 0;
}
