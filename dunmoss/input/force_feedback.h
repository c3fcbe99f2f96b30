// Force feedback: the first force-feedback joystick, opened for forces only,
// and the constant force the game steers on it. These functions keep no state
// of their own; the caller holds what they return.
#pragma once

#include <cstdint>

struct PlatWindow;
struct PlatForceDevice;
struct PlatForceEffect;

// Result codes, with the values the game's texts and result names know.
inline constexpr int32_t DI_OK = 0;
inline constexpr int32_t DI_EFFECTRESTARTED = 4;
inline constexpr int32_t E_NOTIMPL = static_cast<int32_t>(0x80004001u);
inline constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t E_INVALIDARG = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t DIERR_INPUTLOST = static_cast<int32_t>(0x8007001Eu);
inline constexpr int32_t DIERR_DEVICENOTREG = static_cast<int32_t>(0x80040154u);  // no such device
inline constexpr int32_t DIERR_NOTEXCLUSIVEACQUIRED = static_cast<int32_t>(0x80040205u);

// The force-feedback service a device was opened through.
struct FFInput {
    int32_t devices;  // opened through it and not yet released
};
using FFDevice = PlatForceDevice;
using FFEffect = PlatForceEffect;

// Opens the first force-feedback joystick with auto-centring off. On failure
// both places hold none: DIERR_DEVICENOTREG when the machine has no such
// joystick.
int32_t ff_create_device(PlatWindow* window, FFInput** input, FFDevice** device);
// The constant force, infinite, on axes X and Y: `parameter` is its magnitude
// (-10000..10000), `direction` polar in hundredths of a degree. It plays at
// once. Stores none first.
int32_t ff_create_effect(FFDevice* device, FFEffect** effect, int32_t parameter, int32_t direction);
// Changes magnitude and direction only, while it plays.
int32_t ff_update_effect(FFEffect* effect, int32_t parameter, int32_t direction);
// Releases every effect made on the device.
int32_t ff_release_effects(FFDevice* device);
// Releases the device (its effects with it) and the service.
int32_t ff_release_device(FFInput* input, FFDevice* device);

// The device's state in result names: DI_OK while it is usable,
// E_NOTIMPL for one without the condition and periodic effects,
// DIERR_INPUTLOST after a focus loss or unplugging (acquire it again).
int32_t ff_device_state(FFDevice* device);
// Takes the device back: DI_OK, or DIERR_INPUTLOST while it cannot be had.
int32_t ff_acquire_device(FFDevice* device);

// Conditions on both axes, coefficients as given for both directions and
// saturations 10000 (0..10000), infinite; made stopped.
inline constexpr int FF_SPRING = 1;
inline constexpr int FF_DAMPER = 2;
int32_t ff_create_condition(FFDevice* device, int kind, int32_t coefficient, FFEffect** effect);
// DI_EFFECTRESTARTED when a playing effect restarted to take them.
int32_t ff_set_condition(FFEffect* effect, int kind, int32_t coefficient);
// The sawtooth-down vibration: times in microseconds (the device works in
// milliseconds), magnitude and offset 0..10000, polar direction in
// hundredths of a degree, no envelope; made stopped.
int32_t ff_create_sawtooth(FFDevice* device, int32_t duration_us, int32_t magnitude, int32_t offset,
                           int32_t period_us, int32_t direction, FFEffect** effect);
// New direction and a start in one call.
int32_t ff_restart_sawtooth(FFEffect* effect, int32_t duration_us, int32_t magnitude, int32_t offset,
                            int32_t period_us, int32_t direction);
int32_t ff_start_effect(FFEffect* effect, int iterations);
// *playing 1 while it plays.
int32_t ff_effect_status(FFEffect* effect, int* playing);
int32_t ff_destroy_effect(FFEffect* effect);
