// "formatn.ftn": any bytes give a formation list holding "TRANSIT" whose
// slots lie within the distances and angles the flight can turn, or the
// reader's fatal message.
#include <cstdlib>

#include "sim/ai/formations.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objects_fuzz::run_reader("ai_formations", "formatn.ftn", data, size, [](FileHandle* file) {
        read_formations(file, "formatn.ftn");
        if (find_formation("TRANSIT") == nullptr || formation_count() > MAX_FORMATIONS) std::abort();
        for (int32_t i = 0; i < formation_count(); ++i)
            for (const FormationSlot& s : formation_at(i)->slots)
                if (s.distance < 0 || s.distance > FORMATION_DISTANCE_LIMIT || s.angle < -FORMATION_ANGLE_LIMIT ||
                    s.angle > FORMATION_ANGLE_LIMIT)
                    std::abort();
    });
    free_formations();
    return 0;
}
