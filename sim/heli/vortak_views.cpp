// The player helicopter's controls, views and queries: the autopilot switch,
// the cockpit camera and the head, the part draw order for the camera,
// stored coordinates and artillery, missiles to ride, and small queries.
#include "sim/heli/vortak_views.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/los.h"
#include "sim/ai/voice_messages.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/chasecam.h"
#include "sim/heli/hud.h"
#include "sim/heli/sensor.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/winglite.h"

// Answers messages sent to the player's helicopter and poses its cockpit view.
// declare_vortak_views interns the symbols in msg and then binds the handlers to the class; a
// handler looks up its VortakData by object id and in most cases returns 0 when there is none.
// Head keys change seat or sensor angles, and vortak_update_viewpos later turns the pilot seat's
// angles into the viewer's matrix. Autopilot requests go through toggle_auto_pilot_state, which
// copies motion between the flight model's floats and the FLIER's integers as control changes
// hands. The sensor view, when it shows, takes over both the head keys and the view placement.
const int32_t vortak_draw_orders[VORTAK_DRAW_ORDERS][33] = {
    {1, 5, 15, 9, 13, 11, 22, 25, 24, 23, 31, 27, 28, 29, 26, 30, 32, 0, 3, 7, 20, 4, 8, 6, 16, 18, 17, 19, 10, 12,
     14, 21, -1},
    {7, 20, 15, 13, 11, 9, 5, 24, 23, 17, 18, 16, 19, 22, 25, 27, 31, 28, 29, 26, 30, 32, 0, 3, 6, 10, 12, 8, 14, 4,
     21, 1, -1},
    {1, 22, 5, 15, 9, 13, 11, 3, 0, 27, 31, 29, 28, 26, 30, 32, 21, 25, 7, 20, 4, 8, 6, 24, 17, 18, 16, 19, 10, 12,
     14, 23, -1},
    {22, 15, 13, 11, 20, 7, 9, 5, 3, 19, 17, 18, 16, 0, 21, 6, 31, 27, 29, 28, 26, 30, 32, 24, 10, 12, 8, 14, 4, 23,
     25, 1, -1},
    {1, 25, 23, 24, 4, 14, 8, 12, 10, 21, 3, 26, 31, 28, 29, 27, 30, 32, 0, 6, 19, 5, 7, 16, 18, 17, 9, 20, 11, 13,
     15, 22, -1},
    {24, 23, 6, 19, 14, 12, 10, 8, 4, 21, 3, 16, 18, 17, 20, 25, 26, 31, 28, 29, 27, 30, 32, 0, 7, 11, 13, 9, 15, 5,
     22, 1, -1},
    {1, 21, 4, 14, 8, 12, 10, 3, 0, 22, 26, 31, 29, 28, 27, 30, 32, 25, 6, 19, 5, 9, 7, 23, 16, 18, 17, 20, 11, 13,
     15, 24, -1},
    {21, 14, 12, 10, 19, 6, 8, 4, 3, 16, 18, 17, 20, 0, 26, 31, 27, 29, 28, 30, 32, 22, 7, 23, 11, 13, 9, 15, 5, 24,
     25, 1, -1},
    {16, 18, 17, 20, 1, 24, 26, 28, 29, 31, 27, 30, 32, 0, 22, 7, 11, 13, 9, 15, 5, -1},
    {17, 18, 16, 19, 1, 23, 27, 28, 29, 31, 26, 30, 32, 0, 21, 6, 10, 12, 8, 14, 4, -1},
};

int32_t navigation_lights = 0;
int32_t ihadss_switch = 1;
int32_t cockpit_view_flag = 0;
HeliViewLinks heli_view_links{};

