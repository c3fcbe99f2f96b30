// The per-frame update of a Vortak: engines, scheduled damage, the player's
// controls handed to the flight model, the dying sequence, the rotor sweep,
// targets and the mission-area watch; and the surface class under a point.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <array>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/threat.h"
#include "sim/common/flight_axes.h"
#include "sim/common/game_setup.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/heli/route_autopilot.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"
#include "sim/heli/overlays_placeholder.h"
#include "sim/heli/hud.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/heli/vortak_views.h"
#include "sim/weapons/winglite.h"
#include "sim/network/network_placeholder.h"
#include "sim/heli/ticker.h"
#include "sim/objects/game_sounds.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"

namespace {

constexpr int32_t SPIN_THRESHOLD = VORTAK_SPIN_LEVEL;
constexpr int32_t SINK_DEPTH = 10240;        // below this over water or mud the lower part is clipped
constexpr int32_t CRASH_HEIGHT = 3072;       // a rotorless helicopter this near the ground is dead
// From this many hydraulic damage points on, the axes are held; below it they are smoothed.
constexpr int32_t HYDRAULIC_HOLD_POINTS = 51;
constexpr int32_t CAVITATION_AXIS = 5000;
// Added to the strike angle each sweep, which wraps at 65536: 50000 becomes 71294 and wraps to
// 5758.
constexpr int32_t SWEEP_STEP = 21294;
constexpr int32_t SWEEP_RANGE = 10240000;    // camera distance of the rotor sweep
constexpr int32_t SWEEP_REACH = 102400;
constexpr int32_t REPEL_REACH = 30720;
constexpr int32_t REPEL_HEIGHT = 5120;
constexpr int32_t REPEL_PERIOD_MS = 500;
constexpr int32_t BLADE_LENGTH = 7500;
// Offset of the rotor hub from the helicopter's position in its own axes; blade_strike turns it
// into world axes.
constexpr int32_t HUB[3] = {0, 2900, -800};
constexpr int32_t FLYBY_TIMES[3] = {1000, 6000, 9000};

// The player's time outside the mission area and which fly-by waves came.
struct AreaWatch {
    int32_t outside_time;  // cs
    int32_t waves[3];
};
// One watch serves the whole program, as it is fed for the player alone. It outlives a flight
// until reset_area_watch clears it.
AreaWatch area_watch{};

struct AreaBounds {
    int32_t area;
    int32_t x0, x1, z0, z1;
};
// Areas without a row have no watch: their terrain is not laid out on this grid.
constexpr AreaBounds AREA_BOUNDS[] = {
    {1, -26214400, 26214400, 0, 52428800},
    {3, -52428800, 26214400, -26214400, 52428800},
    {4, -52428800, 78643200, -52428800, 78643200},
};

int32_t* words(VortakData& v) { return v.amobile.mobile.words; }

// Every 8th frame: the radar warning display from the threat model's
// switched-on radars; the alert keeps the largest result.
void refresh_radar_display(VortakData& v) {
    const int32_t threater = find_threater();
    // A missing threat object ends in stop(), while one without data merely leaves the display as
    // it was.
    if (threater == 0) stop("unsafe data at %s:%d\n", __FILE__, __LINE__);
    const ThreatData* t = threat_data(threater);
    if (t == nullptr) return;
    v.radar_display.alert = std::max(v.radar_display.alert, update_pradar(&v.radar_display, t->radar_list));
}

// Turns the rotor by about level x ms / 64 on both sides of the threshold. The low bits of the id
// add a little, so rotors at equal speed do not turn in step. Above the threshold, level 6000, id
// 5 and 40 ms give (5 + 320) * 6000 >> 9 = 3808.
void spin_rotor(int32_t id, VortakData& v) {
    const uint32_t level = static_cast<uint32_t>(std::max(v.rotor_level, 0));
    uint32_t step;
    if (v.rotor_level >= SPIN_THRESHOLD)
        step = (level * ((static_cast<uint32_t>(id) & 31) + 8 * static_cast<uint32_t>(frame_ms))) >> 9;
    else
        step = (level * ((static_cast<uint32_t>(id) & 15) + 4 * static_cast<uint32_t>(frame_ms))) >> 8;
    // Added as unsigned, because the angle grows without end and signed overflow would be
    // undefined.
    v.main_rotor_attitude[1] = static_cast<int32_t>(static_cast<uint32_t>(v.main_rotor_attitude[1]) + step);
}

void run_delayed_damage(int32_t id, VortakData& v) {
    for (int i = 0; i < 2; ++i) {
        VortakDelayedDamage& d = v.delayed_damage[i];
        if (!d.active) continue;
        d.countdown -= frame_delta;
        // The damage falls due once the countdown is below zero: 8 with frames of 4 goes 4, 0, -4
        // and lands on the third frame.
        if (d.countdown >= 0) continue;
        // The slot is released before the points are applied, so it is already free during that
        // call.
        d.active = 0;
        add_kp_to_component_wrap(id, d.component, d.points);
    }
}

// Relies on ground_height of this frame, so it must come after the terrain lookup in
// vortak_update.
void clip_below_surface(int32_t id, VortakData& v) {
    const BaseData& at = v.amobile.mobile.world.base;
    v.terrain_class = get_terrain_class(at.x, at.z);
    const bool sinks = (v.terrain_class == 1 || v.terrain_class == 2) && at.y - v.ground_height < SINK_DEPTH;
    // A level plane at ground height with its normal pointing up, 4096 standing for 1. The array
    // lives on the stack and is good for the length of the send.
    const int32_t plane[4] = {0, 4096, 0, -v.ground_height};
    // Sent on each update, with 0 when nothing sinks, so that the clipping ends once the
    // helicopter rises or leaves the soft ground.
    send3(id, vortak_msg.set_clipplane, sinks ? 1 : 0, sinks ? reinterpret_cast<intptr_t>(plane) : 0);
}

// Damage on the player's controls, on this frame's copy.
void control_effects(int32_t id, VortakData& v) {
    FrameControls& c = frame_controls;
    if (const int32_t level = vortak_level(v, COMP_MAIN_ROTOR)) scale_controls(c, level);
    if (vortak_level(v, COMP_HYDRAULICS) != 0) {
        // While the lock runs, the hydraulic damage leaves the axes alone. On the frame it ends
        // they still pass; smoothing or holding starts with the next.
        if (v.hydraulic_lock) {
            v.hydraulic_countdown -= frame_delta;
            if (v.hydraulic_countdown < 0) {
                v.hydraulic_lock = 0;
                v.hydraulic_countdown = 0;
            }
        } else if (const int32_t points = v.components[COMP_HYDRAULICS].points; points < HYDRAULIC_HOLD_POINTS) {
            // The second argument grows with the damage, from 60 at 30 points to 100 at 50, the
            // last value before the axes are held.
            smooth_controls(c, v.last_axes, 2 * points);
            if (std::abs(c.x) > CAVITATION_AXIS || std::abs(c.y) > CAVITATION_AXIS || std::abs(c.z) > CAVITATION_AXIS)
                cavitation_sound(id);
        } else {
            // Holds the cyclic and yaw axes at their last values. The collective c.t is not held
            // and still answers.
            c.x = v.last_axes[0], c.y = v.last_axes[1], c.z = v.last_axes[2];
        }
    }
    // Stored on undamaged frames too, so that smoothing or holding has a recent position to start
    // from. Held axes are written back unchanged and so stay put.
    v.last_axes[0] = c.x, v.last_axes[1] = c.y, v.last_axes[2] = c.z;
}

void die_at_once(int32_t id, VortakData& v) {
    v.state_of_life = VORTAK_DEAD;
    kill_engines(id);
    // The camera must not stay inside a helicopter that is now dead.
    if (camera_inside(id)) switch_chasecam_to_outside();
}

// The player's trigger: held, the weapon system fires (not in a network game
// after the last hit took the helicopter out, nor while the start's no-fire
// countdown runs); let go, its next burst starts at once.
void pull_trigger(int32_t id, const VortakData& v) {
    if (!fire_trigger) {
        release_trigger(id);
        return;
    }
    // The countdown in vortak_update stops at 0, so it does not produce the -1 tested here.
    if (network_game_flag && (v.amobile.last_hit_time == -1 || network_no_fire_countdown > 0)) return;
    send1(id, vortak_msg.fire_weapon);
}

// Runs before fly_player, which therefore sees the dead state in the same frame. Both conditions
// are needed: rotor destroyed and height at or below CRASH_HEIGHT.
void crash_without_rotor(int32_t id, VortakData& v) {
    const BaseData& at = v.amobile.mobile.world.base;
    if (at.y - v.ground_height > CRASH_HEIGHT || vortak_level(v, COMP_MAIN_ROTOR) != 4) return;
    if (v.state_of_life != VORTAK_DEAD) {
        v.state_of_life = VORTAK_DEAD;
        show_mission_result_text(1);
        kill_engines(id);
        if (camera_inside(id)) switch_chasecam_to_outside();
    }
    // Outside the test above, so it also runs for a helicopter that was already dead and on later
    // frames near the ground.
    record_crew_outcome(id);
}

void fly_player(int32_t id, VortakData& v) {
    // With the autopilot off, the flight model gets control whatever the state of life. An answer
    // of 0 means nothing flew the helicopter; the static flag keeps that trace to one line per
    // program run.
    if (autopilot_state == 0) {
        static bool told = false;
        if (send2(id, vortak_msg.player_fly, reinterpret_cast<intptr_t>(v.main_rotor_attitude)) == 0 && !told) {
            debug_trace("HELI", "no flight model");
            told = true;
        }
        return;
    }
    switch (v.state_of_life) {
    case VORTAK_ALIVE:
        if (autopilot_state == 1) route_autopilot(id, v);
        else send2(id, vortak_msg.new_auto_fly, 0);
        break;
    case VORTAK_DYING:
        // The dying routine is sent once per frame until it answers nonzero, which ends the fall
        // and makes the helicopter dead.
        if (send1(id, vortak_msg.dying_routine) != 0) {
            die_at_once(id, v);
            record_crew_outcome(id);
            show_mission_result_text(1);
        }
        break;
    case VORTAK_DEAD: {
        const FlierData& f = v.flier;
        EasyHeliData& e = v.easy_heli;
        // Hands the motion over to the float flight model, so that it continues from the present
        // speed: a fixed-point 2048 becomes 2.0. Clearing autopilot_state then sends later frames
        // down the player_fly branch.
        for (int i = 0; i < 3; ++i) e.velocity[i] = static_cast<float>(f.velocity[i]) / 1024.0f;
        const int32_t rates[3] = {f.pitch_rate, f.yaw_rate, f.roll_rate};
        for (int i = 0; i < 3; ++i) e.rates[i] = static_cast<float>(rates[i]) / 1024.0f;
        autopilot_state = 0;
        send1(id, vortak_msg.flier_idle);
        break;
    }
    default: stop("Wrong state_of_life <%d> in vortak_update for vortak id <%d>", v.state_of_life, id);
    }
}

// The counterpart of fly_player for the other helicopters: the AI flies while alive, the dying
// routine runs until it answers nonzero, and a dead one idles. At the end of the fall, breakbit
// and the crew's outcome come before the engines are killed.
void fly_other(int32_t id, VortakData& v) {
    switch (v.state_of_life) {
    case VORTAK_ALIVE: send1(id, vortak_msg.do_ai); break;
    case VORTAK_DYING:
        if (send1(id, vortak_msg.dying_routine) != 0) {
            v.state_of_life = VORTAK_DEAD;
            send3(id, vortak_msg.breakbit, 0, 1);
            record_crew_outcome(id);
            kill_engines(id);
            if (camera_inside(id)) switch_chasecam_to_outside();
        }
        break;
    case VORTAK_DEAD: send1(id, vortak_msg.flier_idle); break;
    default: stop("Wrong state_of_life <%d> in vortak_update for vortak id <%d>", v.state_of_life, id);
    }
}

// A box test on each axis, then a test for lying in front of the viewer. Differences are 64-bit,
// because world coordinates far apart, and their products with the matrix, exceed 32 bits.
bool near_camera(const VortakData& v) {
    const BaseData& at = v.amobile.mobile.world.base;
    const Vector& eye = view_state.viewer_position;
    const int64_t d[3] = {int64_t{at.x} - eye.x, int64_t{at.y} - eye.y, int64_t{at.z} - eye.z};
    for (int64_t c : d)
        if (std::llabs(c) > SWEEP_RANGE) return false;
    // Camera-space depth: along the viewer's forward axis (its third column).
    const Matrix& m = view_state.viewer_matrix;
    const int64_t depth = d[0] * m.m[2] + d[1] * m.m[5] + d[2] * m.m[8];
    return depth >= 0;
}

// Pushes both helicopters away from the point halfway between them. Each has its own timer,
// advanced in vortak_update, so a pair met again in the other's sweep is not pushed twice within
// the period.
void repel(int32_t id, int32_t other, const BaseData& a, const BaseData& b) {
    int32_t middle[3] = {static_cast<int32_t>((int64_t{a.x} + b.x) / 2), static_cast<int32_t>((int64_t{a.y} + b.y) / 2),
                         static_cast<int32_t>((int64_t{a.z} + b.z) / 2)};
    for (int32_t h : {id, other}) {
        VortakData* hv = vortak_data(h);
        if (hv == nullptr || hv->engine_state != ENGINES_RUNNING || hv->repel_time <= REPEL_PERIOD_MS) continue;
        send3(h, vortak_msg.hack_auto_repel, reinterpret_cast<intptr_t>(middle), REPEL_REACH);
        hv->repel_time = 0;
    }
}

// Tests one blade as a line from the hub, BLADE_LENGTH long, at the current sweep angle. Direction
// and hub are turned by the helicopter's orientation, but only the hub gets its position added,
// since a direction has no place.
void blade_strike(int32_t id, VortakData& v, int32_t other) {
    const BaseData& at = v.amobile.mobile.world.base;
    const Matrix* m = v.amobile.mobile.world.orientation;
    const Vector blade{cos_angle(v.blade_sweep_angle) * BLADE_LENGTH / 4096, 0,
                       sin_angle(v.blade_sweep_angle) * BLADE_LENGTH / 4096};
    Vector direction{}, hub{};
    vector_times_matrix(blade, direction, m);
    vector_normalise(direction);
    vector_times_matrix(Vector{HUB[0], HUB[1], HUB[2]}, hub, m);
    hub = Vector{at.x + hub.x, at.y + hub.y, at.z + hub.z};
    if (send4(other, vortak_msg.collide_check, reinterpret_cast<intptr_t>(&hub), reinterpret_cast<intptr_t>(&direction),
              BLADE_LENGTH) == 0)
        return;
    // When the other side is a ghost in a network game, the hit is credited to the player who owns
    // it before both sides take the rotor strike.
    if (network_game_flag && send1(other, vortak_msg.is_ghost))
        send2(id, vortak_msg.hit_by, send1(other, vortak_msg.owning_player));
    send1(id, vortak_msg.rotor_strike);
    send1(other, vortak_msg.rotor_strike);
}

// The objects near the helicopter: the attached objects within the reach of
// the world blocks around it.
void sweep_rotor(int32_t id, VortakData& v) {
    // Helicopters far from the camera or behind it neither strike nor repel from their own sweep,
    // which saves the walk through the world list.
    if (v.state_of_life == VORTAK_DEAD || !near_camera(v)) return;
    // The strike angle is separate from the drawn rotor angle and moves a fixed step per sweep, so
    // successive frames probe different directions whatever the frame time.
    v.blade_sweep_angle = static_cast<int32_t>(static_cast<uint16_t>(v.blade_sweep_angle + SWEEP_STEP));
    List* list = world_list();
    if (list == nullptr) return;
    const BaseData a = v.amobile.mobile.world.base;
    const int32_t radius = v.amobile.mobile.world.radius;
    // The list is a ring: the walk ends when it returns to the head, which carries no object.
    for (ListNode* n = list->next; n != list; n = n->next) {
        const auto other = static_cast<int32_t>(n->item);
        const WorldData* w = world_data(other);
        if (other == id || w == nullptr || vortak_data(id) == nullptr) continue;
        const BaseData& b = w->base;
        const int64_t dx = std::llabs(int64_t{a.x} - b.x), dy = std::llabs(int64_t{a.y} - b.y),
                      dz = std::llabs(int64_t{a.z} - b.z);
        // The cheap distance test comes first, so that distant objects receive no messages.
        if (dx > SWEEP_REACH || dz > SWEEP_REACH) continue;
        if (send1(other, vortak_msg.am_i_vortak) && dx < REPEL_REACH && dy < REPEL_REACH && dz < REPEL_REACH &&
            dy < REPEL_HEIGHT)
            repel(id, other, a, b);
        // The other's radius counts if it is mobile. With radii 5000 and 4000 a mobile object is
        // tested within 9000 on each axis, a fixed one within 5000 of its position.
        const int32_t reach = radius + (send1(other, vortak_msg.is_mobile) ? w->radius : 0);
        if (dx < reach && dy < reach && dz < reach) blade_strike(id, v, other);
    }
}

void set_rotor_rotations(int32_t id, VortakData& v) {
    send3(id, vortak_msg.drawbits_set_rot, 1, reinterpret_cast<intptr_t>(v.main_rotor_attitude));
    send3(id, vortak_msg.drawbits_set_rot, 2, reinterpret_cast<intptr_t>(v.main_rotor_attitude));
    // The tail rotor turns by the main rotor's angle, but about its first axis.
    const int32_t tail[3] = {v.main_rotor_attitude[1], 0, 0};
    send3(id, vortak_msg.drawbits_set_rot, 3, reinterpret_cast<intptr_t>(tail));
}

// chaff_active counts the entries in state 1, so the loop can stop as soon as it reaches 0. Moving
// an entry to state 2 and lowering the count belong together.
void expire_chaff(VortakData& v) {
    for (VortakChaff& c : v.chaff) {
        if (v.chaff_active <= 0) break;
        if (c.state == 1 && game_time - c.release_time > 1000) {
            c.state = 2;
            --v.chaff_active;
        }
    }
}

// The HUD's target line: the type and range (from the gunner, in eighths of
// a metre) of the player's target, and the range on line 2, labelled with
// the type when target names are shown.
void show_target_line(const VortakData& v) {
    std::array<char, 48>& text = hud_state.target_text;
    // Cleared first, so that a lost target or an unusable range leaves no old text behind.
    text[0] = '\0';
    if (v.target != 0) {
        char type[32] = "";
        const intptr_t eighths = send3(v.gunner, vortak_msg.get_tgt_range_and_type, v.target,
                                       reinterpret_cast<intptr_t>(type));
        // Guarantees an end to the string even if the gunner filled the whole buffer.
        type[sizeof type - 1] = '\0';
        // Less than 8 eighths would show as 0 m and counts as no range. An answer of 1000 shows as
        // 125 m.
        if (eighths >= 8) {
            const auto metres = static_cast<int32_t>(std::min<intptr_t>(eighths / 8, INT32_MAX));
            std::snprintf(text.data(), text.size(), "%s at %dm", type, metres);
            // In a network game the host's choice replaces the player's own setting.
            const int32_t names = network_game_flag ? host_target_info : user_settings[CFG_TARGET_INFO];
            hud_num(2, names ? type : "RANGE", metres);
            return;
        }
    }
    hud_text(2, "");
}

// The order matters: the gunner is updated before it is asked for a target, and the weapon system
// learns the target before its own update. The old target and priority are saved before the
// gunner's answer replaces them.
void follow_target(int32_t id, VortakData& v) {
    send1(v.gunner, vortak_msg.special_update);
    v.previous_target = v.target;
    v.previous_priority = v.target_priority_level;
    v.target = static_cast<int32_t>(send3(v.gunner, vortak_msg.get_gunners_target, v.target,
                                          reinterpret_cast<intptr_t>(&v.target_priority_level)));
    send2(v.weapon_system, vortak_msg.update_target, v.target);
    send1(v.weapon_system, vortak_msg.special_update);
    // Shows the alternative shape of part 18; the next vortak_update puts the normal one back, so
    // a flash lasts one frame.
    if (v.gun_flash)
        for (int row = 0; row < VORTAK_PART_ROWS; ++row)
            if (vortak_part_rows[row].part == 18 && vortak_part_rows[row].broken == 0)
                send3(id, vortak_msg.drawbits_set_shape, 18, reinterpret_cast<intptr_t>(vortak_part_shapes[row][2]));
    // Without a target, the player's sensor is told to let go, while another helicopter's sensor
    // gets no message.
    if (v.target != 0) send3(v.sensor, vortak_msg.sensor_follow_target, v.target, 1);
    else if (vortak_is_player(id)) send3(v.sensor, vortak_msg.sensor_follow_target, 0, 0);
    if (vortak_is_player(id)) show_target_line(v);
}

// The trace of the player's flight: engine states, leaving the ground and
// touching down, and the height above the ground every second.
struct FlightTrace {
    int32_t helicopter;
    int32_t engine_state;
    int32_t landed;
    int32_t next_report;  // mission clock, cs
};
FlightTrace flight_trace{};

void trace_player(int32_t id, VortakData& v) {
    FlightTrace& t = flight_trace;
    const BaseData& at = v.amobile.mobile.world.base;
    const int32_t place[2] = {at.x, at.z};
    const int32_t landed = send2(id, vortak_msg.have_I_landed, reinterpret_cast<intptr_t>(place)) != 0 ? 1 : 0;
    const int32_t height = (at.y - v.ground_height) / 1024;
    // Another helicopter starts the trace afresh. With next_report set to now, the first height
    // report follows in the same call.
    if (t.helicopter != id) {
        t = {id, v.engine_state, landed, mission_clock};
        debug_trace("HELI", "placed engines=%d landed=%d height=%d", v.engine_state, landed, height);
    }
    if (v.engine_state != t.engine_state)
        debug_trace("HELI", "engines=%d rotor=%d time=%d", v.engine_state, v.rotor_level, mission_clock);
    if (landed != t.landed)
        debug_trace("HELI", "%s height=%d time=%d", landed ? "touchdown" : "airborne", height, mission_clock);
    if (mission_clock >= t.next_report) {
        debug_trace("HELI", "height=%d engines=%d rotor=%d collective=%d time=%d", height, v.engine_state,
                    v.rotor_level, frame_controls.t, mission_clock);
        // Counted from now, not from the missed time, so a long frame gives one report and no
        // burst to catch up.
        t.next_report = mission_clock + 100;
    }
    t.engine_state = v.engine_state;
    t.landed = landed;
}

}  // namespace

