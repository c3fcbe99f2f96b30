// Shared by the allied helicopters' commander sources: the current point,
// the distance kept per member and the voice sink.
#pragma once

#include <cstdint>

#include "sim/ai/allyheli.h"

// The point the commander is on; none before the first or on an empty route.
const AllyAcp* ally_current_point(const AllyCommandData& c);
// The member's distance to the point (previous distance kept).
void ally_measure_distance(int32_t member, const AllyAcp& point);
