// Stand-in for the player's helicopter until it exists: none.
#include "sim/objects/object_links.h"

int32_t player_helicopter = 0;
