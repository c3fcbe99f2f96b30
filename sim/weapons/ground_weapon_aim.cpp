// The ballistic aim of a ground gun, and the saved form of the timers and
// the engagement record.
#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/world.h"
#include "sim/objects/a_mobile.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/ground_weapon.h"

namespace {

// Holding t to 2^24 also bounds the lead: t times a 32-bit velocity is at most 2^55, so the sums
// in compute_gun_aim fit.
constexpr int64_t FLIGHT_TIME_MAX = int64_t{1} << 24;  // cs

// Length without a square root: the largest component plus a quarter of the other two. (300, 400,
// 0) gives 400 + 300 / 4 = 475, where the true length is 500.
int64_t approx_3d(int64_t x, int64_t y, int64_t z) {
    x = std::llabs(x), y = std::llabs(y), z = std::llabs(z);
    const int64_t most = std::max({x, y, z});
    return most + (x + y + z - most) / 4;
}

int32_t clamp32(int64_t v) { return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// Both arguments shifted right together until they fit 32 bits.
int32_t atan2_fit(int64_t y, int64_t x) {
    while (std::llabs(y) > INT32_MAX / 2 || std::llabs(x) > INT32_MAX / 2) y /= 2, x /= 2;
    // Halving both keeps their ratio, and so the angle, up to rounding.
    return atan2_angle(y, x);
}

bool get_long(FileHandle* file, int32_t* out) {
    int value = 0;
    if (!sfread_int(file, &value)) return false;
    *out = value;
    return true;
}

}  // namespace

int32_t compute_gun_aim(const Vector& unit, const Vector& target, const Vector& velocity, int32_t muzzle_speed,
                        int32_t aim_at_ground, int32_t* angles, int32_t* flight_time) {
    // Systems of weapon type 0 carry muzzle speed 0; using 1 keeps the division below from
    // faulting.
    const int64_t speed = muzzle_speed != 0 ? muzzle_speed : 1;
    int64_t ty = target.y;
    if (aim_at_ground) {
        // Where the terrain has no height at the target, its own y stays the aim height.
        const int32_t ground = get_terrain_height_normal(target.x, target.z, 1, nullptr);
        if (ground != NO_HEIGHT) ty = ground;
    }
    const int64_t d = approx_3d(int64_t{target.x} - unit.x, ty - unit.y, int64_t{target.z} - unit.z);
    // Longer flights than this no gun makes; the cap keeps the drop in 64 bits.
    const int64_t t = std::clamp<int64_t>(d / speed, -FLIGHT_TIME_MAX, FLIGHT_TIME_MAX);
    // The lead is a single step: t comes from the distance to where the target is now and is not
    // refined for the lead point. At distance 10000 and speed 100, t is 100, so a target moving 5
    // per cs in x is led by 500.
    const int64_t dx = target.x + t * velocity.x - unit.x;
    const int64_t dy = ty + t * velocity.y - unit.y;
    const int64_t dz = target.z + t * velocity.z - unit.z;
    const int64_t ax = std::llabs(dx), az = std::llabs(dz);
    // Horizontal length as the larger side plus half the smaller: 300 and 400 give 550.
    const int64_t h = ax + az - std::min(ax, az) / 2;
    // The barrel is raised by the fall over the flight, t * t / 2 (5000 for t = 100), and by a
    // further 1024 above the target.
    angles[0] = atan2_fit(t * t / 2 + dy + 1024, h);
    angles[1] = atan2_fit(-dx, dz);
    angles[2] = 0;
    if (flight_time != nullptr) *flight_time = clamp32(t);
    // Measured to the lead point itself, without the fall or the 1024 added for the pitch.
    return clamp32(approx_3d(dx, dy, dz));
}

int32_t aim_gr_weapon(int32_t unit, int32_t target, int32_t muzzle_speed, int32_t aim_at_ground, int32_t* angles,
                      int32_t* flight_time) {
    const BaseData* u = base_data(unit);
    const BaseData* t = base_data(target);
    if (t == nullptr) stop("illegal unit aim_gun %d", target);
    // Neither angles nor flight_time is written on this path.
    if (u == nullptr) return 0;
    // Stays zero for a target that is not mobile, which then gets no lead.
    Vector velocity{};
    if (const MobileData* m = mobile_data(target))
        velocity = Vector{m->words[MOBILE_VELOCITY_WORD], m->words[MOBILE_VELOCITY_WORD + 1],
                          m->words[MOBILE_VELOCITY_WORD + 2]};
    return compute_gun_aim(Vector{u->x, u->y, u->z}, Vector{t->x, t->y, t->z}, velocity, muzzle_speed,
                           aim_at_ground, angles, flight_time);
}

void reset_gr_weapon_timers(GrWeaponTimers* timers) { *timers = GrWeaponTimers{}; }

int save_gr_weapon_timers(FileHandle* file, const GrWeaponTimers* timers) {
    char line[16];
    for (const int32_t v : {timers->shot_delay, timers->shots, timers->reload}) {
        std::snprintf(line, sizeof line, "%ld", static_cast<long>(v));
        if (!sfwrite_line(file, line)) return 0;
    }
    return 1;
}

int load_gr_weapon_timers(FileHandle* file, GrWeaponTimers* timers) {
    GrWeaponTimers t{};
    // Read in the order they are saved, into a local, so a short file leaves the caller's timers
    // as they were.
    if (!get_long(file, &t.shot_delay) || !get_long(file, &t.shots) || !get_long(file, &t.reload)) return 0;
    *timers = t;
    return 1;
}

void reset_engagement(Engagement* record) { *record = Engagement{}; }

int save_engagement(FileHandle* file, const Engagement* e) {
    char line[64];
    // Five numbers of up to 11 characters and six spaces make 61, which fits the buffer with its
    // terminator.
    std::snprintf(line, sizeof line, " %d %d %d %d %d ", e->state, e->deadline, e->suppressed, e->seen,
                  e->scan_countdown);
    return sfwrite_line(file, line);
}

// A state outside the cycle's is refused here rather than stopping the
// next engagement step.
int load_engagement(FileHandle* file, Engagement* record) {
    Engagement e{};
    if (!get_long(file, &e.state) || !get_long(file, &e.deadline) || !get_long(file, &e.suppressed) ||
        !get_long(file, &e.seen) || !get_long(file, &e.scan_countdown))
        return 0;
    // ENGAGE_LOCK lies inside the range but is refused as well.
    if (e.state < ENGAGE_OFF || e.state > ENGAGE_LOST || e.state == ENGAGE_LOCK) return 0;
    *record = e;
    return 1;
}
