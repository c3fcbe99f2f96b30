// Stand-in for the helicopter's state of life: alive unless a test says
// otherwise.
#include "sim/heli/vortak_life_placeholder.h"

std::map<int32_t, int32_t> placeholder_states_of_life;

int32_t vortak_state_of_life(int32_t id) {
    const auto found = placeholder_states_of_life.find(id);
    return found != placeholder_states_of_life.end() ? found->second : 0;
}
