// The FLIER widget's falling and crash motion, and the blast and repel kicks.
#include <algorithm>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/heli/contact.h"
#include "sim/heli/easy_heli_local.h"
#include "sim/heli/flier.h"
#include "sim/heli/flier_local.h"
#include "sim/heli/vortak.h"
#include "sim/objects/a_mobile.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/explosion.h"

using flier::horizontal_length;
using flier::magnitude;
using flier::over_frame;
using flier::saturate;

namespace {

// Moves a falling or wrecked helicopter frame by frame and turns blasts and repulsion into changes
// of its velocity and turning rates. flier_dying_routine and flier_idle share flier_fall_step,
// which integrates the motion, handles ground contact and returns 1 when the fall is over; only
// the dying one sets off explosions. flier_accept_blast and flier_repel share kick_rates and only
// alter velocities and rates in FlierData, which a later fall step carries into position and
// attitude.
constexpr int32_t SINK_DEPTH = 20480;
constexpr int32_t REST_SPEED = 10486;
constexpr int32_t SLIDE_MS = 5000;
constexpr float CRASH_SIZE = 20.0f;
constexpr float BURN_SIZE = 10.0f;
constexpr int32_t YAW_KICK = 1500;
constexpr int32_t YAW_KICK_LEAST = 300;
constexpr int32_t TILT_KICK = 400;
constexpr int32_t QUARTER = 16380;

Symbol* am_i_vortak_message() {
    static Symbol* s = getsym("am_i_vortak");
    return s;
}

void explode_at(const BaseData& at, float size, int32_t offset_from_player) {
    int32_t p[3] = {at.x, at.y, at.z};
    if (offset_from_player != 0) {
        if (const BaseData* player = base_data(vortak_player())) {
            // One sixteenth of the position relative to the player, in 1/8 m.
            p[0] = saturate(p[0] + (int64_t{at.x} - player->x) / 128 / 16);
            p[1] = saturate(p[1] + (int64_t{at.y} - player->y) / 128 / 16);
            p[2] = saturate(p[2] + (int64_t{at.z} - player->z) / 128 / 16);
        }
    }
    new_explosion(p, nullptr, &size, 0, 0, 1);
}

// The up axis along the ground's normal, the others made square to it.
void align_to_ground(MobileData& m, const TerrainNormal& normal) {
    Vector up{normal.x, normal.y, normal.z};
    // A zero normal has no direction to normalise, so the attitude is left as it was.
    if (up.x == 0 && up.y == 0 && up.z == 0) return;
    vector_normalise(up);
    Matrix* target = m.world.orientation != nullptr ? m.world.orientation : &m.world.matrix;
    target->m[3] = up.x, target->m[4] = up.y, target->m[5] = up.z;
    matrix_orthonormalise(target);
}

// The height of the helicopter's origin at which it counts as touching the ground; flier_fall_step
// both tests against it and rests the wreck on it.
int32_t ground_level(const FlierData& f) { return saturate(int64_t{f.clearance} + f.terrain + FLIER_GROUND_MARGIN); }

// One frame of falling; 1 once the wreck is at rest or has sunk.
int32_t flier_fall_step(int32_t id, bool dying) {
    FlierData* f = flier_data(id);
    MobileData* m = mobile_data(id);
    if (f == nullptr || m == nullptr) return 0;
    BaseData& at = m->world.base;
    // Keeps the position from before this frame's move, so it must precede the changes to at.
    m->words[6] = at.x, m->words[7] = at.y, m->words[8] = at.z;
    // Gravity goes in before the move, so the drop already uses this frame's speed.
    f->velocity[1] = saturate(int64_t{f->velocity[1]} - over_frame(FLIER_FALL_GRAVITY));
    at.x = saturate(int64_t{at.x} + over_frame(f->velocity[0]));
    at.y = saturate(int64_t{at.y} + over_frame(f->velocity[1]));
    at.z = saturate(int64_t{at.z} + over_frame(f->velocity[2]));
    f->heading = wrap_flier_angle(int64_t{f->heading} + over_frame(f->yaw_rate));
    f->pitch = wrap_flier_angle(int64_t{f->pitch} + over_frame(f->pitch_rate));
    f->roll = wrap_flier_angle(int64_t{f->roll} + over_frame(f->roll_rate));

    f->prev_terrain = f->terrain;
    TerrainNormal normal{0, 4096, 0};
    const int32_t ground = get_terrain_height_normal(at.x, at.z, 1, &normal);
    f->terrain = ground == NO_HEIGHT ? 0 : ground;

    int32_t result = 0;
    // Still in the air: nothing below applies, and the step itself sets off no explosion.
    if (at.y > ground_level(*f)) {
        f->speed = horizontal_length(f->velocity[0], f->velocity[2]);
        flier::rebuild_matrix(*m, *f);
        return 0;
    }
    const int32_t surface = get_terrain_class(at.x, at.z);
    bool at_rest = false;
    if (surface == 1 || surface == 2) {
        // On these two surface classes the wreck is not stopped but sinks further, on top of the
        // move above, until it is more than SINK_DEPTH under the terrain. Both divisions truncate,
        // so a frame shorter than 10 ms adds nothing here.
        at.y = saturate(int64_t{at.y} + int64_t{f->velocity[1] / 1024} * (frame_ms / 10));
        if (int64_t{at.y} < int64_t{f->terrain} - SINK_DEPTH) result = 1;
    } else {
        if (f->velocity[1] < 0) {
            f->velocity[1] = -f->velocity[1];
            // Lifts the wreck above ground level by a quarter of the depth it had sunk in: with
            // ground level 1000 and a height of 600 it comes out at 1100. The bounce keeps a tenth
            // of the vertical speed, so -5000 becomes 500.
            at.y = saturate(int64_t{f->clearance} + (int64_t{f->clearance} + f->terrain - at.y + FLIER_GROUND_MARGIN) / 4 +
                            f->terrain + FLIER_GROUND_MARGIN);
            f->velocity[0] /= 2, f->velocity[1] /= 10, f->velocity[2] /= 2;
        } else {
            at.y = ground_level(*f);
            // Sliding friction takes frame_ms / 5000 of the speed: in a 50 ms frame 10000 drops to
            // 9900.
            f->velocity[0] = saturate(f->velocity[0] - int64_t{f->velocity[0]} * frame_ms / SLIDE_MS);
            f->velocity[2] = saturate(f->velocity[2] - int64_t{f->velocity[2]} * frame_ms / SLIDE_MS);
        }
        f->yaw_rate /= 2, f->pitch_rate /= 2, f->roll_rate /= 2;
        f->speed = horizontal_length(f->velocity[0], f->velocity[2]);
        // Vertical speed counts too, so a wreck that still bounces hard is not yet at rest.
        if (approx_length_3d({f->velocity[0], f->velocity[1], f->velocity[2]}) <= REST_SPEED) {
            result = 1;
            at_rest = true;
            at.y = ground_level(*f);
            f->pitch = send1(id, am_i_vortak_message()) != 0 ? f->rest_pitch : 0;
            f->roll = 0;
            if (dying) explode_at(at, CRASH_SIZE, 1);
        }
    }
    if (dying) explode_at(at, BURN_SIZE, 0);
    flier::rebuild_matrix(*m, *f);
    // Has to follow rebuild_matrix, which sets the rotation from heading, pitch and roll and would
    // undo the tilt to the slope.
    if (at_rest) align_to_ground(*m, normal);
    return result;
}

// The yaw, pitch and roll kicks of a push from direction v (helicopter axes).
void kick_rates(FlierData& f, const Vector& v, int32_t force) {
    int32_t a = atan2_angle(-int64_t{v.x}, v.z);
    a = std::clamp(a, -FLIER_ANGLE_LIMIT, FLIER_ANGLE_LIMIT);
    // The kick is strongest when the push comes from straight ahead and fades toward the side: at
    // force 256, an angle of 0 gives 1500 and 8190 gives -750. At 16380 it would be 0, so the
    // least kick of 300 applies instead.
    int64_t k = (a > 0 ? a - QUARTER : a + QUARTER) * int64_t{YAW_KICK} / QUARTER;
    if (magnitude(k) < YAW_KICK_LEAST) k = k < 0 ? -YAW_KICK_LEAST : YAW_KICK_LEAST;
    f.yaw_rate = saturate(f.yaw_rate + k * force / 256);
    // Like the yaw kick but with a peak of 400 and no least value; 8190 at force 256 gives -200.
    const auto tilt = [force](int32_t e) {
        return (int64_t{e > 0 ? e - QUARTER : e + QUARTER} * TILT_KICK / QUARTER) * force / 256;
    };
    f.pitch_rate = saturate(f.pitch_rate + tilt(atan2_angle(v.y, v.z)));
    f.roll_rate = saturate(f.roll_rate + tilt(atan2_angle(v.y, v.x)));
}

const Matrix* orientation_of(int32_t id) {
    const MobileData* m = mobile_data(id);
    if (m == nullptr) return nullptr;
    return m->world.orientation != nullptr ? m->world.orientation : &m->world.matrix;
}

}  // namespace

