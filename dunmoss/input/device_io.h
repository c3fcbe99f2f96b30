// The Device I/O module: keyboard, mouse and joysticks feeding the virtual
// buttons and channels.
#pragma once

#include <cstdint>

int init_device_io();
int setup_device_io();
void update_device_io();
void tidyup_device_io();
void keyboard_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
void mouse_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
void keyboard_resync();
