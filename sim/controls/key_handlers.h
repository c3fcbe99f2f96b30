// The handlers bind_flight_controls gives the flight map's control names.
// Every handler takes the binding's argument and the key state (1 down,
// 0 up; held handlers get 1 every frame) and returns nothing of use.
#pragma once

#include <cstdint>

// Declares the key handlers with one common signature, so that any of them can stand in a
// FlightBinding row. The macro spells that signature once and is undefined after the last
// declaration, so it does not reach the files that include this one. A row joins a control's name
// to a handler and the argument it will get, and flight_binding_table hands out the rows with
// their number. A definition with other parameter types would become a separate overload, and the
// declared handler would be missing at link time.
#define VK_KEY_HANDLER(name) intptr_t name(intptr_t argument, int32_t state)

// Flight controls.
VK_KEY_HANDLER(key_throttle_set);
// The argument counts steps of COLLECTIVE_KEY_STEP, and its sign gives the direction.
VK_KEY_HANDLER(key_throttle_step);
VK_KEY_HANDLER(key_throttle_reverse);
VK_KEY_HANDLER(key_yaw);
// Pitch and roll ramp by the frame's time on each call, so they need a binding that calls them
// every frame while the key is down.
VK_KEY_HANDLER(key_pitch);
VK_KEY_HANDLER(key_roll);
VK_KEY_HANDLER(key_change_flight_mode);
VK_KEY_HANDLER(key_auto_pilot);
VK_KEY_HANDLER(key_toggle_engine);
VK_KEY_HANDLER(key_emergency_hydraulics);
// Uses the state and not the argument, so it has to be called on release as well as on press.
VK_KEY_HANDLER(key_shift_pressed);

// Weapons, sensors and crew.
VK_KEY_HANDLER(key_fire_weapon);
VK_KEY_HANDLER(key_next_weapon);
VK_KEY_HANDLER(key_master_arm);
VK_KEY_HANDLER(key_burst_limit);
VK_KEY_HANDLER(key_lobl_mode);
VK_KEY_HANDLER(key_dispense_chaff);
VK_KEY_HANDLER(key_dispense_flare);
VK_KEY_HANDLER(key_laser_on);
VK_KEY_HANDLER(key_track_target);
VK_KEY_HANDLER(key_store_coord);
VK_KEY_HANDLER(key_gun_follow_los);
VK_KEY_HANDLER(key_artillery_attack);
VK_KEY_HANDLER(key_toggle_gunner);
VK_KEY_HANDLER(key_next_target);
VK_KEY_HANDLER(key_follow_target);
VK_KEY_HANDLER(key_toggle_seat);

// Cockpit, views and cameras.
VK_KEY_HANDLER(key_change_cockpit_view);
VK_KEY_HANDLER(key_toggle_cockpit);
VK_KEY_HANDLER(key_toggle_virtual_cockpit);
VK_KEY_HANDLER(key_toggle_split_cockpit);
VK_KEY_HANDLER(key_toggle_2d_cockpit);
VK_KEY_HANDLER(key_zoom);
VK_KEY_HANDLER(key_move_head);
VK_KEY_HANDLER(key_glance);
VK_KEY_HANDLER(key_eye_offset);
VK_KEY_HANDLER(key_chase_cam);
VK_KEY_HANDLER(key_missile_view);
VK_KEY_HANDLER(key_ir_chasecam);
VK_KEY_HANDLER(key_cessna_chase_cam);
VK_KEY_HANDLER(key_new_drop_cam);
VK_KEY_HANDLER(key_view_drop_cam);
VK_KEY_HANDLER(key_move_drop_cam);
VK_KEY_HANDLER(key_hud_brightness);
VK_KEY_HANDLER(key_toggle_hud_vib);
VK_KEY_HANDLER(key_toggle_light);
VK_KEY_HANDLER(key_light_level);
VK_KEY_HANDLER(key_toggle_winglights);
VK_KEY_HANDLER(key_twod_hud);
VK_KEY_HANDLER(key_three_df);
VK_KEY_HANDLER(key_no_effect);

