// Stand-in for the pause flags until the frame module has them.
#include <cstdint>

int32_t game_paused = 0;
int32_t pause_changed = 0;
