// Components of a Vortak and what a crash does to them: damage points and
// levels, their warning lights, calls and cascades, parts breaking off, rotor
// strikes, the start of dying and the crew's fate.
#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/heli/cockpit2d.h"
#include "sim/heli/warning_lights.h"
#include "dunmoss/runtime/clock.h"
#include "sim/common/game_settings.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/heli/chasecam.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"
#include "sim/weapons/shatter.h"
#include "sim/objects/wrecks.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/heli/sensor.h"
#include "sim/weapons/weapons_placeholder.h"

// Columns: 0 the row's component; 1 light at level 1+; 2 points above which
// level 2; 3, 4 lights at level 2+; 5 points above which level 3; 6, 7 lights
// at level 3+; 8 points above which level 4; 9 part breaking off at level 4;
// 10-16 maintenance (12, 13 repair minutes); 17 level at which the helicopter
// starts dying; 18 call below level 4; 19 call at level 4. -1 none.
const int32_t component_stats[VORTAK_COMPONENTS][20] = {
    {0, -1, 8, -1, -1, 15, -1, -1, 24, 1, 2, 4, 960, 150, 1, 2, 2, 3, 70, 71},
    {1, 10, 6, 11, -1, 10, -1, -1, 14, 3, 2, 2, 480, 90, 1, 2, 2, 3, 70, 71},
    {2, -1, 10, 2, -1, 14, -1, -1, 20, -1, 2, 5, 1200, 210, 1, 2, 2, 3, 56, 57},
    {3, 21, 10, 22, -1, 14, 4, -1, 20, -1, 3, 3, 360, 90, 1, 2, 2, 3, 54, 55},
    {4, 19, 5, 17, 16, 13, 3, -1, 19, 4, 3, 4, 480, 90, 1, 2, 2, 3, 72, 73},
    {5, 20, 5, 18, 16, 13, 5, -1, 19, 5, 3, 4, 480, 90, 1, 2, 2, 3, 72, 73},
    {6, -1, 6, -1, -1, 10, 6, -1, 14, -1, 3, 3, 540, 150, 1, 1, 3, 5, -1, -1},
    {7, -1, 6, -1, -1, 10, 8, -1, 14, -1, 3, 2, 360, 120, 1, 1, 3, 5, -1, -1},
    {8, 13, 9, 1, -1, 14, -1, -1, 20, 18, 99, 4, 480, 90, 1, 1, 3, 5, 58, 59},
    {9, 12, 10, 1, -1, 14, -1, -1, 20, -1, 99, 3, 360, 90, 1, 1, 3, 5, 61, 62},
    {10, 14, 7, 1, -1, 10, -1, -1, 14, -1, 99, 3, 360, 90, 1, 1, 3, 5, 64, 65},
    {11, 15, 7, 1, -1, 10, -1, -1, 14, -1, 99, 3, 360, 90, 1, 1, 3, 5, 67, 68},
    {12, -1, 14, -1, -1, 19, -1, -1, 24, 19, 4, 3, 960, 210, 1, 2, 2, 5, -1, -1},
    {13, -1, 14, -1, -1, 19, -1, -1, 24, 20, 4, 3, 960, 210, 1, 2, 2, 5, -1, -1},
    {14, -1, 14, -1, -1, 19, -1, -1, 24, 8, 4, 2, 960, 180, 1, 2, 2, 5, -1, -1},
    {15, -1, 14, -1, -1, 19, -1, -1, 24, 9, 4, 2, 960, 180, 1, 2, 2, 5, -1, -1},
    {16, -1, 14, -1, -1, 19, -1, -1, 24, -1, 99, 2, 360, 120, 1, 2, 0, 5, -1, -1},
    {17, -1, 11, 11, 10, 16, -1, -1, 19, 0, 3, 2, 480, 120, 1, 2, 0, 3, -1, -1},
    {18, -1, 10, -1, -1, 14, -1, -1, 19, -1, 99, 2, 360, 120, 1, 2, 0, 5, -1, -1},
    {19, -1, 3, -1, -1, 5, -1, -1, 7, -1, 3, 0, 0, 0, 0, 0, 0, 3, -1, -1},
    {20, 7, 3, -1, -1, 5, -1, -1, 7, -1, 3, 0, 0, 0, 0, 0, 0, 3, -1, -1},
};

