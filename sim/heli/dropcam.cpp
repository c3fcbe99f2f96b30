// Class Dropcam: the camera left in the air, its turning, climbing and view.
#include "sim/heli/dropcam.h"

#include <algorithm>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/geometry.h"
#include "sim/environment/view_detail.h"
#include "sim/heli/chasecam.h"
#include "sim/terrain/terrain.h"

// Keeps one camera object hanging in the air, its id held in dropcam_id and checked by
// get_dropcam, which makes the object on demand. new_dropcam copies the viewer's position and
// rotation into it and stores the heading. Head-key messages then rebuild the rotation from that
// heading plus the azimuth and elevation, move_dropcam changes the height, and update_viewpos
// hands the result to the view. init_dropcam_class must run before an object can be made.
ClassRecord* class_dropcam = nullptr;
// The frame marks start at -2 because -1 would make a first key press in frame 0 look like a held
// key.
DropcamSpeeds dropcam_speeds = {DROPCAM_CLIMB_START, DROPCAM_TURN_START, -2, -2};

namespace {

int32_t dropcam_id = 0;

WorldData& world_of(DropcamData& d) { return d.amobile.mobile.world; }

// Whether a held key was also used in the previous frame (or this one).
bool held_on(int32_t& last_frame) {
    // A second call in the same frame also counts as held. With a last use in frame 41, frame 42
    // continues the hold and frame 43 starts afresh.
    const bool held = last_frame == clock_frames || last_frame + 1 == clock_frames;
    last_frame = clock_frames;
    return held;
}

int32_t ground_or_zero(int32_t x, int32_t z) {
    // NO_HEIGHT is a marker, not a height, so it must not reach the callers' sums and limits.
    const int32_t ground = get_terrain_height(x, z);
    return ground == NO_HEIGHT ? 0 : ground;
}

void set_rotation(Matrix& to, const Matrix& from) {
    std::copy(from.m.begin(), from.m.begin() + MATRIX_ROTATION_SIZE, to.m.begin());
}

// The turn step of this frame: the turn speed grows while a head key is held.
int32_t turn_step() {
    DropcamSpeeds& s = dropcam_speeds;
    if (held_on(s.turn_frame)) {
        // From 1820 with a frame_delta of 2 the speed becomes 1820 + 32768 * 2 / 50 = 3130. The
        // 64-bit product keeps a long frame from overflowing before the cap applies.
        s.turn = static_cast<int32_t>(
            std::min<int64_t>(int64_t{s.turn} + int64_t{DROPCAM_TURN_MAX} * frame_delta / 50, DROPCAM_TURN_MAX));
    } else {
        s.turn = DROPCAM_TURN_START;
    }
    return s.turn * frame_delta / 100;
}

// ---- handlers

intptr_t dropcam_move_head(int32_t id, intptr_t direction, intptr_t, intptr_t, intptr_t) {
    DropcamData* d = dropcam_data(id);
    if (d == nullptr) return 0;
    // Taken before the switch, so the recentring direction also counts as use of a head key.
    const int32_t step = turn_step();
    Matrix& matrix = world_of(*d).matrix;
    // The rotation is rebuilt from identity, so rounding does not pile up over many turns. Pitch
    // and roll copied from the viewer by new_dropcam are lost at the first head message.
    set_rotation(matrix, identity_matrix);
    switch (direction) {
    case 0: d->elevation = std::min(d->elevation + step, DROPCAM_ELEVATION_LIMIT); break;
    case 1: d->elevation = std::max(d->elevation - step, -DROPCAM_ELEVATION_LIMIT); break;
    case 2: d->azimuth += step; break;
    case 3: d->azimuth -= step; break;
    case 4:
        d->elevation = d->azimuth = 0;
        matrix_rotate_y(&matrix, d->heading_base);
        return id;
    default: break;
    }
    // Taking off a full turn leaves the heading as it was: 65600 becomes 64.
    if (d->azimuth > DROPCAM_AZIMUTH_TURN) d->azimuth -= DROPCAM_AZIMUTH_TURN;
    if (d->azimuth < -DROPCAM_AZIMUTH_TURN) d->azimuth += DROPCAM_AZIMUTH_TURN;
    matrix_rotate_y(&matrix, d->azimuth + d->heading_base);
    matrix_rotate_x(&matrix, d->elevation);
    return id;
}

intptr_t dropcam_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_a_mobile, id);
    if (WorldData* w = world_data(id)) {
        // The object is oriented by its own matrix, the one that dropcam_move_head and new_dropcam
        // write.
        w->orientation = &w->matrix;
        w->base.flags &= ~OBJ_WANTS_UPDATES;
    }
    return result;
}

