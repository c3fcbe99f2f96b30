// Stand-in for the pause flags and frame profiling until the frame module
// has them.
#include "sim/controls/placeholder_log.h"

int32_t game_paused = 0;
int32_t pause_changed = 0;

void toggle_profile() { placeholder_call("toggle_profile"); }
