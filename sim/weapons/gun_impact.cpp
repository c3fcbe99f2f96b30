// Gun impact prediction for the HUD's pipper.
#include "sim/weapons/gun_impact.h"

#include <algorithm>
#include <limits>

#include "dunmoss/maths/matrix.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/weapon.h"

namespace {

constexpr int32_t STEP = 10;  // cs

int32_t saturate(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

int predict_gun_impact(const int32_t* position, const Matrix* matrix, const WeaponRow* row, int32_t* out) {
    if (position == nullptr || matrix == nullptr || row == nullptr || out == nullptr) return 0;
    const int64_t s = row->speed;
    int64_t v[3], p[3];
    for (int i = 0; i < 3; ++i) {
        // The matrix has 4096 as 1. The round starts one centisecond of flight ahead of the given
        // position.
        v[i] = matrix->m[6 + i] * s / 4096;
        p[i] = position[i] + v[i];
    }
    for (int32_t t = row->lifetime; t > 0; t -= STEP) {
        const int64_t w = v[1];
        v[1] -= STEP;
        p[0] += STEP * v[0];
        // This equals STEP times the speed after the fall: w = 50 gives 500 - 100 = 400, or 10 *
        // 40.
        p[1] += STEP * w - STEP * STEP;
        p[2] += STEP * v[2];
        const int32_t g = get_terrain_height(saturate(p[0]), saturate(p[2]));
        if (g == NO_HEIGHT) continue;
        if (p[1] < g) {
            // Steps back along the last velocity to ground level. At 200 below ground, falling at
            // 40, that is 5 cs, so a forward speed of 500 takes off 2500. The test avoids a
            // division by zero.
            if (v[1] != 0) {
                p[0] += v[0] * (g - p[1]) / v[1];
                p[2] += v[2] * (g - p[1]) / v[1];
            }
            out[0] = saturate(p[0]);
            out[1] = g;
            out[2] = saturate(p[2]);
            return 1;
        }
    }
    return 0;
}
