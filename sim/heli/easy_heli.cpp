// The EASY_HELI widget: its installation and messages, the input shaping
// and one frame's flight step (placing, the building scan, integration,
// rotor strikes, the readout).
#include "sim/heli/easy_heli.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/ray.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/threat.h"
#include "sim/common/flight_axes.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/heli/contact.h"
#include "sim/heli/vortak.h"
#include "sim/heli/easy_heli_local.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/emitters.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/weapons/shatter.h"
#include "sim/weapons/weapons_placeholder.h"

// Flies the player's helicopter one frame at a time and ties that step to an object class through
// messages. setup_easyheli_widget interns the symbols, builds the stick curve and declares the
// handlers; set_params must then supply a parameter set before player_fly can move anything.
// player_fly shapes the controls, gathers nearby collision elements into a FlightStep, passes it
// to integrate_flight_step, tests the rotor and fills the readout. EasyHeliData carries state from
// frame to frame, while a FlightStep lasts for one call.
std::array<int32_t, 256> stick_curve{};
int32_t easyheli_collective = 0;
PlayerFlightReadout player_flight_readout{};
EasyHeliMessages easyheli_messages{};

int32_t wind_effects_on() { return user_settings[CFG_WIND_EFFECTS]; }
int32_t blast_effects_on() { return user_settings[CFG_BLAST_EFFECTS]; }
int32_t extra_stability_on() { return user_settings[CFG_EXTRA_STABILITY]; }
int32_t extra_ground_effect_on() { return user_settings[CFG_GROUND_EFFECT]; }

void build_stick_curve() {
    // The curve is gentle near the centre and reaches its cap before full deflection: entry 128 is
    // 128 * 384 = 49152, entry 158 is 65412, and from entry 159 on it holds 65535.
    for (int i = 0; i < 256; ++i) stick_curve[i] = std::min(i * (i + 256), 65535);
}

void intern_easyheli_messages() {
    easyheli_messages = {getsym("EASY_HELI"),  getsym("damages"),           getsym("rotor_strike"),
                         getsym("colln_elem"), getsym("do_splatter"),       getsym("special_accept_blast"),
                         getsym("camera_change_mode")};
}

EasyHeliData* easyheli_data(int32_t id) {
    // Interned on demand, so the lookup also works before a class has been set up.
    if (easyheli_messages.easy_heli == nullptr) intern_easyheli_messages();
    return static_cast<EasyHeliData*>(get_field(id, easyheli_messages.easy_heli));
}

MobileData* heli_mobile(int32_t id) { return mobile_data(id); }

// ---- input shaping ---------------------------------------------------------------

namespace {

constexpr int32_t SATURATED = 65535;
constexpr int32_t SATURATE_ABOVE = 32640;
constexpr int32_t DEAD_ZONE = 256;

int64_t safe_channel(int32_t v) { return v == INT32_MIN ? int64_t{INT32_MIN} + 1 : v; }

int32_t dead_zone(int32_t v) {
    // The width is subtracted instead of small values merely being zeroed, so the output leaves
    // zero without a jump: 200 gives 0, 300 gives 44 and 65535 gives 65279.
    if (v > 0) return std::max(v - DEAD_ZONE, 0);
    return std::min(v + DEAD_ZONE, 0);
}

}  // namespace

int32_t shape_axis(int32_t value) {
    const int64_t v = safe_channel(value);
    const int64_t magnitude = std::abs(v);
    // 32640 >> 7 is 255, the last entry, so the saturation test also keeps the index inside the
    // table. An input of 16384 reads entry 128 and gives 49152.
    const int32_t shaped = magnitude > SATURATE_ABOVE ? SATURATED : stick_curve[static_cast<size_t>(magnitude >> 7)];
    return v < 0 ? -shaped : shaped;
}

int32_t shape_collective(int32_t control_t) {
    // The axis runs backwards: 32768 or more gives no collective, 0 gives 16384 and thus 49152
    // from the curve, and -32768 gives the saturated 65535.
    const int64_t e = std::max<int64_t>((32768 - safe_channel(control_t)) / 2, 0);
    return e > SATURATE_ABOVE ? SATURATED : stick_curve[static_cast<size_t>(e >> 7)];
}

