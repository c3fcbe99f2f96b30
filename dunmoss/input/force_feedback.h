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
