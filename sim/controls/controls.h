// The game's controls: which input map is loaded in which game state, the
// binding of the flight map's control names to their handlers, the pause
// swap, the keyboard flight controls with their ramps, the cockpit views and
// cameras, and the option commands of the Ctrl keys.
//
// Control values are signed, full scale +-32767; the collective starts at
// 32767 and its keys may take it to +-32768.
#pragma once

#include <cstdint>

#include "dunmoss/input/vbutton.h"
#include "sim/common/flight_axes.h"

struct Symbol;

inline constexpr int32_t COLLECTIVE_LIMIT = 32768;
inline constexpr int32_t COLLECTIVE_KEY_STEP = 1000;   // a frame
inline constexpr int32_t KEY_RAMP_PER_MS = 20;         // pitch and roll keys
inline constexpr int32_t KEY_RETURN_PER_MS = 35;       // back to centre
inline constexpr int32_t PAUSE_KEY_CODE = 80;          // P
inline constexpr int IO_MAP_NAME_MAX = 15;             // characters of a map name

// Key deflections and held-this-frame flags, applied by update_key_controls.
struct KeyDeflections {
    int32_t yaw, pitch, roll;
    int32_t yaw_held, pitch_held, roll_held;
};
extern KeyDeflections key_deflections;

// The message symbols bind_flight_controls interns; other modules send them too.
struct FlightMessages {
    Symbol *fire_weapon, *w_cycle, *become_viewer, *toggle_s, *toggle_laser, *tog_flight_mode;
    Symbol *change_cockpit_view, *iat_symbol, *store_coord_symbol, *vk_hit, *gun_follow_los_symbol;
    Symbol *laser_on, *detail_debug_overlay, *toggle_gunner_sym, *get_gunners_next_target;
    Symbol *gunner_follow_target, *zoom, *do_missile_view, *init_vortak;
};
extern FlightMessages flight_msg;

// ---- maps and bindings --------------------------------------------------------

// Either name may be null. "flight.iom" (any case) stands for "player.iom"
// when the user has one. Fatal when a map to load cannot be opened.
void change_io_map(const char* remove_name, const char* load_name);
// The name change_io_map uses for a request: "player.iom" in place of
// "flight.iom" when the user's map exists, else the name itself.
const char* resolve_io_map_name(const char* name, char out[IO_MAP_NAME_MAX + 1]);
void bind_control(int32_t kind, const char* name, VButtonCallback handler, intptr_t argument,
                  int remove);
void bind_flight_controls();

// Pause: the key handler and the input swap the game frame makes.
intptr_t toggle_pause(intptr_t argument, int32_t state);
void enter_pause_input(const char* flight_map);
void leave_pause_input(const char* flight_map);

// ---- flight and view keys -----------------------------------------------------

void update_key_controls();
void set_cockpit_view(int32_t mode);
void reset_cockpit_view();
void set_camera_mode(int32_t mode);
// Gives the helicopter the cockpit view selector, the eye-point offset, the
// cockpit light and the instant-action flag (done when the controls are bound).
void link_heli_views();

// Cockpit view and zoom state, read by the HUD and the flight frames.
struct CockpitViewState {
    int32_t state;         // ToggleCockpit's place: 0 plain, 1 virtual, 2 split (the flags say what shows)
    int32_t virtual_flag;
    int32_t split_flag;
    int32_t zoom_level;    // 0..3, 0 the closest
    int32_t last_zoom_frame;
    int32_t eye_offset_x, eye_offset_y, eye_offset_z;  // world units
    int32_t light_level;   // 0..255
    int32_t light_switch;
};
extern CockpitViewState cockpit_view;
inline constexpr int32_t COCKPIT_ZOOM_MAX = 3;
inline constexpr int32_t COCKPIT_EYE_STEP = 100;
inline constexpr int32_t COCKPIT_LIGHT_START = 200;
inline constexpr int32_t COCKPIT_LIGHT_STEP = 5;

// Weapons keys and switches read by other modules.
struct TriggerState {
    int32_t trigger;        // the fire key's state (the chat entry reads it)
    int32_t fire_request;
};
extern TriggerState trigger_state;

// Display, debug and test switches of the keys.
struct KeySwitches {
    int32_t shift_held;
    int32_t hud_vibration, flat_hud, overlay_3d, light_switch_unused;
    int32_t net_messages_shown, net_score_shown;
    int32_t grab_counter;   // the last grab written
    int32_t frame_log;
    int32_t test_jump;      // starts 1
    int32_t flight_model;   // 0 or 8
    int32_t los_check;      // starts 1
    int32_t radio_debug;
    int32_t threat_debug;
    int32_t ground_debug_mode;  // 0..2
    int32_t selected_grunit, selected_sarge;
    int32_t sarge_view;
    int32_t debug_job, job_trigger;
    int32_t gunner_test;
};
extern KeySwitches key_switches;

// Resets every value of the controls to its start (a new run, or a test).
void reset_controls_state();

// First free grab number: one after the highest "grab%04d.pcx" in the user
// directory.
int32_t next_grab_number();

// ---- option commands ----------------------------------------------------------

void options_menu_command(int32_t command);
intptr_t ctrl_option_key(intptr_t command, int32_t state);
// Network play starts and ends: the main window's client area becomes the
// screen size when windowed (a maximised window stays maximised).
void hide_menu_bar();
void show_menu_bar();

// Writes the options summary "Vortak.Ini" in the user directory; 1 when in place.
int write_ini_options();

// The Escape key's handler (the shell's: sim/shell/escape.cpp), declared
// here because the option commands call it.
intptr_t escape_pressed(intptr_t data, int32_t state);
