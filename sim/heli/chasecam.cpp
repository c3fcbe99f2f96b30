// The chase camera: modes, placement (spring-follow, orbit, padlock, fly-by,
// side view), aiming, the target search of modes 7 and 8, and its state.
#include "sim/heli/chasecam.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/threat.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/environment/view_detail.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/common.h"
#include "sim/terrain/terrain.h"

ClassRecord* class_chasecam = nullptr;
// While set, every viewpoint update turns ir_view on.
int32_t chasecam_thermal = 0;
// The last mode entered other than hold, enemies and friends. special_update returns to it once
// the target has been missing too long, so a lost enemy or friend does not start another search.
int32_t chasecam_last_mode = 0;
// Mirrors the x offset of the side view; it flips when the side mode is asked for while already in
// use.
int32_t chasecam_side_flag = 0;
// Set together with camera_external_view: 1 while the camera is the viewer, refreshed by every
// special_update.
int32_t chasecam_active = 0;
int32_t camera_external_view = 0;

namespace {

// The camera that get_chasecam hands out, 0 when there is none. It can go stale, so it is tested
// with is_camera before use.
int32_t camera_id = 0;

// Message symbols, looked up once by intern_messages. That function fills them by position, so a
// new member must be added at the same place in both lists.
struct ChasecamMessages {
    Symbol *camera_change_mode, *become_viewer, *update_viewpos, *special_update, *point_at, *fly_to,
        *fly_offset, *padlock, *get_current_tgt, *get_current_wingman, *is_mobile, *is_common,
        *camera_change_offset, *get_targets_in_range;
} m;

// These offsets are in the target's own axes and are turned by beside(). At 1024 units to the
// metre the side view sits about 3 m along x, 1.1 m up and 5.5 m towards minus z.
constexpr int32_t SIDE_OFFSET[3] = {3096, 1150, -5596};
constexpr int32_t FOLLOW_OFFSET[3] = {5120, 5120, -17408};
constexpr int32_t FLYBY_MOBILE_OFFSET[3] = {30720, 10240, 0};
constexpr int32_t FLYBY_FIXED_OFFSET[3] = {20480, 20480, 81920};
constexpr int32_t FLYBY_LEAD_CS = 300;  // the fly-by point is 3 s ahead
constexpr int32_t FLYBY_LIFT = 10240;
// The padlock camera sits 25 m from the target on the line through the padlocked object, raised by
// 5 m. Separations of 2 m or less, or of 10 km or more, are refused.
constexpr int32_t PADLOCK_REACH = 25600;
constexpr int32_t PADLOCK_LIFT = 5120;
constexpr int32_t PADLOCK_NEAR = 2048, PADLOCK_FAR = 10240000;
constexpr int32_t FOLLOW_HEIGHT = 5120, FOLLOW_NEAR = 15360, FOLLOW_FAR = 20480;
constexpr int32_t SPRING_LIMIT = 1 << 26;  // 1/256 units per cs: far beyond any flight

// Sums are made in 64 bits and held to the 32-bit range here, so a point near the edge of the
// range stays there instead of wrapping to the opposite side.
int32_t sat(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

ChasecamData* data_of(int32_t id) { return chasecam_data(id); }
WorldData& world_of(ChasecamData& c) { return c.amobile.mobile.world; }
int32_t* words(ChasecamData& c) { return c.amobile.mobile.words; }

// An id without base data reads as the origin, which looks like a real place; exists() is what
// tells the two apart.
Vector position_of(int32_t id) {
    const BaseData* b = base_data(id);
    return b != nullptr ? Vector{b->x, b->y, b->z} : Vector{};
}
// Never null: an object without world data gets the identity matrix, so an offset then applies
// along the world axes. The orientation pointer takes precedence over the object's own matrix.
const Matrix* matrix_of(int32_t id) {
    const WorldData* w = world_data(id);
    if (w == nullptr) return &identity_matrix;
    return w->orientation != nullptr ? w->orientation : &w->matrix;
}
// Targets are kept as plain ids from frame to frame and the object may go in the meantime, so the
// id is checked by asking the object itself.
bool exists(int32_t id) { return id > 0 && send1(id, m.is_common) != 0; }

void set_position(ChasecamData& c, const Vector& at) {
    BaseData& b = world_of(c).base;
    b.x = at.x, b.y = at.y, b.z = at.z;
}
Vector position(ChasecamData& c) {
    const BaseData& b = world_of(c).base;
    return {b.x, b.y, b.z};
}
// velocity_from_move measures from this point, so it has to be stored before the camera is moved
// in a frame.
void remember_position(ChasecamData& c) {
    const BaseData& b = world_of(c).base;
    c.amobile.last_position[0] = b.x, c.amobile.last_position[1] = b.y, c.amobile.last_position[2] = b.z;
}

// The point `offset` turned by the object's matrix, plus its position.
Vector beside(int32_t id, const int32_t* offset) {
    Vector turned{};
    vector_times_matrix(Vector{offset[0], offset[1], offset[2]}, turned, matrix_of(id));
    const Vector at = position_of(id);
    return {sat(int64_t{at.x} + turned.x), sat(int64_t{at.y} + turned.y), sat(int64_t{at.z} + turned.z)};
}

// At least 3 m above the terrain; a downward spring velocity is cleared
// when the camera is lifted. Nothing where the terrain has no height.
void keep_above_ground(ChasecamData& c) {
    BaseData& b = world_of(c).base;
    const int32_t ground = get_terrain_height(b.x, b.z);
    if (ground == NO_HEIGHT) return;
    const int64_t floor = int64_t{ground} + CHASE_GROUND_CLEARANCE;
    if (b.y >= floor) return;
    b.y = sat(floor);
    if (c.spring_velocity[1] < 0) c.spring_velocity[1] = 0;
}

// The speed is kept in the last mobile word beside the vector, so both are written here together
// and cannot disagree.
void set_velocity(ChasecamData& c, const Vector& v) {
    int32_t* w = words(c);
    w[MOBILE_VELOCITY_WORD] = v.x, w[MOBILE_VELOCITY_WORD + 1] = v.y, w[MOBILE_VELOCITY_WORD + 2] = v.z;
    w[MOBILE_WORDS - 1] = approx_length_3d(v);
}

// The distance moved since remember_position, divided by the frame time: 600 units in 5
// centiseconds give 120. A frame of 0 counts as 1 to keep the division defined.
void velocity_from_move(ChasecamData& c) {
    const int32_t dt = std::max(frame_delta, 1);
    const BaseData& b = world_of(c).base;
    const int32_t* last = c.amobile.last_position;
    set_velocity(c, {sat((int64_t{b.x} - last[0]) / dt), sat((int64_t{b.y} - last[1]) / dt),
                     sat((int64_t{b.z} - last[2]) / dt)});
}

// The three words after the velocity hold the turn rates. point_at uses axis 0 for pitch, 1 for
// yaw and 2 for roll.
int32_t rate(ChasecamData& c, int axis) { return c.amobile.mobile.words[MOBILE_VELOCITY_WORD + 3 + axis]; }
void set_rate(ChasecamData& c, int axis, int32_t value) {
    c.amobile.mobile.words[MOBILE_VELOCITY_WORD + 3 + axis] = value;
}

int32_t player_or_none() { return player_helicopter(); }

// Without helicopter data the answer is false, so a missing player does not count as a dead one.
bool player_dead() {
    const VortakData* v = vortak_data(player_helicopter());
    return v != nullptr && v->state_of_life != VORTAK_ALIVE;
}

// The point the enemy and friend views stay near: the player's helicopter,
// or while it is dead the one the commander designates.
int32_t reference_helicopter() { return player_dead() ? designated_helicopter() : player_helicopter(); }

// ---- the side view and the fly-by

void place_side(int32_t id, ChasecamData& c) {
    // With the target gone the camera stays where it is.
    if (!exists(c.target)) return;
    const int32_t offset[3] = {chasecam_side_flag ? -SIDE_OFFSET[0] : SIDE_OFFSET[0], SIDE_OFFSET[1],
                               SIDE_OFFSET[2]};
    set_position(c, beside(c.target, offset));
    keep_above_ground(c);
    remember_position(c);
    (void)id;
}

// Places the camera once, when the mode is chosen; afterwards special_update only turns it to
// watch the target pass. A mobile target is led by its velocity: 50 units a centisecond over 300
// centiseconds puts the point 15000 units further along.
void place_flyby(ChasecamData& c) {
    if (send1(c.target, m.is_mobile) != 0) {
        Vector at = beside(c.target, FLYBY_MOBILE_OFFSET);
        const MobileData* t = mobile_data(c.target);
        const int32_t* v = t != nullptr ? t->words + MOBILE_VELOCITY_WORD : nullptr;
        const int64_t lead[3] = {v ? int64_t{v[0]} * FLYBY_LEAD_CS : 0, v ? int64_t{v[1]} * FLYBY_LEAD_CS : 0,
                                 v ? int64_t{v[2]} * FLYBY_LEAD_CS : 0};
        at = {sat(at.x + lead[0] + FLYBY_LIFT), sat(at.y + lead[1] + FLYBY_LIFT), sat(at.z + lead[2])};
        set_position(c, at);
    } else {
        set_position(c, beside(c.target, FLYBY_FIXED_OFFSET));
    }
    keep_above_ground(c);
    // The new place also becomes the last position, so the jump is not left between the two.
    remember_position(c);
}

// ---- the target search of modes 7 and 8

bool hidden_candidate(int32_t id) {
    // No common record, or type 0, counts as hidden, but an object without a shape counts as
    // shown.
    const CommonRecord* common = common_record(id);
    if (common == nullptr || common->type == 0) return true;
    const WorldData* w = world_data(id);
    if (w == nullptr || w->shape == nullptr) return false;
    const char* name = w->shape->name;
    const char* invisible = "INVIS.FSD";
    // Only the shape's name is folded to upper case, since the constant already is. Both strings
    // must end at the same index, so a longer name that merely begins with the constant is not
    // hidden.
    size_t i = 0;
    for (; name[i] != '\0' && invisible[i] != '\0'; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != invisible[i]) return false;
    return name[i] == '\0' && invisible[i] == '\0';
}

// The next object of the side (after `current`, wrapping) near the reference.
int32_t next_object(int32_t side, int32_t current) {
    const int32_t reference = reference_helicopter();
    // While the player is dead, the designated helicopter takes the first place in the round of
    // side 1. A search from 0 returns it, and a search from it goes on with the first object of
    // the list.
    if (player_dead() && side == 1) {
        if (current == 0) return reference;
        if (current == reference) current = 0;
    }
    const int32_t threater = find_threater();
    // Leaves before the list is made, so there is nothing to free on this path.
    if (reference == 0 || threater == 0) return 0;
    const Vector at = position_of(reference);
    List* found = list_new();
    send5(threater, m.get_targets_in_range, reinterpret_cast<intptr_t>(&at), CHASE_SEARCH_RANGE, side,
          reinterpret_cast<intptr_t>(found));
    // The list is a ring with `found` as its head. The search starts after `current`, or at the
    // first entry when `current` is 0 or not in the list. If `current` is the last entry, the
    // start is the head itself, which the loop below steps over.
    ListNode* start = found->next;
    for (ListNode* n = found->next; n != found; n = n->next)
        if (current != 0 && static_cast<int32_t>(n->item) == current) start = n->next;
    int32_t result = 0;
    const int count = list_count(found);
    ListNode* n = start;
    // Counting entries, not looking for the end, lets the walk wrap past the head and still try
    // each entry once. `current` comes last, so it is returned again when nothing else is near
    // enough.
    for (int i = 0; i < count && result == 0; ++i, n = n->next) {
        if (n == found) n = n->next;
        const auto id = static_cast<int32_t>(n->item);
        const Vector p = position_of(id);
        // The reach is tested on each axis separately, so the region is a box around the reference
        // and not a sphere.
        if (std::llabs(int64_t{p.x} - at.x) < CHASE_PICK_REACH && std::llabs(int64_t{p.y} - at.y) < CHASE_PICK_REACH &&
            std::llabs(int64_t{p.z} - at.z) < CHASE_PICK_REACH)
            result = id;
    }
    list_free(found);
    return result;
}

// Asks again past hidden candidates until the search comes round.
int32_t next_shown_object(int32_t side, int32_t current) {
    // With only hidden objects 5 and 9 in reach the search gives 5, 9 and 5 again, stops there,
    // and the last line turns the hidden 5 into 0. A search that finds nothing ends at once with
    // 0.
    const int32_t first = next_object(side, current);
    int32_t candidate = first;
    while (candidate != 0 && hidden_candidate(candidate)) {
        candidate = next_object(side, candidate);
        if (candidate == first) break;
    }
    return candidate != 0 && hidden_candidate(candidate) ? 0 : candidate;
}

// ---- placement

void fly_to(int32_t id, ChasecamData& c) {
    // After a change the camera is put straight at its place and starts at rest; otherwise the
    // spring would drag it across from wherever the previous mode left it, with its old velocity.
    if (c.changed) {
        set_position(c, beside(c.target, FOLLOW_OFFSET));
        set_velocity(c, {});
        c.spring_velocity[0] = c.spring_velocity[1] = c.spring_velocity[2] = 0;
        keep_above_ground(c);
        return;
    }
    const Vector target = position_of(c.target);
    int32_t* sv = c.spring_velocity;
    // The spring is worked in steps of at most 2 centiseconds, each from the position the last one
    // reached, so a long frame does not apply one large pull. A frame of 5 runs as 2, 2 and 1.
    for (int32_t left = frame_delta; left > 0; left -= 2) {
        const int32_t s = std::min(left, 2);
        const Vector at = position(c);
        const int64_t d[3] = {int64_t{target.x} - at.x, int64_t{target.y} - at.y, int64_t{target.z} - at.z};
        const int32_t length = approx_length_3d({sat(d[0]), sat(d[1]), sat(d[2])});
        // The height pull vanishes when the camera is FOLLOW_HEIGHT above the target, where d[1]
        // is -5120. Level with the target, a step of 2 adds 5120 * 2 / 120 = 85.
        sv[1] = sat(sv[1] + (d[1] + FOLLOW_HEIGHT) * s / 120);
        for (const int axis : {0, 2}) {
            if (length < FOLLOW_NEAR) {
                // Too near, the camera is pushed away on each axis, harder the closer it is. With
                // d 5000 and a step of 2 the velocity loses (15360 - 5000) * 2 / 60 = 345, which
                // moves it away from the target. A d of 0 takes the negative edge, so the push
                // never vanishes at the centre.
                const int64_t edge = d[axis] > 0 ? FOLLOW_NEAR : -FOLLOW_NEAR;
                sv[axis] = sat(sv[axis] - (edge - d[axis]) * s / 60);
            } else if (length > FOLLOW_FAR) {
                // Too far, only the part of an axis beyond FOLLOW_FAR pulls, so an axis inside
                // that distance adds nothing. When the length lies between the near and far limits
                // neither branch runs and the camera drifts freely.
                int64_t e = 0;
                if (d[axis] > FOLLOW_FAR) e = d[axis] - FOLLOW_FAR;
                if (d[axis] < -FOLLOW_FAR) e = d[axis] + FOLLOW_FAR;
                sv[axis] = sat(sv[axis] + e * s / 136);
            }
        }
        Vector spring{sv[0], sv[1], sv[2]};
        decay_vector(spring, 5, 2, s);
        sv[0] = std::clamp(spring.x, -SPRING_LIMIT, SPRING_LIMIT);
        sv[1] = std::clamp(spring.y, -SPRING_LIMIT, SPRING_LIMIT);
        sv[2] = std::clamp(spring.z, -SPRING_LIMIT, SPRING_LIMIT);
        // Spring velocities are in 1/256 units, which keeps slow movement from rounding away. A
        // velocity of 2560 over a step of 2 moves the camera 20 units.
        set_position(c, {sat(at.x + int64_t{s} * sv[0] / 256), sat(at.y + int64_t{s} * sv[1] / 256),
                         sat(at.z + int64_t{s} * sv[2] / 256)});
    }
    // Lifting the camera may clear a downward spring velocity, so this comes before the velocity
    // is published.
    keep_above_ground(c);
    set_velocity(c, {sv[0] / 256, sv[1] / 256, sv[2] / 256});
    (void)id;
}

void fly_offset(int32_t id, ChasecamData& c) {
    // A distance of 0 means that none has been chosen yet.
    if (c.distance == 0) c.distance = CHASE_START_DISTANCE;
    const bool local = c.mode == CHASE_ORBIT_LOCAL || c.mode == CHASE_ORBIT_LOCAL2;
    if (c.changed) {
        // A new orbit in world axes starts on the line from the padlock object through the target,
        // on the far side, so that both are in view. The local modes keep their angles, because
        // these are relative to the target's own heading.
        if (exists(c.padlock) && !local) {
            const Vector from = position_of(c.padlock), to = position_of(c.target);
            c.azimuth = atan2_angle(int64_t{to.z} - from.z, int64_t{to.x} - from.x) & 0xFFFF;
            c.elevation = 0;
        }
        set_velocity(c, {});
    }
    // Turns angles and distance into an offset. Sines and cosines are scaled by 4096, hence the
    // divisions; h is the horizontal share of the distance, the whole of it at elevation 0.
    const int32_t h = static_cast<int32_t>(int64_t{cos_angle(c.elevation)} * c.distance / 4096);
    Vector offset{static_cast<int32_t>(int64_t{h} * cos_angle(c.azimuth) / 4096),
                  static_cast<int32_t>(int64_t{c.distance} * sin_angle(c.elevation) / 4096),
                  static_cast<int32_t>(int64_t{h} * sin_angle(c.azimuth) / 4096)};
    // In the local modes the offset turns with the target, so the camera keeps its place relative
    // to the nose when the target banks or turns.
    if (local) {
        Vector turned{};
        vector_times_matrix(offset, turned, matrix_of(c.target));
        offset = turned;
    }
    const Vector t = position_of(c.target);
    set_position(c, {sat(int64_t{t.x} + offset.x), sat(int64_t{t.y} + offset.y), sat(int64_t{t.z} + offset.z)});
    keep_above_ground(c);
    // A slow bob: 256 ticks of game_time make one full turn of the sine, and 4096 / 32 limits the
    // movement to 128 units up or down.
    if (c.mode == CHASE_ENEMIES || c.mode == CHASE_FRIENDS)
        world_of(c).base.y = sat(int64_t{world_of(c).base.y} + sin_angle((game_time % 256) * 256) / 32);
    // On the first frame after a change the move is a jump and not a speed, so the zero velocity
    // set above is left.
    if (!c.changed) velocity_from_move(c);
    (void)id;
}

int32_t padlock(int32_t id, ChasecamData& c) {
    // In padlock mode the object is asked for again at each call, so the view follows the target's
    // own choice as it changes. Other callers keep the stored object.
    if (c.mode == CHASE_PADLOCK) c.padlock = static_cast<int32_t>(send1(c.target, m.get_current_tgt));
    if (!exists(c.target) || !exists(c.padlock)) return 0;
    Vector d{};
    const int32_t length = object_delta_distance(c.padlock, c.target, &d);
    // A return of 0 makes special_update use the follow placement instead. The lower limit also
    // keeps the length used as a divisor below well away from 0.
    if (length <= PADLOCK_NEAR || length >= PADLOCK_FAR) return 0;
    const Vector t = position_of(c.target);
    // Scales the separation to PADLOCK_REACH: a d.x of 8000 over a length of 16000 becomes 12800.
    // The products need 64 bits, since far objects pass 32.
    set_position(c, {sat(t.x + int64_t{d.x} * PADLOCK_REACH / length),
                     sat(t.y + int64_t{d.y} * PADLOCK_REACH / length + PADLOCK_LIFT),
                     sat(t.z + int64_t{d.z} * PADLOCK_REACH / length)});
    keep_above_ground(c);
    velocity_from_move(c);
    (void)id;
    return 1;
}

// ---- aiming

// `value` moved toward `goal` by at most `step`, never past it.
int32_t approach(int32_t value, int32_t goal, int32_t step) {
    if (value < goal) return std::min(value + step, goal);
    if (value > goal) return std::max(value - step, goal);
    return value;
}

void point_at(int32_t id, ChasecamData& c) {
    // Padlock mode looks at the padlocked object, and at the target once that object is gone.
    const int32_t looked_at = c.mode == CHASE_PADLOCK && exists(c.padlock) ? c.padlock : c.target;
    if (!exists(looked_at)) return;
    Matrix& matrix = world_of(c).matrix;
    // Viewers read the orientation through this pointer, so it must lead to the matrix that is
    // about to be changed.
    world_of(c).orientation = &matrix;
    // The side view takes over the target's rotation unchanged, so it looks the same way as the
    // target and not at it. No turning follows, and only the rotation part is copied.
    if (c.mode == CHASE_SIDE) {
        const Matrix* t = matrix_of(looked_at);
        std::copy(t->m.begin(), t->m.begin() + MATRIX_ROTATION_SIZE, matrix.m.begin());
        return;
    }
    const Vector to = position_of(looked_at), at = position(c);
    const Vector d{sat(int64_t{to.x} - at.x), sat(int64_t{to.y} - at.y), sat(int64_t{to.z} - at.z)};
    const int32_t length = approx_length_3d(d);
    const int32_t dt = frame_delta;
    // After a change the camera is aimed in one go, built up from the identity matrix by yaw and
    // then pitch. The rates are zeroed so that smooth turning later starts from rest.
    if (c.changed) {
        Matrix aimed = identity_matrix;
        matrix_rotate_y(&aimed, atan2_angle(-int64_t{d.x}, d.z));
        matrix_rotate_x(&aimed, atan2_angle(d.y, length));
        std::copy(aimed.m.begin(), aimed.m.begin() + MATRIX_ROTATION_SIZE, matrix.m.begin());
        for (int axis = 0; axis < 3; ++axis) set_rate(c, axis, 0);
    } else {
        // Brings the direction into the camera's own axes, so the two errors are angles away from
        // where it looks now and are 0 when the object is straight ahead.
        Vector local{};
        matrix_times_vector(d, local, &matrix);
        const int32_t yaw_error = atan2_angle(-int64_t{local.x}, local.z);
        const int32_t pitch_error = atan2_angle(local.y, length);
        int32_t yaw = rate(c, 1), pitch = rate(c, 0);
        const bool yaw_against = (yaw > 0 && yaw_error < 0) || (yaw < 0 && yaw_error > 0);
        // Beyond 1092 the yaw rate moves towards a fiftieth of the error, below 728 it brakes to
        // 0, and in between it is kept unless it turns the wrong way, so it does not flutter
        // around a single limit. With an error of 3000 the goal is 60, and a frame of 2 raises the
        // rate from 0 to 4; turning the wrong way, the step would be 6.
        if (std::abs(yaw_error) > 1092) {
            yaw = approach(yaw, yaw_error / 50, (yaw_against ? 3 : 2) * dt);
        } else if (std::abs(yaw_error) < 728 || yaw_against) {
            yaw = approach(yaw, 0, 2 * dt);
        }
        const bool pitch_against = (pitch > 0 && pitch_error < 0) || (pitch < 0 && pitch_error > 0);
        // Pitch works like yaw but aims at a hundredth of the error, so it turns at half the pace.
        // Braking in a frame of 2 takes off 182 * 2 / 100 = 3.
        if (std::abs(pitch_error) > 1092) {
            pitch = approach(pitch, pitch_error / 100, 2 * dt);
        } else if (std::abs(pitch_error) < 546 || pitch_against) {
            pitch = approach(pitch, 0, 182 * dt / 100);
        }
        set_rate(c, 1, yaw);
        set_rate(c, 0, pitch);
        matrix_rotate_y(&matrix, dt * yaw);
        matrix_rotate_x(&matrix, dt * pitch);
    }
    Vector up{};
    // The world's upward direction seen in the camera's axes: level means x is 0 and y is
    // positive. Yaw and pitch turns made about the camera's own axes slowly tilt it, and the roll
    // below takes that out.
    matrix_times_vector({0, 4096, 0}, up, &matrix);
    int32_t roll = 0;
    if (std::abs(up.x) > 64 || up.y < 0) {
        // Takes out a sixteenth of the tilt at each call, so 1600 is corrected by 100. Upside
        // down, a further 1820 in the same direction brings it round faster. Tilts of 64 or less
        // in 4096 are left alone, which keeps the picture from trembling.
        roll = atan2_angle(up.x, up.y) / 16;
        if (up.y < 0) roll += roll < 0 ? -1820 : 1820;
        matrix_rotate_z(&matrix, roll);
    }
    set_rate(c, 2, roll);
    // Rounding in many small turns would otherwise pull the axes out of square and distort the
    // view.
    matrix_orthonormalise(&matrix);
    (void)id;
}

// ---- handlers

intptr_t chasecam_zoom(int32_t id, intptr_t direction, intptr_t, intptr_t, intptr_t) {
    ChasecamData* c = data_of(id);
    if (c == nullptr) return 0;
    if (c->distance == 0) c->distance = CHASE_START_DISTANCE;
    // The step is a share of the distance, so zooming looks equally fast near and far: at 20480 a
    // frame of 16 ms moves 320. A non-zero direction goes closer.
    const int64_t step = int64_t{c->distance} * frame_ms / 1024;
    const int64_t next = direction != 0 ? c->distance - step : c->distance + step;
    c->distance = static_cast<int32_t>(std::clamp<int64_t>(next, CHASE_MIN_DISTANCE, CHASE_MAX_DISTANCE));
    return c->distance;
}

// A new object for the field (-1 keeps it) marks the camera changed; the field's object.
intptr_t store_object(int32_t id, int32_t ChasecamData::*field, intptr_t object) {
    ChasecamData* c = data_of(id);
    if (c == nullptr) return 0;
    if (object != -1 && object != c->*field) {
        c->*field = static_cast<int32_t>(object);
        c->changed = 1;
    }
    return c->*field;
}

intptr_t chasecam_chase_this(int32_t id, intptr_t object, intptr_t, intptr_t, intptr_t) {
    return store_object(id, &ChasecamData::target, object);
}

intptr_t chasecam_padlock_to(int32_t id, intptr_t object, intptr_t, intptr_t, intptr_t) {
    return store_object(id, &ChasecamData::padlock, object);
}

intptr_t chasecam_become_viewer(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // The camera is the viewer already, so the takeover is not run a second time.
    if (viewer_object() == id) return id;
    class_chain_send1(class_a_mobile, id);
    // This must come before special_update, which compares the viewer with its own id and would
    // otherwise only mark the camera changed without placing it.
    set_viewer_object(id);
    chasecam_active = camera_external_view = 1;
    send1(id, m.special_update);
    return id;
}

intptr_t chasecam_move_head(int32_t id, intptr_t direction, intptr_t, intptr_t, intptr_t) {
    ChasecamData* c = data_of(id);
    if (c == nullptr) return 0;
    // The step follows the frame time, so the turning speed does not depend on the frame rate: 32
    // ms give 182. Azimuth wraps around below, while elevation stops at its limits.
    const int32_t step = frame_ms * 5824 / 1024;
    switch (direction) {
    case 0: c->elevation += step; break;
    case 1: c->elevation -= step; break;
    case 2: c->azimuth -= step; break;
    case 3: c->azimuth += step; break;
    case 4: c->elevation = c->azimuth = 0; break;
    default: break;
    }
    while (c->azimuth > CHASE_AZIMUTH_TURN) c->azimuth -= CHASE_AZIMUTH_TURN;
    while (c->azimuth < 0) c->azimuth += CHASE_AZIMUTH_TURN;
    c->elevation = std::clamp(c->elevation, CHASE_ELEVATION_MIN, CHASE_ELEVATION_MAX);
    return id;
}

intptr_t chasecam_update_viewpos(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ChasecamData* c = data_of(id);
    if (c == nullptr) return 0;
    if (chasecam_thermal) ir_view = 1;
    WorldData& w = world_of(*c);
    // Position and rotation are handed over together, so this belongs after the frame's placing
    // and aiming.
    move_viewer(position(*c), w.orientation != nullptr ? w.orientation : &w.matrix);
    return id;
}

intptr_t chasecam_special_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ChasecamData* c = data_of(id);
    if (c == nullptr) return 0;
    const bool viewing = viewer_object() == id;
    chasecam_active = camera_external_view = viewing ? 1 : 0;
    if (c->mode == CHASE_REPLAY) {
        // No replays are played: the mode cannot be set, and a saved one is refused.
        stop("Got chasecam in REPLAY_VIEW when not in replay");
    }
    // Another object has the view, so the camera is not moved. Marking it changed makes it start
    // afresh when it is next used, instead of springing over from an old place.
    if (!viewing) {
        c->changed = 1;
        return id;
    }
    // Must come before the placement, because fly_offset and padlock derive the velocity from this
    // point.
    remember_position(*c);
    if (exists(c->target)) {
        c->lost_countdown = 0;
        switch (c->mode) {
        case CHASE_COCKPIT:
            // Without a player's helicopter the viewer is cleared instead.
            if (const int32_t player = player_or_none()) send1(player, m.become_viewer);
            else set_viewer_object(0);
            break;
        case CHASE_FOLLOW: send1(id, m.fly_to); break;
        // The place was fixed when the mode was chosen. The mark makes point_at aim directly each
        // frame, since its limited turn rate could lag behind a target passing close by.
        case CHASE_FLYBY: c->changed = 1; break;
        case CHASE_ORBIT:
        case CHASE_ORBIT_LOCAL:
        case CHASE_ORBIT_LOCAL2: send1(id, m.fly_offset); break;
        case CHASE_PADLOCK:
            // A successful padlock computes the place outright, so the aim must be direct as well.
            // If it fails, the follow placement moves the camera for this frame.
            if (send1(id, m.padlock) != 0) c->changed = 1;
            else send1(id, m.fly_to);
            break;
        case CHASE_ENEMIES:
        case CHASE_FRIENDS: {
            // The view ends when the camera, where the last placement left it, is
            // CHASE_ORBIT_REACH or more from the reference on one axis. The player then becomes
            // target and viewer, and the rest of the frame is skipped.
            const Vector r = position_of(reference_helicopter()), at = position(*c);
            if (std::llabs(int64_t{at.x} - r.x) >= CHASE_ORBIT_REACH ||
                std::llabs(int64_t{at.y} - r.y) >= CHASE_ORBIT_REACH ||
                std::llabs(int64_t{at.z} - r.z) >= CHASE_ORBIT_REACH) {
                c->target = player_or_none();
                send1(c->target, m.become_viewer);
                return id;
            }
            send1(id, m.fly_offset);
            break;
        }
        case CHASE_SIDE: place_side(id, *c); break;
        default: c->mode = CHASE_FOLLOW; break;
        }
        // Aiming works from the position just set, so it follows the placement. The changed mark
        // is cleared last, because both steps read it.
        send1(id, m.point_at);
        c->changed = 0;
        return id;
    }
    set_velocity(*c, {});
    // A countdown of 0 means it has not begun. The first frame without a target only starts it,
    // later ones run it down while the camera rests, and a target that exists again resets it. At
    // the end the player becomes the target and the last ordinary mode returns.
    if (c->lost_countdown == 0) {
        c->lost_countdown = CHASE_LOST_TARGET_MS;
        return id;
    }
    c->lost_countdown -= frame_ms;
    if (c->lost_countdown > 0) return id;
    c->lost_countdown = 0;
    c->target = player_or_none();
    send2(id, m.camera_change_mode, chasecam_last_mode);
    return id;
}

intptr_t chasecam_change_mode(int32_t id, intptr_t requested, intptr_t, intptr_t, intptr_t) {
    ChasecamData* c = data_of(id);
    const int32_t player = player_helicopter();
    if (c == nullptr || player == 0) return 0;
    auto mode = static_cast<int32_t>(requested);
    // Refused requests leave the camera untouched: the cockpit of a dead player, the replay view
    // and negative numbers.
    if ((mode == CHASE_COCKPIT && player_dead()) || mode == CHASE_REPLAY || mode < 0) return 0;
    if (!exists(c->target)) c->target = player;
    if (mode != c->mode) c->changed = 1;
    // Hold returns here, so it neither becomes the mode to return to nor switches the viewer.
    if (mode == CHASE_HOLD) {
        c->mode = CHASE_HOLD;
        c->changed = 1;
        return id;
    }
    const int32_t was = c->mode;
    // Steps to the next mode and from hold round to the cockpit, keeping the target. The
    // comparison above has already marked the camera changed, as this request number differs from
    // the mode in use.
    if (mode >= CHASE_NEXT) {
        c->mode = was >= CHASE_HOLD ? CHASE_COCKPIT : was + 1;
        if (c->mode == CHASE_REPLAY) c->mode = CHASE_SIDE;  // only a replay shows its view
    } else {
        if (mode != CHASE_ENEMIES && mode != CHASE_FRIENDS) c->target = player;
        if (mode == CHASE_ENEMIES || mode == CHASE_FRIENDS) {
            // Enemies are normally side 1 and friends side 2; in a network game of kind 1 the two
            // are exchanged.
            const bool swapped = network_game_flag != 0 && network_game_kind == 1;
            const int32_t side = (mode == CHASE_ENEMIES) != swapped ? 1 : 2;
            // A squad leader's view, when there is one, takes the place of the search in both
            // modes.
            if (const int32_t sarge = squad_leader_view()) {
                c->target = sarge;
            } else if (mode == CHASE_ENEMIES) {
                // The first request prefers what the player is targeting now. A repeated one skips
                // that and steps on from the object already shown, so repeating the request goes
                // round the enemies.
                int32_t picked = was != CHASE_ENEMIES ? static_cast<int32_t>(send1(player, m.get_current_tgt)) : 0;
                if (picked == 0) picked = next_shown_object(side, was == CHASE_ENEMIES ? c->target : 0);
                c->target = picked;
            } else {
                c->target = next_shown_object(side, was == CHASE_FRIENDS ? c->target : 0);
            }
            // With the player as the padlock object, fly_offset starts the orbit with the picked
            // object between camera and player.
            c->padlock = player;
            c->changed = 1;
            // Nothing to show: the request ends in the cockpit, with the player as target again.
            if (c->target == 0) {
                mode = CHASE_COCKPIT;
                c->target = player;
            }
        }
        if (was == CHASE_ORBIT && mode == CHASE_ORBIT) {
            // Counts 0 to 7 and starts over when orbit is asked for again.
            c->offset_index = (c->offset_index + 1) & 7;
            c->changed = 1;
        }
        c->mode = mode;
    }
    if (c->mode == CHASE_FLYBY) place_flyby(*c);
    if (c->mode == CHASE_SIDE) {
        if (was == CHASE_SIDE) chasecam_side_flag = !chasecam_side_flag;
        place_side(id, *c);
    }
    // The camera is moved to the new object at once. special_update measures its distance from the
    // reference first, and would judge the view by the old place.
    if (c->mode == CHASE_ENEMIES || c->mode == CHASE_FRIENDS) {
        send1(id, m.fly_offset);
    } else if (c->mode != CHASE_HOLD) {
        chasecam_last_mode = c->mode;
    }
    // The viewer changes hands last: for the camera, become_viewer runs special_update, which
    // relies on the mode, target and place set above.
    if (c->mode == CHASE_COCKPIT) {
        send1(player, m.become_viewer);
    } else if (viewer_object() != id) {
        send1(id, m.become_viewer);
        send1(id, m.update_viewpos);
    }
    debug_trace("CAMERA", "mode=%d target=%d outside=%d", c->mode, c->target, viewer_object() == id ? 1 : 0);
    return id;
}

// special_update reaches the placing and aiming steps through these messages and not by direct
// calls; each handler only finds the data and passes it on.
intptr_t chasecam_point_at(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (ChasecamData* c = data_of(id)) point_at(id, *c);
    return id;
}
intptr_t chasecam_fly_to(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (ChasecamData* c = data_of(id)) fly_to(id, *c);
    return id;
}
intptr_t chasecam_fly_offset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (ChasecamData* c = data_of(id)) fly_offset(id, *c);
    return id;
}
// Unlike its neighbours this returns the step's own result, by which special_update chooses
// between padlock and follow.
intptr_t chasecam_padlock(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ChasecamData* c = data_of(id);
    return c != nullptr ? padlock(id, *c) : 0;
}

