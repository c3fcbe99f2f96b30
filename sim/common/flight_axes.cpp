#include "sim/common/flight_axes.h"

int32_t ControlX = 0;
int32_t ControlY = 0;
int32_t ControlZ = 0;
int32_t ControlT = CONTROL_FULL_SCALE;
int32_t POV = -1;
int32_t collective_sign = 1;
int32_t frame_collective = CONTROL_FULL_SCALE;
