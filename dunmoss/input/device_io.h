// The Device I/O module: keyboard, mouse and joysticks feeding the virtual
// buttons and channels, typed characters for text entry, and mouse messages
// for the GUI.
#pragma once

#include <cstdint>

// ---- the module, as the framework drives it ---------------------------------

// Devices (keyboard, mouse, joysticks); 1, or 0 when one of them failed.
int init_device_io();
// Virtual buttons, channels and input maps; only after init_device_io.
int setup_device_io();
// Once per main-loop pass while the program is active: joysticks, then the
// held virtual buttons.
void update_device_io();
void tidyup_device_io();

// ---- keyboard ----------------------------------------------------------------

int keyboard_init();
void keyboard_tidyup();
// Key and character messages from the window procedure.
void keyboard_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
// After the window regains the focus: releases what went up meanwhile and
// brings the lock toggles in line with the keyboard.
void keyboard_resync();
// Seeds the key states of codes 0-258 from the keyboard without firing.
void keyboard_read_state();

// Typed characters: a ring of 16; a character arriving while 16 wait is
// dropped, but the character hook still sees it.
using CharHook = void (*)(int32_t character);
inline constexpr int32_t CHAR_QUEUE_SIZE = 16;
void queue_char(int32_t character);
// The oldest waiting character (0-255), or -1.
int32_t get_queued_char();
void flush_char_queue();
CharHook set_char_hook(CharHook hook);

// ---- mouse -------------------------------------------------------------------

// What the GUI receives for each mouse message while the window is active.
struct MouseMessage {
    uint32_t message;
    uint32_t x;        // client position, the message's low 16 bits
    uint32_t y;        // and high 16 bits, both unsigned
    uint32_t buttons;  // MOUSE_ bits below
};

enum : uint32_t {
    MOUSE_SHIFT = 0x01,
    MOUSE_CTRL = 0x02,
    MOUSE_ALT = 0x04,
    MOUSE_LEFT = 0x08,
    MOUSE_RIGHT = 0x10,
    MOUSE_MIDDLE = 0x20,
};

// mouse_send_event flags: the platform's pointer flags (platform/input.h:
// move 0x1, buttons 0x2-0x40, absolute 0x8000) and this one, which asks for a
// move without pointer acceleration; synthesised moves never have any.
enum : uint32_t { MOUSE_EVENT_NO_ACCELERATION = 0x4000 };

using MouseEventHook = void (*)(const MouseMessage* message);

int mouse_init();
void mouse_tidyup();
void mouse_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
MouseEventHook set_mouse_event_hook(MouseEventHook hook);
// Moves the pointer: absolute moves (flag 0x8000) to (x, y) of the display,
// others by (x, y) pixels.
void mouse_send_event(uint32_t flags, int32_t x, int32_t y);