ShapedInputs shape_inputs(const FrameControls& controls, int32_t main_rotor_level, int32_t tail_rotor_level) {
    ShapedInputs in{};
    in.pitch = dead_zone(shape_axis(controls.x));
    in.roll = dead_zone(shape_axis(controls.z));
    in.yaw = dead_zone(-shape_axis(controls.y));
    in.collective = shape_collective(controls.t);
    // Yaw and collective still get through when the main rotor is lost.
    if (main_rotor_level >= COMPONENT_DESTROYED) in.pitch = in.roll = 0;
    // Must follow the main rotor test, since its fixed roll has to replace the zero set there when
    // both rotors are gone. Collective is capped and then quartered, so it cannot exceed 12288.
    if (tail_rotor_level >= COMPONENT_DESTROYED) {
        in.collective = std::min(in.collective, 49152) / 4;
        in.pitch = in.yaw = 0;
        in.roll = 10000;
    }
    return in;
}

int32_t pitch_tilt_of(int32_t pitch) {
    // The tilt is uneven: -32768 already reaches the limit of -8190, while +32768 reaches 2730, a
    // third of that. Half as much input gives -4095 and 1365.
    if (pitch < 0) return std::max(static_cast<int32_t>((int64_t{pitch} * 16380) >> 16), -8190);
    return std::min(static_cast<int32_t>((int64_t{pitch} * 5460) >> 16), 2730);
}

// ---- the widget's messages -------------------------------------------------------

namespace {

const char* const SOURCE_NAME = "Sim\\Heli\\Easy_heli";

bool class_has_widget(const ClassRecord* object_class) {
    // The symbol's payload is the index into the class's field table. The symbol is dereferenced
    // unchecked, so it must be interned before this call.
    const intptr_t number = easyheli_messages.easy_heli->message_number.payload;
    return object_class->fields != nullptr && number > 0 && number < OBJ_MESSAGE_SLOTS &&
           object_class->fields[number] >= 0;
}

intptr_t do_nothing(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

intptr_t player_fly_handler(int32_t id, intptr_t attitude, intptr_t, intptr_t, intptr_t) {
    return player_fly(id, reinterpret_cast<int32_t*>(attitude));
}

intptr_t easyheli_save(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // Hands out the address of the live widget data; nothing is copied here.
    return reinterpret_cast<intptr_t>(easyheli_data(id));
}

intptr_t easyheli_tidy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    EasyHeliData* w = easyheli_data(id);
    if (w == nullptr) return 0;
    // The list's items point into the parameter set's contact table, so the points themselves are
    // not freed with it. Clearing the pointer lets set_pos_contact start a new list.
    list_free(w->active_points);
    w->active_points = nullptr;
    if (w->crunch_sound != nullptr) free_object_sound(w->crunch_sound);
    w->crunch_sound = nullptr;
    return id;
}

intptr_t set_pos_contact(int32_t id, intptr_t part, intptr_t state, intptr_t, intptr_t) {
    EasyHeliData* w = easyheli_data(id);
    if (w == nullptr || w->params == nullptr) return 0;
    if (w->active_points == nullptr) w->active_points = list_new();
    List* active = w->active_points;
    if (active == nullptr) return 0;
    // Drops the part's points of its former state before adding those of the new one, so that a
    // part is active in one state at a time. Other parts keep theirs. The next node is read first
    // because the current one may be removed.
    for (ListNode *n = active->next, *next = nullptr; n != active; n = next) {
        next = n->next;
        if (reinterpret_cast<const ContactPoint*>(n->item)->part == part) list_remove_node(n);
    }
    const EasyHeliParams& p = *w->params;
    for (int i = 0; i < p.contact_count && p.contact_table != nullptr; ++i) {
        ContactPoint& c = p.contact_table[i];
        // The list stores the address of the table row, not a copy, so the table must stay in
        // place while the point is active.
        if (c.part == part && c.state == state) list_append(reinterpret_cast<ListItem>(&c), active);
    }
    w->buoyancy_count = p.buoyancy_count;
    w->buoyancy_table = p.buoyancy_table;
    return id;
}

intptr_t set_params(int32_t id, intptr_t params, intptr_t reset, intptr_t, intptr_t) {
    EasyHeliData* w = easyheli_data(id);
    if (w == nullptr) return 0;
    // The two arguments work independently: 0 for params keeps the current set, and 0 for reset
    // keeps the present placing.
    if (params != 0) {
        w->gravity = EASYHELI_GRAVITY;
        w->force_scale = 0.01f / 512.0f;
        w->params = reinterpret_cast<EasyHeliParams*>(params);
    }
    if (reset != 0) {
        // Makes the next player_fly put the helicopter on the ground again.
        w->placed = 0;
        // In the air the helicopter turns about its centre of mass.
        if (w->params != nullptr)
            for (int i = 0; i < 3; ++i) w->pivot[i] = w->params->centre_of_mass[i];
    }
    return id;
}

intptr_t accept_blast(int32_t id, intptr_t offer, intptr_t, intptr_t, intptr_t) {
    return easyheli_accept_blast(id, reinterpret_cast<const BlastOffer*>(offer));
}

intptr_t hack_auto_repel(int32_t id, intptr_t point, intptr_t amount, intptr_t, intptr_t) {
    MobileData* m = mobile_data(id);
    if (m == nullptr || point == 0) return 0;
    const int32_t* p = reinterpret_cast<const int32_t*>(point);
    const BaseData& at = m->world.base;
    // The vector runs from the given point to the helicopter, so the push is away from that point.
    flier_repel(id, Vector{at.x - p[0], at.y - p[1], at.z - p[2]}, static_cast<int32_t>(amount));
    return 0;
}

intptr_t do_ff(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const ForceFeedbackForces f = compute_ff_forces(id, frame_ms);
    set_ff_forces(f.damper, f.spring, f.magnitude, f.direction);
    return 1;
}

intptr_t do_splatter(int32_t id, intptr_t level, intptr_t, intptr_t, intptr_t) {
    easyheli_splatter(id, static_cast<int32_t>(level));
    return id;
}

}  // namespace