// Leaves `out` as it was when no number can be read.
bool read_value(FileHandle* in, int32_t& out) {
    int value = 0;
    if (!sfread_int(in, &value)) return false;
    out = value;
    return true;
}

intptr_t chasecam_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    ChasecamData* c = data_of(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    // The parent class writes its part first, and load_state reads in the same order. A failed
    // write at either stage gives 0.
    if (c == nullptr || out == nullptr || class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    const bool ok = world_printf(out, "%ld\n%ld\n%ld\n%ld\n", long{c->target}, long{c->padlock}, long{c->changed},
                                 long{c->offset_index}) != 0 &&
                    world_printf(out, "%ld %ld %ld\n", long{c->spring_velocity[0]}, long{c->spring_velocity[1]},
                                 long{c->spring_velocity[2]}) != 0;
    return ok ? id : 0;
}

intptr_t chasecam_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    ChasecamData* c = data_of(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (c == nullptr || in == nullptr || class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    // All seven values are read before one is stored, so a file that ends early leaves these
    // fields as they were.
    int32_t values[7] = {};
    for (int32_t& v : values)
        if (!read_value(in, v)) return 0;
    // Ids are checked whenever they are used; the rest is brought into range.
    c->target = values[0];
    c->padlock = values[1];
    c->changed = values[2] != 0 ? 1 : 0;
    c->offset_index = values[3] & 7;
    for (int axis = 0; axis < 3; ++axis)
        c->spring_velocity[axis] = std::clamp(values[4 + axis], -SPRING_LIMIT, SPRING_LIMIT);
    // The mode is not among the seven values, so whatever it holds by now is checked. The replay
    // view in particular would stop the program at the next special_update.
    if (c->mode < CHASE_COCKPIT || c->mode > CHASE_HOLD || c->mode == CHASE_REPLAY) c->mode = CHASE_FOLLOW;
    // 0 is let through, as it stands for a distance still to be chosen.
    c->distance = c->distance == 0 ? 0 : std::clamp(c->distance, CHASE_MIN_DISTANCE, CHASE_MAX_DISTANCE);
    c->elevation = std::clamp(c->elevation, CHASE_ELEVATION_MIN, CHASE_ELEVATION_MAX);
    c->azimuth = std::clamp(c->azimuth, 0, CHASE_AZIMUTH_TURN);
    // The loaded camera becomes the one get_chasecam returns, and the global symbol must name the
    // same object.
    if (camera_id != id) {
        camera_id = id;
        getsym("Chasecam")->value = make_object_value(id);
    }
    return id;
}

intptr_t chasecam_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_a_mobile, id);
    // Forgets the id so that get_chasecam makes a new camera. The parent's destroy runs first, and
    // its result is passed on.
    if (camera_id == id) camera_id = 0;
    return result;
}

