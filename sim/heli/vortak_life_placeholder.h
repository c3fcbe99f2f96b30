// The helicopter's state of life until the helicopter is built: what the
// threat model asks of the player's helicopter.
#pragma once

#include <cstdint>
#include <map>

// 0 alive, 1 dying, 2 dead; the stand-in answers what a test set, else 0.
int32_t vortak_state_of_life(int32_t id);
extern std::map<int32_t, int32_t> placeholder_states_of_life;
