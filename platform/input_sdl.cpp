// Keyboard and mouse on SDL2: key events become key messages with the
// classic virtual-key numbers and key data (scan code, extended, repeat and
// release bits); text input becomes character messages; the mouse gives
// client coordinates and button state.
#include <array>

#include "platform/sdl_internal.h"
#include "platform/system.h"

namespace {

// Turns SDL key, text, mouse and wheel events into messages posted to a window. A table indexed by
// SDL scancode gives each mapped key its virtual-key number, scan code and extended flag, and
// keypad_key then adjusts keypad entries for Num Lock. sdl_translate_input_event is the entry
// point and picks the translation by event type. sdl_scancode_vk answers from the same table and
// Num Lock rule, so a state snapshot agrees with the key messages. Nothing is remembered between
// events: modifiers come from the event or from SDL at each call.
struct KeyInfo {
    uint8_t vk;    // virtual-key number; 0 = not mapped
    uint8_t scan;  // keyboard scan code (set 1)
    bool extended;
};

// Virtual-key numbers used below.
enum : uint8_t {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
    VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
    VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
    VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70,
    VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB,
    VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE, VK_OEM_102 = 0xE2,
};

constexpr std::array<KeyInfo, SDL_NUM_SCANCODES> build_key_table() {
    // Value-initialised, so a scancode that gets no entry below keeps vk 0, which readers of the
    // table take as "not mapped".
    std::array<KeyInfo, SDL_NUM_SCANCODES> t{};
    // In alphabetical order, not keyboard order: index 0 is A (0x1E), index 16 is Q (0x10), index
    // 22 is W (0x11).
    constexpr uint8_t letter_scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i)
        t[SDL_SCANCODE_A + i] = {static_cast<uint8_t>('A' + i), letter_scan[i], false};
    for (int i = 0; i < 9; ++i)  // 1..9
        t[SDL_SCANCODE_1 + i] = {static_cast<uint8_t>('1' + i), static_cast<uint8_t>(0x02 + i), false};
    // Set apart from the loop because '0' comes before '1' in ASCII, while the key's scan code
    // follows that of 9 (0x0A).
    t[SDL_SCANCODE_0] = {'0', 0x0B, false};
    for (int i = 0; i < 10; ++i)  // F1..F10
        t[SDL_SCANCODE_F1 + i] = {static_cast<uint8_t>(VK_F1 + i), static_cast<uint8_t>(0x3B + i), false};
    // F11 and F12 do not continue the F1..F10 run of scan codes, which ends at 0x3B + 9 = 0x44.
    t[SDL_SCANCODE_F11] = {VK_F1 + 10, 0x57, false};
    t[SDL_SCANCODE_F12] = {VK_F1 + 11, 0x58, false};
    // A list rather than a sum because the last code, 0x76 for F24, breaks the run.
    constexpr uint8_t f13_scan[12] = {0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x76};
    for (int i = 0; i < 12; ++i)  // F13..F24
        t[SDL_SCANCODE_F13 + i] = {static_cast<uint8_t>(VK_F1 + 12 + i), f13_scan[i], false};
    t[SDL_SCANCODE_RETURN] = {VK_RETURN, 0x1C, false};
    t[SDL_SCANCODE_ESCAPE] = {VK_ESCAPE, 0x01, false};
    t[SDL_SCANCODE_BACKSPACE] = {VK_BACK, 0x0E, false};
    t[SDL_SCANCODE_TAB] = {VK_TAB, 0x0F, false};
    t[SDL_SCANCODE_SPACE] = {VK_SPACE, 0x39, false};
    t[SDL_SCANCODE_MINUS] = {VK_OEM_MINUS, 0x0C, false};
    t[SDL_SCANCODE_EQUALS] = {VK_OEM_PLUS, 0x0D, false};
    t[SDL_SCANCODE_LEFTBRACKET] = {VK_OEM_4, 0x1A, false};
    t[SDL_SCANCODE_RIGHTBRACKET] = {VK_OEM_6, 0x1B, false};
    t[SDL_SCANCODE_BACKSLASH] = {VK_OEM_5, 0x2B, false};
    // Shares its entry with the backslash key, so receivers of key messages cannot tell the two
    // apart.
    t[SDL_SCANCODE_NONUSHASH] = {VK_OEM_5, 0x2B, false};
    t[SDL_SCANCODE_SEMICOLON] = {VK_OEM_1, 0x27, false};
    t[SDL_SCANCODE_APOSTROPHE] = {VK_OEM_7, 0x28, false};
    t[SDL_SCANCODE_GRAVE] = {VK_OEM_3, 0x29, false};
    t[SDL_SCANCODE_COMMA] = {VK_OEM_COMMA, 0x33, false};
    t[SDL_SCANCODE_PERIOD] = {VK_OEM_PERIOD, 0x34, false};
    t[SDL_SCANCODE_SLASH] = {VK_OEM_2, 0x35, false};
    t[SDL_SCANCODE_NONUSBACKSLASH] = {VK_OEM_102, 0x56, false};
    t[SDL_SCANCODE_CAPSLOCK] = {VK_CAPITAL, 0x3A, false};
    t[SDL_SCANCODE_PRINTSCREEN] = {VK_SNAPSHOT, 0x37, true};
    t[SDL_SCANCODE_SCROLLLOCK] = {VK_SCROLL, 0x46, false};
    // Pause and Num Lock share scan code 0x45; only the extended flag separates them, so keep the
    // two entries opposite.
    t[SDL_SCANCODE_PAUSE] = {VK_PAUSE, 0x45, false};
    t[SDL_SCANCODE_INSERT] = {VK_INSERT, 0x52, true};
    t[SDL_SCANCODE_HOME] = {VK_HOME, 0x47, true};
    t[SDL_SCANCODE_PAGEUP] = {VK_PRIOR, 0x49, true};
    t[SDL_SCANCODE_DELETE] = {VK_DELETE, 0x53, true};
    t[SDL_SCANCODE_END] = {VK_END, 0x4F, true};
    t[SDL_SCANCODE_PAGEDOWN] = {VK_NEXT, 0x51, true};
    t[SDL_SCANCODE_RIGHT] = {VK_RIGHT, 0x4D, true};
    t[SDL_SCANCODE_LEFT] = {VK_LEFT, 0x4B, true};
    t[SDL_SCANCODE_DOWN] = {VK_DOWN, 0x50, true};
    t[SDL_SCANCODE_UP] = {VK_UP, 0x48, true};
    t[SDL_SCANCODE_NUMLOCKCLEAR] = {VK_NUMLOCK, 0x45, true};
    t[SDL_SCANCODE_KP_DIVIDE] = {VK_DIVIDE, 0x35, true};
    t[SDL_SCANCODE_KP_MULTIPLY] = {VK_MULTIPLY, 0x37, false};
    t[SDL_SCANCODE_KP_MINUS] = {VK_SUBTRACT, 0x4A, false};
    t[SDL_SCANCODE_KP_PLUS] = {VK_ADD, 0x4E, false};
    // Same number and scan code as the main Enter key; the extended flag is the only difference.
    t[SDL_SCANCODE_KP_ENTER] = {VK_RETURN, 0x1C, true};
    // Keypad digits: the number with Num Lock on, else the navigation key
    // without the extended bit (see keypad_key).
    constexpr uint8_t keypad_scan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    // SDL numbers keypad 0 after keypad 9, so it cannot join the loop. keypad_scan is indexed by
    // the digit itself: 5 gives VK_NUMPAD0 + 5 = 0x65 with scan code 0x4C.
    t[SDL_SCANCODE_KP_0] = {VK_NUMPAD0, keypad_scan[0], false};
    for (int i = 1; i < 10; ++i)
        t[SDL_SCANCODE_KP_1 + i - 1] = {static_cast<uint8_t>(VK_NUMPAD0 + i), keypad_scan[i], false};
    t[SDL_SCANCODE_KP_PERIOD] = {VK_DECIMAL, 0x53, false};
    // Left and right modifiers share one virtual-key number. Ctrl and Alt are told apart by the
    // extended flag, Shift by its scan code (0x2A or 0x36).
    t[SDL_SCANCODE_LCTRL] = {VK_CONTROL, 0x1D, false};
    t[SDL_SCANCODE_RCTRL] = {VK_CONTROL, 0x1D, true};
    t[SDL_SCANCODE_LSHIFT] = {VK_SHIFT, 0x2A, false};
    t[SDL_SCANCODE_RSHIFT] = {VK_SHIFT, 0x36, false};
    t[SDL_SCANCODE_LALT] = {VK_MENU, 0x38, false};
    t[SDL_SCANCODE_RALT] = {VK_MENU, 0x38, true};
    t[SDL_SCANCODE_LGUI] = {VK_LWIN, 0x5B, true};
    t[SDL_SCANCODE_RGUI] = {VK_RWIN, 0x5C, true};
    t[SDL_SCANCODE_APPLICATION] = {VK_APPS, 0x5D, true};
    return t;
}

