// The FLIER widget: its installer, the autopilot step and its controllers,
// the landing test and the type binding.
#include "sim/heli/flier.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/geometry.h"
#include "sim/heli/easy_heli.h"
#include "sim/heli/easy_heli_local.h"
#include "sim/heli/flier_local.h"
#include "sim/objects/a_mobile.h"
#include "sim/terrain/terrain.h"

using flier::horizontal_length;
using flier::magnitude;
using flier::over_frame;
using flier::rebuild_matrix;
using flier::saturate;

namespace {

// Two of these make 32760, the bound wrap_flier_angle keeps angles within, so flier_direction_cap
// can split the range into a front and a rear quarter.
constexpr int32_t QUARTER = 16380;  // a quarter turn in the widget's wrapping
constexpr int32_t LOOK_AHEAD = 102400;
constexpr int32_t CLIMB_HEIGHT = 25600;
constexpr int32_t CLIMB_START = 12800;
constexpr int32_t FAST = 5120;
constexpr int32_t FLOOR_FAST = 12800;
constexpr int32_t REST_REACH = 20480;
constexpr int32_t REST_LOW = 5120;
constexpr int32_t NEAR_DISTANCE = 10240;
constexpr int32_t VIEWER_SINK_BAND = 204800;
constexpr int32_t VIEWER_SINK_STEP = 20480;
constexpr int32_t LEAD_MS = 5000;
constexpr int32_t WEAVE_FACTOR = 4;
constexpr int32_t SCALE = 10000;

// The symbol is looked up on the first call and kept, so later calls to flier_data skip the name
// search.
Symbol* flier_field_name() {
    static Symbol* name = getsym("FLIER");
    return name;
}

// The floating-point root can be one off for large values, so the two loops walk it to the exact
// floor. isqrt(15) gives 3 and isqrt(16) gives 4.
int64_t isqrt(uint64_t v) {
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
    while (r > 0 && r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return static_cast<int64_t>(r);
}

// Zero counts as positive. Callers multiply the sign by a root that is itself zero then, or
// compare a product with zero, so that choice has no effect.
int64_t sign_of(int64_t v) { return v < 0 ? -1 : 1; }

// Bundles the records one step works on. at() returns a reference into the mobile's own base data,
// so writing through it moves the object.
struct Host {
    FlierData* f;
    MobileData* m;
    const FlierType* t;
    BaseData& at() const { return m->world.base; }
};

// (x, z) turned by an angle about the vertical, as the engine turns vectors.
void turn_xz(int64_t x, int64_t z, int32_t angle, int64_t& out_x, int64_t& out_z) {
    // Sines and cosines are scaled by 4096, hence the division. Forward (0, 1) turned by an angle
    // becomes (-sin, cos), which is why headings in this file come from atan2_angle with x
    // negated. Turning by minus the heading gives body axes, with z along the nose.
    const int64_t s = sin_angle(angle), c = cos_angle(angle);
    out_x = (x * c - z * s) / 4096;
    out_z = (z * c + x * s) / 4096;
}

void update_speed(FlierData& f) { f.speed = horizontal_length(f.velocity[0], f.velocity[2]); }

// Sums in 64 bits and saturates, so a position at the edge of the range cannot wrap round. Height
// is left to flier_vertical_step.
void move_position(BaseData& at, const int32_t* velocity) {
    at.x = saturate(int64_t{at.x} + over_frame(velocity[0]));
    at.z = saturate(int64_t{at.z} + over_frame(velocity[2]));
}

int32_t clamp_abs(int32_t value, int32_t limit) { return std::clamp(value, -limit, limit); }

// ---- the autopilot step's pieces

void flier_wanted_height(const Host& h, int32_t a) {
    // Updates wanted_height, an absolute height, for a wanted height `a` above the ground. It
    // keeps the old value while that lies in a band around `a`, so small bumps do not move the
    // helicopter up and down.
    FlierData& f = *h.f;
    const BaseData& at = h.at();
    // Velocity is per 1024 ms, so this is the ground covered in five seconds. The loop samples the
    // terrain five and ten seconds ahead, and g never falls below 0.
    const int64_t sx = int64_t{f.velocity[0]} * LEAD_MS / 1024, sz = int64_t{f.velocity[2]} * LEAD_MS / 1024;
    int64_t g = 0;
    for (int step = 1; step <= 2; ++step)
        g = std::max<int64_t>(g, flier::terrain_or_zero(saturate(at.x + step * sx), saturate(at.z + step * sz)));
    const int64_t half = a >> 4;
    // The band takes its bottom from the higher ground and its top from the lower. With a = 16000,
    // terrain 2000 and g = 5000, half is 1000 and low is 20000. The top would be 19000, so it is
    // raised to low and the band shrinks to the single height 20000.
    const int64_t low = std::max<int64_t>(int64_t{a} + f.terrain - half, a + g - half);
    const int64_t high = std::max<int64_t>(low, std::min<int64_t>(a + g + half, int64_t{a} + f.terrain + half));
    if (f.wanted_height >= low && f.wanted_height <= high) return;
    const int64_t middle = (low + high) / 2;
    // A higher target is taken at once. A lower one waits until the ground is falling away or the
    // helicopter is slow, so it does not sink while flying fast toward level or rising ground.
    if (f.terrain < f.prev_terrain || f.speed < FAST || middle > f.wanted_height) f.wanted_height = saturate(middle);
}

// Flies toward d, which may itself move with velocity v, at no more than cap as the asked speed.
// Each axis is braked by move_axis on its own. Returns the horizontal distance left after the
// move.
int32_t flier_move_step(const Host& h, const int32_t* d, const int32_t* v, int32_t cap) {
    FlierData& f = *h.f;
    const FlierType& t = *h.t;
    BaseData& at = h.at();
    int64_t o[2];
    for (int axis = 0; axis < 2; ++axis) {
        const int i = axis * 2;
        // Where the point will be in five seconds, as an offset from here. v is in world units per
        // cs, so v = 10 becomes 1024 in speed units and 5000 world units of lead.
        const int64_t lead = (int64_t{v[i]} * 1024 / 10) * LEAD_MS / 1024;
        o[axis] = int64_t{d[i]} + lead - (i == 0 ? at.x : at.z);
    }
    // The offset doubles as a speed per second, so the cap is converted from 1024 ms to 1000 ms
    // here and back in the move_axis call. A cap of 10240 gives a limit of 10000. A shorter offset
    // is used as it stands and gives a slower approach.
    const int64_t limit = int64_t{cap} * 1000 / 1024;
    if (flier::coarse_horizontal_length(o[0], o[1]) > limit) {
        // The offset is scaled down before it is normalised. The unit vector has length 4096,
        // which the next two lines divide out.
        Vector unit{saturate(o[0] / 128), 0, saturate(o[1] / 128)};
        vector_normalise(unit);
        o[0] = int64_t{unit.x} * limit / 4096;
        o[1] = int64_t{unit.z} * limit / 4096;
    }
    for (int axis = 0; axis < 2; ++axis) {
        const int i = axis * 2;
        // Braking is measured to the point itself. The led offset only shapes the speed asked for.
        const int32_t distance = saturate(int64_t{d[i]} - (i == 0 ? at.x : at.z));
        move_axis(f.velocity[i], f.accel[i], t.ground_jerk, distance, v[i], saturate(o[axis] * 1024 / 1000),
                  t.ground_accel, t.ground_table, FLIER_GROUND_TABLE);
        f.velocity[i] = clamp_abs(f.velocity[i], t.max_ground_speed);
    }
    move_position(at, f.velocity);
    update_speed(f);
    return flier::coarse_horizontal_length(int64_t{d[0]} - at.x, int64_t{d[2]} - at.z);
}

// One weave axis: toward `aim`, the acceleration's aim scaled by `factor`.
void weave_axis(int64_t& v, int64_t& accel, int64_t aim, int32_t jerk, int32_t max_accel, int32_t factor) {
    // Below, the wanted acceleration is the one that the jerk can wind down to zero just as the
    // gap closes, sqrt(2 x factor x jerk x gap). The division by 16 and the factor 4 cancel. With
    // factor 8, jerk 100 and gap 2500 it is 2000, and 2000 squared / (2 x 800) is 2500 again.
    const int64_t gap = aim - v;
    int64_t wanted = isqrt(static_cast<uint64_t>(magnitude(2 * factor * int64_t{jerk} * gap)) / 16) * sign_of(gap) * 4;
    wanted = std::clamp<int64_t>(wanted, -int64_t{factor} * max_accel, int64_t{factor} * max_accel);
    int32_t a = saturate(accel);
    approach_value(a, saturate(wanted), saturate(int64_t{factor} * jerk));
    accel = a;
    v += over_frame(accel);
}

// Flies toward d while swinging from side to side. Velocity and acceleration are turned into a
// frame whose z axis points at d, steered there, and turned back before they are stored. The
// forward axis aims at the cap whatever the distance, so this step does not brake for the
// destination.
int32_t flier_weave_step(const Host& h, const int32_t* d, int32_t cap) {
    FlierData& f = *h.f;
    const FlierType& t = *h.t;
    BaseData& at = h.at();
    const int32_t b = atan2_angle(int64_t{at.x} - d[0], int64_t{d[2]} - at.z);
    int64_t vx, vz, ax, az;
    turn_xz(f.velocity[0], f.velocity[2], -b, vx, vz);
    turn_xz(f.accel[0], f.accel[2], -b, ax, az);
    // The sideways axis gets eight times the type's acceleration and jerk. The side flips on
    // sideways speed, not on position: once vx passes FLIER_WEAVE_SPEED one way, the next frame
    // aims the other way.
    weave_axis(vx, ax, f.weave_side == 1 ? FLIER_WEAVE_SPEED : -FLIER_WEAVE_SPEED, t.ground_jerk, t.ground_accel, 8);
    if (vx > FLIER_WEAVE_SPEED) f.weave_side = 0;
    if (vx < -FLIER_WEAVE_SPEED) f.weave_side = 1;
    weave_axis(vz, az, std::min(cap, t.max_ground_speed), t.ground_jerk, t.ground_accel, 1);
    int64_t wx, wz;
    turn_xz(vx, vz, b, wx, wz);
    f.velocity[0] = clamp_abs(saturate(wx), t.max_ground_speed);
    f.velocity[2] = clamp_abs(saturate(wz), t.max_ground_speed);
    turn_xz(ax, az, b, wx, wz);
    f.accel[0] = saturate(wx), f.accel[2] = saturate(wz);
    move_position(at, f.velocity);
    update_speed(f);
    return flier::coarse_horizontal_length(int64_t{d[0]} - at.x, int64_t{d[2]} - at.z);
}

// Steers y toward commanded_height, which new_auto_fly must have set earlier in the same step. The
// speed limit passed on carries the sign of the direction.
void flier_vertical_step(const Host& h, int32_t id) {
    FlierData& f = *h.f;
    const FlierType& t = *h.t;
    BaseData& at = h.at();
    const int64_t d = int64_t{f.commanded_height} - at.y;
    int32_t limit = t.max_vertical_speed;
    if (d < 0) {
        limit = -t.max_vertical_speed;
        // The viewpoint helicopter sinks more slowly the closer it gets to its height. At 204799
        // above it the divisor is 1, at 102400 it is 6 and at 10240 it is 10.
        if (viewer_object() == id && -d < VIEWER_SINK_BAND)
            limit = saturate(-t.max_vertical_speed / ((d + VIEWER_SINK_BAND) / VIEWER_SINK_STEP + 1));
    }
    move_axis(f.velocity[1], f.accel[1], t.vertical_jerk, saturate(d), 0, limit, t.vertical_accel, t.vertical_table,
              FLIER_VERTICAL_TABLE);
    at.y = saturate(int64_t{at.y} + over_frame(f.velocity[1]));
}

int32_t flier_aim_pitch(const Host& h, const int32_t* look, int32_t pitch) {
    const FlierData& f = *h.f;
    const BaseData& at = h.at();
    const int64_t b = flier::terrain_or_zero(look[0], look[2]);
    const int64_t rx = (int64_t{look[0]} - at.x) / 128, ry = (int64_t{look[1]} - b - at.y) / 128,
                  rz = (int64_t{look[2]} - at.z) / 128;
    int64_t side, forward;
    turn_xz(rx, rz, -f.heading, side, forward);
    // A point abeam or behind gives no usable elevation, so the pitch from the motion stands.
    if (forward <= 0) return pitch;
    const int32_t e = atan2_angle(ry, horizontal_length(rx, rz));
    const int32_t range = h.t->pitch_aim_range;
    // The aim may pull the pitch only pitch_aim_range away from what the motion asks, and never
    // past max_pitch. With pitch -1000 and range 2000, an elevation of 5000 gives 1000. The range
    // must not be negative, since std::clamp needs its bounds in order.
    pitch = std::clamp(e, pitch - range, pitch + range);
    return clamp_abs(pitch, h.t->max_pitch);
}

// sign(k) k^2 / 10000 of a value clamped to +-10000.
int64_t shaped(int64_t k) {
    // Keeps the sign and weakens small values: 5000 becomes 2500 and -5000 becomes -2500, while
    // 10000 stays.
    k = std::clamp<int64_t>(k, -SCALE, SCALE);
    return k * magnitude(k) / SCALE;
}

// E' = E + (10000 - |E|) x ((v x 10000 / top) / 2) / 10000, then x limit / 10000.
int64_t blended(int64_t e, int64_t v, int32_t top, int32_t limit) {
    // Speed fills only the room that acceleration leaves. At top speed with e = 0 the result is
    // half the limit, with e = 2500 it is 6250 / 10000 of it, and with e = 10000 the speed adds
    // nothing.
    return (e + (SCALE - magnitude(e)) * ((v * SCALE / top) / 2) / SCALE) * limit / SCALE;
}

void clamp_tilt(int32_t& angle, int32_t& rate) {
    // The limit is a sixth of the wrap, 60 degrees. The rate is dropped at the stop, otherwise it
    // would have to be wound down before the angle could leave the limit.
    if (angle > FLIER_TILT_LIMIT || angle < -FLIER_TILT_LIMIT) {
        angle = clamp_abs(angle, FLIER_TILT_LIMIT);
        rate = 0;
    }
}

// Reads the velocity from the mobile's words, not from the FLIER record, so it has to run after
// new_auto_fly has written those words and rebuilt the matrix.
void fill_readout(const MobileData& m) {
    PlayerFlightReadout& r = player_flight_readout;
    const BaseData& at = m.world.base;
    r.position[0] = at.x, r.position[1] = at.y, r.position[2] = at.z;
    for (int i = 0; i < 3; ++i) r.velocity[i] = m.words[MOBILE_VELOCITY_WORD + i];
    r.matrix = m.world.orientation;
}

// Flies one frame of an order. It settles the height and speed cap, moves the helicopter, lifts it
// off the floor, then derives heading, pitch and roll from the new motion and publishes matrix and
// velocity. The attitude must come last because it reads the velocity and acceleration left by the
// move. Returns the horizontal distance left, and also 0 when a record or the flight type is
// missing.
intptr_t flier_new_auto_fly(int32_t id, intptr_t order_address, intptr_t, intptr_t, intptr_t) {
    FlierData* f = flier_data(id);
    MobileData* m = mobile_data(id);
    if (f == nullptr || m == nullptr) return 0;
    const FlierType* t = flier_type(f->type);
    if (t == nullptr) {
        // One flag serves all helicopters, so only the first one without a type is traced instead
        // of every one in every frame.
        static bool told = false;
        if (!told) debug_trace("FLIER", "new_auto_fly: helicopter %d has no flight type; not flown", id);
        told = true;
        return 0;
    }
    // No order at all becomes an all-zero one: no destination and a speed limit of 0, so the
    // helicopter brakes and holds its height above the terrain.
    const FlierOrder order = order_address != 0 ? *reinterpret_cast<const FlierOrder*>(order_address) : FlierOrder{};
    const Host h{f, m, t};
    BaseData& at = h.at();

    const int32_t zero[3] = {0, 0, 0};
    const int32_t* v = order.target_velocity != nullptr ? order.target_velocity : zero;
    int32_t look[3];
    int32_t aim = 0;
    if (order.face != nullptr) {
        std::copy(order.face, order.face + 3, look);
        aim = order.aim;
    } else if (order.dest != nullptr) {
        std::copy(order.dest, order.dest + 3, look);
    } else {
        // With nothing to look at, a point straight ahead keeps the nose where it is.
        Vector ahead{at.x, at.y, at.z};
        move_along_heading(ahead, LOOK_AHEAD, f->heading);
        look[0] = ahead.x, look[1] = ahead.y, look[2] = ahead.z;
    }
    // Orders give the limit in world units per cs, so 50 becomes 5120. Negative limits other than
    // -1 end up as 0 in the line after.
    int32_t cap = order.speed_limit == -1
                      ? t->max_ground_speed
                      : saturate(std::min<int64_t>(int64_t{order.speed_limit} * 1024 / 10, t->max_ground_speed));
    cap = std::max(cap, 0);
    // Without a destination the target is the present place and height above terrain. d[1] is a
    // height above the ground, unlike at.y, which is absolute.
    int32_t d[3] = {at.x, saturate(int64_t{at.y} - f->terrain), at.z};
    if (order.dest != nullptr) std::copy(order.dest, order.dest + 3, d);

    if (order.climb != 0) {
        d[1] = std::max(d[1], CLIMB_HEIGHT);
        // The forward cap stays 0 until there are 12800 units under the helicopter, so a climb
        // starts upward before it heads off.
        if (int64_t{at.y} - f->terrain < CLIMB_START) cap = 0;
        flier_wanted_height(h, d[1]);
        // Only a climb respects min_height, the height the avoidance pass asks for. The other
        // branch follows the terrain directly, but still updates wanted_height, so a later climb
        // starts from a current value.
        f->commanded_height = std::max(f->min_height, f->wanted_height);
    } else {
        flier_wanted_height(h, d[1]);
        f->commanded_height = saturate(int64_t{f->terrain} + d[1]);
    }

    const int32_t motion = atan2_angle(-int64_t{f->velocity[0]}, f->velocity[2]);
    // Flying sideways or backwards is slower, so the cap shrinks with the angle between nose and
    // motion.
    cap = std::min(cap, flier_direction_cap(*t, magnitude(wrap_flier_angle(int64_t{f->heading} - motion))));

    const int32_t result = order.weave != 0 ? flier_weave_step(h, d, cap) : flier_move_step(h, d, v, cap);

    flier_vertical_step(h, id);
    // Must be saved before terrain is refreshed. The next call compares the two in
    // flier_wanted_height to see whether the ground is falling.
    f->prev_terrain = f->terrain;
    f->terrain = flier::terrain_or_zero(at.x, at.z);

    // Above FAST the floor is 12800 over the terrain at the new position; at or below it, the
    // helicopter may come down to its clearance plus 200.
    const int64_t floor = f->speed > FAST ? int64_t{f->terrain} + FLOOR_FAST
                                          : int64_t{f->clearance} + f->terrain + FLIER_GROUND_MARGIN;
    if (at.y < floor) {
        at.y = saturate(floor);
        f->velocity[1] = 0;
    }

    // Heading: toward the look point, or along the motion when the speed is
    // more than the nose may carry that way.
    int32_t toward = f->heading;
    // A look point exactly at the helicopter's place has no direction, so the heading is kept.
    if (look[0] != at.x || look[2] != at.z) toward = atan2_angle(-(int64_t{look[0]} - at.x), int64_t{look[2]} - at.z);
    const int32_t allowed = flier_direction_cap(*t, magnitude(wrap_flier_angle(int64_t{toward} - motion)));
    steer_angle(f->speed > allowed ? motion : toward, f->heading, f->yaw_rate, t->yaw_accel, t->max_yaw_rate);

    // Weaving multiplies the pitch and roll rates and accelerations by four. The yaw limits stay
    // as they are.
    const int32_t factor = order.weave != 0 ? WEAVE_FACTOR : 1;
    int64_t vb_x, vb_z, ab_x, ab_z;
    turn_xz(f->velocity[0], f->velocity[2], -f->heading, vb_x, vb_z);
    turn_xz(f->accel[0], f->accel[2], -f->heading, ab_x, ab_z);
    int64_t e = shaped(ab_z * SCALE / t->ground_accel);
    // Braking tilts the nose half as strongly as speeding up. Forward motion gives a negative
    // pitch, nose down: steady flight at top speed asks for -max_pitch / 2.
    if (e < 0) e /= 2;
    int32_t pitch = saturate(-blended(e, vb_z, t->max_ground_speed, t->max_pitch));
    if (aim != 0) pitch = flier_aim_pitch(h, look, pitch);
    // Close to the destination and low, the pitch settles to the rest pitch unless the motion asks
    // for a stronger one. Squares compare the sizes whatever the signs.
    if (order.climb == 0 && result < REST_REACH && int64_t{at.y} - f->terrain < REST_LOW &&
        int64_t{pitch} * pitch < int64_t{f->rest_pitch} * f->rest_pitch)
        pitch = f->rest_pitch;
    steer_angle(pitch, f->pitch, f->pitch_rate, saturate(int64_t{t->pitch_accel} * factor),
                saturate(int64_t{t->max_pitch_rate} * factor));
    clamp_tilt(f->pitch, f->pitch_rate);

    // The roll: only x matters, and turning about x keeps it.
    const int64_t n = shaped(ab_x * SCALE / t->ground_accel);
    const int32_t roll = saturate(blended(n, vb_x, t->max_ground_speed, t->max_roll));
    steer_angle(roll, f->roll, f->roll_rate, saturate(int64_t{t->roll_accel} * factor),
                saturate(int64_t{t->max_roll_rate} * factor));
    clamp_tilt(f->roll, f->roll_rate);

    rebuild_matrix(*m, *f);
    // Back from speed units to world units per cs, so 5120 is published as 50.
    for (int i = 0; i < 3; ++i) m->words[MOBILE_VELOCITY_WORD + i] = saturate(int64_t{f->velocity[i]} * 10 / 1024);
    m->words[MOBILE_SPEED_WORD] =
        approx_length_3d({m->words[MOBILE_VELOCITY_WORD], m->words[MOBILE_VELOCITY_WORD + 1],
                          m->words[MOBILE_VELOCITY_WORD + 2]});
    if (viewer_object() == id) fill_readout(*m);
    return result;
}

// Argument: the (x, z) pair of a landing place.
intptr_t flier_have_I_landed(int32_t id, intptr_t place, intptr_t, intptr_t, intptr_t) {
    const BaseData* at = base_data(id);
    const FlierData* f = flier_data(id);
    const auto* xz = reinterpret_cast<const int32_t*>(place);
    if (at == nullptr || f == nullptr || xz == nullptr) return 0;
    // The viewpoint helicopter counts as landed much farther from the place than the others.
    const int32_t reach = viewer_object() == id ? FLIER_LANDED_REACH_VIEWER : FLIER_LANDED_REACH;
    if (horizontal_length(int64_t{at->x} - xz[0], int64_t{at->z} - xz[1]) > reach) return 0;
    const int64_t ground = flier::terrain_or_zero(at->x, at->z);
    // The ground is taken under the helicopter, not at the landing place. With ground 1000 and
    // clearance 500, any height up to 3748 passes. Speed is not tested.
    return int64_t{at->y} - (ground + f->clearance + FLIER_GROUND_MARGIN) <= FLIER_LANDED_HEIGHT ? 1 : 0;
}

// Arguments: type name, clearance, rest pitch.
intptr_t flier_setup_my_flier_data(int32_t id, intptr_t name, intptr_t clearance, intptr_t rest_pitch, intptr_t) {
    FlierData* f = flier_data(id);
    MobileData* m = mobile_data(id);
    if (f == nullptr || m == nullptr) return 0;
    Angles angles{};
    angles_from_matrix(m->world.orientation != nullptr ? m->world.orientation : &m->world.matrix, angles);
    // The cast folds an angle from 0 to 65535 into the signed range, so 49152 becomes -16384. The
    // heading is set before the type is looked up, so it changes even when an unknown name makes
    // this return 0; type, clearance, rest pitch, pitch and roll then stay as they were.
    f->heading = wrap_flier_angle(static_cast<int16_t>(angles.heading));
    const int32_t handle = flier_type_handle(reinterpret_cast<const char*>(name));
    if (handle == 0) return 0;
    f->type = handle;
    f->clearance = static_cast<int32_t>(clearance);
    f->rest_pitch = static_cast<int32_t>(rest_pitch);
    // The placed attitude stands: the world file or the flight model set it,
    // and the player's flight model flies on from it.
    f->pitch = wrap_flier_angle(static_cast<int16_t>(angles.pitch));
    f->roll = wrap_flier_angle(static_cast<int16_t>(angles.roll));
    return 1;
}

// Answers both save_flier and load_flier with the object's own id and leaves the record untouched.
intptr_t flier_answer_self(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }

}  // namespace

void flier::rebuild_matrix(MobileData& m, const FlierData& f) {
    Matrix rotation;
    matrix_set_angles(&rotation, Angles{f.pitch, f.heading, f.roll});
    Matrix* target = m.world.orientation != nullptr ? m.world.orientation : &m.world.matrix;
    // Only the rotation part is replaced; whatever else the target matrix holds stays.
    std::copy(rotation.m.begin(), rotation.m.begin() + MATRIX_ROTATION_SIZE, target->m.begin());
}

int32_t flier::terrain_or_zero(int32_t x, int32_t z) {
    const int32_t h = get_terrain_height(x, z);
    return h == NO_HEIGHT ? 0 : h;
}

int32_t wrap_flier_angle(int64_t angle) {
    if (angle > FLIER_ANGLE_LIMIT || angle < -FLIER_ANGLE_LIMIT) {
        // The remainder keeps the sign of the angle, so both corrections are needed: 33000 becomes
        // -32520 and -33000 becomes 32520.
        angle %= FLIER_ANGLE_WRAP;
        if (angle > FLIER_ANGLE_LIMIT) angle -= FLIER_ANGLE_WRAP;
        if (angle < -FLIER_ANGLE_LIMIT) angle += FLIER_ANGLE_WRAP;
    }
    return static_cast<int32_t>(angle);
}

void approach_value(int32_t& value, int32_t target, int32_t rate) {
    // The sign of the rate is ignored and the step stops at the target, so the value never
    // overshoots.
    const int64_t step = magnitude(over_frame(rate));
    if (value < target) value = saturate(std::min<int64_t>(int64_t{value} + step, target));
    else if (value > target) value = saturate(std::max<int64_t>(int64_t{value} - step, target));
}

void steer_angle(int32_t target, int32_t& angle, int32_t& rate, int32_t accel, int32_t max_rate) {
    // Cutting the difference to 16 bits picks the shorter way round. From -30000 to 30000 it gives
    // -5536, a turn across the back instead of 60000 the long way.
    const int64_t d = static_cast<int16_t>(static_cast<uint16_t>(target - angle));
    // The fastest rate that the acceleration can still stop at the target: 2000 units away with
    // acceleration 1000 gives a rate of 2000.
    int64_t wanted = isqrt(static_cast<uint64_t>(2 * magnitude(d) * magnitude(int64_t{accel}))) * sign_of(d);
    wanted = std::clamp<int64_t>(wanted, -int64_t{max_rate}, int64_t{max_rate});
    if (wanted != rate) approach_value(rate, saturate(wanted), accel);
    angle = wrap_flier_angle(int64_t{angle} + over_frame(rate));
}

// Updates velocity and acceleration of one axis; the caller moves the position. It brakes by the
// table when the remaining distance is within the braking distance for the current speed, and
// otherwise steers toward a wanted speed.
void move_axis(int32_t& velocity, int32_t& accel, int32_t jerk, int32_t distance, int32_t target_velocity,
               int32_t speed, int32_t max_accel, const FlierTableRow* table, int n) {
    const int64_t g = int64_t{target_velocity} * 1024 / 10;
    const int64_t relative = int64_t{velocity} - g;
    // The row of |i|: braking toward -x reads the same row as toward +x.
    const int64_t i = std::min<int64_t>(magnitude(2 * relative / 1024), n);
    int64_t aim;
    if (i != 0 && magnitude(distance) <= table[i - 1].distance) {
        aim = magnitude(table[i - 1].deceleration) * (relative > 0 ? -1 : 1);
        // Braking takes effect at once, without the jerk limit, because the table distance leaves
        // no room to build it up.
        accel = saturate(aim);
    } else {
        // Near the point: close the rest over two seconds on top of the
        // point's own motion, so that a moving point is kept, not trailed.
        int64_t wanted = magnitude(distance) < NEAR_DISTANCE ? g + int64_t{distance} * 1024 / 2000 : speed;
        // The aim's share on this axis (capped, and led along the point's
        // motion) may carry on past the point or hang back behind it; then
        // the gap on this axis would never close. Close it as near the point.
        if ((wanted - g) * sign_of(distance) < 0) wanted = g + int64_t{distance} * 1024 / 2000;
        const int64_t gap = wanted - velocity;
        aim = isqrt(static_cast<uint64_t>(2 * magnitude(gap) * magnitude(int64_t{jerk}))) * sign_of(gap);
    }
    aim = std::clamp<int64_t>(aim, -int64_t{max_accel}, int64_t{max_accel});
    approach_value(accel, saturate(aim), jerk);
    velocity = saturate(int64_t{velocity} + over_frame(accel));
}

int32_t flier_direction_cap(const FlierType& t, int32_t diff) {
    // Blends linearly from ground speed at 0 to sideways speed at 16380 and backwards speed at
    // 32760. The slope carries a factor of 1024 to keep its fraction. With 102400 forward and
    // 20480 sideways, an angle of 8190 gives 61443, about halfway.
    const int64_t a = std::clamp<int64_t>(magnitude(diff), 0, 2 * QUARTER);
    if (a <= QUARTER) {
        const int64_t slope = (int64_t{t.max_sideways_speed} - t.max_ground_speed) * 1024 / QUARTER;
        return saturate(t.max_ground_speed + a * slope / 1024);
    }
    const int64_t slope = (int64_t{t.max_backwards_speed} - t.max_sideways_speed) * 1024 / QUARTER;
    return saturate(t.max_sideways_speed + (a - QUARTER) * slope / 1024);
}

FlierData* flier_data(int32_t id) { return static_cast<FlierData*>(get_field(id, flier_field_name())); }

void setup_flier_widget(ClassRecord* object_class, int32_t offset) {
    if (object_class == nullptr) stop("unable to setup widget %s:%d", __FILE__, __LINE__);
    if (!declare_field(object_class, "FLIER", offset))
        stop("Unique name %s is already assigned in %s check %s:%d)", "FLIER", object_class->name, __FILE__,
             __LINE__);
    // The number counts the object id as well as the arguments after it, so this handler takes an
    // id and an order address.
    declare_method(object_class, "new_auto_fly", 2, flier_new_auto_fly);
    declare_method(object_class, "dying_routine", 1, flier_dying_routine);
    declare_method(object_class, "flier_idle", 1, flier_idle);
    declare_method(object_class, "save_flier", 2, flier_answer_self);
    declare_method(object_class, "load_flier", 2, flier_answer_self);
    declare_method(object_class, "have_I_landed", 2, flier_have_I_landed);
    declare_method(object_class, "inform_avoidance_handler", 1, flier_inform_avoidance);
    declare_method(object_class, "remove_from_avoidance_handler", 1, flier_remove_from_avoidance);
    declare_method(object_class, "update_avoidance_handler", 1, flier_update_avoidance);
    declare_method(object_class, "setup_my_flier_data", 4, flier_setup_my_flier_data);
    declare_method(object_class, "accept_blast", 2, flier_accept_blast);
    // Both blast messages share one handler, so a change to it affects both.
    declare_method(object_class, "special_accept_blast", 2, flier_accept_blast);
}
