// Stand-in for the terrain height queries until the terrain exists: no
// terrain window is loaded, so every query answers "no data".
#include <climits>

#include "sim/shell/shell_links.h"

int32_t get_terrain_height(int32_t, int32_t) { return INT32_MIN; }
int32_t get_terrain_type(int32_t, int32_t) { return -1; }
int32_t get_terrain_sample_height(int32_t, int32_t) { return INT32_MIN; }
