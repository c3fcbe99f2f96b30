// Keyboard flying (ramps, return to centre, the collective), the smoothing
// and scaling the helicopter applies to the stick values, and the weapons,
// sensor and crew keys that talk to the player's helicopter.
#include <algorithm>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "sim/controls/controls.h"
#include "sim/common/mode_state.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/heli/countermeasures.h"
#include "sim/common/placeholder_log.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/controls/key_handlers.h"
#include "sim/common/geometry.h"
#include "sim/heli/vortak_views.h"

// Turns keys into stick values and into messages for the player's helicopter. The yaw, pitch and
// roll handlers only leave a deflection and a held mark in key_deflections; update_key_controls
// later copies the deflections over ControlX, ControlY and ControlZ and clears the marks, so it
// has to run after the frame's handlers. The collective keys skip that step and write ControlT
// directly. Handlers built on to_player send a symbol kept in flight_msg, which starts out zeroed
// and must be filled before those keys are used.
KeyDeflections key_deflections{};
TriggerState trigger_state{};
FlightMessages flight_msg{};

namespace {

// The step grows with frame_ms, so a key held for 100 ms moves the axis equally far at any frame
// rate, provided the handler runs once a frame. The sign of direction picks the side.
void ramp_key(int32_t& deflection, int32_t& held, int32_t direction) {
    held = 1;
    const int32_t step = direction * KEY_RAMP_PER_MS * frame_ms;
    // A reversal starts again from the centre.
    if ((direction > 0 && deflection < 0) || (direction < 0 && deflection > 0))
        deflection = step;
    else
        deflection += step;
    // A long frame can carry the sum well past full scale, so the limit is applied after the step,
    // whichever branch made it.
    deflection = std::clamp(deflection, -CONTROL_FULL_SCALE, CONTROL_FULL_SCALE);
}

// The max and min stop an overshoot at exactly 0: with a step of 50, a deflection of 30 gives
// max(0, -20) = 0 and does not swing to the other side. Exactly 0 matters because apply_ramped
// takes it to mean that the keyboard is not steering.
void return_to_centre(int32_t& deflection) {
    const int32_t step = KEY_RETURN_PER_MS * frame_ms;
    deflection = deflection > 0 ? std::max(0, deflection - step) : std::min(0, deflection + step);
}

void apply_ramped(int32_t& deflection, int32_t held, int32_t& value) {
    if (deflection == 0) return;  // the joystick's value stands
    value = deflection;
    // The decay follows the copy, so the first frame after release still shows the full
    // deflection.
    if (!held) return_to_centre(deflection);
}

// The player is looked up on each call, so a key follows a change of player helicopter without any
// cached handle.
intptr_t to_player(Symbol* message) { return send1(player_helicopter(), message); }

}  // namespace

// ---- flying ----------------------------------------------------------------------

void update_key_controls() {
    KeyDeflections& k = key_deflections;
    if (k.yaw != 0) {
        ControlY = k.yaw;
        // Yaw has no ramp back. While the key is held ControlY gets full scale; in the first frame
        // without it the old value is copied once more and then dropped to 0, after which the
        // keyboard leaves ControlY alone.
        if (!k.yaw_held) k.yaw = 0;
    }
    apply_ramped(k.pitch, k.pitch_held, ControlX);
    apply_ramped(k.roll, k.roll_held, ControlZ);
    // The marks last for one pass. A held key has to set its mark again before the next call, or
    // its axis starts back to the centre.
    k.yaw_held = k.pitch_held = k.roll_held = 0;
}

// Takes the bound argument as it is, without the clamp of key_throttle_step, so a binding has to
// supply a value in range.
intptr_t key_throttle_set(intptr_t argument, int32_t) {
    ControlT = static_cast<int32_t>(argument);
    return 0;
}

intptr_t key_throttle_step(intptr_t argument, int32_t) {
    ControlT = std::clamp(ControlT + static_cast<int32_t>(argument) * COLLECTIVE_KEY_STEP,
                          -COLLECTIVE_LIMIT, COLLECTIVE_LIMIT);
    return 0;
}

// Only the sign in collective_sign changes here; ControlT keeps its value.
intptr_t key_throttle_reverse(intptr_t, int32_t) {
    collective_sign = -collective_sign;
    return 0;
}

intptr_t key_yaw(intptr_t argument, int32_t) {
    key_deflections.yaw_held = 1;
    key_deflections.yaw = static_cast<int32_t>(argument) * CONTROL_FULL_SCALE;
    return 0;
}