intptr_t chasecam_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_a_mobile, id);
    chasecam_thermal = 0;
    chasecam_last_mode = 0;
    // The camera asks for no ordinary updates; its work for each frame is done in special_update.
    if (BaseData* b = base_data(id)) b->flags &= ~OBJ_WANTS_UPDATES;
    // Gives readers of the orientation pointer the camera's own matrix from the start, before the
    // first aiming.
    if (WorldData* w = world_data(id)) w->orientation = &w->matrix;
    return result;
}

intptr_t chasecam_video_record(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    ChasecamData* c = data_of(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (c == nullptr || out == nullptr) return 0;
    const BaseData& b = world_of(*c).base;
    const auto& r = world_of(*c).matrix.m;
    // The order is the position, nine rotation numbers and the viewer flag, which video_replay
    // reads back the same way. The bracket and id in front are not read there.
    world_printf(out, "(%d\n%ld %ld %ld\n", id, long{b.x}, long{b.y}, long{b.z});
    world_printf(out, "%d %d %d %d %d %d %d %d %d\n", r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
    world_printf(out, "%ld\n)\n", long{viewer_object() == id ? 1 : 0});
    return id;
}

intptr_t chasecam_video_replay(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    ChasecamData* c = data_of(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (c == nullptr || in == nullptr) return 0;
    // Cleared first and set only after the last number has been read, so a record cut short never
    // passes as a valid view. A record made while another object had the view also stays invalid.
    c->replay_valid = 0;
    for (int32_t& v : c->replay_position)
        if (!read_value(in, v)) return 0;
    for (int32_t& v : c->replay_matrix)
        if (!read_value(in, v)) return 0;
    int32_t viewing = 0;
    if (!read_value(in, viewing)) return 0;
    c->replay_valid = viewing != 0 ? 1 : 0;
    return id;
}

void intern_messages() {
    const auto s = [](const char* name) { return getsym(name); };
    m = {s("camera_change_mode"), s("become_viewer"), s("update_viewpos"), s("special_update"),
         s("point_at"), s("fly_to"), s("fly_offset"), s("padlock"), s("get_current_tgt"),
         s("get_current_wingman"), s("is_mobile"), s("is_common"), s("camera_change_offset"),
         s("get_targets_in_range")};
}

}  // namespace

namespace {
// Accepts the class itself and classes derived from it. Before init_chasecam_class has run, the
// answer is false for every id.
bool is_camera(int32_t id) {
    const ObjectRecord* record = object_record(id);
    return record != nullptr && class_chasecam != nullptr &&
           (record->object_class == class_chasecam || class_is_a(record->object_class, class_chasecam));
}
}  // namespace

// Guards the cast: an object of another class gives null, which callers have to test before they
// use the data.
ChasecamData* chasecam_data(int32_t id) {
    return is_camera(id) ? static_cast<ChasecamData*>(object_data(id)) : nullptr;
}

int init_chasecam_class() {
    // The symbols come first, because the handlers declared below send messages through them.
    intern_messages();
    camera_id = 0;
    class_chasecam = create_class(sizeof(ClassRecord), "Chasecam", sizeof(ChasecamData), class_a_mobile);
    ClassRecord* c = class_chasecam;
    if (c == nullptr) stop("no superclass");
    declare_method(c, "zoom", 2, chasecam_zoom);
    declare_method(c, "chase_this", 2, chasecam_chase_this);
    declare_method(c, "padlock_to", 2, chasecam_padlock_to);
    declare_method(c, "camera_change_mode", 2, chasecam_change_mode);
    declare_method(c, "become_viewer", 1, chasecam_become_viewer);
    declare_method(c, "move_head_symbol", 2, chasecam_move_head);
    declare_method(c, "update_viewpos", 1, chasecam_update_viewpos);
    declare_method(c, "update", 1, nullptr);
    declare_method(c, "special_update", 1, chasecam_special_update);
    declare_method(c, "save_state", 2, chasecam_save_state);
    declare_method(c, "load_state", 2, chasecam_load_state);
    declare_method(c, "destroy", 1, chasecam_destroy);
    declare_method(c, "point_at", 1, chasecam_point_at);
    declare_method(c, "fly_to", 1, chasecam_fly_to);
    declare_method(c, "fly_offset", 1, chasecam_fly_offset);
    declare_method(c, "padlock", 1, chasecam_padlock);
    declare_method(c, "video_replay", 2, chasecam_video_replay);
    declare_method(c, "video_record", 2, chasecam_video_record);
    declare_method(c, "create", 1, chasecam_create);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    return 1;
}

// Makes the camera on first use and returns the same one afterwards. An id that no longer names a
// camera is dropped and replaced. The result is 0 before the class exists or when no object could
// be made.
int32_t get_chasecam() {
    if (is_camera(camera_id)) return camera_id;
    camera_id = 0;
    if (class_chasecam == nullptr) return 0;
    const int32_t id = new_object(class_chasecam);
    if (!is_camera(id)) return 0;
    camera_id = id;
    getsym("Chasecam")->value = make_object_value(id);
    attach_object(id);
    return id;
}

// Only looks: without a camera it answers 0 and does not create one.
int32_t get_chasecam_mode() {
    const ChasecamData* c = chasecam_data(camera_id);
    return c != nullptr ? c->mode : 0;
}

// The other modes have a target as well, but it is reported only in the enemy and friend views.
int32_t get_chasecam_subject() {
    const ChasecamData* c = chasecam_data(camera_id);
    return c != nullptr && (c->mode == CHASE_ENEMIES || c->mode == CHASE_FRIENDS) ? c->target : 0;
}

// Switching on takes effect at the next viewpoint update. Switching off has to clear ir_view here,
// because that update only ever sets it.
void toggle_ir_chasecam() {
    chasecam_thermal = !chasecam_thermal;
    if (!chasecam_thermal) ir_view = 0;
}