namespace {

// Column indexes into component_stats. The light columns 1, 3, 4, 6 and 7 have no names here and
// are read by number in light_component_warnings, so a moved column has to be followed there as
// well.
constexpr int LEVEL2 = 2, LEVEL3 = 5, LEVEL4 = 8, BREAK_PART = 9, DYING_LEVEL = 17, LOW_CALL = 18, HIGH_CALL = 19;
constexpr int32_t TAIL_DISTANCE = 8192;  // behind the centre
constexpr int32_t WING_DEBRIS_HEIGHT = 1024;
constexpr int32_t SMOKE_SIZE = 64;

// The parts whose bits make broken_parts, in bit order.
constexpr int32_t BREAKABLE_PARTS[8] = {0, 1, 2, 3, 8, 9, 19, 20};

// The tests run from the highest threshold down and are strict: in row 0, 8 points are level 1, 9
// are level 2, 16 are level 3 and 25 are level 4. It does not return 0, so level 0 is found just
// in a record that has been cleared and has not had points added since.
int32_t level_for(int32_t component, int32_t points) {
    const int32_t* row = component_stats[component];
    if (points > row[LEVEL4]) return 4;
    if (points > row[LEVEL3]) return 3;
    if (points > row[LEVEL2]) return 2;
    return 1;
}

void light(int32_t n) {
    if (n != -1) toggle_warning_light(n, 1);
}

}  // namespace

// The cases fall through so that a component which jumps levels still lights the lower lights: row
// 4 going straight to level 3 lights 3, then 17 and 16, then 19. Level 0 lands in the default and
// stops the program, so call this after a level has been worked out.
void light_component_warnings(int32_t component, int32_t level) {
    const int32_t* row = component_stats[component];
    switch (level) {
    case 4:
    case 3: light(row[6]); light(row[7]); [[fallthrough]];
    case 2: light(row[3]); light(row[4]); [[fallthrough]];
    case 1: light(row[1]); break;
    default: stop("Error in add_kp_to_component: incorrect damage_level<%d>", level);
    }
}