intptr_t key_pitch(intptr_t argument, int32_t) {
    ramp_key(key_deflections.pitch, key_deflections.pitch_held, static_cast<int32_t>(argument));
    return 0;
}

intptr_t key_roll(intptr_t argument, int32_t) {
    ramp_key(key_deflections.roll, key_deflections.roll_held, static_cast<int32_t>(argument));
    return 0;
}

intptr_t key_change_flight_mode(intptr_t, int32_t) { return to_player(flight_msg.tog_flight_mode); }

intptr_t key_auto_pilot(intptr_t argument, int32_t) {
    toggle_auto_pilot_state(static_cast<int32_t>(argument));
    return 0;
}

intptr_t key_toggle_engine(intptr_t, int32_t) {
    toggle_engines(player_helicopter());
    return 0;
}

intptr_t key_emergency_hydraulics(intptr_t, int32_t) {
    HeliKeyFields* const heli = heli_key_fields(player_helicopter());
    // The same test guards switching on and switching off: with no supply left, or with damage of
    // 1 or less, the key leaves the state as it is.
    if (heli != nullptr && *heli->emergency_supply != 0 && *heli->hydraulics_damage > 1)
        *heli->emergency_hydraulics = !*heli->emergency_hydraulics;
    return 0;
}

intptr_t key_shift_pressed(intptr_t, int32_t state) {
    key_switches.shift_held = state;
    return 0;
}

// ---- weapons, sensors and crew --------------------------------------------------------

intptr_t key_fire_weapon(intptr_t, int32_t state) {
    // Any state other than 1, such as the 0 of a release, withdraws the request. The raw state is
    // kept in trigger even when the weapons are not armed.
    trigger_state.fire_request = (state == 1 && weapons_armed) ? 1 : 0;
    trigger_state.trigger = state;
    fire_trigger = trigger_state.fire_request;
    return 0;
}

intptr_t key_next_weapon(intptr_t, int32_t) { return to_player(flight_msg.w_cycle); }

intptr_t key_master_arm(intptr_t, int32_t) {
    if (network_game_flag) return 0;
    weapons_armed = !weapons_armed;
    // Disarming with the trigger down has to cancel the request here, since key_fire_weapon checks
    // weapons_armed only when it runs. Arming again does not bring the request back by itself.
    if (!weapons_armed) fire_trigger = trigger_state.fire_request = 0;
    queue_voice_message(weapons_armed ? 36 : 35, -1, 1, 0, 8, 0);
    return 0;
}

intptr_t key_burst_limit(intptr_t argument, int32_t) {
    change_burst_limit(static_cast<int32_t>(argument));
    return 0;
}

intptr_t key_lobl_mode(intptr_t, int32_t) {
    toggle_lobl_mode();
    return 0;
}

intptr_t key_dispense_chaff(intptr_t, int32_t) {
    const int32_t side = next_random_value() % 2;
    dispense_chaff(player_helicopter(), side, nullptr);
    return 0;
}

intptr_t key_dispense_flare(intptr_t, int32_t) {
    dispense_flare();
    return 0;
}

intptr_t key_laser_on(intptr_t, int32_t) { return to_player(flight_msg.laser_on); }
intptr_t key_track_target(intptr_t, int32_t) { return to_player(flight_msg.iat_symbol); }
intptr_t key_store_coord(intptr_t, int32_t) { return to_player(flight_msg.store_coord_symbol); }
intptr_t key_gun_follow_los(intptr_t, int32_t) { return to_player(flight_msg.gun_follow_los_symbol); }

intptr_t key_artillery_attack(intptr_t argument, int32_t) {
    call_artillery_on_target(player_helicopter(), static_cast<int32_t>(argument));
    return 0;
}

intptr_t key_toggle_gunner(intptr_t, int32_t) { return to_player(flight_msg.toggle_gunner_sym); }

intptr_t key_next_target(intptr_t, int32_t) {
    // This message carries an extra argument of 0, so it cannot go through to_player.
    return send2(player_helicopter(), flight_msg.get_gunners_next_target, 0);
}

intptr_t key_follow_target(intptr_t, int32_t) { return to_player(flight_msg.gunner_follow_target); }
intptr_t key_toggle_seat(intptr_t, int32_t) { return to_player(flight_msg.toggle_s); }
intptr_t key_missile_view(intptr_t, int32_t) { return to_player(flight_msg.do_missile_view); }
intptr_t key_change_cockpit_view(intptr_t, int32_t) {
    return to_player(flight_msg.change_cockpit_view);
}
