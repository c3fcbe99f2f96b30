// The weapon system's per-frame step (HUD read-outs, the crew's sights, the
// gun turret, the rocket solution, the player's bursts) and the wingmen's
// firing routine.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/voice_messages.h"
#include "sim/common/force_feedback.h"
#include "sim/common/game_settings.h"
#include "sim/common/game_setup.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/heli/hud.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"
#include "sim/heli/vrtkwpns.h"
#include "sim/heli/vrtkwpns_local.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/weapons/bomb.h"
#include "sim/weapons/guided.h"
#include "sim/weapons/rocket.h"
#include "sim/weapons/weapons_placeholder.h"

int32_t lock_tone_playing = 0;

// The entries fill the struct by position, so their order must match the member order of
// VrtkwpnsLaunchers. All launches below go through this table, so a replaced entry takes effect
// everywhere at once.
VrtkwpnsLaunchers vrtkwpns_launchers = {launch_rocket, launch_submunition_rocket, predict_rocket_impact,
                                       rocket_elevation,  launch_hellfire,           launch_guided};

namespace {

// A full circle is 65536, so 182 is one degree. The sights turn about 0.6 degree per centisecond
// and the gun about one degree.
constexpr int32_t SIGHT_SLEW = 109;  // per cs
constexpr int32_t GUN_SLEW = 182;    // per cs
constexpr int32_t MIN_RANGE = 4000;  // 500 m in 1/8 m
// In world units. range_eighths divides by 128 to get eighths of a metre, so a metre is 1024 units
// and this reach is about 9.6 m.
constexpr int32_t BARREL_REACH = 9800;
constexpr int32_t ROCKET_PREDICT_ROW = 4;
constexpr int32_t SUBMUNITION_ROW = 4;
constexpr int32_t AIR_MISSILE_SEEKER = 2;

ObjectSound* lock_tone = nullptr;
// One buffer shared by every weapon system. The per-frame step empties it before update_sights may
// write to it, so a warning lasts only as long as its cause.
char hud_message[HUD_SLOT_SIZE] = "";

Vector vec(const int32_t* a) { return Vector{a[0], a[1], a[2]}; }

// Turns a vector from the helicopter's axes to the world's, and to_local turns it back by
// multiplying from the other side. Neither adds a position, so callers add or subtract the
// helicopter's own.
Vector to_world(const Vector& v, const Matrix* m) {
    Vector out{};
    vector_times_matrix(v, out, m);
    return out;
}
Vector to_local(const Vector& v, const Matrix* m) {
    Vector out{};
    matrix_times_vector(v, out, m);
    return out;
}

// Brings an angle into -32768..32768 so that it can be compared with signed limits: 40000 becomes
// -25536 and -40000 becomes 25536.
int32_t wrap16(int32_t a) {
    a %= 65536;
    if (a > 32768) a -= 65536;
    if (a < -32768) a += 65536;
    return a;
}

// Lands exactly on the wanted value once it is within one step. scan depends on this, since it
// tests for equality. The step must not be negative, or the clamp's bounds would cross.
int32_t slew(int32_t at, int32_t wanted, int32_t step) { return at + std::clamp(wanted - at, -step, step); }

// The test for 0 keeps a weapon system without an owner from matching when there is no player
// helicopter and the id returned is 0.
bool is_player(const VrtkwpnsData& w) { return w.owner != 0 && w.owner == vortak_player(); }

int32_t realism() { return game_settings[GS_WEAPON_ACCURACY]; }

// The live object's position, or false.
bool position_of(int32_t id, int32_t* out) {
    // The record is looked up first because a stored target id can outlive its object. On false,
    // out is left unwritten, so callers may read it only after true.
    if (id == 0 || object_record(id) == nullptr) return false;
    const BaseData* b = base_data(id);
    if (b == nullptr) return false;
    out[0] = b->x, out[1] = b->y, out[2] = b->z;
    return true;
}

// The gunner's target when he is enabled and it exists, else 0.
int32_t gunner_target(const VortakData& v) {
    if (v.gunner == 0 || send1(v.gunner, vrtk_msg.is_gunner_enabled) == 0) return 0;
    const auto t = static_cast<int32_t>(send1(v.gunner, vrtk_msg.get_target));
    return object_record(t) != nullptr ? t : 0;
}

bool gunner_enabled(const VortakData& v) {
    return v.gunner != 0 && send1(v.gunner, vrtk_msg.is_gunner_enabled) != 0;
}

// The target's distance from the helicopter in 1/8 m (approximate).
int32_t range_eighths(const WorldData& own, const int32_t* target) {
    // Dividing before the turn keeps the numbers small, and the turn itself does not change the
    // length. A target 512000 units ahead gives 4000, which is exactly MIN_RANGE.
    const Vector d{(target[0] - own.base.x) / 128, (target[1] - own.base.y) / 128, (target[2] - own.base.z) / 128};
    return approx_length_3d(to_local(d, own.orientation));
}

void launch_sound(const VrtkwpnsData& w, const int32_t* muzzle) {
    play_object_sound(w.owner, effect_samples.missile_fire[0], SSTAGE_NOT_OWNER, sfx_master_volume, 4, muzzle);
}

void gun_sound(VrtkwpnsData& w, const int32_t* muzzle) {
    // Taken before the sound is renewed, because afterwards an old and a new sound look alike. The
    // network letter then goes out once when the sound starts, not on each frame of firing.
    const bool fresh = w.gun_sound == nullptr || w.gun_sound->instance == 0;
    w.gun_sound = set_object_sound(w.gun_sound, w.owner, effect_samples.cannon, 0, sfx_master_volume, 4, muzzle, 0);
    if (fresh && w.gun_sound != nullptr && network_game_flag != 0) send_sound_letter(w.gun_sound);
}

void ir_flash(const VrtkwpnsData& w) {
    if (is_player(w)) add_ir_source(nullptr, nullptr, 1.0f);
}

// One store of the weapon taken (normal ammunition) or refilled
// (unlimited); another setting value is fatal with the text given.
void take_store(VrtkwpnsData& w, VortakData& v, int weapon, VrtkStation& station, int32_t weight, const char* fatal) {
    const int32_t setting = game_settings[GS_UNLIMITED_AMMO];
    if (setting == GS_REALISTIC) {
        w.loaded[weapon] -= 1;
        v.payload_weight -= weight;
        station.count -= 1;
        // Must follow the decrement, because the part is drawn from the new count. The gun has no
        // stores to show.
        if (weapon != WPN_GUN) show_station_stores(w.owner, station.part, station.kind, station.count);
    } else if (setting == GS_UNLIMITED) {
        // Only the missile totals move here: with a capacity of 8, the last one takes loaded from
        // 1 to 0 and back to 8. Station counts and payload weight stay as they are, so the launch
        // routines' test of station.count keeps passing.
        if (weapon == WPN_MISSILE || weapon == WPN_AIR) {
            w.loaded[weapon] -= 1;
            if (w.loaded[weapon] < 1) w.loaded[weapon] = w.capacity[weapon];
        }
    } else {
        stop("%s", fatal);
    }
}

// Station and muzzle for weapon `kind`; for the gun the matrix is turned
// by the gun's azimuth and elevation. -1 when no station is of that kind.
int muzzle_for(VrtkwpnsData& w, const WorldData& own, int32_t kind, int32_t* muzzle, Matrix& matrix) {
    // A station is returned even when its count is 0, so the firing routines check their own
    // stores. With -1 the muzzle is left unset and must not be used.
    const int s = vrtk_pick_station(w, kind);
    matrix = *own.orientation;
    if (s < 0) return s;
    const VrtkStation& st = w.stations[s];
    if (kind == WPN_GUN) {
        // Elevation is applied first, then azimuth, then the helicopter's attitude. Rotations do
        // not commute, so another order would point the barrel elsewhere.
        Matrix turn = identity_matrix;
        matrix_rotate_x(&turn, st.value[0]);
        matrix_rotate_y(&turn, st.value[1]);
        matrix_multiply(&turn, own.orientation, &matrix);
    }
    // The gun's offset is turned by the gun's own matrix, so its muzzle swings with the turret.
    // The other stations are fixed to the airframe.
    const Vector at = to_world(vec(st.offset), kind == WPN_GUN ? &matrix : own.orientation);
    muzzle[0] = own.base.x + at.x, muzzle[1] = own.base.y + at.y, muzzle[2] = own.base.z + at.z;
    return s;
}

void along_barrel(const int32_t* muzzle, const Matrix& m, int32_t* out) {
    // Elements 6 to 8 are the matrix's forward axis, scaled so that 4096 is one. A barrel pointing
    // straight along z gives m[8] = 4096 and a start point 9800 units ahead of the muzzle.
    for (int i = 0; i < 3; ++i) out[i] = muzzle[i] + static_cast<int32_t>(int64_t{m.m[6 + i]} * BARREL_REACH / 4096);
}

void pitched(Matrix& m, int32_t pitch) {
    Matrix turn = identity_matrix;
    matrix_rotate_x(&turn, pitch);
    // The product goes into a separate matrix because m is still being read during the
    // multiplication. With the turn on the left, the pitch is about the matrix's own x axis, not
    // the world's.
    Matrix out = m;
    matrix_multiply(&turn, &m, &out);
    m = out;
}

void set_rot(int32_t owner, int32_t part, int32_t x, int32_t y, int32_t z) {
    // The receiver gets a pointer to this local array, so the angles are valid only for the length
    // of the call.
    int32_t angles[3] = {x, y, z};
    send3(owner, vrtk_msg.drawbits_set_rot, part, reinterpret_cast<intptr_t>(angles));
}

// A counted burst runs to its end even if the trigger is let go. A continuous one (-1) lasts only
// while trigger is set, and the per-frame step clears that at its end, so it has to be set again
// for each frame.
bool shots_remain(const VrtkwpnsData& w) { return w.shots_left > 0 || (w.shots_left == -1 && w.trigger != 0); }

void count_shot(VrtkwpnsData& w) {
    // Only positive counts go down. Taking one from 0 would give -1 and turn a finished burst into
    // a continuous one.
    if (w.shots_left > 0) --w.shots_left;
}

// ---- read-outs

void show_readouts(VrtkwpnsData& w, const VortakData& v) {
    char text[HUD_SLOT_SIZE * 2];
    // A burst larger than what is left also reads as ALL: with 50 selected and 30 rounds loaded,
    // the gun can only empty itself.
    const int32_t burst = w.burst[w.current];
    if (weapons_armed == 0)
        hud_text(3, "WPNS SAFE");
    else if (w.current == WPN_MISSILE)
        hud_text(3, w.loal != 0 ? "LOAL MODE" : "LOBL MODE");
    else if (burst == -1 || burst > w.loaded[w.current])
        hud_text(3, "Burst ALL");
    else {
        std::snprintf(text, sizeof text, "Burst %d", static_cast<int>(burst));
        hud_text(3, text);
    }
    hud_text(1, component_level(w.owner, COMP_SENSOR_SIGHT) > 3 ? "PNVSFAIL" : "");
    switch (w.current) {
    case WPN_GUN:
        if (w.gun_limits != 0)
            hud_text(4, "LIMITS");
        else
            hud_num(4, "RNDS", w.loaded[WPN_GUN]);
        break;
    case WPN_ROCKETS:
        // Refreshes both the impact point and the flight time that a launch copies into
        // flight_countdown. The per-frame step calls these read-outs only for the player, so other
        // helicopters get no new prediction here.
        w.predicted_flight = vrtkwpns_launchers.predict(w.owner, w.impact, ROCKET_PREDICT_ROW);
        // While a rocket flies, its remaining time replaces the rocket count. From 250 with a
        // frame of 5, 245 is left and "TOF= 2" is shown. The last frame may go below zero, which
        // is shown as 0 or a small negative second before the count returns.
        if (w.flight_countdown >= 1) {
            w.flight_countdown -= frame_delta;
            std::snprintf(text, sizeof text, "TOF= %d", static_cast<int>(w.flight_countdown / 100));
        } else {
            std::snprintf(text, sizeof text, "ROCKETS %d", static_cast<int>(w.loaded[WPN_ROCKETS]));
        }
        hud_text(4, text);
        break;
    case WPN_MISSILE:
    case WPN_AIR: {
        // Lets the time of a rocket already in flight run on while missiles are selected, though
        // it is not shown.
        if (w.flight_countdown > 0) w.flight_countdown -= frame_delta;
        const bool air = w.current == WPN_AIR;
        if (w.damaged[w.current] != 0)
            hud_text(4, air ? "AA FAIL" : "MSL FAIL");
        else {
            std::snprintf(text, sizeof text, air ? "PLT AA %d" : "PLT MSL %d", static_cast<int>(w.loaded[w.current]));
            hud_text(4, text);
        }
        break;
    }
    default:
        stop("vrtkwpns_update: bad current weapon");
    }
    const bool tone = w.current == WPN_AIR && w.lock != 0 && w.air_lock_time >= 1 && v.target != 0;
    // Starting the tone requires the viewer to be at this helicopter, but stopping it does not.
    // lock_tone_playing keeps the sound from being started again on each frame of a held lock.
    if (tone && viewer_object() == w.owner) {
        if (lock_tone_playing == 0)
            lock_tone = set_object_sound(lock_tone, 0, effect_samples.aa_lock, SSTAGE_NON_POSITIONAL,
                                         3.0f * sfx_master_volume, 5, nullptr, 1);
        if (lock_tone_playing == 0) debug_trace("vrtkwpns", "lock tone on, target %d", static_cast<int>(v.target));
        lock_tone_playing = 1;
    } else if (!tone && lock_tone_playing != 0) {
        if (lock_tone != nullptr) stop_object_sound(lock_tone);
        lock_tone_playing = 0;
        debug_trace("vrtkwpns", "lock tone off");
    }
}

// ---- sights

void scan(VrtkSight& s, int table, int32_t pitch_limit, int32_t& want_pitch, int32_t& want_heading) {
    const int32_t* e = vrtk_scan_tables[table][std::clamp(s.entry, 0, VRTK_SCAN_ENTRIES - 1)];
    want_pitch = std::clamp(e[0], -pitch_limit, pitch_limit);
    want_heading = std::clamp(e[1], -10920, 10920);
    // The dwell counts only once the sight has come to rest on the entry, so the travel time is
    // not part of it. With a dwell of 200 and frames of 10, the sight leaves on the 21st frame at
    // 210. The random draw may pick the same entry again.
    if (s.pitch == want_pitch && s.heading == want_heading) {
        s.dwell += frame_delta;
        if (s.dwell > e[2]) {
            s.dwell = 0;
            s.entry = random_int(VRTK_SCAN_ENTRIES);
        }
    }
}

void move_sight(VrtkSight& s, int32_t pitch, int32_t heading) {
    // The step follows the frame time, so the speed does not depend on the frame rate: a frame of
    // 5 cs allows 545 units, about 3 degrees.
    const int32_t step = frame_delta * SIGHT_SLEW;
    s.pitch = slew(s.pitch, pitch, step);
    s.heading = slew(s.heading, heading, step);
}

void update_sights(VrtkwpnsData& w, const VortakData& v, const WorldData& own) {
    int32_t want_pitch = 0, want_heading = 0;
    VrtkSight& sight = w.sight[0];
    if (w.target != 0) {
        int32_t at[3];
        if (position_of(w.target, at)) {
            const Vector d{(at[0] - own.base.x) / 128, (at[1] - own.base.y) / 128, (at[2] - own.base.z) / 128};
            if (is_player(w) && approx_length_3d(d) < MIN_RANGE && (w.current == WPN_MISSILE || w.current == WPN_AIR))
                std::snprintf(hud_message, sizeof hud_message, "MIN_RANGE");
            const Vector l = to_local(d, own.orientation);
            int32_t t = atan2_angle(l.y, l.z);
            const int32_t u = atan2_angle(l.x, l.z);
            want_pitch = std::max(t, -2640);
            want_heading = std::max(-u, -10920);
            if (w.current == WPN_ROCKETS) {
                // Added after want_pitch was taken, so the sight stays on the target itself while
                // t becomes the pitch the rocket needs to reach it.
                t += vrtkwpns_launchers.elevation(w.owner, at, own.orientation);
                // The heading error must be under one degree with realistic accuracy and under two
                // otherwise. An error of 200 is refused with a window of 182 and accepted with
                // 364.
                const int32_t window = realism() == GS_REALISTIC ? 182 : 364;
                const bool pitch_ok = (t > 0 && t < 9100) || (t > -27300 && t < 0);
                w.solution_valid = pitch_ok && std::abs(u) < window ? 1 : 0;
                if (w.solution_valid != 0) w.solution_pitch = t;
            }
        } else {
            // The target no longer exists. The sight jumps to centre and the id is dropped, so the
            // next frame falls through to scanning if the engines run.
            sight.pitch = sight.heading = 0;
            w.target = 0;
        }
    } else if (v.engine_state == ENGINES_RUNNING) {
        scan(sight, 0, 2640, want_pitch, want_heading);
    }
    if (is_player(w)) hud_text(6, hud_message);
    // Runs after scan, which therefore compares its entry with where the sight stood at the end of
    // the previous frame.
    move_sight(sight, want_pitch, want_heading);
    // A part damaged to level 3 or more is no longer turned and keeps its last drawn angle, while
    // the sight's own values go on moving.
    if (component_level(w.owner, COMP_SIGHT) < 3)
        for (int32_t part : {23, 24}) set_rot(w.owner, part, sight.pitch, sight.heading, 0);
    if (component_level(w.owner, COMP_GUNNER) < 3) set_rot(w.owner, 28, sight.pitch, sight.heading, 0);
    VrtkSight& head = w.sight[1];
    want_pitch = want_heading = 0;
    if (v.engine_state == ENGINES_RUNNING) scan(head, 1, 3040, want_pitch, want_heading);
    move_sight(head, want_pitch, want_heading);
    if (component_level(w.owner, COMP_PILOT) < 3) set_rot(w.owner, 29, head.pitch, head.heading, 0);
}

// ---- gun turret

void update_turret(VrtkwpnsData& w, const VortakData& v, const WorldData& own) {
    VrtkStation& gun = w.stations[VRTK_GUN_STATION];
    const Vector off = to_world(vec(gun.offset), own.orientation);
    const int32_t muzzle[3] = {own.base.x + off.x, own.base.y + off.y, own.base.z + off.z};
    int32_t elevation = 0, azimuth = 0;
    // Any damage to the gun centres it at once. The wanted angles stay 0, so the slewing below
    // leaves it there.
    if (component_level(w.owner, COMP_GUN) != 0) {
        gun.value[0] = gun.value[1] = 0;
        set_rot(w.owner, 18, 0, 0, 0);
    } else if (w.gun_aim != 0) {
        const Vector d{(w.gun_aim_point[0] - muzzle[0]) / 128, (w.gun_aim_point[1] - muzzle[1]) / 128,
                       (w.gun_aim_point[2] - muzzle[2]) / 128};
        const Vector l = to_local(d, own.orientation);
        // The gunner supplies the extra elevation for the shot from this muzzle to the aim point.
        // It is added to the straight line of sight, and the sum may leave the signed range, hence
        // wrap16 below.
        const auto correction = static_cast<int32_t>(send3(v.gunner, vrtk_msg.get_best_elevation,
                                                           reinterpret_cast<intptr_t>(w.gun_aim_point),
                                                           reinterpret_cast<intptr_t>(muzzle)));
        elevation = atan2_angle(l.y, l.z) + correction;
        azimuth = -atan2_angle(l.x, l.z);
    }
    elevation = wrap16(elevation);
    azimuth = wrap16(azimuth);
    // Must be tested before the clamp, after which no angle could be outside. The limits are -60
    // to 11 degrees in elevation and 100 degrees to either side: an azimuth of 20000 sets the flag
    // and becomes 18200. The read-outs run earlier in the step, so "LIMITS" appears a frame later.
    w.gun_limits = 0;
    if (elevation < -10920 || elevation > 2002 || azimuth < -18200 || azimuth > 18200) w.gun_limits = 1;
    elevation = std::clamp(elevation, -10920, 2002);
    azimuth = std::clamp(azimuth, -18200, 18200);
    const int32_t step = GUN_SLEW * frame_delta;
    gun.value[0] = slew(gun.value[0], elevation, step);
    gun.value[1] = slew(gun.value[1], azimuth, step);
    set_rot(w.owner, 18, gun.value[0], gun.value[1], 0);
    // These two parts follow the azimuth only, while part 18 also takes the elevation.
    for (int32_t part : {16, 17}) set_rot(w.owner, part, 0, gun.value[1], 0);
}

// ---- the player's bursts

void fire_gun(VrtkwpnsData& w, VortakData& v, VrtkStation& station, const int32_t* muzzle, const Matrix& m) {
    if (w.cycle_timer > 0) return;
    if (w.loaded[WPN_GUN] < 1) {
        w.loaded[WPN_GUN] = 0;
        queue_voice_message(60, -1, 1, 0, 8, 0);
        return;
    }
    if (!shots_remain(w) || component_level(w.owner, COMP_GUN) >= 2) return;
    if (is_player(w)) play_ff_gun_effect();
    v.gun_flash = 1;
    int32_t from[3];
    along_barrel(muzzle, m, from);
    // Fires all the rounds due since the last pass, one per 2 cs, because cycle_timer keeps
    // falling while cool_down holds fire back. A timer of -5 gives rounds at -5, -3 and -1 and
    // ends at 1. The loop also stops at the end of the burst or when the gun is empty.
    while (w.cycle_timer < 0 && shots_remain(w) && w.loaded[WPN_GUN] >= 1) {
        new_bullet(w.owner, from, &m, GUN_ROUND_ROW);
        w.cycle_timer += 2;
        count_shot(w);
        take_store(w, v, WPN_GUN, station, VRTK_ROUND_WEIGHT, "Error in vrtkwpns:vrtk_fire(WT_GUN)");
    }
    gun_sound(w, muzzle);
    w.cool_down = 5;
    if (w.loaded[WPN_GUN] < 1) {
        queue_voice_message(60, -1, 1, 0, 8, 0);
        debug_trace("vrtkwpns", "%d: gun empty", static_cast<int>(w.owner));
    }
}

void launch_one_rocket(VrtkwpnsData& w, const int32_t* muzzle, Matrix m, const int32_t* aim) {
    // The submunition rocket is given a time 50 cs short of the predicted flight: 420 becomes 370.
    // A null aim means there is no valid solution.
    if (rocket_warhead_switch != 0)
        vrtkwpns_launchers.submunition_rocket(w.owner, muzzle, &m, SUBMUNITION_ROW, w.predicted_flight - 50, aim);
    else
        vrtkwpns_launchers.rocket(w.owner, muzzle, &m, get_weapon_index("Vortak_Rocket"), aim);
}

void fire_rockets(VrtkwpnsData& w, VortakData& v, VrtkStation& station, const int32_t* muzzle, Matrix m) {
    // fire_burst subtracts frame_delta only afterwards, so a rocket may go as soon as the timer
    // would run out within this frame.
    if (w.cycle_timer >= frame_delta || !shots_remain(w)) return;
    if (w.loaded[WPN_ROCKETS] > 0 && component_level(w.owner, COMP_ROCKETS) < 3) {
        launch_sound(w, muzzle);
        take_store(w, v, WPN_ROCKETS, station, VRTK_ROCKET_WEIGHT, "Error in vrtkwpns:vrtk_fire(WT_HYDRA70)");
        w.flight_countdown = w.predicted_flight;
        ir_flash(w);
        int32_t aim[3];
        const bool aimed = w.solution_valid != 0 && position_of(w.target, aim);
        // Pitches only this call's copy of the matrix. Without a valid solution or a live target,
        // the rocket leaves along the helicopter's own axis.
        if (aimed) pitched(m, w.solution_pitch);
        launch_one_rocket(w, muzzle, m, aimed ? aim : nullptr);
        count_shot(w);
        if (is_player(w)) play_ff_launch_effect();
        debug_trace("vrtkwpns", "%d: rocket, %d left", static_cast<int>(w.owner), static_cast<int>(w.loaded[WPN_ROCKETS]));
    }
    // The pause is set even when nothing could be launched, so the empty message below is not
    // queued on every frame.
    w.cool_down = 30;
    w.cycle_timer += 3;
    if (w.loaded[WPN_ROCKETS] < 1) queue_voice_message(63, -1, 1, 0, 8, 0);
}

// True when the gunner's target is nearer than the missiles' minimum range:
// the burst ends without a launch.
bool too_near(VrtkwpnsData& w, const VortakData& v, const WorldData& own, int32_t& target) {
    // target is filled in for the caller whatever the result. Without a target, the range test is
    // skipped and the launch may go on. A target at exactly MIN_RANGE is accepted.
    target = gunner_target(v);
    int32_t at[3];
    if (target != 0 && position_of(target, at) && range_eighths(own, at) < MIN_RANGE) {
        w.firing = 0;
        return true;
    }
    return false;
}

void track_missile(VrtkwpnsData& w, int32_t missile, int32_t target) {
    // An id of 0 means no missile was made, so there is nothing to list or to lock.
    if (missile == 0) return;
    if (w.missiles != nullptr) list_append(missile, w.missiles);
    if (target == 0) send3(missile, vrtk_msg.set_lock, 1, 0);
}

void fire_missile(VrtkwpnsData& w, VortakData& v, const WorldData& own, VrtkStation& station, const int32_t* muzzle,
                  const Matrix& m) {
    // vrtk_pick_station prefers the fullest station, so a count below 1 here means that no station
    // of this kind has a missile left.
    if (component_level(w.owner, COMP_HELLFIRE) >= 3 || station.count < 1 || !shots_remain(w)) return;
    int32_t target = 0;
    if (too_near(w, v, own, target)) return;
    // The helicopter is both the firer and the designator. loal passes on the player's choice of
    // locking after launch (1) or before it (0).
    const int32_t missile = vrtkwpns_launchers.hellfire(w.owner, w.owner, muzzle, &m, target, w.loal);
    if (missile != 0 && w.missiles != nullptr) list_append(missile, w.missiles);
    if (is_player(w) && missile != 0) send2(w.owner, vrtk_msg.add_to_missile_list, missile);
    ir_flash(w);
    count_shot(w);
    if (missile != 0 && target == 0) send3(missile, vrtk_msg.set_lock, 1, 0);
    take_store(w, v, WPN_MISSILE, station, VRTK_MISSILE_WEIGHT, "Error in vrtkwpns:vrtk_fire(WT_HELLFIRE1");
    w.cool_down = 100;
    launch_sound(w, muzzle);
    if (is_player(w)) play_ff_launch_effect();
    debug_trace("vrtkwpns", "%d: missile %d at %d (%s), %d left", static_cast<int>(w.owner), static_cast<int>(missile),
                static_cast<int>(target), w.loal != 0 ? "LOAL" : "LOBL", static_cast<int>(w.loaded[WPN_MISSILE]));
    if (w.loaded[WPN_MISSILE] < 1) queue_voice_message(66, -1, 1, 0, 8, 0);
}

void fire_air_missile(VrtkwpnsData& w, VortakData& v, const WorldData& own, VrtkStation& station,
                      const int32_t* muzzle, const Matrix& m) {
    if (station.count < 1 || !shots_remain(w)) return;
    ir_flash(w);
    int32_t near_target = 0;
    if (too_near(w, v, own, near_target)) return;
    // The range test above uses the gunner's target, but the missile gets the weapon system's own
    // target, and only with a lock and an enabled gunner. Otherwise it is launched with target 0.
    const int32_t target = gunner_enabled(v) && w.lock != 0 ? w.target : 0;
    const int32_t missile = vrtkwpns_launchers.guided(w.owner, muzzle, &m, AIR_MISSILE_ROW, AIR_MISSILE_SEEKER, target, 0);
    launch_sound(w, muzzle);
    if (is_player(w)) play_ff_launch_effect();
    take_store(w, v, WPN_AIR, station, VRTK_AIR_WEIGHT, "Error in vrtkwpns:vrtk_fire(WT_HELLFIRE2)");
    if (is_player(w) && missile != 0) send2(w.owner, vrtk_msg.add_to_missile_list, missile);
    count_shot(w);
    w.cool_down = 100;
    debug_trace("vrtkwpns", "%d: air-to-air missile at %d, %d left", static_cast<int>(w.owner), static_cast<int>(target),
                static_cast<int>(w.loaded[WPN_AIR]));
    if (w.loaded[WPN_AIR] < 1) queue_voice_message(69, -1, 1, 0, 8, 0);
}

void fire_burst(VrtkwpnsData& w, VortakData& v, const WorldData& own) {
    const int32_t kind = w.current;
    if (kind == WPN_GUN) w.gun_firing = 1;
    if (w.cool_down < 1) {
        // A helicopter that is no longer alive ends its burst here, at the first moment it could
        // have fired again.
        if (v.state_of_life != VORTAK_ALIVE) {
            w.firing = 0;
            return;
        }
        int32_t muzzle[3];
        Matrix m{};
        const int s = muzzle_for(w, own, kind, muzzle, m);
        if (s >= 0) {
            VrtkStation& station = w.stations[s];
            switch (kind) {
            case WPN_GUN:
                fire_gun(w, v, station, muzzle, m);
                break;
            case WPN_ROCKETS:
                fire_rockets(w, v, station, muzzle, m);
                break;
            case WPN_MISSILE:
                fire_missile(w, v, own, station, muzzle, m);
                break;
            default:
                fire_air_missile(w, v, own, station, muzzle, m);
                break;
            }
        }
    }
    // Runs during the cool-down too. This is what builds up the rounds that fire_gun then fires in
    // one pass.
    w.cycle_timer -= frame_delta;
    // A finished burst stays marked as firing until its cool-down is over: after a single missile
    // that is 100 cs.
    if (w.shots_left == 0 && w.cool_down < 1) w.firing = 0;
}

// ---- the wingmen's firing

struct CrewSkill {
    int32_t spread;  // -1 none
    int32_t rate;
};

CrewSkill crew_skill(int32_t helicopter) {
    // Outside these game types there is no scatter, and the rate of -1 makes the delays slightly
    // longer than a rate of 0 to 100 would.
    if (game_type < 13 || game_type > 15) return {-1, -1};
    int32_t abilities[3] = {100, 100, 100};
    get_crew_abilities(helicopter, abilities);
    // A 100 in either of the first two abilities gives a spread of 1, from which spread_draw can
    // only return 0. Otherwise only the first one counts: abilities of 80, 70 and 60 give a spread
    // of 20 and a rate of 60.
    const int32_t spread = abilities[0] == 100 || abilities[1] == 100 ? 1 : 100 - abilities[0];
    return {spread, abilities[2]};
}

// Returns 0 to s - 1. The test also covers -1 (no scatter) and avoids a remainder by zero.
int32_t spread_draw(int32_t s) { return s > 0 ? random_int(32768) % s : 0; }
int32_t random_sign() { return (random_int(32768) & 1) != 0 ? 1 : -1; }

void voice_last_gone(const VrtkwpnsData& w, int weapon) {
    if (w.loaded[weapon] < 1) queue_voice_message(103, -1, 0, flight_slot(w.owner), 9, 0);
}

void auto_gun(VrtkwpnsData& w, VortakData& v, VrtkStation& station, const int32_t* muzzle, const Matrix& m,
              const CrewSkill& c) {
    if (w.cycle_timer > 0 || w.loaded[WPN_GUN] < 1 || component_level(w.owner, COMP_GUN) >= 2) return;
    v.gun_flash = 1;
    while (w.cycle_timer < 0 && w.loaded[WPN_GUN] >= 1) {
        Matrix barrel = m;
        if (c.spread != -1) {
            Matrix turn = identity_matrix;
            // The spread is in hundredths of a degree: with 20, the largest draw is 19, and 19 *
            // 182 / 100 turns the barrel by 34 units. Each round draws its own elevation and
            // azimuth.
            matrix_rotate_x(&turn, random_sign() * spread_draw(c.spread) * 182 / 100);
            matrix_rotate_y(&turn, random_sign() * spread_draw(c.spread) * 182 / 100);
            matrix_multiply(&turn, &m, &barrel);
        }
        int32_t from[3];
        along_barrel(muzzle, barrel, from);
        new_bullet(w.owner, from, &barrel, GUN_ROUND_ROW);
        // The division is in whole numbers, so a rate of 60 adds 40 / 100 = 0 and leaves 2 cs per
        // round, while a rate of 0 makes it 2 or 3.
        w.cycle_timer += 2 + ((random_int(32768) & 1) * (100 - c.rate)) / 100;
        ++w.reserved[0];
        take_store(w, v, WPN_GUN, station, VRTK_ROUND_WEIGHT, "Error in vrtkwpns:vrtk_fire(WT_GUN)");
    }
    gun_sound(w, muzzle);
    w.cool_down = 5;
}

void auto_rockets(VrtkwpnsData& w, VortakData& v, VrtkStation& station, const int32_t* muzzle, Matrix m,
                  const CrewSkill& c) {
    if (w.cycle_timer >= frame_delta) return;
    if (w.loaded[WPN_ROCKETS] > 0 && component_level(w.owner, COMP_ROCKETS) < 3) {
        launch_sound(w, muzzle);
        take_store(w, v, WPN_ROCKETS, station, VRTK_ROCKET_WEIGHT, "Error in vrtkwpns:vrtk_fire(WT_HYDRA70)");
        voice_last_gone(w, WPN_ROCKETS);
        w.flight_countdown = w.predicted_flight;
        int32_t aim[3];
        const bool aimed = w.solution_valid != 0 && position_of(w.target, aim);
        if (aimed) {
            // Moves the aim point sideways in x and z, in steps of a tenth of a metre. A spread of
            // 20 shifts each by at most 19 * 10240 / 100 = 1945 units, about 1.9 m. The height and
            // the solution's pitch are unchanged.
            aim[0] += random_sign() * spread_draw(c.spread) * 10240 / 100;
            aim[2] += random_sign() * spread_draw(c.spread) * 10240 / 100;
            pitched(m, w.solution_pitch);
        }
        launch_one_rocket(w, muzzle, m, aimed ? aim : nullptr);
        if (w.shots_left > 0) --w.shots_left;
    }
    // The timer does not run in vrtkwpns_auto_fire_weapon while cool_down is above 0, so the two
    // waits follow each other: about 300 and then 200 cs when the routine is called on each frame.
    w.cool_down = 300;
    w.cycle_timer += ((100 - c.rate) * (random_int(32768) % 3)) / 100 + 200;
}

void auto_missile(VrtkwpnsData& w, VortakData& v, VrtkStation& station, const int32_t* muzzle, const Matrix& m,
                  const CrewSkill& c) {
    if (component_level(w.owner, COMP_HELLFIRE) >= 3 || station.count < 1) return;
    const int32_t h = c.spread > 0 ? spread_draw(c.spread) * 800 / 100 : 0;
    const int32_t target = gunner_enabled(v) ? static_cast<int32_t>(send1(v.gunner, vrtk_msg.get_target)) : 0;
    // A less able crew gets a shorter time: a spread of 20 takes off at most 19 * 800 / 100 = 152,
    // leaving 648 to 800.
    w.designation_time = 800 - h;
    // The mode is fixed at 0, lock before launch, whatever loal says.
    const int32_t missile = vrtkwpns_launchers.hellfire(w.owner, w.owner, muzzle, &m, target, 0);
    track_missile(w, missile, target);
    take_store(w, v, WPN_MISSILE, station, VRTK_MISSILE_WEIGHT, "Error in vrtkwpns:vrtk_fire(WT_HELLFIRE1");
    voice_last_gone(w, WPN_MISSILE);
    // Eight seconds plus a random part that shrinks as the rate rises: a rate of 60 adds 0 to 79
    // cs.
    w.cool_down = (random_int(32768) % 200) * (100 - c.rate) / 100 + 800;
    launch_sound(w, muzzle);
}

void auto_air(VrtkwpnsData& w, VortakData& v, VrtkStation& station, const int32_t* muzzle, const Matrix& m) {
    // Stricter than the caller, which lets a cool-down of exactly 0 through: this missile waits
    // until it is below 0.
    if (station.count < 1 || w.cool_down >= 0) return;
    launch_sound(w, muzzle);
    take_store(w, v, WPN_AIR, station, VRTK_AIR_WEIGHT, "Error in vrtkwpns:vrtk_fire(WT_HELLFIRE2)");
    const int32_t target = gunner_enabled(v) && w.lock != 0 ? w.target : 0;
    vrtkwpns_launchers.guided(w.owner, muzzle, &m, AIR_MISSILE_ROW, AIR_MISSILE_SEEKER, target, 0);
    w.cool_down = 500;
}

}  // namespace

