// Stand-in for the mission object until the missions module makes it.
#include "sim/shell/mission_placeholder.h"

int32_t new_mission() { return 0; }