namespace {

// Points that just pass the component's level-4 threshold (0 when past it).
int32_t points_to_destroy(const VortakData& v, int32_t component) {
    // One past the threshold, because level_for compares with a strict greater-than. In row 0 with
    // 10 points this gives 24 + 1 - 10 = 15, which brings the total to 25 and so to level 4.
    const int32_t missing = component_stats[component][LEVEL4] + 1 - v.components[component].points;
    return missing > 0 ? missing : 0;
}

// Adding nothing when the component is already past the threshold matters, since even an addition
// of 0 points would repeat its lights, cascades and calls.
void destroy_if_needed(int32_t id, VortakData& v, int32_t component) {
    if (const int32_t n = points_to_destroy(v, component)) add_kp_to_component(id, component, n);
}

// Passes wing damage on to the weapon stores. It runs on every addition to a wing at level 3 or
// more, not just when the wing first gets there.
void wing_cascade(int32_t id, VortakData& v, int32_t component) {
    // Exactly the level-2 threshold is added, which the strict comparison still rates as level 1.
    // The level 0 test keeps later wing hits from adding it again.
    for (int32_t store : {COMP_HELLFIRE, COMP_STINGER, COMP_ROCKETS})
        if (v.components[store].level == 0) add_kp_to_component(id, store, component_stats[store][LEVEL2]);
    send2(v.weapon_system, vortak_msg.empty_wing_weapons, component == COMP_LEFT_WING ? 1 : 0);
    // With both wings this bad, each store gets one point more than its level-3 threshold, so it
    // ends at level 3 or above whatever it held before.
    if (v.components[COMP_LEFT_WING].level >= 3 && v.components[COMP_RIGHT_WING].level >= 3)
        for (int32_t store : {COMP_HELLFIRE, COMP_STINGER, COMP_ROCKETS})
            add_kp_to_component(id, store, component_stats[store][LEVEL3] + 1);
}

// Runs inside add_kp_to_component and may call it again for another component. The chains end
// because the components damaged from here (tail rotor, gun and weapon stores) have no case of
// their own. Keep that in mind when adding a case: two components that damage each other need a
// guard such as destroyed_now.
void cascades(int32_t id, VortakData& v, int32_t c, int32_t before) {
    const VortakComponentRecord& r = v.components[c];
    // True just for the addition that reaches level 4, so follow-on destruction is not repeated by
    // later hits.
    const bool destroyed_now = r.level == 4 && before != 4;
    switch (c) {
    case COMP_MAIN_ROTOR:
        // Past the level-4 threshold the sound is left alone, as breaking part 1 sets it to 4 in
        // treat_part.
        if (r.points <= component_stats[c][LEVEL4]) set_sound_damage_vortak_main_rotor(id, r.level);
        if (destroyed_now) destroy_if_needed(id, v, COMP_TAIL_ROTOR);
        break;
    case COMP_TAIL_BOOM:
        if (destroyed_now) destroy_if_needed(id, v, COMP_TAIL_ROTOR);
        break;
    case COMP_HYDRAULICS:
        // The points test lets this happen once per repair: after the addition the gun is above
        // its level-3 threshold, so further hydraulic hits leave it alone.
        if (r.level >= 3 && v.components[COMP_GUN].points < component_stats[COMP_GUN][LEVEL3])
            add_kp_to_component(id, COMP_GUN, component_stats[COMP_GUN][LEVEL3] + 1);
        break;
    case COMP_SENSOR_SIGHT:
        // The receiver gets the address of the live record, not a copy.
        send3(v.sensor, vortak_msg.update_sensor_damage, reinterpret_cast<intptr_t>(&r), 0);
        break;
    case COMP_LEFT_WING:
    case COMP_RIGHT_WING:
        if (r.level >= 3) wing_cascade(id, v, c);
        break;
    case COMP_GUNNER:
        if (r.level >= 3) {
            send2(v.gunner, vortak_msg.enable_gunner, 0);
            // The call needs a living helicopter, which is why add_kp_to_component runs the
            // cascades before it checks for dying.
            if (vortak_is_player(id) && v.state_of_life == VORTAK_ALIVE) queue_voice_message(69, -1, 0, 0, 9, 0);
        }
        break;
    case COMP_PILOT:
        if (r.points > component_stats[c][LEVEL4]) send2(v.gunner, vortak_msg.enable_gunner, 0);
        break;
    default: break;
    }
}

// A 5 in the dying column can't be reached, since levels end at 4; such components don't bring the
// helicopter down by themselves.
bool starts_dying(int32_t id, const VortakData& v, int32_t c) {
    if (v.components[c].level < component_stats[c][DYING_LEVEL]) return false;
    // For the player, losing one crew member is not enough: both must have reached their dying
    // level. For other helicopters either one will do.
    if (!vortak_is_player(id) || (c != COMP_GUNNER && c != COMP_PILOT)) return true;
    return v.components[COMP_GUNNER].level >= component_stats[COMP_GUNNER][DYING_LEVEL] &&
           v.components[COMP_PILOT].level >= component_stats[COMP_PILOT][DYING_LEVEL];
}

void damage_call(const VortakData& v, int32_t c) {
    const int32_t level = v.components[c].level;
    int32_t call = -1;
    if (c <= COMP_RIGHT_ENGINE) call = component_stats[c][level == 4 ? HIGH_CALL : LOW_CALL];
    // The weapon components change to the second call as early as level 2, while the ones above
    // wait for level 4. In row 8, 9 points give call 58 and 10 points give 59.
    if (c >= COMP_GUN && c <= COMP_STINGER) call = component_stats[c][level >= 2 ? HIGH_CALL : LOW_CALL];
    if (call != -1) queue_voice_message(call, -1, 1, 0, 8, 0);
}

// Four columns attached to the helicopter for `duration`, announced; the
// first hands over to a column of 20000.
void four_smoke_columns(int32_t id, int32_t duration) {
    const WorldData* world = world_data(id);
    if (world == nullptr) return;
    const int32_t at[3] = {world->base.x, world->base.y, world->base.z};
    const int32_t offsets[4][3] = {{0, 0, 100}, {100, 0, 0}, {0, 0, -100}, {-100, 0, 0}};
    for (int i = 0; i < 4; ++i) new_bsmoke(at, SMOKE_SIZE, duration, id, offsets[i], 1, i == 0 ? 20000 : 0);
}

// A point in the helicopter's frame, in the world.
Vector world_point(const VortakData& v, int32_t x, int32_t y, int32_t z) {
    Vector local{x, y, z}, turned{};
    // Rotate first, then add the position. The offset is given along the helicopter's own axes and
    // would point the wrong way if added unturned.
    vector_times_matrix(local, turned, v.amobile.mobile.world.orientation);
    const BaseData& at = v.amobile.mobile.world.base;
    return Vector{at.x + turned.x, at.y + turned.y, at.z + turned.z};
}

void throw_debris(int32_t id, const VortakData& v, const char* shape, const Vector& at) {
    if (vortak_is_ghost(id)) return;
    const int32_t* w = v.amobile.mobile.words;
    const int32_t position[3] = {at.x, at.y, at.z};
    // The debris takes over the helicopter's velocity and its turning, with 36 and 54 added to the
    // first two turning values so that it tumbles against the airframe it came from.
    const int32_t spin[3] = {w[MOBILE_VELOCITY_WORD + 3] + 36, w[MOBILE_VELOCITY_WORD + 4] + 54,
                             w[MOBILE_VELOCITY_WORD + 5]};
    new_debris(shape, position, v.amobile.mobile.world.orientation, w + MOBILE_VELOCITY_WORD, spin, 1, 0, 0, 1);
}

// A shape of 0 goes to parts that are carried by the one breaking off, so they don't hang in the
// air after it is gone.
void lose_shapes(int32_t id, std::initializer_list<int32_t> parts) {
    for (int32_t part : parts) send3(id, vortak_msg.drawbits_set_shape, part, 0);
}

// The bits are 1 for part 1, 2 for part 0, 4 for part 9 and 8 for part 8. vortak_breakbit turns
// their sum into the number of the shadow shape.
void set_variant_bit(VortakData& v, int32_t bit, int32_t broken) {
    if (broken) v.shadow_variant |= bit;
    else v.shadow_variant &= ~bit;
}

// Applies one part's broken or whole state: contact point, shape, side effects and shadow bit. It
// doesn't touch broken_parts, which vortak_breakbit keeps. Parts without a case below get just the
// contact and shape change.
void treat_part(int32_t id, VortakData& v, int32_t part, int32_t broken) {
    send3(id, vortak_msg.set_pos_contact, part, broken);
    for (int row = 0; row < VORTAK_PART_ROWS; ++row) {
        const VortakPartRow& r = vortak_part_rows[row];
        if (r.part != part || r.broken != (broken ? 1 : 0)) continue;
        // Parts 1 to 3 have a second shape for when the engines run fast enough, so a repair made
        // with the rotors turning has to pick that one.
        const bool spin = v.engine_level >= VORTAK_SPIN_LEVEL && part >= 1 && part <= 3 && !broken;
        send3(id, vortak_msg.drawbits_set_shape, part, reinterpret_cast<intptr_t>(vortak_part_shapes[row][spin ? 1 : 0]));
    }
    switch (part) {
    case 0:
        if (broken) {
            const Vector tail = world_point(v, 0, 0, -TAIL_DISTANCE);
            const int32_t at[3] = {tail.x, tail.y, tail.z};
            const float size = 5.0f;
            new_explosion(at, nullptr, &size, 0, 0, 1);
            four_smoke_columns(id, 30000);
            throw_debris(id, v, "vktail.fsd", tail);
            lose_shapes(id, {22, 21});
            v.wreck_sound_time = 3500;
        }
        set_variant_bit(v, 2, broken);
        break;
    case 1:
        if (broken) {
            set_sound_damage_vortak_main_rotor(id, 4);
            shatter_object(id, load_shatter_file("rotors.sha"));
        } else {
            set_sound_damage_vortak_main_rotor(id, 0);
        }
        set_variant_bit(v, 1, broken);
        break;
    case 8:
        if (broken) {
            throw_debris(id, v, "wingl.fsd", world_point(v, 0, WING_DEBRIS_HEIGHT, 0));
            lose_shapes(id, {14, 10, 12});
        }
        set_variant_bit(v, 8, broken);
        break;
    case 9:
        if (broken) {
            throw_debris(id, v, "wingr.fsd", world_point(v, 0, -WING_DEBRIS_HEIGHT, 0));
            lose_shapes(id, {15, 11, 13});
        }
        set_variant_bit(v, 4, broken);
        break;
    default: break;
    }
    // A break that happens around an inside camera moves the view out.
    if (broken && !vortak_is_ghost(id) && camera_inside(id)) switch_chasecam_to_outside();
}

// Resets the state of the whole helicopter but not its shapes; vortak_breakbit goes through the
// parts right afterwards.
void repair_all(int32_t id, VortakData& v) {
    clear_component_damage(id);
    send3(id, vortak_msg.set_params, reinterpret_cast<intptr_t>(&simple_flight_params), 1);
    v.broken_parts = 0;
    send2(v.gunner, vortak_msg.enable_gunner, 1);
    send3(v.weapon_system, vortak_msg.initarm, 2, 1);
    v.state_of_life = VORTAK_ALIVE;
    v.flares_left = VORTAK_CHAFF_SLOTS;
    v.wreck_sound_time = 0;
    for (VortakChaff& c : v.chaff) c.state = 0;
    v.chaff_left = VORTAK_CHAFF_SLOTS;
    v.chaff_active = 0;
}

}  // namespace