namespace {

constexpr int32_t NO_PARTS[1] = {-1};
constexpr uint32_t HIDDEN_RENDER_FLAG = 0x4;
// Speeds divide down in whole numbers, so against the hover limit of 250 a velocity length of 1254
// still gives 250 and passes, while 1255 gives 251 and is refused.
constexpr int32_t HOVER_SPEED_UNITS = 5;  // velocity length per knot
// World units run 1024 to the metre, so this is 12.5 m.
constexpr int32_t AUTOPILOT_LEAST_HEIGHT = 12800;  // above the ground to engage
// Measured in the FLIER's scale of x 1024, so it stands for 5.0 in the flight model's vertical
// velocity.
constexpr int32_t AUTOPILOT_LEAST_SINK = 5120;     // sinking faster refuses it
// 4000 m at 1024 units to the metre.
constexpr int32_t STORE_RAY_REACH = 4096000;
// The number sits in the last of the 39 words of a route point, which are read as a plain int32_t
// array.
constexpr int32_t ACP_NUMBER_FIELD = 38;
constexpr int32_t ACP_FIELDS = 39;
constexpr int32_t ROUTE_ENGAGE_REFUSED = 8, HOVER_REFUSED = 11;
constexpr int32_t ROUTE_ON = 6, ROUTE_OFF = 7, HOVER_ON = 9, HOVER_OFF = 10;
constexpr int32_t STORE_CALL = 2, AUTOPILOT_CALL_KIND = 9;

// Symbols used to send messages, null until intern_view_messages runs. That function fills them by
// position, so a member added or moved here must be added or moved there too.
struct ViewMessages {
    Symbol *recalc_damage, *update_viewpos, *camera_change_mode, *drawbits_set_order, *move_head_symbol,
        *change_hfire_mode, *tutor_enable, *get_wpn, *cycle_burst, *zoom, *cpg_punch, *is_rocket, *is_guided,
        *become_viewer;
} msg;

VortakData* data_of(int32_t id) { return vortak_data(id); }
Vector position_of(const VortakData& v) {
    const BaseData& b = v.amobile.mobile.world.base;
    return {b.x, b.y, b.z};
}
// An object may point to an orientation held elsewhere; the matrix embedded in the world data
// counts only when that pointer is null. Reading w.matrix directly would miss the first case.
const Matrix* matrix_of(const VortakData& v) {
    const WorldData& w = v.amobile.mobile.world;
    return w.orientation != nullptr ? w.orientation : &w.matrix;
}
// Three velocity words start here and the three turning rates follow them, which
// vortak_update_viewpos relies on when it adds 3.
const int32_t* velocity_of(const VortakData& v) { return v.amobile.mobile.words + MOBILE_VELOCITY_WORD; }
int32_t speed_of(const VortakData& v) {
    const int32_t* w = velocity_of(v);
    return approx_length_3d({w[0], w[1], w[2]}) / HOVER_SPEED_UNITS;
}

void call(int32_t message) { queue_voice_message(message, -1, 0, 0, AUTOPILOT_CALL_KIND, 0); }

// The flight model's state into the FLIER's integers (x 1024) and back:
// the velocity, the rates (pitch, yaw, roll), the speed and the attitude.
void hand_to_flier(VortakData& v) {
    FlierData& f = v.flier;
    const EasyHeliData& e = v.easy_heli;
    // The clamp keeps the product inside int32_t, since converting a float outside that range is
    // undefined. A velocity of 12.5 becomes 12800.
    for (int i = 0; i < 3; ++i) f.velocity[i] = static_cast<int32_t>(std::clamp(e.velocity[i] * 1024.0f, -2.0e9f, 2.0e9f));
    f.pitch_rate = static_cast<int32_t>(std::clamp(e.rates[0] * 1024.0f, -2.0e9f, 2.0e9f));
    f.yaw_rate = static_cast<int32_t>(std::clamp(e.rates[1] * 1024.0f, -2.0e9f, 2.0e9f));
    f.roll_rate = static_cast<int32_t>(std::clamp(e.rates[2] * 1024.0f, -2.0e9f, 2.0e9f));
    // Horizontal speed is estimated as the longer side plus half the shorter, without a square
    // root: 3072 and 4096 give 4096 + 1536 = 5632, where the true length is 5120. The vertical
    // part, velocity[1], is left out.
    const int64_t a = std::llabs(int64_t{f.velocity[0]}), b = std::llabs(int64_t{f.velocity[2]});
    f.speed = static_cast<int32_t>(a > b ? a + b / 2 : b + a / 2);
    Angles angles{};
    angles_from_matrix(matrix_of(v), angles);
    // The int16_t cast folds a 16-bit angle into the signed half turns, so 65000 becomes -536
    // before it is wrapped.
    f.pitch = wrap_flier_angle(static_cast<int16_t>(angles.pitch));
    f.heading = wrap_flier_angle(static_cast<int16_t>(angles.heading));
    f.roll = wrap_flier_angle(static_cast<int16_t>(angles.roll));
}
// Returns only the velocity and the rates to the flight model. Speed and attitude are derived from
// other data in hand_to_flier, so they have no counterpart to restore here.
void hand_back_from_flier(VortakData& v) {
    const FlierData& f = v.flier;
    EasyHeliData& e = v.easy_heli;
    for (int i = 0; i < 3; ++i) e.velocity[i] = static_cast<float>(f.velocity[i]) / 1024.0f;
    e.rates[0] = static_cast<float>(f.pitch_rate) / 1024.0f;
    e.rates[1] = static_cast<float>(f.yaw_rate) / 1024.0f;
    e.rates[2] = static_cast<float>(f.roll_rate) / 1024.0f;
}

namespace {

// While the sensor view shows, the head keys turn the sensor turret instead
// of the seat, within the turret's limits.
void turn_sensor(VortakData& v, int32_t direction, int32_t step) {
    // References, so the cases below write straight into the helicopter's data. Directions 0 to 3
    // are up, down, left and right, as for the seat, and 4 centres the turret.
    int32_t& elevation = v.sensor_elevation;
    int32_t& azimuth = v.sensor_azimuth;
    switch (direction) {
    case 0: elevation = std::min(elevation + step, SENSOR_ELEVATION_MAX); break;
    case 1: elevation = std::max(elevation - step, SENSOR_ELEVATION_MIN); break;
    case 2: azimuth = std::min(azimuth + step, SENSOR_AZIMUTH_LIMIT); break;
    case 3: azimuth = std::max(azimuth - step, -SENSOR_AZIMUTH_LIMIT); break;
    case 4: elevation = azimuth = 0; break;
    default: break;
    }
}

}  // namespace

// Whichever seat the player occupies receives the head keys. player_head tests the same field, so
// the seat and the head object stay a matching pair.
VortakSeat& player_seat(VortakData& v) { return v.pilot != 0 ? v.pilot_seat : v.gunner_seat; }
int32_t player_head(const VortakData& v) { return v.pilot != 0 ? v.pilot_head : v.gunner_head; }

// ---- handlers

intptr_t vortak_auto_pilot(int32_t, intptr_t mode, intptr_t, intptr_t, intptr_t) {
    // Read before the switch, because the caller gets the earlier state back and not whether the
    // request succeeded.
    const int32_t was_on = autopilot_state != 0 ? 1 : 0;
    // Other values are dropped here, since toggle_auto_pilot_state treats them as fatal.
    if (mode >= 0 && mode <= 2) toggle_auto_pilot_state(static_cast<int32_t>(mode));
    return was_on;
}

intptr_t vortak_move_head(int32_t id, intptr_t direction, intptr_t, intptr_t, intptr_t) {
    // The rate and the last frame are static, so they are shared by all helicopters and
    // directions, and a held key speeds up from one call to the next.
    static int32_t head_rate = HEAD_START_RATE;
    // Starting at -2 keeps a first call in frame 0 from looking like the continuation of an
    // earlier one, as -1 would.
    static int32_t last_frame = -2;
    VortakData* v = data_of(id);
    if (v == nullptr) return 0;
    // With the panel up only centring (4) and looking down (5) get through.
    if (cockpit_panel_shown && direction != 4 && direction != 5) return 0;
    send2(player_head(*v), msg.move_head_symbol, direction);
    // A call in the same or the following frame counts as a key still held and raises the rate; a
    // gap of a frame or more starts again slowly. With frame_delta 5 the first step is 5 * 1820 /
    // 100 = 91, then the rate grows by 3276 to 5096 and the next step is 254.
    if (last_frame + 1 == clock_frames || last_frame == clock_frames) {
        head_rate = static_cast<int32_t>(std::min<int64_t>(int64_t{head_rate} + int64_t{frame_delta} * HEAD_MAX_RATE / 50,
                                                           HEAD_MAX_RATE));
    } else {
        head_rate = HEAD_START_RATE;
    }
    last_frame = clock_frames;
    const int32_t step = frame_delta * head_rate / 100;
    // Tested after the head object has had its message and the rate is updated, so both happen in
    // the sensor view too, but the seat's angles stay put.
    if (get_sensor_view(v->sensor) != 0) {
        turn_sensor(*v, static_cast<int32_t>(direction), step);
        return id;
    }
    VortakSeat& seat = player_seat(*v);
    switch (direction) {
    // The limits are uneven, 2900 up and 3400 down. Clamping after the step means a long frame
    // stops at the limit instead of passing it.
    case 0: seat.view_pitch = std::min(seat.view_pitch + step, HEAD_PITCH_UP); break;
    case 1: seat.view_pitch = std::max(seat.view_pitch - step, HEAD_PITCH_DOWN); break;
    case 2: seat.view_heading = std::min(seat.view_heading + step, HEAD_HEADING_LIMIT); break;
    case 3: seat.view_heading = std::max(seat.view_heading - step, -HEAD_HEADING_LIMIT); break;
    case 4: seat.view_pitch = seat.view_heading = 0; break;
    case 5:
        seat.view_heading = 0;
        seat.view_pitch = HEAD_PITCH_DOWN;
        break;
    default: break;
    }
    return id;
}

intptr_t vortak_pose_for_camera(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VortakData* v = data_of(id);
    if (v == nullptr) return 0;
    WorldData& w = v->amobile.mobile.world;
    const bool player = vortak_is_player(id);
    // A dead helicopter is hidden only over terrain classes 1 and 2, and the player's own only
    // while the autopilot is on. The flag is set or cleared on every call, so it follows the state
    // both ways.
    const bool lying = v->state_of_life == VORTAK_DEAD && (!player || autopilot_state != 0) &&
                       (v->terrain_class == 1 || v->terrain_class == 2);
    if (lying) w.render_flags |= HIDDEN_RENDER_FLAG;
    else w.render_flags &= ~HIDDEN_RENDER_FLAG;
    // From inside, an empty part list is sent so that the hull does not cover the view. This has
    // to return before an order is chosen below.
    if (camera_inside(id)) {
        send2(id, msg.drawbits_set_order, reinterpret_cast<intptr_t>(NO_PARTS));
        return id;
    }
    const Vector camera = view_state.viewer_position, at = position_of(*v);
    const Vector d{camera.x - at.x, camera.y - at.y, camera.z - at.z};
    Vector local{};
    // Turns the world offset into the helicopter's own axes, the reverse of vector_times_matrix,
    // so the choice of order follows the hull however it is banked or headed.
    matrix_times_vector(d, local, matrix_of(*v));
    // The three tests form a row number from 0 to 7, one for each octant the camera can be in. A
    // local offset of (200, -10, 300) gives 2 + 0 + 4 = 6; (-5, 30, 40) gives 1, because z must
    // exceed 50 to count.
    int32_t order = (local.z > 50 ? 2 : 0) + (local.y > 0 ? 1 : 0) + (local.x > 0 ? 4 : 0);
    // The side chase view replaces the octant with one of the last two rows, which list 21 parts
    // where the others list 32.
    if (player && get_chasecam_mode() == CHASE_SIDE) order = local.x < 0 ? 9 : 8;
    send2(id, msg.drawbits_set_order, reinterpret_cast<intptr_t>(vortak_draw_orders[order]));
    return id;
}

intptr_t vortak_select_cockpit(int32_t, intptr_t view, intptr_t, intptr_t, intptr_t) {
    if (heli_view_links.set_cockpit_view != nullptr) heli_view_links.set_cockpit_view(static_cast<int32_t>(view));
    return view;
}

intptr_t vortak_draw_ihadss(int32_t, intptr_t on, intptr_t, intptr_t, intptr_t) {
    ihadss_switch = on != 0 ? 1 : 0;
    return ihadss_switch;
}

intptr_t vortak_cockpit_light(int32_t, intptr_t a, intptr_t, intptr_t, intptr_t) {
    int32_t* light = heli_view_links.cockpit_light;
    // The switch belongs to the controls and may not be linked yet. Values other than 0 and 1
    // leave it alone, so they serve as a query.
    if (light == nullptr) return 0;
    if (a == 0) *light = 0;
    if (a == 1) *light = 1;
    return *light;
}

intptr_t vortak_zoom(int32_t id, intptr_t direction, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    if (v == nullptr) return 0;
    const int32_t shown = get_sensor_view(v->sensor);
    // Without a sensor view nothing is zoomed and the 0 in shown is returned.
    return shown != 0 ? zoom_sensor(v->sensor, static_cast<int32_t>(direction)) : shown;
}

intptr_t vortak_add_to_missile_list(int32_t id, intptr_t missile, intptr_t, intptr_t, intptr_t) {
    VortakData* v = data_of(id);
    if (v == nullptr || v->missile_list == nullptr) return 0;
    // Unless the viewer is riding a rocket now, a new launch starts a fresh list. During a ride
    // the launches pile up, so the view can step between them.
    if (send1(viewer_object(), msg.is_rocket) == 0) list_clear(v->missile_list);
    list_append(missile, v->missile_list);
    return id;
}

// Steps the view to the next guided missile, dropping unguided ones on the way. The list is
// circular with its head as sentinel, so reaching the head means wrapping to the first node. With
// A, B, C listed, C ridden and A no longer guided, the search wraps to A, removes it and finds B.
intptr_t vortak_do_missile_view(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VortakData* v = data_of(id);
    if (v == nullptr || v->missile_list == nullptr) return 0;
    List* list = v->missile_list;
    const int32_t riding = viewer_object();
    ListNode* node = list->next;
    if (send1(riding, msg.is_rocket) != 0 && list_contains(riding, list)) {
        for (ListNode* n = list->next; n != list; n = n->next)
            if (static_cast<int32_t>(n->item) == riding) node = n->next;
        if (node == list) node = list->next;
    }
    int32_t found = 0;
    // The count is taken once, before any removal, so each node is tried at most once; the ridden
    // missile comes last and can be chosen again.
    for (int left = list_count(list); left > 0 && found == 0 && list->next != list; --left) {
        if (node == list) node = list->next;
        // Fetched first, because the node may be removed before the loop moves on.
        ListNode* next = node->next;
        const auto missile = static_cast<int32_t>(node->item);
        if (send1(missile, msg.is_guided) != 0) found = missile;
        else list_remove_node(node);
        node = next;
    }
    if (found == 0) return 0;
    // When the missile declines the view, the helicopter takes it back, though the missile's id is
    // still returned.
    if (send1(found, msg.become_viewer) == 0) send1(id, msg.become_viewer);
    return found;
}

intptr_t vortak_get_height(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    if (v == nullptr) return 0;
    const Vector at = position_of(*v);
    int32_t ground = get_terrain_height(at.x, at.z);
    // Where the terrain has no height, the height above zero is reported.
    if (ground == NO_HEIGHT) ground = 0;
    // Metres to feet by 328 / 100, with the shift taking off the 1024 units per metre. 10240
    // units, or 10 m, gives 33587 >> 10 = 32. The 64-bit start keeps the product from overflowing.
    return ((int64_t{at.y} - ground) * 328 / 100) >> 10;
}

// The wing lights drawn in the order of the parts: the left with part 8,
// the right with part 9.
intptr_t vortak_refresh_winglight(int32_t id, intptr_t part, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    if (v == nullptr) return 0;
    if (part == 8) refresh_object_state(v->left_winglight);
    if (part == 9) refresh_object_state(v->right_winglight);
    return 0;
}

intptr_t vortak_get_speed(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    return v != nullptr ? speed_of(*v) : 0;
}

int32_t heading_of(const Vector& direction) {
    Angles a{};
    angles_from_direction(direction, a);
    // Brings the heading into 0 to 65535, so -16384 comes out as 49152.
    return a.heading & 0xFFFF;
}

intptr_t vortak_get_direction(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    if (v == nullptr) return 0;
    Vector forward{};
    // The helicopter's forward axis turned into world axes. Its length does not affect the
    // heading, but a long vector loses little to integer rounding.
    vector_times_matrix({0, 0, 4096}, forward, matrix_of(*v));
    return heading_of(forward);
}

intptr_t vortak_get_wpt_direction(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    // Zero is a valid heading, so a missing helicopter is reported as -1.
    if (v == nullptr) return -1;
    const Vector at = position_of(*v);
    return heading_of({v->current_acp.x - at.x, v->current_acp.y - at.y, v->current_acp.z - at.z});
}

intptr_t vortak_acp_in_range(int32_t id, intptr_t point, intptr_t range, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    const auto* p = reinterpret_cast<const int32_t*>(point);
    if (v == nullptr || p == nullptr || (range & ACP_RANGE_REFUSED_BIT) != 0) return 0;
    const Vector at = position_of(*v);
    const int64_t dx = std::llabs(int64_t{p[0]} - at.x), dz = std::llabs(int64_t{p[2]} - at.z);
    // The longer side plus half the shorter, with height ignored. Offsets of 3072 and 4096 give
    // 7168 - 1536 = 5632, so a range of 5 (5120 units) fails and 6 (6144) passes, although the
    // true distance is exactly 5 m.
    const int64_t distance = dx + dz - std::min(dx, dz) / 2;
    return distance < int64_t{range} * 1024 ? 1 : 0;
}

intptr_t vortak_set_acp(int32_t id, intptr_t number, intptr_t, intptr_t, intptr_t) {
    VortakData* v = data_of(id);
    const int32_t count = commander_route_length();
    if (v == nullptr || count <= 0) return 0;
    const int32_t* chosen = nullptr;
    for (int32_t i = 0; i < count && chosen == nullptr; ++i) {
        const int32_t* p = commander_route_point(i);
        if (p != nullptr && p[ACP_NUMBER_FIELD] == number) chosen = p;
    }
    const int32_t* last = commander_route_point(count - 1);
    // A number beyond the last point's selects the last point. A gap inside the route does not:
    // with points 1, 2 and 4, asking for 9 gives 4, but asking for 3 returns 0 and keeps the
    // current point.
    if (chosen == nullptr && last != nullptr && last[ACP_NUMBER_FIELD] < number) chosen = last;
    if (chosen == nullptr) return 0;
    // The copy below treats a route point as raw words, so the build must stop if the struct and
    // the field count drift apart.
    static_assert(sizeof(VortakAcp) == ACP_FIELDS * sizeof(int32_t));
    std::memcpy(&v->current_acp, chosen, sizeof(VortakAcp));
    return 1;
}

intptr_t vortak_get_current_wingman(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const int32_t slot = flight_slot(id);
    if (slot > 5) return 0;
    char name[24];
    // Flipping the lowest bit pairs slots 0-1, 2-3 and 4-5, and names count from one: slot 2
    // becomes 3 and gives Vortak4, slot 3 gives Vortak3.
    std::snprintf(name, sizeof name, "Vortak%d", (slot ^ 1) + 1);
    const int32_t partner = live_object(name);
    return vortak_data(partner) != nullptr ? partner : 0;
}

intptr_t vortak_current_weapon(int32_t id, intptr_t weapon, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    return v != nullptr && send2(v->weapon_system, msg.get_wpn, 0) == weapon ? 1 : 0;
}

// Marks a point on the ground and stores it if the slot is in range. The result tells the source,
// not success: 1 for the current target's position, 0 for the spot the viewer is looking at. The
// fourth stored value differs likewise, this helicopter's id or 0.
intptr_t vortak_store_coord(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VortakData* v = data_of(id);
    if (v == nullptr || v->state_of_life != VORTAK_ALIVE) return 0;
    if (vortak_is_player(id)) queue_voice_message(STORE_CALL, -1, 0, 0, AUTOPILOT_CALL_KIND, 0);
    const int32_t slot = v->stored_count;
    if (const BaseData* t = base_data(v->target); v->target != 0 && t != nullptr) {
        const int32_t point[3] = {t->x, t->y, t->z};
        if (slot >= 0 && slot < VORTAK_STORED_POINTS) v->stored_points[slot] = {t->x, t->y, t->z, id};
        place_ground_marker(point);
        return 1;
    }
    // The third row of the viewer's matrix is its forward axis.
    const int32_t* forward = view_state.viewer_matrix.m.data() + 6;
    Vector at{};
    ray_ground_hit(view_state.viewer_position, Vector{forward[0], forward[1], forward[2]}, &at, STORE_RAY_REACH);
    const int32_t hit[3] = {at.x, at.y, at.z};
    place_ground_marker(hit);
    if (slot >= 0 && slot < VORTAK_STORED_POINTS) v->stored_points[slot] = {hit[0], hit[1], hit[2], 0};
    return 0;
}

intptr_t vortak_tog_flight_mode(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    if (v != nullptr) send2(v->weapon_system, msg.change_hfire_mode, v->target);
    return 1;
}

intptr_t vortak_encode_hfire(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

intptr_t vortak_weapon_enable(int32_t id, intptr_t mask, intptr_t value, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    if (v == nullptr) return 0;
    int32_t any = 0;
    // Mask 5 addresses bits 0 and 2. The loop does not stop at the first success, so every
    // requested bit gets its message.
    for (int bit = 0; bit < 4; ++bit)
        if ((mask & (1 << bit)) != 0 && send3(v->weapon_system, msg.tutor_enable, bit, value) != 0) any = 1;
    return any;
}

intptr_t vortak_cpg_punch(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    if (v == nullptr || v->cockpit == 0) return 0;
    return send1(v->cockpit, msg.cpg_punch);
}

void intern_view_messages() {
    const auto s = [](const char* name) { return getsym(name); };
    // Positional: the order must match the members of ViewMessages, or messages would go out under
    // the wrong names.
    msg = {s("recalc_damage"), s("update_viewpos"), s("camera_change_mode"), s("drawbits_set_order"),
           s("move_head_symbol"), s("change_hfire_mode"), s("tutor_enable"), s("get_wpn"), s("cycle_burst"),
           s("zoom"), s("cpg_punch"), s("is_rocket"), s("is_guided"), s("become_viewer")};
}

}  // namespace

// Only a living helicopter can hold the view itself; otherwise the chase camera is switched to
// following. The id comes back in both cases, so the result does not tell which happened.
intptr_t vortak_become_viewer(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = data_of(id);
    if (v == nullptr) return 0;
    if (v->state_of_life == VORTAK_ALIVE) {
        set_viewer_object(id);
        chasecam_active = camera_external_view = 0;
    } else {
        send2(get_chasecam(), msg.camera_change_mode, CHASE_FOLLOW);
    }
    return id;
}

intptr_t vortak_update_viewpos(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VortakData* v = data_of(id);
    if (v == nullptr) return 0;
    // Sent before the sensor view is queried, so a change it makes to the sensor counts in this
    // same update.
    send1(v->sensor, msg.recalc_damage);
    if (get_sensor_view(v->sensor) != 0) {
        cockpit_view_flag = 0;
        return send1(v->sensor, msg.update_viewpos) != 0 ? 1 : 0;
    }
    cockpit_view_flag = 1;
    const Matrix* heli = matrix_of(*v);
    Vector eye_offset{COCKPIT_EYE[0], COCKPIT_EYE[1], COCKPIT_EYE[2]};
    // The keys' offset is added in the helicopter's frame, before the turn into world axes, so it
    // moves with the cockpit.
    if (heli_view_links.eye_offset != nullptr) {
        Vector keys{};
        heli_view_links.eye_offset(keys);
        eye_offset = {eye_offset.x + keys.x, eye_offset.y + keys.y, eye_offset.z + keys.z};
    }
    Vector turned{};
    vector_times_matrix(eye_offset, turned, heli);
    const Vector at = position_of(*v);
    const Vector eye{at.x + turned.x, at.y + turned.y, at.z + turned.z};
    Matrix seat = identity_matrix;
    matrix_from_angles(&seat, Angles{v->pilot_seat.view_pitch, v->pilot_seat.view_heading, 0});
    Matrix view = identity_matrix;
    // The seat's turn is applied first and the helicopter's after it, which makes the head angles
    // relative to the airframe.
    matrix_multiply(&seat, heli, &view);
    Angles look{};
    angles_from_direction({view.m[6], view.m[7], view.m[8]}, look);
    // A quarter of the look pitch is added as tilt, up to 1092 either way: a pitch of 2000 gives
    // 500, while 6000 gives 1500 and is cut to 1092.
    const int32_t tilt = std::clamp(look.pitch / 4, -COCKPIT_TILT_LIMIT, COCKPIT_TILT_LIMIT);
    const int32_t* rates = v->amobile.mobile.words + MOBILE_VELOCITY_WORD + 3;
    matrix_rotate_x(&view, tilt);
    // The view is turned by twice the negated yaw rate and then three times the negated roll rate,
    // so it sways as the helicopter rotates. Rotations do not commute, so the order of these three
    // calls matters.
    matrix_rotate_y(&view, -2 * rates[1]);
    matrix_rotate_z(&view, -3 * rates[2]);
    move_viewer(eye, &view);
    return 1;
}

// Sets the given mode rather than flipping a switch. The early returns leave autopilot_state as it
// was, except when the engines are not running, which forces it to 0.
void toggle_auto_pilot_state(int32_t mode) {
    const int32_t player = vortak_player();
    VortakData* v = data_of(player);
    if (v == nullptr || v->state_of_life != VORTAK_ALIVE) return;
    const bool instant = heli_view_links.instant_action != nullptr && *heli_view_links.instant_action != 0;
    if (mode == 1 && (instant || network_game_flag)) return;
    // Checked before anything changes, so asking for hover too fast while on the route keeps the
    // route mode. The tutorial is exempt from the limit.
    if (mode == 2 && speed_of(*v) > AUTOPILOT_HOVER_SPEED_LIMIT && !tutorial_running) {
        call(HOVER_REFUSED);
        return;
    }
    if (v->engine_state != ENGINES_RUNNING) {
        // The FLIER's motion is handed back only if the autopilot was on; otherwise its stale
        // numbers would overwrite the flight model's.
        if (autopilot_state != 0) hand_back_from_flier(*v);
        autopilot_state = 0;
        return;
    }
    const int32_t was = autopilot_state;
    if (mode < 0 || mode > 2) stop("error in toggle_auto_pilot_state");
    autopilot_state = mode;
    if (mode == was) return;
    bool refused = false;
    if (mode == 0) {
        hand_back_from_flier(*v);
    } else if (was == 0 && can_engage_autopilot(player) == 0) {
        // Engagement is tested only when coming from off. A change between route and hover keeps
        // the motion the FLIER already holds.
        autopilot_state = 0;
        refused = true;
    }
    // Done after the refusal has reset the state, so a refused hover does not move the point.
    if (autopilot_state == 2) set_autopilot_hover_point();  // the HUD's marker, 150 m ahead
    // The refusal comes first because the state is already back to 0 by then. The off calls depend
    // on was, the mode just left.
    if (refused) call(mode == 1 ? ROUTE_ENGAGE_REFUSED : HOVER_REFUSED);
    else if (autopilot_state == 1) call(ROUTE_ON);
    else if (autopilot_state == 2) call(HOVER_ON);
    else if (was == 1) call(ROUTE_OFF);
    else if (was == 2) call(HOVER_OFF);
}

int32_t can_engage_autopilot(int32_t helicopter) {
    VortakData* v = data_of(helicopter);
    if (v == nullptr) return 0;
    // Copied before the tests because they read the FLIER's fields, and before the tutorial's
    // early yes so that the handover happens there too. A refusal leaves the copy in place.
    hand_to_flier(*v);
    if (tutorial_running) return 1;
    const FlierData& f = v->flier;
    const int64_t height = int64_t{position_of(*v).y} - v->ground_height;
    // Pitch and roll must be within the tilt limit, and the limits themselves are allowed. A
    // vertical velocity of -5.0 arrives as -5120 and passes; -6.0 arrives as -6144 and is refused.
    return std::abs(f.pitch) <= FLIER_TILT_LIMIT && std::abs(f.roll) <= FLIER_TILT_LIMIT &&
                   height >= AUTOPILOT_LEAST_HEIGHT && f.velocity[1] >= -AUTOPILOT_LEAST_SINK
               ? 1
               : 0;
}

void set_glance_view(int32_t direction, int32_t on) {
    VortakData* v = data_of(vortak_player());
    if (v == nullptr || cockpit_panel_shown) return;
    VortakSeat& seat = v->pilot_seat;
    // Letting go centres the view whichever direction was held. Directions other than 2 and 3 do
    // nothing when switched on.
    if (on == 0) {
        seat.view_pitch = seat.view_heading = 0;
    } else if (direction == 2) {
        seat.view_pitch = 0;
        seat.view_heading = GLANCE_HEADING;
    } else if (direction == 3) {
        seat.view_pitch = 0;
        seat.view_heading = -GLANCE_HEADING;
    }
}

void change_burst_limit(int32_t step) {
    const VortakData* v = data_of(vortak_player());
    if (v != nullptr) send2(v->weapon_system, msg.cycle_burst, step);
}

void call_artillery_on_target(int32_t helicopter, int32_t) {
    const VortakData* v = data_of(helicopter);
    // An x of 0 in the first slot is taken to mean that nothing is stored. Only this slot is used
    // for the strike.
    if (v == nullptr || v->stored_points[0].x == 0) return;
    const int32_t point[3] = {v->stored_points[0].x, v->stored_points[0].y, v->stored_points[0].z};
    call_strike(1, point);
}

int32_t toggle_winglights() {
    navigation_lights = !navigation_lights;
    return navigation_lights;
}

void declare_vortak_views(ClassRecord* c) {
    // Must come before the handlers can be called, since they send through these symbols. The
    // numbers below count the object itself as an argument: get_height has 1 and takes nothing
    // more, acp_in_range has 3 for the object, point and range.
    intern_view_messages();
    declare_method(c, "encode_hfire", 2, vortak_encode_hfire);
    declare_method(c, "tog_flight_mode", 1, vortak_tog_flight_mode);
    declare_method(c, "store_coord_symbol", 1, vortak_store_coord);
    declare_method(c, "move_head_symbol", 2, vortak_move_head);
    declare_method(c, "pose_for_camera", 2, vortak_pose_for_camera);
    declare_method(c, "get_current_wingman", 1, vortak_get_current_wingman);
    declare_method(c, "cpg_punch", 1, vortak_cpg_punch);
    declare_method(c, "auto_pilot", 2, vortak_auto_pilot);
    declare_method(c, "get_height", 1, vortak_get_height);
    declare_method(c, "get_speed", 1, vortak_get_speed);
    declare_method(c, "refresh_winglight", 2, vortak_refresh_winglight);
    declare_method(c, "get_direction", 1, vortak_get_direction);
    declare_method(c, "select_cockpit", 2, vortak_select_cockpit);
    declare_method(c, "draw_ihadss", 2, vortak_draw_ihadss);
    declare_method(c, "acp_in_range", 3, vortak_acp_in_range);
    declare_method(c, "weapon_enable", 3, vortak_weapon_enable);
    declare_method(c, "get_wpt_direction", 1, vortak_get_wpt_direction);
    declare_method(c, "current_weapon", 2, vortak_current_weapon);
    declare_method(c, "set_acp", 2, vortak_set_acp);
    declare_method(c, "cockpit_light", 2, vortak_cockpit_light);
    declare_method(c, "zoom", 2, vortak_zoom);
    declare_method(c, "do_missile_view", 1, vortak_do_missile_view);
    declare_method(c, "add_to_missile_list", 2, vortak_add_to_missile_list);
}
