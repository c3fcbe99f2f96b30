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
extern int32_t collective_sign;  // +1, or -1 after ThrottleRev
// The collective as this frame reads it: ControlT, negated while the option
// Reverse Throttle is on. Taken once a frame by the frame hook; the stored
// channel keeps what the keys and the joystick wrote.
extern int32_t frame_collective;

inline constexpr int32_t CONTROL_FULL_SCALE = 32767;
