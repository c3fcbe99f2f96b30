// Stand-in for the view detail selection's ground ring sizes until the
// cockpit's view detail file exists: the terrain's own ring sizes.
#include "sim/terrain/terrain.h"

int get_terrain_levels(int* sizes) {
    for (int l = 0; l < 4; ++l) sizes[l] = terrain.ring_sizes[l];
    return 1;
}
