// The keyboard part of the Device I/O module: key messages to key codes
// (with the left/right, keypad and lock-toggle companions), resynchronising
// after a loss of focus, and the ring of typed characters.
#include <array>

#include "dunmoss/input/device_io.h"
#include "dunmoss/input/vbutton.h"
#include "dunmoss/runtime/fatal.h"
#include "platform/input.h"
#include "platform/messages.h"

namespace {

// Virtual-key numbers and set-1 scan codes the companions depend on.
enum : int32_t {
    VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_CAPITAL = 0x14,
    VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
};
// Scan bits: the scan code with the extended-key flag above it (bits 16-24
// of a key message's lParam).
enum : uint32_t { SCAN_ENTER = 0x1C, SCAN_LEFT_SHIFT = 0x2A, SCAN_LEFT_CTRL = 0x1D, SCAN_LEFT_ALT = 0x38 };

constexpr int32_t PLATFORM_KEYS = 256;

struct CharRing {
    std::array<uint8_t, CHAR_QUEUE_SIZE> chars{};
    int32_t read = 0;
    int32_t write = 0;
    int32_t count = 0;
};

bool keyboard_initialised = false;
CharRing ring;
CharHook char_hook = nullptr;

uint32_t scan_bits(intptr_t lparam) { return (static_cast<uint32_t>(lparam) >> 16) & 0x1FF; }

void flip_toggle(int32_t code) { vbutton_set_state(code, vbutton_get_state(code) ? 0 : 1); }

// The companion code goes first, so that a handler of the plain key sees
// which side or which Enter it was.
void key_event(int32_t key, int32_t state, intptr_t lparam) {
    const uint32_t scan = scan_bits(lparam);
    switch (key) {
    case VK_RETURN:
        vbutton_set_state(scan == SCAN_ENTER ? KEY_RETURN : KEY_PAD_ENTER, state);
        break;
    case VK_SHIFT:
        vbutton_set_state(scan == SCAN_LEFT_SHIFT ? VK_LSHIFT : VK_RSHIFT, state);
        break;
    case VK_CONTROL:
        vbutton_set_state(scan == SCAN_LEFT_CTRL ? VK_LCONTROL : VK_RCONTROL, state);
        break;
    case VK_MENU:
        vbutton_set_state(scan == SCAN_LEFT_ALT ? VK_LMENU : VK_RMENU, state);
        break;
    case VK_CAPITAL:
        if (state) flip_toggle(KEY_CAPS_TOGGLE);
        break;
    case VK_NUMLOCK:
        if (state) flip_toggle(KEY_NUM_TOGGLE);
        break;
    case VK_SCROLL:
        if (state) flip_toggle(KEY_SCROLL_TOGGLE);
        break;
    default:
        break;
    }
    vbutton_set_state(key, state);
}

}  // namespace

int keyboard_init() {
    if (keyboard_initialised) {
        debug_trace("WARNING", "Keyboard init called when already initialised.");
        return 1;
    }
    keyboard_initialised = true;
    return 1;
}

void keyboard_tidyup() {
    if (!keyboard_initialised) {
        debug_trace("WARNING", "Keyboard deinit called when not setup");
        return;
    }
    flush_char_queue();
    char_hook = nullptr;
    keyboard_initialised = false;
}

// System-key messages (keys with Alt, and F10) count as key messages too:
// without them an Alt binding could never fire, and a key released while Alt
// is held would stay down.
void keyboard_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (static_cast<uint32_t>(lparam) & KEYDATA_PREVIOUS_DOWN) return;  // auto-repeat
        if (wparam < PLATFORM_KEYS) key_event(static_cast<int32_t>(wparam), 1, lparam);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (wparam < PLATFORM_KEYS) key_event(static_cast<int32_t>(wparam), 0, lparam);
        break;
    case WM_CHAR:
        queue_char(static_cast<int32_t>(wparam & 0xFF));
        break;
    default:
        break;
    }
}

void keyboard_resync() {
    PlatKeyboardState now{};
    plat_keyboard_state(&now);
    // The Enter companions lie above the platform's codes; they go up with
    // Enter, first as on a key message.
    if (vbutton_get_state(VK_RETURN) && !now.down[VK_RETURN]) {
        vbutton_set_state(KEY_RETURN, 0);
        vbutton_set_state(KEY_PAD_ENTER, 0);
    }
    for (int32_t code = 0; code < PLATFORM_KEYS; ++code)
        if (vbutton_get_state(code) && !now.down[code]) vbutton_set_state(code, 0);
    vbutton_set_state(KEY_CAPS_TOGGLE, now.caps_lock ? 1 : 0);
    vbutton_set_state(KEY_NUM_TOGGLE, now.num_lock ? 1 : 0);
    vbutton_set_state(KEY_SCROLL_TOGGLE, now.scroll_lock ? 1 : 0);
}

void keyboard_read_state() {
    if (!keyboard_initialised) {
        debug_trace("WARNING", "Keyboard setup buttons called when not initialised");
        return;
    }
    PlatKeyboardState now{};
    plat_keyboard_state(&now);
    for (int32_t code = 0; code < PLATFORM_KEYS; ++code) vbutton_seed_state(code, now.down[code] ? 1 : 0);
    vbutton_seed_state(KEY_CAPS_TOGGLE, now.caps_lock ? 1 : 0);
    vbutton_seed_state(KEY_NUM_TOGGLE, now.num_lock ? 1 : 0);
    vbutton_seed_state(KEY_SCROLL_TOGGLE, now.scroll_lock ? 1 : 0);
}

void queue_char(int32_t character) {
    if (ring.count < CHAR_QUEUE_SIZE) {
        ring.chars[ring.write] = static_cast<uint8_t>(character);
        ring.write = (ring.write + 1) % CHAR_QUEUE_SIZE;
        ++ring.count;
    }
    if (char_hook) char_hook(character);
}

int32_t get_queued_char() {
    if (ring.count == 0) return -1;
    const int32_t character = ring.chars[ring.read];
    ring.read = (ring.read + 1) % CHAR_QUEUE_SIZE;
    --ring.count;
    return character;
}

void flush_char_queue() { ring = CharRing{}; }

CharHook set_char_hook(CharHook hook) {
    const CharHook previous = char_hook;
    char_hook = hook;
    return previous;
}