// Radio commands to the wingmen.
VK_KEY_HANDLER(key_radio_channel);
VK_KEY_HANDLER(key_set_lead_pair);
VK_KEY_HANDLER(key_start_engines);
VK_KEY_HANDLER(key_broadcast_wait);
VK_KEY_HANDLER(key_broadcast_follow_briefing);
VK_KEY_HANDLER(key_broadcast_help_pair);
VK_KEY_HANDLER(key_broadcast_follow_me);
VK_KEY_HANDLER(key_broadcast_ignore_non_threat);
VK_KEY_HANDLER(key_broadcast_suppress_current_tgt);
VK_KEY_HANDLER(key_broadcast_engage_players_tgt);
VK_KEY_HANDLER(key_broadcast_engage_priority);
VK_KEY_HANDLER(key_broadcast_status_request);
VK_KEY_HANDLER(key_broadcast_pair_location);
VK_KEY_HANDLER(key_allyheli_location);
VK_KEY_HANDLER(key_leader_next_acp);
VK_KEY_HANDLER(key_leader_prev_acp);
VK_KEY_HANDLER(key_leader_final_acp);
VK_KEY_HANDLER(key_switch_formation);

// Game, network and options.
VK_KEY_HANDLER(key_options);
VK_KEY_HANDLER(key_flitemap);
VK_KEY_HANDLER(key_key_help);
VK_KEY_HANDLER(key_screen_grab);
VK_KEY_HANDLER(key_toggle_messages);
VK_KEY_HANDLER(key_toggle_net_score);
VK_KEY_HANDLER(key_net_message);
// The argument is an index into the canned chat lines, from 0; one out of range sends nothing.
VK_KEY_HANDLER(key_quick_net_text);

// Test and debug keys.
VK_KEY_HANDLER(key_hit_vortak);
VK_KEY_HANDLER(key_kill_cpg);
// The argument runs from 0 to 5, one below the number in the helicopter's name.
VK_KEY_HANDLER(key_kill_vortak);
VK_KEY_HANDLER(key_repair_all);
VK_KEY_HANDLER(key_jump_player);
VK_KEY_HANDLER(key_warning_aircraft);
VK_KEY_HANDLER(key_call_bomber);
// The argument is in minutes and may be negative to turn the time back.
VK_KEY_HANDLER(key_mission_time);
VK_KEY_HANDLER(key_toggle_fmodel);
VK_KEY_HANDLER(key_toggle_los_check);
VK_KEY_HANDLER(key_toggle_radio_debug);
VK_KEY_HANDLER(key_toggle_profile);
VK_KEY_HANDLER(key_output_fr);
VK_KEY_HANDLER(key_rain_drops);
VK_KEY_HANDLER(key_target_info);
VK_KEY_HANDLER(key_grmode);
VK_KEY_HANDLER(key_cycle_grunit);
VK_KEY_HANDLER(key_jump_grunit);
VK_KEY_HANDLER(key_cycle_sarge);
VK_KEY_HANDLER(key_sarge_view);
VK_KEY_HANDLER(key_job_inc);
VK_KEY_HANDLER(key_job_dec);
VK_KEY_HANDLER(key_job_doit);
VK_KEY_HANDLER(key_message_view);
VK_KEY_HANDLER(key_miscel);
VK_KEY_HANDLER(key_component_test);
VK_KEY_HANDLER(key_gunner_test);

#undef VK_KEY_HANDLER

// One row of the flight map's button bindings.
struct FlightBinding {
    // The control's name as the input map knows it.
    const char* name;
    // The kind of binding, which decides when the handler is called.
    int32_t kind;
    intptr_t (*handler)(intptr_t, int32_t);
    // Passed to the handler as its first parameter, so one handler can serve several rows, such as
    // both directions of an axis.
    intptr_t argument;
};
// The whole table, in binding order; `count` receives its length.
const FlightBinding* flight_binding_table(int* count);
