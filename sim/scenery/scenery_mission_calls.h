// Mission calls the scenery's destructible objects make, declared here below
// their owner (sim/missions/): the tutorial's target groups and instant
// action's enemy list and count.
#pragma once

#include <cstdint>

// Instant action's flag, enemy count and enemy list: declared with the
// mission calls of the floor below, whose enemy helicopters use them too.
#include "sim/heli/vortak_placeholder.h"

// (object, group 0..4).
void add_tutorial_target(int32_t object, int32_t group);
