// Stand-in for the mission object's clock: the time keys move its time of
// day while a mission object exists.
#include "sim/controls/placeholder_log.h"

void adjust_mission_time(int32_t minutes) {
    placeholder_call("adjust_mission_time %d", minutes);
    if (placeholder_world.mission_object == 0) return;
    placeholder_world.mission_time_of_day += minutes * 6000;
}