// Whether the player is outside the mission area; fly-by waves come at
// 10, 60 and 90 s outside, each once.
void watch_mission_area(int32_t id) {
    const BaseData* at = base_data(id);
    if (at == nullptr) return;
    const AreaBounds* bounds = nullptr;
    for (const AreaBounds& b : AREA_BOUNDS)
        if (b.area == mission_area) bounds = &b;
    if (bounds == nullptr) return;
    // The border itself counts as inside.
    const bool outside = at->x < bounds->x0 || at->x > bounds->x1 || at->z < bounds->z0 || at->z > bounds->z1;
    AreaWatch& w = area_watch;
    if (!outside) {
        // Time outside runs down at the rate it built up, not at once, while the waves are
        // re-armed immediately. After 70 s outside and 20 s inside, 50 s remain.
        w.outside_time = std::max(w.outside_time - frame_delta, 0);
        w.waves[0] = w.waves[1] = w.waves[2] = 0;
        return;
    }
    w.outside_time += frame_delta;
    // The waves are tested independently, so one long frame can bring several.
    for (int wave = 0; wave < 3; ++wave) {
        if (w.outside_time <= FLYBY_TIMES[wave] || w.waves[wave]) continue;
        w.waves[wave] = 1;
        new_f15_flyby(1, wave);
        new_f15_flyby(0, wave);
    }
}