void init_component_damage() {
    for (const char* name : {"cockpit_vib", "reset_cockpit", "kill", "update_sensor_damage", "start_dying",
                             "empty_wing_weapons"})
        getsym(name);
    // Rows are looked up by component number, so each must sit at its own index. A row left off
    // the end would be filled with zeros and is caught here too, as 0 does not equal its index.
    for (int row = 0; row < VORTAK_COMPONENTS; ++row)
        if (component_stats[row][0] != row) stop("component_stats array entry %d is invalid!", row);
}

// 0 means either an undamaged component or an id that has no Vortak data; the result doesn't tell
// them apart.
int32_t component_level(int32_t helicopter, int32_t component) {
    const VortakData* v = vortak_data(helicopter);
    return v != nullptr ? vortak_level(*v, component) : 0;
}

// The common entry for component damage. The order is: points and level, the player's lights and
// vibration, the breaking part, cascades, dying, and last the spoken call. Cascades can re-enter
// it for other components, so the helicopter may already be dying when control comes back to the
// outer call.
void add_kp_to_component(int32_t helicopter, int32_t component, int32_t points) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr || component < 0 || component >= VORTAK_COMPONENTS) return;
    VortakComponentRecord& r = v->components[component];
    const int32_t before = r.level;
    // Added in 64 bits and capped, so a component that goes on taking damage stays at INT32_MAX
    // and does not wrap to a negative total and a low level.
    r.points = static_cast<int32_t>(std::min<int64_t>(int64_t{r.points} + points, INT32_MAX));
    // A level never falls through added points; clear_component_damage is what brings it down.
    // Even 0 points lift an untouched component from level 0 to 1.
    r.level = std::max(before, level_for(component, r.points));
    const bool player = vortak_is_player(helicopter);
    if (player) {
        light_component_warnings(component, r.level);
        if (component == COMP_MAIN_ROTOR || component == COMP_TRANSMISSION || component == COMP_TAIL_BOOM)
            send3(helicopter, vortak_msg.cockpit_vib, r.level, r.level);
        // The first value is 2 at level 3 and 0 otherwise. Sending 0 does not calm the cockpit,
        // because vortak_cockpit_vib keeps the larger value.
        if (component == COMP_TAIL_ROTOR) send3(helicopter, vortak_msg.cockpit_vib, r.level == 3 ? 2 : 0, r.level);
    }
    const int32_t part = component_stats[component][BREAK_PART];
    // Sent just on the step to level 4, so that the explosion and debris of a lost part come once.
    if (part != -1 && r.level == 4 && before != 4) send3(helicopter, vortak_msg.breakbit, part, 1);
    cascades(helicopter, *v, component, before);
    // This holds again on every later addition to the same component, so the message may arrive
    // many times; vortak_start_dying is written for that.
    if (starts_dying(helicopter, *v, component)) send1(helicopter, vortak_msg.start_dying);
    // The state is read after the dying step on purpose: a hit that brings the helicopter down
    // gives no component call on top of the dying one.
    if (player && v->state_of_life == VORTAK_ALIVE) damage_call(*v, component);
}

