// The firing solution's two helpers: the impact predictor, which flies a
// scratch rocket ahead in 250 ms steps, and the lob angle for a distance.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/world.h"
#include "sim/weapons/rocket.h"

namespace {

constexpr int32_t QUARTER_TURN = 16384;
// The reach's own angle, asin(1/2): what a target beyond the reach gets.
constexpr int32_t ACOS_HALF_INDEX = 2048;

}  // namespace

int32_t predict_rocket_impact(int32_t firer, int32_t* impact, int32_t index) {
    const WorldData* shooter = world_data(firer);
    if (shooter == nullptr || impact == nullptr) return 1;
    // A scratch rocket, never attached: only its flight fields are used.
    RocketData scratch{};
    const int32_t from[3] = {shooter->base.x, shooter->base.y, shooter->base.z};
    const Matrix& m = shooter->orientation != nullptr ? *shooter->orientation : shooter->matrix;
    scratch.motor_time = ROCKET_MOTOR_MS;
    WorldData& world = scratch.weapon.amobile.mobile.world;
    world.matrix = m;
    world.orientation = &world.matrix;
    scratch.weapon.weapon_index = index;
    for (int i = 0; i < 3; ++i) {
        // The launch speed of a real rocket, so the prediction meets it.
        const int32_t v = static_cast<int32_t>((int64_t{m.m[static_cast<size_t>(6 + i)]} * ROCKET_LAUNCH_SPEED) >> 12);
        weapon_words(scratch.weapon)[WEAPON_VELOCITY_WORD + i] = v;
        (&world.base.x)[i] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{from[i]} + v, INT32_MIN, INT32_MAX));
        scratch.fine_velocity[i] = v * 1024;
        scratch.aim[i] = ROCKET_NO_AIM;
    }
    weapon_words(scratch.weapon)[WEAPON_SPEED_WORD] = ROCKET_SPEED_FIELD;
    int32_t elapsed = 0;
    while (elapsed < PREDICT_LIMIT_MS) {
        elapsed += PREDICT_STEP_MS;
        if (rocket_flight_step(scratch, PREDICT_STEP_MS) == 0) break;
    }
    impact[0] = world.base.x;
    impact[1] = world.base.y;
    impact[2] = world.base.z;
    return std::min(elapsed / 10, PREDICT_LIMIT_MS / 10);
}

int32_t rocket_elevation(int32_t firer, const int32_t* target, const Matrix*) {
    const WorldData* shooter = world_data(firer);
    const WeaponRow* row = weapon_row(ROCKET_ELEVATION_ROW);
    if (shooter == nullptr || target == nullptr || row == nullptr) return 0;
    const int64_t h = view_approx_length((int64_t{target[0]} - shooter->base.x) / 128,
                                    (int64_t{target[1]} - shooter->base.y) / 128,
                                    (int64_t{target[2]} - shooter->base.z) / 128);
    const int64_t a = row->speed;
    const int64_t reach = a * a / 128;
    if (reach == 0) return 0;
    const int64_t x = h <= reach ? h * 4096 / reach / 2 : ACOS_HALF_INDEX;
    return QUARTER_TURN - acos_table[static_cast<size_t>(x)];
}
