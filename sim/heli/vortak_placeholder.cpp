// The free-camera stand-in for the player's helicopter.
#include "sim/heli/vortak_placeholder.h"

#include <algorithm>
#include <cstddef>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/controls/controls.h"
#include "sim/shell/game_modes.h"
#include "sim/shell/geometry.h"
#include "sim/terrain/terrain.h"

ClassRecord* class_vortak = nullptr;

namespace {

constexpr int64_t UNITS_PER_METRE = 1024;
constexpr int64_t CS_PER_SECOND = 100;

// A deflection of full scale +-32767 as a share of `rate`, over `cs`.
int64_t deflect(int64_t control, int64_t rate, int64_t cs) {
    control = std::clamp<int64_t>(control, -CONTROL_FULL_SCALE, CONTROL_FULL_SCALE);
    return control * rate * cs / (int64_t{CONTROL_FULL_SCALE} * CS_PER_SECOND);
}

int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX));
}

intptr_t vortak_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    fly_vortak(id, frame_delta);
    return id;
}

intptr_t answer_one(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

// The frame places the view at the object itself.
intptr_t answer_zero(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

intptr_t become_viewer(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    set_viewer_object(id);
    return id;
}

}  // namespace

VortakData* vortak_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_vortak == nullptr || !class_is_a(record->object_class, class_vortak))
        return nullptr;
    return static_cast<VortakData*>(object_data(id));
}

void fly_vortak(int32_t id, int32_t centiseconds) {
    VortakData* v = vortak_data(id);
    if (v == nullptr) return;
    WorldData& world = v->amobile.mobile.world;
    if (!v->steered) {
        Angles placed{};
        if (world.orientation != nullptr && angles_from_matrix(world.orientation, placed)) v->heading = placed.heading;
        v->steered = 1;
    }
    const int64_t cs = std::clamp(centiseconds, 0, 100);
    // Rudder and stick roll both turn the camera.
    const int64_t turn = std::clamp<int64_t>(int64_t{ControlY} + ControlZ, -CONTROL_FULL_SCALE, CONTROL_FULL_SCALE);
    v->heading = static_cast<int32_t>((v->heading + deflect(turn, VORTAK_TURN_RATE, cs)) & (ANGLE_TURN - 1));
    // The collective runs from +full (down: standing) through 0 (half) to
    // -full (up: top speed), as the lever's axis and the number keys set it.
    const int64_t lever = std::clamp<int64_t>(frame_collective, -CONTROL_FULL_SCALE, CONTROL_FULL_SCALE);
    const int64_t along = deflect((CONTROL_FULL_SCALE - lever) / 2, VORTAK_TOP_SPEED * UNITS_PER_METRE, cs);
    BaseData& at = world.base;
    // Ahead is the orientation's z row: (-sin heading, 0, cos heading).
    at.x = saturate(at.x - along * sin_angle(v->heading) / 4096);
    at.z = saturate(at.z + along * cos_angle(v->heading) / 4096);
    // Stick forward (positive) dives.
    at.y = saturate(at.y - deflect(ControlX, VORTAK_CLIMB_RATE * UNITS_PER_METRE, cs));
    const int32_t ground = get_terrain_height(at.x, at.z);
    if (ground != NO_HEIGHT) at.y = std::max(at.y, saturate(int64_t{ground} + VORTAK_GROUND_CLEARANCE));
    int32_t* words = v->amobile.mobile.words;
    words[MOBILE_ANGLE_WORD] = v->pitch;
    words[MOBILE_ANGLE_WORD + 1] = v->heading;
    words[MOBILE_ANGLE_WORD + 2] = 0;
    if (world.orientation != nullptr) matrix_from_angles(world.orientation, Angles{v->pitch, v->heading, 0});
    world.countdown = 0;  // every frame
}

int32_t player_helicopter() { return live_object("Vortak1"); }

int init_vortak_class() {
    class_vortak = create_class(sizeof(ClassRecord), "Vortak", sizeof(VortakData), class_a_mobile);
    ClassRecord* c = class_vortak;
    declare_method(c, "update", 1, vortak_update);
    declare_method(c, "update_viewpos", 1, answer_zero);
    declare_method(c, "is_alive", 1, answer_one);
    declare_method(c, "am_i_vortak", 1, answer_one);
    declare_method(c, "become_viewer", 1, become_viewer);
    return 1;
}
