// Stand-in until the tutorial and instant action are built: the calls of the
// scenery's destructible objects are recorded.
#include "sim/common/placeholder_log.h"
#include "sim/scenery/scenery_mission_calls.h"

int32_t instant_live_enemies = 0;

void add_tutorial_target(int32_t object, int32_t group) {
    placeholder_call("add_tutorial_target %d %d", object, group);
}

void remove_instant_enemy(int32_t object, int32_t wreck) {
    placeholder_call("remove_instant_enemy %d %d", object, wreck);
}