void setup_easyheli_widget(ClassRecord* object_class, int32_t offset) {
    // The symbols and the curve are shared by all classes with the widget, so one pass serves
    // every later setup.
    static bool first = true;
    if (first) {
        intern_easyheli_messages();
        build_stick_curve();
        first = false;
    }
    if (easyheli_messages.easy_heli == nullptr) intern_easyheli_messages();
    if (object_class == nullptr) stop("Unable to setup widget at %s:%d: class is NULL", SOURCE_NAME, __LINE__);
    // Checked before the field is declared, because afterwards the test would find the widget in
    // the class every time.
    if (class_has_widget(object_class))
        stop("Unique name %s already assigned in %s (check %s:%d)", "EASY_HELI", object_class->name, SOURCE_NAME,
             __LINE__);
    declare_field(object_class, "EASY_HELI", offset);
    declare_method(object_class, "draw_debug", 3, do_nothing);
    declare_method(object_class, "player_fly", 2, player_fly_handler);
    declare_method(object_class, "easyheli_save", 2, easyheli_save);
    // Shares the save handler, as both messages need just the address of the data.
    declare_method(object_class, "easyheli_load", 2, easyheli_save);
    declare_method(object_class, "easyheli_tidy", 1, easyheli_tidy);
    declare_method(object_class, "set_pos_contact", 3, set_pos_contact);
    declare_method(object_class, "set_params", 3, set_params);
    declare_method(object_class, "accept_blast", 2, accept_blast);
    declare_method(object_class, "hack_auto_repel", 3, hack_auto_repel);
    declare_method(object_class, "do_ff", 1, do_ff);
    declare_method(object_class, "do_splatter", 2, do_splatter);
}

// ---- one flight step -------------------------------------------------------------

