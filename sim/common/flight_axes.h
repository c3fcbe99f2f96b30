// The flight axes: what the controls fill and the player's helicopter reads.
// Control values are signed, full scale +-32767; the collective starts at
// 32767 and its keys may take it to +-32768.
#pragma once

#include <cstdint>

// Stick, rudder and collective values (axes and keys write them, the
// player's helicopter reads them) and the hat angle (-1 centred).
extern int32_t ControlX;  // pitch
extern int32_t ControlY;  // yaw
extern int32_t ControlZ;  // roll
extern int32_t ControlT;  // collective
extern int32_t POV;
// The fire trigger: 1 while the fire key is held with the master arm on.
extern int32_t fire_trigger;
extern int32_t collective_sign;  // +1, or -1 after ThrottleRev
// The collective as this frame reads it: ControlT, negated while the option
// Reverse Throttle is on. Taken once a frame by the frame hook; the stored
// channel keeps what the keys and the joystick wrote.
extern int32_t frame_collective;

inline constexpr int32_t CONTROL_FULL_SCALE = 32767;

// This frame's copy of the four channels that the player's helicopter hands
// its flight model: taken from ControlX/Y/Z and frame_collective once a frame,
// then scaled and smoothed in place, so the channels themselves (which the
// keys set once) keep their values from frame to frame.
struct FrameControls {
    int32_t x, y, z;  // pitch, yaw, roll
    int32_t t;        // collective, CONTROL_FULL_SCALE = lever down
};
extern FrameControls frame_controls;
void take_frame_controls();

// Moves each axis of `controls` from `previous` toward its value by
// frame cs / time_constant of the way, never past it; nothing when
// time_constant <= 0.
void smooth_controls(FrameControls& controls, const int32_t previous[3], int32_t time_constant);
// Multiplies the three axes by 2 / (n + 2); nothing for n = -2.
void scale_controls(FrameControls& controls, int32_t n);