constexpr auto key_table = build_key_table();

// With Num Lock off the keypad digits are navigation keys.
KeyInfo keypad_key(SDL_Scancode code, KeyInfo info) {
    // Num Lock is read from SDL at the time of the call, not from the key event.
    if (SDL_GetModState() & KMOD_NUM) return info;
    // Indexed by digit. The results keep the keypad's scan code with the extended flag clear,
    // which distinguishes keypad 7 as Home from the Home key: both have scan code 0x47.
    static constexpr uint8_t nav[10] = {VK_INSERT, VK_END,  VK_DOWN, VK_NEXT, VK_LEFT,
                                        0x0C,      VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
    if (code == SDL_SCANCODE_KP_0) return {nav[0], info.scan, false};
    // The + 1 skips the entry for 0: keypad 7 is 6 past keypad 1, so it reads nav[7], VK_HOME.
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
        return {nav[code - SDL_SCANCODE_KP_1 + 1], info.scan, false};
    if (code == SDL_SCANCODE_KP_PERIOD) return {VK_DELETE, info.scan, false};
    // Other keys pass through unchanged, so callers can apply this function to any mapped key.
    return info;
}

// Buttons come from the caller's SDL mask, Shift and Ctrl from SDL's present state. Alt has no bit
// here.
uintptr_t mouse_buttons_and_modifiers(Uint32 buttons) {
    uintptr_t bits = 0;
    if (buttons & SDL_BUTTON_LMASK) bits |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) bits |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) bits |= MK_MBUTTON;
    const SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT) bits |= MK_SHIFT;
    if (mods & KMOD_CTRL) bits |= MK_CONTROL;
    return bits;
}