namespace {

// The first step after a reset: on the ground, level with it, nose up a
// little. False where there is no terrain.
bool place_on_ground(int32_t id, MobileData& m, EasyHeliData& w) {
    BaseData& at = m.world.base;
    TerrainNormal n{};
    const int32_t ground = get_terrain_height_normal(at.x, at.z, 1, &n);
    // placed stays 0 here, so player_fly tries again in the next frame.
    if (ground == NO_HEIGHT) return false;
    at.y = ground + EASYHELI_PLACE_CLEARANCE;
    Matrix* matrix = m.world.orientation;
    if (matrix != nullptr) {
        const Vector world_normal{n.x, n.y, n.z};
        // The terrain normal is taken into the helicopter's axes and its sideways part is removed
        // by a roll. That turns the axes, so the normal must be converted again before the pitch
        // is worked out. On flat ground a level helicopter gets zero for both angles and just the
        // fixed pitch at the end.
        Vector local = to_local(world_normal, matrix);
        matrix_rotate_z(matrix, atan2_angle(local.x, local.y));
        local = to_local(world_normal, matrix);
        matrix_rotate_x(matrix, atan2_angle(-int64_t{local.z}, local.y));
        matrix_rotate_x(matrix, EASYHELI_PLACE_PITCH);
    }
    // Looked up at every placing: the shatter cache is freed between
    // missions, the parameter set is not.
    if (w.params != nullptr) w.params->ground_shatter = load_shatter_file("ground.sha");
    w.placed = 1;
    (void)id;
    return true;
}

void build_collision_list(int32_t id, const BaseData& at, FlightStep& step) {
    List* blocks = list_new();
    if (blocks == nullptr) return;
    get_blocks_in_range(at.x, at.z, EASYHELI_BUILDING_RANGE, blocks);
    for (ListNode* b = blocks->next; b != blocks; b = b->next) {
        List* objects = get_objs_on_block(static_cast<int32_t>(b->item), 3);
        if (objects == nullptr) continue;
        for (ListNode* n = objects->next, *next = nullptr; n != objects; n = next) {
            // Read ahead because an id without object data is taken out of the block's list during
            // the walk.
            next = n->next;
            const int32_t other = static_cast<int32_t>(n->item);
            if (object_data(other) == nullptr) {
                list_remove_node(n);
                continue;
            }
            if (other == id) continue;
            const WorldData* o = world_data(other);
            if (o == nullptr) continue;
            const Vector d{o->base.x - at.x, o->base.y - at.y, o->base.z - at.z};
            // Nearness allows for the object's size: one with radius 5120 is kept while its
            // distance is below 15360. The 64-bit sum cannot overflow for a large radius.
            if (int64_t{approx_length_3d(d)} >= int64_t{o->radius} + 10240) continue;
            auto* element = reinterpret_cast<ViewElement*>(send1(other, easyheli_messages.colln_elem));
            if (element == nullptr) continue;
            // Created at the first element found, so a null list means nothing is near.
            // rotor_strike_tests relies on that, and player_fly deletes the list.
            if (step.collision_list == nullptr) step.collision_list = new std::vector<ViewElement*>;
            step.collision_list->insert(step.collision_list->begin(), element);
        }
    }
    list_free(blocks);
}

// The nearest other object (approximate distance on coordinates / 128) of
// the blocks within the strike range; 0 when none.
int32_t nearest_struck_object(int32_t id, const BaseData& at) {
    List* blocks = list_new();
    if (blocks == nullptr) return 0;
    get_blocks_in_range(at.x, at.z, EASYHELI_STRIKE_RANGE, blocks);
    int32_t best = 0;
    int64_t best_distance = INT64_MAX;
    for (ListNode* b = blocks->next; b != blocks; b = b->next) {
        List* objects = get_objs_on_block(static_cast<int32_t>(b->item), 3);
        if (objects == nullptr) continue;
        for (ListNode* n = objects->next; n != objects; n = n->next) {
            const int32_t other = static_cast<int32_t>(n->item);
            if (other == id) continue;
            const BaseData* o = base_data(other);
            if (o == nullptr) continue;
            const int64_t dx = int64_t{o->x} - at.x, dy = int64_t{o->y} - at.y, dz = int64_t{o->z} - at.z;
            // This box test runs before the narrowing casts below, which are then certain to work
            // on small differences.
            if (std::abs(dx) >= EASYHELI_STRIKE_RANGE || std::abs(dy) >= EASYHELI_STRIKE_RANGE ||
                std::abs(dz) >= EASYHELI_STRIKE_RANGE)
                continue;
            // Distances are compared in steps of 128, so a difference of 1000 counts as 7. On a
            // tie the object found first is kept.
            const Vector coarse{static_cast<int32_t>(dx / 128), static_cast<int32_t>(dy / 128),
                                static_cast<int32_t>(dz / 128)};
            const int64_t distance = int64_t{approx_length_3d(coarse)} * 128;
            if (distance < best_distance) {
                best_distance = distance;
                best = other;
            }
        }
    }
    list_free(blocks);
    return best;
}

void rotor_strike_tests(int32_t id, MobileData& m, EasyHeliData& w, FlightStep& step) {
    const EasyHeliParams& p = *w.params;
    BaseData& at = m.world.base;
    // With no ground or element in reach the blade is not advanced either; rotor_phase resumes
    // where it stopped.
    if (step.height_above_ground >= EASYHELI_NEAR_GROUND && step.collision_list == nullptr) return;
    // One blade position is tested per call, and the 16-bit cast wraps the angle after a full
    // turn.
    w.rotor_phase = static_cast<uint16_t>(w.rotor_phase + EASYHELI_BLADE_STEP);
    // The tip lies in the y = 0 plane of the helicopter's own axes, relative to the hub, and is
    // then turned into world axes.
    const Vector tip_local{static_cast<int32_t>((int64_t{cos_angle(w.rotor_phase)} * p.rotor_radius) >> 12), 0,
                           static_cast<int32_t>((int64_t{sin_angle(w.rotor_phase)} * p.rotor_radius) >> 12)};
    Vector tip = to_world(tip_local, m.world.orientation);
    const Vector hub_offset = to_world(vec(p.rotor_hub), m.world.orientation);
    const Vector hub{at.x + hub_offset.x, at.y + hub_offset.y, at.z + hub_offset.z};
    // Terrain strikes do not count during the settling time, when player_fly may still be setting
    // the helicopter down.
    if (step.height_above_ground < EASYHELI_NEAR_GROUND && mission_clock > EASYHELI_SETTLE_TIME) {
        const int32_t plus = get_terrain_height(hub.x + tip.x, hub.z + tip.z);
        const int32_t minus = get_terrain_height(hub.x - tip.x, hub.z - tip.z);
        // Both ends of the blade are checked. The opposite tip is the mirror image through the
        // hub, so its height is hub.y - tip.y: if one end is 300 above the hub, the other is 300
        // below. One message is sent even if both touch.
        if ((plus != NO_HEIGHT && plus > hub.y + tip.y) || (minus != NO_HEIGHT && minus > hub.y - tip.y))
            send1(id, easyheli_messages.rotor_strike);
    }
    if (step.collision_list == nullptr) return;
    // The ray test gets a direction, whereas the terrain test above needed the full blade length,
    // so this has to come after it.
    vector_normalise(tip);
    for (ViewElement* element : *step.collision_list) {
        Vector hit{};
        const int32_t t = ray_test_element_front(element, hub, tip, p.rotor_radius, hit, nullptr, 0);
        // A hit counts strictly between the hub and the blade tip. The ray covers one side of the
        // rotor; the other side is reached as the phase advances.
        if (t <= 0 || t >= p.rotor_radius) continue;
        send1(id, easyheli_messages.rotor_strike);
        // The element is not traced back to its owner; the nearest object is told of the strike in
        // its place.
        send1(nearest_struck_object(id, at), easyheli_messages.rotor_strike);
    }
}

void fill_readout(MobileData& m, const EasyHeliData& w, const FlightStep& step) {
    PlayerFlightReadout& r = player_flight_readout;
    r.height_above_ground = step.height_above_ground;
    r.torque_percent = w.torque_percent;
    r.position[0] = m.world.base.x, r.position[1] = m.world.base.y, r.position[2] = m.world.base.z;
    for (int i = 0; i < 3; ++i) {
        r.velocity[i] = m.words[MOBILE_VELOCITY_WORD + i];
        // Copied bit for bit, without conversion, unlike the whole-number velocity above.
        std::memcpy(&r.float_velocity[i], &w.velocity[i], sizeof(float));
    }
    // A pointer is stored, so the readout shows later turns as well and depends on the object
    // staying alive.
    r.matrix = m.world.orientation;
}

}  // namespace

