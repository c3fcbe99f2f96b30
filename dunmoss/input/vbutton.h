// Virtual buttons: key codes with a state, and the slots that turn state
// changes into calls of the game's handlers.
#pragma once

#include <cstdint>

// Key codes 0-255 are the platform's virtual-key numbers (1, 2, 4 the mouse
// buttons; 0x10-0x12 Shift, Ctrl, Alt of either side, 0xA0-0xA5 each side).
// Above them come the engine's own codes.
enum : int32_t {
    KEY_CAPS_TOGGLE = 256,  // down while Caps Lock is on
    KEY_NUM_TOGGLE = 257,
    KEY_SCROLL_TOGGLE = 258,
    KEY_WIN = 259,
    KEY_APPS = 260,
    KEY_RETURN = 261,     // the main Enter key
    KEY_PAD_ENTER = 262,  // the keypad Enter key
    KEY_LEFT_APPS = 263,
    KEY_JOY_BUTTON0 = 266,  // + 8 * joystick + button, 16 joysticks of 8 buttons
    KEY_CODES = 394,
};

// Slot kinds: when a slot's callback is called.
enum : int32_t {
    VBUTTON_PRESS = 0,    // with 1 when it goes down
    VBUTTON_RELEASE = 1,  // with 0 when it goes up
    VBUTTON_BOTH = 2,     // with the new state on either edge
    VBUTTON_HELD = 3,     // with 1 on every vbutton_update_held while down
};

// Shift masks and states.
enum : int32_t { SHIFT_BIT = 1, CTRL_BIT = 2, ALT_BIT = 4 };

inline constexpr int32_t VBUTTON_SHIFTED_SLOTS = 192;
// Slot numbers: a plain slot's number is its key code; shifted slots follow.
inline constexpr int32_t VBUTTON_FIRST_SHIFTED = KEY_CODES;
inline constexpr int32_t VBUTTON_LAST_SLOT = KEY_CODES + VBUTTON_SHIFTED_SLOTS - 1;

using VButtonCallback = intptr_t (*)(intptr_t data, int32_t state);
using VButtonHook = void (*)(int32_t slot, int32_t state);

int vbutton_setup();
void vbutton_tidyup();
// Slot number, or -1 for a key code out of range, a mask or state above 7, a
// state that is not a subset of its mask, or no shifted slot left.
int32_t vbutton_add(int32_t kind, int32_t key, int32_t shift_mask, int32_t shift_state,
                    VButtonCallback callback, intptr_t data);
void vbutton_remove(int32_t slot);
void vbutton_set_state(int32_t key, int32_t state);
void vbutton_update_held();
VButtonHook vbutton_set_hook(VButtonHook hook);

// A key's recorded state (0 for a code out of range).
int32_t vbutton_get_state(int32_t key);
// Records a state without firing anything (seeding from the devices).
void vbutton_seed_state(int32_t key, int32_t state);
