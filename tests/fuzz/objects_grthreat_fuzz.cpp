// "grthreat.dat": any bytes fill rows within the table or end in the
// reader's fatal message; a threat lookup on every row stays defined.
#include "sim/objects/common.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objects_fuzz::run_reader("objects_grthreat", "grthreat.dat", data, size, [](FileHandle* file) {
        read_ground_threats(file);
        for (const GroundThreatRow& row : ground_threat_table) {
            // The lookup of get_ground_threat, at both ends and between.
            for (int64_t d : {int64_t{row.near_range} + 1, int64_t{row.far_range} - 1, int64_t{0}}) {
                if (d <= row.near_range || d >= row.far_range) continue;
                const int64_t sum = (d - row.near_range) * row.far_value + int64_t{row.near_value} * (row.far_range - d);
                (void)(sum / (int64_t{row.far_range} - row.near_range));
            }
        }
    });
    return 0;
}