// A new flight: the watch and the flight's trace start again.
void reset_area_watch() {
    area_watch = {};
    flight_trace = {};
}
int32_t area_watch_time() { return area_watch.outside_time; }

// The frame's order carries data between the steps: controls are taken before the engines scale
// them, ground height is found before clipping and crash tests, and the helicopter flies before
// its speed, view element and sounds are brought up to date. Answers the id, or 0 without a
// record.
intptr_t vortak_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VortakData* v = vortak_data(id);
    if (v == nullptr) return 0;
    const bool player = vortak_is_player(id);
    WorldData& world = v->amobile.mobile.world;
    v->repel_time += frame_ms;
    if (network_game_flag && !vortak_is_ghost(id) && v->amobile.last_hit_time > 0)
        v->amobile.last_hit_time = std::max(v->amobile.last_hit_time - frame_ms, 0);
    if (player) take_frame_controls();
    run_engine_state(id);
    // Holds the player's levels at zero during the first moments of the mission. It must follow
    // run_engine_state, which would otherwise raise them again; the engine state itself is kept.
    if (player && mission_clock < VORTAK_START_HOLD) v->engine_level = v->rotor_level = 0;
    spin_rotor(id, *v);
    // Forgets a missile whose object is gone, so that later users do not follow a stale id.
    if (v->incoming_missile != 0 && object_data(v->incoming_missile) == nullptr) v->incoming_missile = 0;
    if (v->gun_flash) {
        for (int row = 0; row < VORTAK_PART_ROWS; ++row)
            if (vortak_part_rows[row].part == 18 && vortak_part_rows[row].broken == 0)
                send3(id, vortak_msg.drawbits_set_shape, 18, reinterpret_cast<intptr_t>(vortak_part_shapes[row][0]));
        v->gun_flash = 0;
    }
    send2(wingman_commander(), vortak_msg.update_vortak_info, id);
    run_delayed_damage(id, *v);
    const int32_t ground = get_terrain_height(world.base.x, world.base.z);
    // Where the terrain gives no height, ground is taken as 0, keeping the marker value out of the
    // height differences below.
    v->ground_height = ground == NO_HEIGHT ? 0 : ground;
    if (player) pull_trigger(id, *v);
    update_stress_damage(id);
    clip_below_surface(id, *v);
    if (player) {
        control_effects(id, *v);
        crash_without_rotor(id, *v);
        fly_player(id, *v);
    } else {
        fly_other(id, *v);
    }
    sweep_rotor(id, *v);
    set_rotor_rotations(id, *v);
    const int32_t* w = words(*v);
    const Vector velocity{w[MOBILE_VELOCITY_WORD], w[MOBILE_VELOCITY_WORD + 1], w[MOBILE_VELOCITY_WORD + 2]};
    // The last word holds the speed, taken after flying so that it matches this frame's velocity.
    words(*v)[MOBILE_WORDS - 1] = approx_length_3d(velocity);
    if (player && (clock_frames & 7) == 0) refresh_radar_display(*v);
    if (world.instance != nullptr)
        move_view_element(world.instance, Vector{world.base.x, world.base.y, world.base.z}, world.orientation);
    send1(id, vortak_msg.update_amobile);
    update_vortak_sound(id);
    send1(id, vortak_msg.update_objects_shadow);
    send1(v->sensor, vortak_msg.special_update);
    expire_chaff(*v);
    follow_target(id, *v);
    send1(v->cockpit, vortak_msg.special_update);
    send1(v->brownout, vortak_msg.special_update);
    for (const int32_t light : {v->right_winglight, v->left_winglight})
        update_winglite(light, Vector{world.base.x, world.base.y, world.base.z}, world.orientation, navigation_lights);
    // Comes round every 16 frames, at a frame set by the id's low four bits: id 5 is served on
    // frames 5, 21 and 37. This spreads the work over the helicopters.
    if (((static_cast<uint32_t>(id) ^ static_cast<uint32_t>(clock_frames)) & 15) == 0)
        send1(id, vortak_msg.terr_block_update);
    if (player) {
        watch_mission_area(id);
        trace_player(id, *v);
    }
    world.countdown = 0;  // every frame
    return id;
}