intptr_t player_fly(int32_t id, int32_t* rotor_attitude) {
    EasyHeliData* w = easyheli_data(id);
    if (easyheli_messages.damages == nullptr) intern_easyheli_messages();
    HeliHost host{};
    // Unreadable host data is fatal, while a missing widget, parameter set or orientation just
    // below ends the step quietly.
    if (!read_heli_host(id, host)) stop("Unable to get damage stats on helicopter");
    MobileData* m = mobile_data(id);
    if (w == nullptr || m == nullptr || w->params == nullptr || m->world.orientation == nullptr) return 1;
    BaseData& at = m->world.base;
    if (!w->placed && !place_on_ground(id, *m, *w)) return 1;
    // Early in the mission a helicopter found too far above the terrain is set back down. Without
    // terrain the whole step is skipped.
    if (mission_clock < EASYHELI_SETTLE_TIME) {
        const int32_t ground = get_terrain_height(at.x, at.z);
        if (ground == NO_HEIGHT) return 1;
        if (int64_t{at.y} - ground > EASYHELI_SETTLE_DROP) at.y = ground + EASYHELI_PLACE_CLEARANCE;
    }

    FlightStep step{};
    step.id = id;
    ShapedInputs in = shape_inputs(frame_controls, host.levels[COMPONENT_MAIN_ROTOR], host.levels[COMPONENT_TAIL_ROTOR]);
    // Zeroed after shaping, so that collective becomes 0 too. The integration still runs with
    // these empty inputs.
    if (network_game_flag && host.out_of_network_game) in = ShapedInputs{};
    easyheli_collective = in.collective;
    const EasyHeliParams& p = *w->params;
    step.collective = in.collective;
    step.pitch = in.pitch, step.roll = in.roll, step.yaw = in.yaw;
    // The rate limits are integers in thousandths: an input of 32768 with a limit of 1500 gives
    // 750 and so a target of 0.75. The 64-bit product holds the full input range.
    step.pitch_target = static_cast<float>((int64_t{in.pitch} * p.max_pitch_rate_i >> 16) * 0.001);
    step.roll_target = static_cast<float>((int64_t{in.roll} * p.max_roll_rate_i >> 16) * 0.001);
    step.yaw_target = static_cast<float>((int64_t{in.yaw} * p.max_yaw_rate_i >> 16) * 0.001);
    step.pitch_tilt = pitch_tilt_of(in.pitch);
    // The attitude array is optional. Its middle entry is left untouched, and the largest stick
    // input of 65279 gives 815.
    if (rotor_attitude != nullptr) {
        rotor_attitude[0] = in.pitch / 80;
        rotor_attitude[2] = in.roll / 80;
    }
    // Done before the integration so that rounding from earlier rotations does not build up in the
    // matrix.
    matrix_normalise(m->world.orientation);
    step.engine_state = host.engine_state;
    step.terrain_class = host.terrain_class;
    step.water_height = host.ground_height;
    step.frame_ms = frame_ms;
    std::copy(std::begin(host.levels), std::end(host.levels), step.levels);

    const intptr_t shape = get_ground_shape_at(at.x, at.z);
    // Both markers for a missing shape become 0, leaving the integrator a single value to test.
    step.ground_shape = shape == GROUND_SHAPE_NONE || shape == NO_HEIGHT ? 0 : shape;
    if (building_collisions) build_collision_list(id, at, step);

    // With contacts carried over from before, the step goes straight to mode 1. Otherwise mode 0
    // is tried first, and a nonzero result has the same frame run again in mode 1.
    if (w->contact_count > 0) {
        integrate_flight_step(step, 1);
    } else if (integrate_flight_step(step, 0) != 0) {
        integrate_flight_step(step, 1);
    }
    if (host.levels[COMPONENT_MAIN_ROTOR] < COMPONENT_DESTROYED) rotor_strike_tests(id, *m, *w, step);
    // Freed after the rotor tests, which still read it. This deletes the vector but not the
    // elements it points to.
    delete step.collision_list;
    step.collision_list = nullptr;

    Vector velocity{m->words[MOBILE_VELOCITY_WORD], m->words[MOBILE_VELOCITY_WORD + 1],
                    m->words[MOBILE_VELOCITY_WORD + 2]};
    m->words[MOBILE_SPEED_WORD] = approx_length_3d(velocity);
    // The readout is a single shared record, so a helicopter that is not the viewer must not
    // overwrite it.
    if (viewer_object() == id) fill_readout(*m, *w, step);
    return 1;
}