int vrtk_pick_station(const VrtkwpnsData& w, int32_t kind) {
    int best = -1;
    for (int s = 0; s < VRTK_STATIONS; ++s) {
        if (w.stations[s].kind != kind) continue;
        // The random bit is drawn only on a tie. With two equal stations it is an even choice;
        // with three, the last one wins half the time, because it is compared last.
        if (best < 0 || w.stations[s].count > w.stations[best].count ||
            (w.stations[s].count == w.stations[best].count && (random_int(32768) & 1) != 0))
            best = s;
    }
    return best;
}

intptr_t vrtkwpns_special_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    if (w == nullptr) return 0;
    VortakData* v = vortak_data(w->owner);
    const WorldData* own = world_data(w->owner);
    w->gun_firing = 0;
    if (v != nullptr && own != nullptr && own->orientation != nullptr) {
        if (is_player(*w)) show_readouts(*w, *v);
        // update_sights writes the pitch only for a valid solution, so a value left from an
        // earlier frame must be cleared first.
        if (w->current == WPN_ROCKETS) w->solution_pitch = 0;
        hud_message[0] = '\0';
        // The order matters: the sights work out the rocket solution and the turret sets the gun's
        // angles, and fire_burst then uses both in the same frame.
        update_sights(*w, *v, *own);
        update_turret(*w, *v, *own);
        if (w->firing != 0) fire_burst(*w, *v, *own);
    }
    // Cleared only after fire_burst has read it. This and the cool-down below run even when the
    // helicopter's data cannot be found.
    w->trigger = 0;
    w->cool_down -= frame_delta;
    return 1;
}