// When set, this function replaces the whole lookup below, for any area.
int32_t (*terrain_class_probe)(int32_t x, int32_t z) = nullptr;

// Answers 0 for ground of no special class. Some textures settle the class alone; others are mixed
// and need the ground colour; areas other than 1 and 3 give 0.
int32_t get_terrain_class(int32_t x, int32_t z) {
    if (terrain_class_probe != nullptr) return terrain_class_probe(x, z);
    struct ColourRow {
        int32_t area, surface_class, r0, r1, g0, g1, b0, b1;
    };
    static constexpr ColourRow COLOURS[] = {
        {1, 1, 4, 49, 16, 68, 15, 41},
        {1, 2, 0, 106, 32, 110, 68, 144},
        {1, 3, 0, 106, 32, 110, 68, 144},
        {3, 2, 29, 115, 39, 121, 58, 129},
    };
    const int32_t texture = get_terrain_type(x, z) & 0xff;
    bool colour_test = false;
    if (mission_area == 1) {
        if (texture == 1) return 1;
        if (texture == 16) return 2;
        for (int32_t t : {3, 5, 6, 9, 10, 11, 14, 15, 17, 25, 26, 30, 36, 37}) colour_test |= t == texture;
    } else if (mission_area == 3) {
        if (texture == 15) return 2;
        for (int32_t t : {14, 18, 19, 22}) colour_test |= t == texture;
    }
    if (!colour_test) return 0;
    uint32_t colour = 0;
    // Without a colour the point counts as ordinary ground.
    if (!get_ground_colour(x, z, 1, &colour)) return 0;
    // The colour is packed as 0xRRGGBB. In area 1, 0x0A2014 gives 10, 32, 20, which lies within
    // the first row, so the class is 1.
    const int32_t r = (colour >> 16) & 0xff, g = (colour >> 8) & 0xff, b = colour & 0xff;
    // The first matching row decides, so the order of the rows matters where their ranges overlap.
    for (const ColourRow& row : COLOURS)
        if (row.area == mission_area && r >= row.r0 && r <= row.r1 && g >= row.g0 && g <= row.g1 && b >= row.b0 &&
            b <= row.b1)
            return row.surface_class;
    return 0;
}
