// Class Rotate: a camera on Track turned by the flight controls, or in its
// automatic mode aimed at the followed object (repeating its last turn for
// a while when the object drops out of sight); it drifts with the player's
// helicopter.
#include "sim/heli/track.h"

#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/los.h"
#include "sim/common/flight_axes.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/sensor.h"
#include "sim/heli/track_local.h"

ClassRecord* class_rotate = nullptr;

namespace {

int32_t control_axis(int32_t value) { return std::abs(value) < ROTATE_DEAD_ZONE ? 0 : value / ROTATE_AXIS_DIVISOR; }

// This frame's turn from the stick, rudder and roll axes.
Vector manual_turn() {
    const int32_t x = control_axis(ControlX), y = control_axis(ControlY), z = control_axis(ControlZ);
    if (get_sensor_view() != 0) return {x, -z, 0};
    return {x * frame_delta / 4, y * frame_delta / 8, z * frame_delta};
}

// The turn applied to the camera's angles, over the vertical when the pitch
// passes a quarter turn.
void apply_turn(TrackData& t, const Vector& turn) {
    Angles a{t.angles[0], t.angles[1], t.angles[2]};
    rotate_euler_angles(a, turn);
    t.angles[0] = a.pitch, t.angles[1] = a.heading, t.angles[2] = a.roll;
}

Vector position_of(const BaseData& b) { return {b.x, b.y, b.z}; }

// The automatic mode: aims at the followed object while it is in sight;
// out of sight for a moment, the last turn is repeated up to 25 frames.
// Hidden by the terrain, or gone, the controls take over again.
void automatic_turn(int32_t id, RotateData& r) {
    TrackData& t = r.track;
    if (!track_followed_exists(t.followed)) {
        r.mode = ROTATE_MANUAL;
        return;
    }
    const BaseData& own = track_world(t).base;
    const Vector from = position_of(own), to = position_of(*base_data(t.followed));
    const bool near = std::llabs(int64_t{to.x} - from.x) <= ROTATE_SIGHT_RANGE &&
                      std::llabs(int64_t{to.y} - from.y) <= ROTATE_SIGHT_RANGE &&
                      std::llabs(int64_t{to.z} - from.z) <= ROTATE_SIGHT_RANGE;
    if (terrain_blocks_los(from, to, near ? 1 : 0, nullptr) != 0) {
        r.mode = ROTATE_MANUAL;
        return;
    }
    const int32_t at[3] = {own.x, own.y, own.z};
    if (los_clear(id, at, t.followed, ROTATE_SIGHT_RANGE, 1) != 0) {
        Vector local{};  // 1/8 m, in the camera's frame
        get_relative_pos(id, t.followed, &local);
        const int32_t across = approx_distance_xz(local);
        r.last_turn[0] = atan2_angle(local.y, across);
        r.last_turn[1] = atan2_angle(-int64_t{local.x}, local.z);
        r.last_turn[2] = 0;
        r.reckon_frames = ROTATE_RECKON_FRAMES;
    } else if (r.reckon_frames > 0) {
        --r.reckon_frames;
    } else {
        r.mode = ROTATE_MANUAL;
        return;
    }
    apply_turn(t, {r.last_turn[0], r.last_turn[1], r.last_turn[2]});
}

// Carried along with the player's helicopter, or by its own velocity.
void drift(TrackData& t) {
    const MobileData* player = mobile_data(player_helicopter());
    const int32_t* v = (player != nullptr ? player->words : t.amobile.mobile.words) + MOBILE_VELOCITY_WORD;
    BaseData& b = track_world(t).base;
    b.x = track_saturate(b.x + int64_t{v[0]} * frame_delta);
    b.y = track_saturate(b.y + int64_t{v[1]} * frame_delta);
    b.z = track_saturate(b.z + int64_t{v[2]} * frame_delta);
}

intptr_t rotate_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RotateData* r = rotate_data(id);
    if (r == nullptr) return 0;
    TrackData& t = r->track;
    if (r->mode == ROTATE_AUTOMATIC) automatic_turn(id, *r);
    else if (track_followed_exists(t.followed)) apply_turn(t, manual_turn());
    drift(t);
    WorldData& w = track_world(t);
    w.orientation = &w.matrix;
    matrix_from_angles(&w.matrix, Angles{t.angles[0], t.angles[1], t.angles[2]});
    return id;
}

intptr_t rotate_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    const RotateData* r = rotate_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (r == nullptr || out == nullptr || class_chain_send2(class_track, id, file) == 0) return 0;
    return track_write_triple(out, r->carried) &&
                   world_printf(out, "%ld\n%ld\n", long{r->spare}, long{r->mode}) != 0
               ? id
               : 0;
}

intptr_t rotate_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    RotateData* r = rotate_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (r == nullptr || in == nullptr || class_chain_send2(class_track, id, file) == 0) return 0;
    int32_t values[5] = {};
    if (!track_read_values(in, values, 5)) return 0;
    for (int i = 0; i < 3; ++i) r->carried[i] = values[i];
    r->spare = values[3];
    r->mode = values[4] == ROTATE_AUTOMATIC ? ROTATE_AUTOMATIC : ROTATE_MANUAL;
    r->reckon_frames = 0;
    return id;
}

}  // namespace

RotateData* rotate_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_rotate == nullptr || !class_is_a(record->object_class, class_rotate))
        return nullptr;
    return static_cast<RotateData*>(object_data(id));
}

int init_rotate_class() {
    class_rotate = create_class(sizeof(ClassRecord), "Rotate", sizeof(RotateData), class_track);
    ClassRecord* c = class_rotate;
    if (c == nullptr) stop("no superclass");
    declare_method(c, "update", 1, rotate_update);
    declare_method(c, "check_collide", 1, nullptr);
    declare_method(c, "kill", 1, nullptr);
    declare_method(c, "draw", 1, nullptr);
    declare_method(c, "save_state", 2, rotate_save_state);
    declare_method(c, "load_state", 2, rotate_load_state);
    declare_method(c, "become_viewer", 1, track_become_viewer);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    getsym("ROTATER");
    getsym("fix_tads");
    return 1;
}