intptr_t vrtkwpns_auto_fire_weapon(int32_t id, intptr_t weapon, intptr_t, intptr_t, intptr_t) {
    VrtkwpnsData* w = vrtkwpns_data(id);
    // Returning 0 tells the caller that the weapon is still cooling down or does not exist. A
    // result of 1 means only that the attempt was made, not that a shot left.
    if (w == nullptr || w->cool_down > 0) return 0;
    VortakData* v = vortak_data(w->owner);
    const WorldData* own = world_data(w->owner);
    if (v == nullptr || own == nullptr || own->orientation == nullptr) return 0;
    const CrewSkill c = crew_skill(w->owner);
    int32_t muzzle[3];
    Matrix m{};
    const int s = muzzle_for(*w, *own, static_cast<int32_t>(weapon), muzzle, m);
    if (s >= 0) {
        VrtkStation& station = w->stations[s];
        switch (weapon) {
        case WPN_GUN:
            auto_gun(*w, *v, station, muzzle, m, c);
            break;
        case WPN_ROCKETS:
            auto_rockets(*w, *v, station, muzzle, m, c);
            break;
        case WPN_MISSILE:
            auto_missile(*w, *v, station, muzzle, m, c);
            break;
        case WPN_AIR:
            auto_air(*w, *v, station, muzzle, m);
            break;
        default:
            break;
        }
    }
    // Also runs when no station matched or the weapon held its fire, so a later call finds the
    // timer lower.
    w->cycle_timer -= frame_delta;
    return 1;
}
