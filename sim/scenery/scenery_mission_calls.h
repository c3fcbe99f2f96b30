// Mission calls the scenery's destructible objects make, declared here below
// their owner (sim/missions/): the tutorial's target groups and instant
// action's enemy list and count.
#pragma once

#include <cstdint>

#include "sim/heli/vortak_placeholder.h"  // instant action's flag, for its callers

// Live instant-action enemies; the kill of an enemy cultural object takes
// one off.
extern int32_t instant_live_enemies;
// (object, group 0..4).
void add_tutorial_target(int32_t object, int32_t group);
// (object, wreck): the object leaves the enemy list, its wreck takes its place.
void remove_instant_enemy(int32_t object, int32_t wreck);
