// What the controls call in other game modules. Each function or value is
// defined by its own module; until that module exists a stand-in in
// sim/controls/*_placeholder.cpp answers as an empty world would.
#pragma once

#include <cstdint>

struct Symbol;

// ---- game modes (the shell's frame and mode switch) -----------------------------
#include "sim/shell/escape.h"
#include "sim/shell/game_modes.h"
#include "sim/shell/network_placeholder.h"

extern int32_t game_paused;        // the pause key's flag
extern int32_t pause_changed;      // the frame swaps the input when set

// ---- player helicopter and cockpit --------------------------------------------------
// Cockpit and camera state shared with the cockpit module.
extern int32_t cockpit_panel_shown;   // the 2D panel
extern int32_t chasecam_active;       // the chase camera's active flag
extern int32_t camera_external_view;  // 1 while an outside view is shown
extern int32_t building_collisions;   // flight-model switches, start 1
extern int32_t rotor_strikes;
// Fields of the player's helicopter the keys use (none without one).
struct HeliKeyFields {
    int32_t crew_state;             // co-pilot/gunner; 3 = killed
    int32_t emergency_hydraulics;   // the switch
    int32_t emergency_supply;       // cs, starts 6000
    int32_t hydraulics_damage;
    int32_t killer;                 // -1 after the death was reported in network play
    int32_t x, y, z;
};
HeliKeyFields* heli_key_fields(int32_t helicopter);
int32_t get_chasecam();
void toggle_auto_pilot_state(int32_t mode);
void toggle_engines(int32_t helicopter);
void set_engines_running(HeliKeyFields* record, int32_t helicopter);
void change_burst_limit(int32_t step);
void toggle_lobl_mode();
void dispense_chaff(int32_t helicopter, int32_t side, const int32_t* point);
void dispense_flare();
void call_artillery_on_target(int32_t helicopter, int32_t argument);
void destroy_component(int32_t helicopter, int32_t component);
void toggle_winglights();
void toggle_ir_chasecam();
void change_hud_brightness(int32_t brighter);
void move_dropcam(int32_t down);
int32_t new_dropcam();
int32_t get_dropcam();
void set_glance_view(int32_t glance, int32_t flag);
void enter_cockpit_screen_mode();
void leave_cockpit_screen_mode();

// ---- AI forces ----------------------------------------------------------------------
void set_radio_channel(int32_t channel);
void command_set_lead_pair(int32_t pair);
void command_start_engines();
void radio_broadcast_wait();
void radio_broadcast_follow_briefing();
void radio_broadcast_help_pair_x(int32_t pair);
void radio_broadcast_follow_me();
void radio_broadcast_ignore_non_threat();
void radio_broadcast_suppress_current_tgt();
void radio_broadcast_engage_players_tgt();
void radio_broadcast_engage_priority_level(int32_t level);
void radio_broadcast_status_request();
void radio_broadcast_pair_location();
void radio_allyheli_position();
void leader_goto_next_acp();
void leader_goto_prev_acp();
void leader_goto_final_acp();
void commander_switch_formation(int32_t formation);
void add_eniheli_target(int32_t helicopter, int32_t priority);
int32_t next_squad_member(int32_t current);
int32_t next_sarge(int32_t current);
void new_f15_flyby(int32_t side, int32_t unused);
void new_air_strike(const int32_t* position, int32_t unused);
int32_t last_ai_aircraft();   // the AI aircraft created last, 0 none
int32_t wingman_commander();  // the wingman commander object, 0 none

// ---- missions ---------------------------------------------------------------------
// The tutorial's registry of bindings (24 bytes in the original layout).
struct ControlBinding {
    int32_t type;  // 1 button, 2 axis, 3 hat
    Symbol* control;
    int32_t enabled;
    int32_t kind;          // buttons
    intptr_t (*handler)(intptr_t, int32_t);
    intptr_t argument;
    int32_t* variable;     // axes and hats
};
void register_control_binding(const ControlBinding& binding);
void unregister_control_bindings(int32_t type, const Symbol* control);
void adjust_mission_time(int32_t minutes);

// ---- network play -------------------------------------------------------------------
void start_chat_entry(int32_t team);
void send_chat_message(const char* line, int32_t unused);
inline constexpr int CHAT_LINE_LENGTH = 40;
int32_t canned_chat_count();
const char* canned_chat_line(int32_t n);  // 40 characters at most, terminated

// ---- message ticker, rain, voice ----------------------------------------------------
void ticker_remember_message();  // on pausing
void ticker_restore_message();   // on resuming
int32_t rain_drops_in_use();
int32_t rain_drops_allocated();
void set_rain_drops_in_use(int32_t n);
void queue_voice_message(int32_t message, int32_t follow_up, int32_t speaker_type, int32_t slot,
                         int32_t kind, int32_t subject);
