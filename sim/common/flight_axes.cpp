/*
 * Holds the control channels and a per-frame copy of them, which take_frame_controls must refill
 * before smooth_controls and scale_controls change it in place, or their effects would compound
 * from frame to frame.
 */
#include "sim/common/flight_axes.h"

#include <algorithm>

#include "dunmoss/runtime/clock.h"

int32_t ControlX = 0;
int32_t ControlY = 0;
int32_t ControlZ = 0;
int32_t ControlT = CONTROL_FULL_SCALE;
int32_t POV = -1;
int32_t fire_trigger = 0;
int32_t collective_sign = 1;
int32_t frame_collective = CONTROL_FULL_SCALE;

FrameControls frame_controls = {0, 0, 0, CONTROL_FULL_SCALE};

void take_frame_controls() { frame_controls = {ControlX, ControlY, ControlZ, frame_collective}; }

void smooth_controls(FrameControls& controls, const int32_t previous[3], int32_t time_constant) {
    if (time_constant <= 0) return;
    // With frame_delta 10 and time_constant 40, an axis going from 0 to 1000 reaches 250.
    const int64_t cs = std::clamp<int64_t>(frame_delta, 0, time_constant);  // at most the whole way
    int32_t* const axes[3] = {&controls.x, &controls.y, &controls.z};
    for (int i = 0; i < 3; ++i) {
        const int64_t from = previous[i];
        *axes[i] = static_cast<int32_t>(from + (int64_t{*axes[i]} - from) * cs / time_constant);
    }
}

void scale_controls(FrameControls& controls, int32_t n) {
    // n = 2 halves the axes and n = 0 keeps them; -2 would divide by zero.
    if (n == -2) return;
    controls.x = static_cast<int32_t>(int64_t{controls.x} * 2 / (int64_t{n} + 2));
    controls.y = static_cast<int32_t>(int64_t{controls.y} * 2 / (int64_t{n} + 2));
    controls.z = static_cast<int32_t>(int64_t{controls.z} * 2 / (int64_t{n} + 2));
}