// Puts y in the high 16 bits and x in the low 16. Masking first keeps a negative x from spilling
// into y: (-1, 2) packs to 0x0002FFFF, so a reader must sign-extend each half.
intptr_t pack_xy(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(x & 0xFFFF));
}

void translate_key(const SDL_KeyboardEvent& e, PlatWindow* window) {
    KeyInfo info = key_table[e.keysym.scancode];
    if (!info.vk) return;
    info = keypad_key(e.keysym.scancode, info);
    const bool down = e.type == SDL_KEYDOWN;
    const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    // The low bits hold a repeat count of 1, since each SDL repeat is an event of its own, and the
    // scan code starts at bit 16. A first press of A without Alt gives 0x001E0001.
    uint32_t data = 1u | static_cast<uint32_t>(info.scan) << 16;
    if (info.extended) data |= KEYDATA_EXTENDED;
    if (alt) data |= 1u << 29;  // context code: Alt held
    // A key being released was down before, and so was one that repeats; only a first press leaves
    // this bit clear.
    if (!down || e.repeat) data |= KEYDATA_PREVIOUS_DOWN;
    if (!down) data |= KEYDATA_RELEASE;
    // VK_MENU is tested by itself because the Alt modifier may already be gone from the event when
    // Alt is released; F10 counts as a system key even without Alt.
    const bool system_key = alt || info.vk == VK_MENU || info.vk == VK_F1 + 9;  // F10
    const uint32_t message = down ? (system_key ? WM_SYSKEYDOWN : WM_KEYDOWN)
                                  : (system_key ? WM_SYSKEYUP : WM_KEYUP);
    plat_post_message(window, message, info.vk, static_cast<intptr_t>(data));
    // Control characters have no text event of their own.
    if (down && !alt) {
        // For these four keys the virtual-key number equals the ASCII control code: Backspace 8,
        // Tab 9, Enter 13, Escape 27. The character follows its key-down message, once more for
        // each repeat.
        const uint8_t vk = info.vk;
        if (vk == VK_ESCAPE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB)
            plat_post_message(window, WM_CHAR, vk == VK_ESCAPE ? 27 : vk, static_cast<intptr_t>(data));
    }
}

