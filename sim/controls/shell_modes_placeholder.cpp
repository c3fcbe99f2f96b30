// Stand-in for the shell's game modes, Escape and frame profiling until the
// frame module exists.
#include "sim/controls/placeholder_log.h"

int32_t game_update = 1;
int32_t saved_game_update = 1;
int32_t mode_change_flag = 0;
int32_t game_paused = 0;
int32_t pause_changed = 0;

int escape_pressed(int32_t argument) {
    placeholder_call("escape_pressed %d", argument);
    return 0;
}

void toggle_profile() { placeholder_call("toggle_profile"); }