void add_kp_to_component_wrap(int32_t helicopter, int32_t component, int32_t points) {
    if (vortak_data(helicopter) != nullptr) add_kp_to_component(helicopter, component, points);
}

void destroy_component(int32_t helicopter, int32_t component) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr || component < 0 || component >= VORTAK_COMPONENTS) return;
    destroy_if_needed(helicopter, *v, component);
}

void clear_component_damage(int32_t helicopter) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr) return;
    // Points, level and stress time all go back to zero. That returns the level to 0, which
    // wing_cascade looks for.
    for (VortakComponentRecord& r : v->components) r = {};
    if (vortak_is_player(helicopter)) {
        clear_warning_lights();
        send1(helicopter, vortak_msg.reset_cockpit);
        reset_panel_sensor_display();
    }
    // Has to follow the clearing, since the message carries the address of the record itself.
    send3(v->sensor, vortak_msg.update_sensor_damage, reinterpret_cast<intptr_t>(&v->components[COMP_SENSOR_SIGHT]),
          0);
    set_sound_damage_vortak_main_rotor(helicopter, 0);
}

// Lets damaged components get worse with time. The timer of a component runs just while its points
// are above the limit given here. The limits repeat values from component_stats, such as 15 for
// level 3 in row 0, or 6 and 14 for levels 2 and 4 in row 1, so change both places together.
void update_stress_damage(int32_t helicopter) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr) return;
    // Keeps the remainder and catches up after a long frame: with a period of 6000, a time of
    // 13000 pays out twice and leaves 1000.
    const auto every = [&](int32_t c, int32_t period, int32_t points) {
        VortakComponentRecord& r = v->components[c];
        while (r.stress_time > period) {
            r.stress_time -= period;
            add_kp_to_component(helicopter, c, points);
        }
    };
    // Pays out once at most and drops the remainder: with a period of 72000, a time of 75000 gives
    // one addition and goes back to 0.
    const auto once = [&](int32_t c, int32_t period, int32_t points) {
        VortakComponentRecord& r = v->components[c];
        if (r.stress_time > period) {
            r.stress_time = 0;
            add_kp_to_component(helicopter, c, points);
        }
    };
    VortakComponentRecord* c = v->components;
    if (c[COMP_MAIN_ROTOR].points > 15) {
        c[COMP_MAIN_ROTOR].stress_time += frame_delta;
        every(COMP_MAIN_ROTOR, 6000, 2);
    }
    if (c[COMP_TAIL_ROTOR].points > 6) {
        c[COMP_TAIL_ROTOR].stress_time += frame_delta;
        // Both rates share one timer. Time gathered at the slow rate counts at the fast one when a
        // hit takes the points past 14: 60010 then pays out ten times, 20 points in all, and
        // leaves 10.
        if (c[COMP_TAIL_ROTOR].points > 14) every(COMP_TAIL_ROTOR, 6000, 2);
        else once(COMP_TAIL_ROTOR, 72000, 1);
    }
    if (c[COMP_TRANSMISSION].points > 10) {
        c[COMP_TRANSMISSION].stress_time += frame_delta;
        every(COMP_TRANSMISSION, 18000, 1);
    }
    if (c[COMP_HYDRAULICS].points > 10) {
        c[COMP_HYDRAULICS].stress_time += frame_delta;
        if (c[COMP_HYDRAULICS].points > 20) every(COMP_HYDRAULICS, 6000, 2);
        else once(COMP_HYDRAULICS, 18000, 1);
    }
    if (c[COMP_TAIL_BOOM].points > 11) {
        c[COMP_TAIL_BOOM].stress_time += frame_delta;
        if (c[COMP_TAIL_BOOM].points > 19) {
            if (c[COMP_TAIL_BOOM].stress_time > 6000) add_kp_to_component(helicopter, COMP_TAIL_BOOM, 10);
        } else {
            once(COMP_TAIL_BOOM, 72000, 1);
        }
    }
}

