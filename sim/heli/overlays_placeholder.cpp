// Stand-in for the screen overlays: the result text asked for is recorded.
#include "sim/heli/overlays_placeholder.h"

#include "sim/common/placeholder_log.h"

void show_mission_result_text(int32_t n) { placeholder_call("show_mission_result_text %d", n); }
