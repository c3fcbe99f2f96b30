// Stand-in for the threat model's line-of-sight slot until the AI forces
// exist: the sample walk is the default; the player's helicopter stores the
// coarse test here when it starts.
#include "sim/terrain/terrain.h"

int (*line_of_sight_slot)(const TerrainPoint&, const TerrainPoint&) = terrain_line_of_sight;