// The crew's fate is written once. The flag makes later calls do nothing, so the levels at the
// first call are the ones that count.
void record_crew_outcome(int32_t helicopter) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr || v->crew_recorded) return;
    // A crew member is reported with 1 from level 3, which in rows 19 and 20 means 6 points or
    // more.
    record_crew_downed(helicopter, v->components[COMP_PILOT].level >= 3 ? 1 : 0,
                       v->components[COMP_GUNNER].level >= 3 ? 1 : 0);
    v->crew_recorded = 1;
}

intptr_t vortak_start_dying(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VortakData* v = vortak_data(id);
    if (v == nullptr) return 0;
    // Network play's kill credits and its smoke belong to the network ghost code.
    if (v->state_of_life == VORTAK_ALIVE) {
        if (vortak_is_player(id))
            debug_trace("HELI", "dying main_rotor=%d tail_rotor=%d tail_boom=%d engines=%d/%d crew=%d/%d time=%d",
                        vortak_level(*v, 0), vortak_level(*v, 1), vortak_level(*v, 17), vortak_level(*v, 4),
                        vortak_level(*v, 5), vortak_level(*v, 19), vortak_level(*v, 20), mission_clock);
        if (vortak_is_player(id)) {
            queue_voice_message(70, -1, 0, 0, 9, 0);
            record_crew_outcome(id);
        } else {
            queue_voice_message(93, -1, 0, flight_slot(id), 9, 0);
            four_smoke_columns(id, 1024);
        }
        v->state_of_life = VORTAK_DYING;
    }
    // From here on everything runs on each message, including those sent for a helicopter that is
    // already dying.
    send1(id, vortak_msg.stop_engines);
    send2(wingman_commander(), vortak_msg.kill_vortak, id);
    remove_eniheli_target(id);
    return id;
}

