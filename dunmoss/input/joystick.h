// The joystick part of the Device I/O module: up to 16 joysticks polled each
// pass, their buttons fed to the virtual buttons, axes to the analog channels
// and hats to the POV channels, for what is bound only.
#pragma once

#include <cstdint>

inline constexpr int32_t JOY_DEVICES = 16;
inline constexpr int32_t JOY_AXES = 6;
inline constexpr int32_t JOY_BUTTONS = 8;
// An absent joystick is looked for again after this much frame time, in
// centiseconds (one timer shared by every absent joystick).
inline constexpr int32_t JOY_RETRY_CS = 300;

int joystick_setup();
void joystick_tidyup();
void joystick_update();

// Bindings per button (by key code 266-393), axis (by analog channel) and
// hat (by POV channel); other numbers are ignored. A joystick is read only
// while a binding rests on a button it has, an axis it can use or its hat.
void joystick_use_button(int32_t key, int delta);
void joystick_use_axis(int32_t channel, int delta);
void joystick_use_hat(int32_t channel, int delta);
// Bindings that count on a joystick now (0 when out of range).
int32_t joystick_use_count(int32_t device);
int32_t joystick_present(int32_t device);

// Seeds the joystick buttons' key states from each joystick's last reading.
void joystick_seed_buttons();