intptr_t dropcam_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // Forgetting the id lets get_dropcam make a new camera. Destroying a different Dropcam leaves
    // the stored id alone.
    if (dropcam_id == id) dropcam_id = 0;
    return class_chain_send1(class_a_mobile, id);
}

intptr_t dropcam_update_viewpos(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DropcamData* d = dropcam_data(id);
    if (d == nullptr) return 0;
    WorldData& w = world_of(*d);
    move_viewer({w.base.x, w.base.y, w.base.z}, &w.matrix);
    if (chasecam_thermal) ir_view = 1;
    return 1;
}

}  // namespace

DropcamData* dropcam_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    // The class test guards the cast below: an id that belongs to another class gives none.
    if (record == nullptr || class_dropcam == nullptr || !class_is_a(record->object_class, class_dropcam))
        return nullptr;
    return static_cast<DropcamData*>(object_data(id));
}

int init_dropcam_class() {
    dropcam_id = 0;
    dropcam_speeds = {DROPCAM_CLIMB_START, DROPCAM_TURN_START, -2, -2};
    class_dropcam = create_class(sizeof(ClassRecord), "Dropcam", sizeof(DropcamData), class_a_mobile);
    ClassRecord* c = class_dropcam;
    if (c == nullptr) stop("no superclass");
    declare_method(c, "update", 1, nullptr);
    declare_method(c, "move_head_symbol", 2, dropcam_move_head);
    declare_method(c, "create", 1, dropcam_create);
    declare_method(c, "destroy", 1, dropcam_destroy);
    declare_method(c, "update_viewpos", 1, dropcam_update_viewpos);
    return 1;
}

int32_t get_dropcam() {
    if (dropcam_data(dropcam_id) != nullptr) return dropcam_id;
    dropcam_id = 0;
    if (class_dropcam == nullptr) return 0;
    const int32_t id = new_object(class_dropcam);
    // dropcam_id stays 0 after a failure, so the next call tries again.
    if (dropcam_data(id) == nullptr) return 0;
    dropcam_id = id;
    attach_object(id);
    return id;
}

int32_t new_dropcam() {
    const int32_t id = get_dropcam();
    DropcamData* d = dropcam_data(id);
    if (d == nullptr) return 0;
    WorldData& w = world_of(*d);
    const Vector& at = view_state.viewer_position;
    w.base.x = at.x, w.base.y = at.y, w.base.z = at.z;
    set_rotation(w.matrix, view_state.viewer_matrix);
    // The heading comes from a forward vector turned by the viewer's matrix. An unturned view
    // gives x = 0 and so heading 0.
    Vector ahead{};
    vector_times_matrix({0, 0, 10240}, ahead, &view_state.viewer_matrix);
    d->heading_base = atan2_angle(-int64_t{ahead.x}, ahead.z);
    debug_trace("CAMERA", "drop camera at %d %d %d, %d m above the ground", at.x, at.y, at.z,
                static_cast<int>((int64_t{at.y} - ground_or_zero(at.x, at.z)) / 1024));
    return id;
}

void move_dropcam(int32_t down) {
    DropcamSpeeds& s = dropcam_speeds;
    if (held_on(s.vertical_frame)) {
        s.vertical = std::min(s.vertical + DROPCAM_CLIMB_GROWTH * frame_delta, DROPCAM_CLIMB_MAX);
    } else {
        s.vertical = DROPCAM_CLIMB_START;
    }
    DropcamData* d = dropcam_data(dropcam_id);
    if (d == nullptr || viewer_object() != dropcam_id) return;
    BaseData& b = world_of(*d).base;
    const int64_t step = int64_t{s.vertical} * frame_delta;
    const int64_t ground = ground_or_zero(b.x, b.z);
    const int64_t moved = down == 0 ? b.y + step : b.y - step;
    // The limits follow the terrain below the camera: over ground at 2048 the height stays within
    // 12288..1026048.
    b.y = static_cast<int32_t>(std::clamp(moved, ground + DROPCAM_LOWEST, ground + DROPCAM_HIGHEST));
}