// Breaks or mends one part, or all of them when part is -1. Part numbers outside that range are
// refused with 0 before anything changes.
intptr_t vortak_breakbit(int32_t id, intptr_t part_arg, intptr_t broken_arg, intptr_t, intptr_t) {
    VortakData* v = vortak_data(id);
    if (v == nullptr) return 0;
    const auto part = static_cast<int32_t>(part_arg);
    const int32_t broken = broken_arg != 0 ? 1 : 0;
    if (part < -1 || part >= VORTAK_PARTS) return 0;
    const int32_t variant_before = v->shadow_variant;
    if (part == -1) {
        repair_all(id, *v);
        for (int p = 0; p < VORTAK_PARTS; ++p) treat_part(id, *v, p, broken);
    } else {
        treat_part(id, *v, part, broken);
        // Parts 1 and 2 go together: breaking part 1 also treats part 2 and sets both of their
        // bits, a mask of 6 in broken_parts.
        if (part == 1) treat_part(id, *v, 2, broken);
    }
    if (!vortak_is_ghost(id)) {
        for (int bit = 0; bit < 8; ++bit) {
            // The bit is the position in the table, not the part number: part 8 stands fifth and
            // so has bit 4, value 16. Parts not listed change no bit.
            const int32_t p = BREAKABLE_PARTS[bit];
            if (part == -1 || p == part || (part == 1 && p == 2)) {
                if (broken) v->broken_parts |= 1 << bit;
                else v->broken_parts &= ~(1 << bit);
            }
        }
    }
    // The shadow is sent again just when the variant has changed.
    if (v->shadow_variant != variant_before) {
        char name[20];
        // With parts 0 and 1 gone the variant is 2 + 1 = 3 and the name vkshad03.fsd. The buffer
        // lives on this function's stack, so the receiver can't keep the pointer.
        std::snprintf(name, sizeof name, "vkshad%02d.fsd", static_cast<int>(v->shadow_variant & 0xf));
        send2(id, vortak_msg.set_shadow, reinterpret_cast<intptr_t>(name));
    }
    return id;
}

// Deals the points out in random chunks to random components until none are left.
void spread_damage(int32_t helicopter, int32_t points) {
    // The data is looked up anew each round, because an addition can set off breaking, dying and
    // messages to other objects.
    for (int32_t n = points; n > 0 && vortak_data(helicopter) != nullptr;) {
        // The last chunk is cut to what remains: of 60 points, a draw of 70 takes 35, and a draw
        // of 80 would take 40 but gets the other 25. A draw of 0 or 1 makes an empty chunk, and
        // the loop goes round again.
        const int32_t chunk = std::min(random_percent() / 2, n);
        // Integer scaling to a row number: a draw of 50 gives row 10 and a draw of 99 gives row
        // 19.
        add_kp_to_component(helicopter, random_percent() * 20 / 100, chunk);
        n -= chunk;
    }
}

