// The frame hook and the frames of the game's modes; the mode change a frame
// requested runs after it (the mode state: sim/common/mode_state.h).
#pragma once

#include <cstdint>

#include "sim/common/mode_state.h"

// The frame hook and its parts.
void do_game_frame();
void gui_frame();
void change_game_update();
void game_activated();
// One GUI step of the manager; 1 when it drew anything.
int update_gui();
// Opens the debrief screen of the mission type that just ended.
void route_debrief();
