// A ground vehicle's planner state text through load_tmap: any text is
// refused (0) or loads a map whose path can be steered along, moved on and
// saved again, over ground whose walls the input's first bytes lay out.
#include <cstring>
#include <string>

#include "dunmoss/files/tokens.h"
#include "sim/ai/gnav.h"
#include "tests/fuzz/objects_fuzz.h"

namespace {

uint64_t wall_bits = 0;

// Walls repeating every 8 texels each way.
int32_t patterned_ground(int32_t x, int32_t z) {
    return static_cast<int32_t>((wall_bits >> (((x & 7) << 3) | (z & 7))) & 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < sizeof wall_bits) return 0;
    std::memcpy(&wall_bits, data, sizeof wall_bits);
    gnav_blocked_test = patterned_ground;
    const fuzz::Files& f = objects_fuzz::files("ai_gnav_state");
    objects_fuzz::run_reader("ai_gnav_state", "tmap.txt", data + sizeof wall_bits, size - sizeof wall_bits,
                             [&f](FileHandle* file) {
                                 Tmap map{};
                                 if (load_tmap(&map, file) == 0) return;
                                 if (tmap_queue_count(&map) > 0) {
                                     Vector first{}, second{};
                                     get_next_waypoints(&map, &first, &second);
                                     const TmapEntry e = tmap_queue_entry(&map, 0);
                                     const Vector at{texel_centre(map.origin_x + e.x), 0,
                                                     texel_centre(map.origin_z + e.z)};
                                     advance_tmapqueue(&map, &at);
                                 }
                                 FileHandle* out = sfopen(f.path, "again.txt", "w");
                                 save_tmap(&map, out);
                                 sfclose(out);
                                 shift_tmapqueue(&map, map.goal_x, 0, map.goal_z, 0, 0, 0);
                             });
    return 0;
}
