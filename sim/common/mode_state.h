// Game modes, the per-frame hook and the mode changes that frames request.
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

// The frame hook and its parts.
void do_game_frame();
void gui_frame();
void change_game_update();
void game_activated();
// One GUI step of the manager; 1 when it drew anything.
int update_gui();
// Opens the debrief screen of the mission type that just ended.
void route_debrief();

// The live object bound to a symbol of that name, or 0.
int32_t live_object(const char* name);

// Sends a message (by name) to the GUI object of that name through the
// manager; with an argument through "GUI_send2".
intptr_t send_to_screen(const char* screen, const char* message);
intptr_t send_to_screen2(const char* screen, const char* message, intptr_t argument);
inline intptr_t enter_screen(const char* screen) { return send_to_screen(screen, "GUI_enter"); }