intptr_t flier_dying_routine(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const int32_t result = flier_fall_step(id, true);
    // Bursts when the low four bits of the frame count match those of the id, once in 16 frames.
    // Helicopters whose ids differ in those bits burst in different frames.
    if (((id ^ clock_frames) & 15) == 0)
        if (const BaseData* at = base_data(id)) explode_at(*at, BURN_SIZE, 0);
    return result;
}

intptr_t flier_idle(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    FlierData* f = flier_data(id);
    MobileData* m = mobile_data(id);
    if (f == nullptr || m == nullptr) return 0;
    // Stops pitching and rolling while the yaw rate carries on, so an idle helicopter may still
    // turn as it falls.
    f->pitch_rate = f->roll_rate = 0;
    m->words[MOBILE_VELOCITY_WORD + 1] = 0;  // the host's; the widget's keeps falling
    return flier_fall_step(id, false);
}

intptr_t flier_accept_blast(int32_t id, intptr_t offer_address, intptr_t, intptr_t, intptr_t) {
    FlierData* f = flier_data(id);
    const auto* offer = reinterpret_cast<const BlastOffer*>(offer_address);
    const Matrix* m = orientation_of(id);
    if (f == nullptr || offer == nullptr || m == nullptr) return 0;
    Vector local{};
    // The turning kicks need the direction in the helicopter's own axes, while the velocity change
    // below uses the world direction.
    matrix_times_vector(offer->to_centre, local, m);
    kick_rates(*f, local, offer->force);
    Vector unit = offer->to_centre;
    vector_normalise(unit);
    // Subtracting moves it away from the centre, vertically at half strength: a unit component of
    // 4096 at force 256 takes off 2048 sideways but 1024 in height.
    f->velocity[0] = saturate(f->velocity[0] - int64_t{unit.x} * offer->force / 512);
    f->velocity[1] = saturate(f->velocity[1] - int64_t{unit.y} * offer->force / 1024);
    f->velocity[2] = saturate(f->velocity[2] - int64_t{unit.z} * offer->force / 512);
    return 0;
}

void flier_repel(int32_t id, const Vector& offset, int32_t amount) {
    FlierData* f = flier_data(id);
    const Matrix* m = orientation_of(id);
    // A positive amount is required, as push divides by it.
    if (f == nullptr || m == nullptr || amount <= 0) return;
    const auto push = [amount](int32_t o) {
        // The push fades linearly with distance on each axis: with amount 1000, an offset of 250
        // gives three quarters of FLIER_REPEL_PUSH and -250 the same the other way. Offsets must
        // stay within amount, or the sign turns round.
        return o >= 0 ? (int64_t{amount} - o) * FLIER_REPEL_PUSH / amount
                      : -(int64_t{amount} + o) * FLIER_REPEL_PUSH / amount;
    };
    f->velocity[0] = saturate(f->velocity[0] + push(offset.x));
    f->velocity[2] = saturate(f->velocity[2] + push(offset.z));
    Vector local{};
    matrix_times_vector(offset, local, m);
    kick_rates(*f, local, FLIER_REPEL_KICK);
}
