// Stand-in for the cockpit's infrared view: off, with the least heat level.
#include "sim/environment/view_detail.h"

int32_t ir_view = 0;

int32_t ir_minimum_heat_level() { return 255; }
