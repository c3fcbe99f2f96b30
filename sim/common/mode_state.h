// The game's mode state: the mode the frame hook runs, the mode change a
// frame requests (carried out by the shell after the frame), the pause flags
// and the lookups of live objects by name. A room asks for a mode change by
// setting mode_change_flag; it never calls the loop that carries it out.
#pragma once

#include <cstdint>

enum : int32_t {
    GAME_MODE_GUI = 1,
    GAME_MODE_FLIGHT = 2,
    GAME_MODE_FLIGHT_MAP = 3,
    GAME_MODE_NETWORK = 5,
};

// Mode-change requests, carried out after the frame that made them.
enum : int32_t {
    REQUEST_NONE = 0,
    REQUEST_RETURN_TO_GUI = 1,
    REQUEST_CAMPAIGN_MISSION = 2,
    REQUEST_SINGLE_MISSION = 3,
    REQUEST_INSTANT_ACTION = 4,
    REQUEST_TRAINING = 5,
    REQUEST_HOST_NETGAME = 6,
    REQUEST_JOIN_NETGAME = 7,
    REQUEST_OPTIONS_FROM_FLIGHT = 8,
    REQUEST_OPTIONS_TO_FLIGHT = 9,
    REQUEST_OPTIONS_TO_FLIGHT_APPLIED = 10,
    REQUEST_FLIGHT_MAP = 11,
    REQUEST_FLIGHT_MAP_BACK = 12,
    REQUEST_QUIT = 15,
};

extern int32_t game_update;
extern int32_t saved_game_update;
extern int32_t mode_change_flag;
extern int32_t in_frame;
extern int32_t first_flight_frame;
extern int32_t mission_started;
extern int32_t mission_clock;     // centiseconds of flight since the mission started
extern int32_t debrief_pending;
extern int32_t abort_question;
extern int32_t mission_result;    // the mission's end value, 0 while it runs
extern int32_t gui_refresh_pending;
extern uint32_t last_gui_frame_ticks;
extern int32_t gui_frame_elapsed_ms;  // milliseconds between the last two GUI frames
extern int32_t flight_flag;           // set by the first flight frame, never cleared
extern int32_t pending_story_video;   // a story video waiting for the CD

// 1 while a network game runs.
extern int32_t network_game_flag;
// The pause key's flag, and the change the frame carries out (it swaps the
// input when set).
extern int32_t game_paused;
extern int32_t pause_changed;
// The profile key: swaps the frame hook between the plain and the profiled
// frame (the shell's frame profile defines it).
void toggle_profile();

// The live object bound to a symbol of that name, or 0.
int32_t live_object(const char* name);
// The player's helicopter: the live object bound to "Vortak1", or 0.
int32_t player_helicopter();

// The GUI manager object made at start-up, and the manager while it lives (0 none).
extern int32_t gui_manager_id;
int32_t gui_manager_object();

// Sends a message (by name) to the GUI object of that name through the
// manager; with an argument through "GUI_send2".
intptr_t send_to_screen(const char* screen, const char* message);
intptr_t send_to_screen2(const char* screen, const char* message, intptr_t argument);
inline intptr_t enter_screen(const char* screen) { return send_to_screen(screen, "GUI_enter"); }