namespace {

// Damage after the difficulty and the armour; -1 when collisions are off.
int32_t damage_taken(int32_t id, const VortakData& v, int32_t damage, int32_t penetrating) {
    // Worked out in 64 bits so that multiplying by 5 can't overflow.
    int64_t d = damage;
    // Difficulty comes before armour, and the order changes the result: 100 points at difficulty 1
    // become 75, which armour of 80 stops completely, whereas taking the armour off first would
    // let 15 through.
    if (difficulty_level == 3) d = d * 5 / 4;
    else if (difficulty_level == 1) d = d * 3 / 4;
    if (game_settings[GS_COLLISIONS] == GS_OFF) return -1;
    // In a network game a last hit time of -1 makes the armour count for nothing, just as a
    // penetrating hit does.
    const bool out_of_game = network_game_flag && v.amobile.last_hit_time == -1;
    if (!penetrating && !out_of_game) {
        const DataWidget* widget = data_widget(id);
        const int64_t armour = widget != nullptr ? widget->armour : 0;
        d = d > armour ? d - armour : 0;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

void hit_sound_and_call(int32_t id, const VortakData& v) {
    if (const BaseData* at = base_data(id)) {
        const int32_t position[3] = {at->x, at->y, at->z};
        play_object_sound(id, effect_samples.hits[random_percent() % 7], 4, sfx_master_volume, 4, position);
    }
    if (v.state_of_life != VORTAK_ALIVE) return;
    // The sign bit is masked off because the remainder of a negative number would be negative. The
    // calls are then 65 to 68 for the player and 94 to 97 for the others.
    const int32_t r = next_random_value() & 0x7fffffff;
    if (vortak_is_player(id)) queue_voice_message(65 + r % 4, -1, 0, 0, 9, 0);
    else queue_voice_message(94 + r % 4, -1, 0, flight_slot(id), 7, 0);
}

}  // namespace

// A hit: sound, crew call, then the damage after difficulty and armour spread
// over the components; a wingman that dies of it is reported as a kill.
intptr_t vortak_vk_hit(int32_t id, intptr_t weapon, intptr_t damage, intptr_t penetrating, intptr_t) {
    VortakData* v = vortak_data(id);
    if (v == nullptr) return 0;
    // Remembered before the damage, so that the end of the function can tell whether this very hit
    // started the dying.
    const int32_t life_before = v->state_of_life;
    send2(id, vortak_msg.do_self_lit, 1);
    hit_sound_and_call(id, *v);
    send4(id, vortak_msg.message_to_player, 20, 0, 0);
    const int32_t d = damage_taken(id, *v, static_cast<int32_t>(damage), static_cast<int32_t>(penetrating));
    // The sound and the call have already been given by now, so a hit stopped by armour or by the
    // collision setting is still heard.
    if (d <= 0) return 0;
    // The player's own helicopter shows the explosion just in the chase view.
    if (!vortak_is_player(id) || chasecam_active) {
        const BaseData& at = v->amobile.mobile.world.base;
        const int32_t position[3] = {at.x, at.y, at.z};
        const float size = 1.0f;
        new_explosion(position, nullptr, &size, 0, 0, 1);
    }
    switch (game_settings[GS_DAMAGE_CAPACITY]) {
    case GS_REALISTIC: spread_damage(id, d); break;
    case GS_SUPERTOUGH: spread_damage(id, d / 2); break;
    case GS_INVULNERABLE: break;
    default: stop("vortak_hit:error in g_flags.damage_capaicty");
    }
    // Looked up again because the damage may have changed a lot since the first lookup. The kill
    // is recorded just for a helicopter other than the player's that was alive before this hit, so
    // later hits on a falling one don't count twice.
    v = vortak_data(id);
    if (v != nullptr && !vortak_is_player(id) && life_before == VORTAK_ALIVE && v->state_of_life != VORTAK_ALIVE)
        record_kill(id, static_cast<int32_t>(send1(static_cast<int32_t>(weapon), getsym("who_killed_me"))));
    return 0;
}

intptr_t vortak_rotor_strike(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (!rotor_strikes) return 0;
    if (vortak_is_ghost(id)) return class_chain_send1(class_a_mobile, id);
    if (vortak_is_player(id)) debug_trace("HELI", "rotor strike time=%d", mission_clock);
    // Starting from an undamaged rotor this adds 25 points. Level 4 then breaks off part 1, the
    // cascade destroys the tail rotor, and the helicopter starts dying.
    destroy_component(id, COMP_MAIN_ROTOR);
    if (const BaseData* at = base_data(id)) {
        const int32_t position[3] = {at->x, at->y, at->z};
        play_object_sound(id, effect_samples.rotor_snap, 4, sfx_master_volume, 4, position);
    }
    return id;
}

// Hands out the address of the live component array, so the caller sees later changes and can
// write to it.
intptr_t vortak_damages(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VortakData* v = vortak_data(id);
    return v != nullptr ? reinterpret_cast<intptr_t>(v->components) : 0;
}

// Bit n of the mask selects component n, and one match is enough: mask 3 with level 4 asks whether
// component 0 or 1 is destroyed. Level 0 matches any selected component.
intptr_t vortak_check_damage(int32_t id, intptr_t mask, intptr_t level, intptr_t, intptr_t) {
    const VortakData* v = vortak_data(id);
    if (v == nullptr) return 0;
    for (int c = 0; c < VORTAK_COMPONENTS; ++c)
        if ((mask >> c & 1) != 0 && v->components[c].level >= level) return 1;
    return 0;
}

intptr_t vortak_cockpit_vib(int32_t id, intptr_t a, intptr_t b, intptr_t, intptr_t) {
    VortakData* v = vortak_data(id);
    if (v == nullptr) return 0;
    // Keeps the strongest value so far, so that a lightly damaged component can't weaken the
    // shaking caused by a worse one. vortak_reset_cockpit sets both values back to 0.
    v->cockpit_vibration[0] = std::max<int32_t>(v->cockpit_vibration[0], static_cast<int32_t>(a));
    v->cockpit_vibration[1] = std::max<int32_t>(v->cockpit_vibration[1], static_cast<int32_t>(b));
    return id;
}

intptr_t vortak_reset_cockpit(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VortakData* v = vortak_data(id);
    if (v == nullptr) return 0;
    v->cockpit_vibration[0] = v->cockpit_vibration[1] = 0;
    return id;
}
