// Classes Track and TrackB: a camera riding at an offset from the object it
// follows, and one that stays put and aims at it; both turned last by their
// own angles. Their saved state and the look they take as viewer.
#include "sim/heli/track.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/track_local.h"
#include "sim/heli/vortak.h"
#include "sim/terrain/terrain.h"

// Gives two camera classes their place and direction each frame, their saved state and their
// offset as viewer. init_track_class makes TrackB on top of Track and replaces just its update, so
// both share one data record, the saving and loading, and become_viewer. Each update checks the
// followed id, sets the rotation afresh and then turns it by the camera's own angles. The helpers
// after the handlers are shared with Rotate.
ClassRecord* class_track = nullptr;
ClassRecord* class_trackb = nullptr;

namespace {

// The camera's matrix turned by its own angles.
void turn_by_own_angles(TrackData& t) {
    // Turns the matrix in place, so the update must set the rotation afresh first, or the turn
    // would add up from frame to frame.
    matrix_rotate_angles(&track_world(t).matrix, Angles{t.angles[0], t.angles[1], t.angles[2]});
}

// At the followed object's offset, at least 2 m above the terrain.
void ride_along(TrackData& t) {
    Vector turned{};
    // The offset is in the followed object's frame, so turning it by that object's matrix makes
    // the camera swing round with it.
    vector_times_matrix({t.offset[0], t.offset[1], t.offset[2]}, turned, track_matrix_of(t.followed));
    const BaseData& f = *base_data(t.followed);
    BaseData& b = track_world(t).base;
    // The sums are made in 64 bits and clamped, so a far position sticks at the 32-bit limit and
    // does not wrap.
    b.x = track_saturate(int64_t{f.x} + turned.x);
    b.z = track_saturate(int64_t{f.z} + turned.z);
    // Comes after x and z, because the ground is looked up under the camera's new place. Over
    // ground at 5000, a height of 6000 is raised to 7048.
    b.y = std::max(track_saturate(int64_t{f.y} + turned.y),
                   track_saturate(int64_t{track_ground(b.x, b.z)} + TRACK_CLEARANCE));
}

intptr_t track_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    TrackData* t = track_data(id);
    if (t == nullptr) return 0;
    WorldData& w = track_world(*t);
    w.orientation = &w.matrix;
    if (track_followed_exists(t->followed)) {
        ride_along(*t);
        track_set_rotation(w.matrix, *track_matrix_of(t->followed));
    } else {
        // The lost id is forgotten; the camera keeps its position and goes back to the world's
        // axes.
        t->followed = 0;
        track_set_rotation(w.matrix, identity_matrix);
    }
    turn_by_own_angles(*t);
    return id;
}

// The aim at the followed object: 5 degrees under it, no roll.
void aim_at_followed(TrackData& t) {
    const BaseData& f = *base_data(t.followed);
    const BaseData& b = track_world(t).base;
    const int64_t dx = int64_t{f.x} - b.x, dy = int64_t{f.y} - b.y, dz = int64_t{f.z} - b.z;
    // Beyond the reach on any one axis the last aim stays as it was.
    if (std::llabs(dx) >= TRACKB_REACH || std::llabs(dy) >= TRACKB_REACH || std::llabs(dz) >= TRACKB_REACH) return;
    // The larger of the two ground distances stands in for the true one: dx 3000 and dz 4000 give
    // 4000, not 5000, so the pitch is steeper off the axes.
    const int64_t across = std::max(std::llabs(dx), std::llabs(dz));
    t.aim[0] = atan2_angle(dy / 128, across / 128) - TRACKB_AIM_LOWER;
    t.aim[1] = atan2_angle(-dx / 128, dz / 128);
    t.aim[2] = 0;
}

intptr_t trackb_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    TrackData* t = track_data(id);
    if (t == nullptr) return 0;
    if (track_followed_exists(t->followed)) aim_at_followed(*t);
    else t->followed = 0;
    WorldData& w = track_world(*t);
    w.orientation = &w.matrix;
    // Built from the aim each frame, even when nothing is followed, so the camera then holds its
    // last aim.
    matrix_from_angles(&w.matrix, Angles{t->aim[0], t->aim[1], t->aim[2]});
    turn_by_own_angles(*t);
    return id;
}

intptr_t track_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    const TrackData* t = track_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (t == nullptr || out == nullptr || class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    // Ten integers in the order followed, look, offset, angles; track_load_state picks them out by
    // position.
    return world_printf(out, "%ld\n", long{t->followed}) != 0 && track_write_triple(out, t->look) &&
                   track_write_triple(out, t->offset) && track_write_triple(out, t->angles)
               ? id
               : 0;
}