// UTF-8 text to characters; those beyond Latin-1 have no place in the
// engine's 8-bit text and are dropped.
void translate_text(const char* text, PlatWindow* window) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t code = *p++;
        // The lead byte tells how many continuation bytes follow, and the mask strips its length
        // bits: 0x1F, 0x0F or 0x07 for one, two or three. For C3 A9 the lead leaves 3, and 3 << 6
        // | 0x29 gives 0xE9.
        int extra = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        if (extra) code &= 0x3F >> extra;
        // The test for a continuation byte also fails on the terminating zero, so a sequence cut
        // short does not read past the end of the text.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) code = code << 6 | (*p++ & 0x3F);
        // Control codes are left out here; translate_key posts those that are wanted, so they do
        // not arrive twice. The key data is just a repeat count of 1, with no scan code.
        if (code >= 0x20 && code <= 0xFF && code != 0x7F) plat_post_message(window, WM_CHAR, code, 1);
    }
}

}  // namespace

// The virtual-key number a key message would carry for a scan code; 0 for a
// key without one. The keyboard state snapshot (input_state_sdl.cpp) reads
// the table through this.
uint8_t sdl_scancode_vk(int scancode) {
    // The caller passes a plain index into SDL's key state, so the range is checked before the
    // table is read.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    const auto code = static_cast<SDL_Scancode>(scancode);
    const KeyInfo info = key_table[code];
    return info.vk ? keypad_key(code, info).vk : 0;
}

void sdl_translate_input_event(const SDL_Event& event, PlatWindow* window) {
    if (!window) return;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        translate_key(event.key, window);
        break;
    case SDL_TEXTINPUT:
        translate_text(event.text.text, window);
        break;
    case SDL_MOUSEMOTION:
        // A motion event carries its own button mask; button and wheel events do not, so those
        // cases below ask SDL.
        plat_post_message(window, WM_MOUSEMOVE, mouse_buttons_and_modifiers(event.motion.state),
                          pack_xy(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const SDL_MouseButtonEvent& b = event.button;
        const bool down = b.type == SDL_MOUSEBUTTONDOWN;
        // SDL counts quick successive presses in clicks. From the second on, the double-click
        // message replaces the button-down message if the window wants it; the release stays an
        // ordinary button-up.
        const bool twice = down && b.clicks >= 2 && window->double_clicks;
        uint32_t message;
        switch (b.button) {
        case SDL_BUTTON_LEFT: message = twice ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: message = twice ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: message = twice ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        // Leaves before posting, as message has no value for other buttons.
        default: return;
        }
        plat_post_message(window, message, mouse_buttons_and_modifiers(SDL_GetMouseState(nullptr, nullptr)),
                          pack_xy(b.x, b.y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        // One wheel step is 120. Going through 16 bits confines a negative step to the high half
        // of the parameter: -1 becomes -120, or 0xFF88, and is posted as 0xFF880000 plus the
        // button bits.
        const uintptr_t delta = static_cast<uint16_t>(static_cast<int16_t>(event.wheel.y * 120));
        plat_post_message(window, WM_MOUSEWHEEL, delta << 16 | mouse_buttons_and_modifiers(SDL_GetMouseState(nullptr, nullptr)),
                          pack_xy(x, y));
        break;
    }
    default:
        break;
    }
}
