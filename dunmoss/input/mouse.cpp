// The mouse part of the Device I/O module: button codes, the records the
// GUI receives, and synthesised pointer input.
#include <algorithm>

#include "dunmoss/input/device_io.h"
#include "dunmoss/input/vbutton.h"
#include "platform/input.h"
#include "platform/messages.h"

namespace {

constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
enum : int32_t { KEY_LEFT_MOUSE = 1, KEY_RIGHT_MOUSE = 2, KEY_MIDDLE_MOUSE = 4 };

bool mouse_initialised = false;
bool window_active = false;
MouseEventHook event_hook = nullptr;

uint32_t button_bits() {
    uint32_t bits = 0;
    if (vbutton_get_state(16)) bits |= MOUSE_SHIFT;
    if (vbutton_get_state(17)) bits |= MOUSE_CTRL;
    if (vbutton_get_state(18)) bits |= MOUSE_ALT;
    if (vbutton_get_state(KEY_LEFT_MOUSE)) bits |= MOUSE_LEFT;
    if (vbutton_get_state(KEY_RIGHT_MOUSE)) bits |= MOUSE_RIGHT;
    if (vbutton_get_state(KEY_MIDDLE_MOUSE)) bits |= MOUSE_MIDDLE;
    return bits;
}

void queue_mouse_event(uint32_t message, intptr_t lparam) {
    if (!event_hook) return;
    const auto position = static_cast<uint32_t>(lparam);
    const MouseMessage record{message, position & 0xFFFF, (position >> 16) & 0xFFFF, button_bits()};
    event_hook(&record);
}

// The button a message changes, and to what; false for other messages.
bool button_change(uint32_t message, int32_t* key, int32_t* state) {
    switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: *key = KEY_LEFT_MOUSE; *state = 1; return true;
    case WM_LBUTTONUP: *key = KEY_LEFT_MOUSE; *state = 0; return true;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: *key = KEY_RIGHT_MOUSE; *state = 1; return true;
    case WM_RBUTTONUP: *key = KEY_RIGHT_MOUSE; *state = 0; return true;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: *key = KEY_MIDDLE_MOUSE; *state = 1; return true;
    case WM_MBUTTONUP: *key = KEY_MIDDLE_MOUSE; *state = 0; return true;
    default: return false;
    }
}

}  // namespace

int mouse_init() {
    mouse_initialised = true;
    window_active = false;
    return 1;
}

void mouse_tidyup() {
    mouse_initialised = false;
    event_hook = nullptr;
}

void mouse_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_ACTIVATE:
        // The low word only: the high word flags a minimised window, which
        // is no active one.
        window_active = (wparam & 0xFFFF) != WA_INACTIVE;
        return;
    case WM_ACTIVATEAPP:
        window_active = wparam != 0;
        return;
    default:
        break;
    }
    if (message < WM_MOUSEMOVE || message > WM_MBUTTONDBLCLK) return;
    // Buttons follow even while inactive, so none stays down after a
    // release outside the window.
    int32_t key, state;
    if (button_change(message, &key, &state)) vbutton_set_state(key, state);
    if (window_active) queue_mouse_event(message, lparam);
}

MouseEventHook set_mouse_event_hook(MouseEventHook hook) {
    const MouseEventHook previous = event_hook;
    event_hook = hook;
    return previous;
}

// The platform never applies pointer acceleration to synthesised moves, so
// the no-acceleration flag needs no settings changed; it only must not reach
// the platform.
void mouse_send_event(uint32_t flags, int32_t x, int32_t y) {
    flags &= ~MOUSE_EVENT_NO_ACCELERATION;
    if (flags & PLAT_MOUSE_ABSOLUTE) {
        x = std::max(x, 0);
        y = std::max(y, 0);
    }
    plat_mouse_event(flags, x, y);
}