intptr_t track_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    TrackData* t = track_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (t == nullptr || in == nullptr || class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    int32_t values[10] = {};
    // All ten are read before one is stored, so a short file leaves the camera's own fields alone,
    // though the superclass part is loaded by then.
    if (!track_read_values(in, values, 10)) return 0;
    // The followed id is checked whenever it is used; angles are 16-bit.
    t->followed = values[0];
    for (int i = 0; i < 3; ++i) {
        t->look[i] = values[1 + i];
        t->offset[i] = values[4 + i];
        // Narrowing wraps by whole turns: 65000 becomes -536, the same direction.
        t->angles[i] = static_cast<int16_t>(values[7 + i]);
    }
    return id;
}

}  // namespace

// ---- shared with Rotate

WorldData& track_world(TrackData& t) { return t.amobile.mobile.world; }

int32_t track_saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t track_ground(int32_t x, int32_t z) {
    const int32_t ground = get_terrain_height(x, z);
    return ground == NO_HEIGHT ? 0 : ground;
}

const Matrix* track_matrix_of(int32_t id) {
    const WorldData* w = world_data(id);
    if (w == nullptr) return &identity_matrix;
    // The orientation pointer goes first, as it may point at a matrix other than the object's own.
    return w->orientation != nullptr ? w->orientation : &w->matrix;
}

void track_set_rotation(Matrix& to, const Matrix& from) {
    // Copies the rotation elements alone; the rest of the target matrix stays.
    std::copy(from.m.begin(), from.m.begin() + MATRIX_ROTATION_SIZE, to.m.begin());
}

bool track_write_triple(FileHandle* out, const int32_t* v) {
    return world_printf(out, "%ld %ld %ld\n", long{v[0]}, long{v[1]}, long{v[2]}) != 0;
}

bool track_read_values(FileHandle* in, int32_t* values, int count) {
    for (int i = 0; i < count; ++i) {
        int value = 0;
        if (!sfread_int(in, &value)) return false;
        values[i] = value;
    }
    return true;
}

bool track_followed_exists(int32_t followed) {
    static Symbol* is_common = getsym("is_common");
    // Base data is not enough: the object must also answer is_common with something other than 0.
    return followed > 0 && base_data(followed) != nullptr && send1(followed, is_common) != 0;
}

intptr_t track_become_viewer(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    TrackData* t = track_data(id);
    if (t == nullptr) return 0;
    Angles view{};
    if (const VortakData* v = vortak_data(player_helicopter())) {
        // The player's current seat supplies the view angles. Without a player Vortak they stay 0
        // and the look vector is used unturned.
        const VortakSeat& seat = v->pilot != 0 ? v->pilot_seat : v->gunner_seat;
        view = {seat.view_pitch, seat.view_heading, 0};
    }
    Matrix turn = identity_matrix;
    matrix_from_angles(&turn, view);
    Vector turned{};
    vector_times_matrix({t->look[0], t->look[1], t->look[2]}, turned, &turn);
    // Overwrites the offset, even a loaded one. The look vector is left alone, so becoming viewer
    // again does not add up.
    t->offset[0] = -turned.x, t->offset[1] = -turned.y, t->offset[2] = -turned.z;
    return class_chain_send1(class_a_mobile, id);
}

TrackData* track_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    // Accepts derived classes too, so a TrackB id gets its data here.
    if (record == nullptr || class_track == nullptr || !class_is_a(record->object_class, class_track)) return nullptr;
    return static_cast<TrackData*>(object_data(id));
}

int init_track_class() {
    class_track = create_class(sizeof(ClassRecord), "Track", sizeof(TrackData), class_a_mobile);
    ClassRecord* c = class_track;
    if (c == nullptr) stop("no superclass");
    declare_method(c, "update", 1, track_update);
    declare_method(c, "check_collide", 1, nullptr);
    declare_method(c, "kill", 1, nullptr);
    declare_method(c, "draw", 1, nullptr);
    declare_method(c, "save_state", 2, track_save_state);
    declare_method(c, "load_state", 2, track_load_state);
    declare_method(c, "become_viewer", 1, track_become_viewer);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    class_trackb = create_class(sizeof(ClassRecord), "TrackB", sizeof(TrackData), class_track);
    if (class_trackb == nullptr) stop("no superclass");
    declare_method(class_trackb, "update", 1, trackb_update);
    getsym("TRACKER");
    getsym("become_viewer");
    return 1;
}
