// Analog and POV channels: joystick axis and hat values copied into the
// integers that callers register on them.
#pragma once

#include <cstdint>

// Analog channel = 6 * joystick + axis (X, Y, Z, R, U, V); values are axis
// positions minus 32768. POV channel = joystick; values are 16-bit angles,
// -1 while the hat is centred.
inline constexpr int32_t ANALOG_CHANNELS = 96;
inline constexpr int32_t POV_CHANNELS = 16;
inline constexpr int32_t CHANNEL_EXTRA_REGISTRATIONS = 10;

// Registration numbers: the channel for a channel's first registration;
// ANALOG_CHANNELS (or POV_CHANNELS) + record index for a further one.
int analog_setup();
void analog_tidyup();
int32_t analog_register(int32_t channel, int32_t* address);
void analog_unregister(int32_t registration);
void analog_set(int32_t channel, int32_t value);

int pov_setup();
void pov_tidyup();
int32_t pov_register(int32_t channel, int32_t* address);
void pov_unregister(int32_t registration);
// Writes nothing when the value is the one stored.
void pov_set(int32_t channel, int32_t value);
