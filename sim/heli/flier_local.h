// Shared by the FLIER widget's sources: integer helpers over the frame time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "dunmoss/runtime/clock.h"

struct FlierData;
struct MobileData;

namespace flier {

inline int32_t saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}
// rate x frame_ms / 1024, toward zero.
inline int32_t over_frame(int64_t rate) { return saturate(rate * frame_ms / 1024); }
inline int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }
// The larger of |x|, |z| plus half the smaller.
inline int32_t horizontal_length(int64_t x, int64_t z) {
    const int64_t a = magnitude(x), b = magnitude(z);
    return saturate(a > b ? a + b / 2 : b + a / 2);
}
// The same on coordinates divided by 128, then times 128.
inline int32_t coarse_horizontal_length(int64_t x, int64_t z) {
    return saturate(int64_t{horizontal_length(x / 128, z / 128)} * 128);
}
// The terrain height at a point, 0 where there is none.
int32_t terrain_or_zero(int32_t x, int32_t z);
// The host's rotation from the widget's heading, pitch and roll.
void rebuild_matrix(MobileData& m, const FlierData& f);

}  // namespace flier

// The handlers of flier_fall.cpp and flier_avoid.cpp.
intptr_t flier_dying_routine(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t flier_idle(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t flier_accept_blast(int32_t id, intptr_t offer, intptr_t, intptr_t, intptr_t);
intptr_t flier_inform_avoidance(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t flier_remove_from_avoidance(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t flier_update_avoidance(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
