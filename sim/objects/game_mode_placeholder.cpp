// Stand-in for the game-mode state of the shell: the GUI until a mode is set.
#include "sim/objects/object_links.h"

int32_t game_mode = 1;
int32_t player_helicopter = 0;
