// The keyboard's state and synthesised pointer input on SDL2.
#include <algorithm>

#include "platform/input.h"
#include "platform/sdl_internal.h"

namespace {

// Takes snapshots of the keyboard, mouse buttons and lock keys from SDL's own state, and carries
// out pointer moves and clicks requested by the program. plat_keyboard_state merges the shared key
// table, the left and right modifiers and the mouse buttons into one array. plat_mouse_event moves
// the pointer through warp_to or warp_by, then queues clicks through push_button, so they arrive
// as SDL events. SDL updates its state as events are pumped, so a snapshot is only as recent as
// the last pump.
struct SideKey {
    SDL_Scancode scancode;
    uint8_t vk;
};

// The left and right modifier keys by their own numbers, beside the shared
// ones the key table gives.
constexpr SideKey side_keys[] = {
    {SDL_SCANCODE_LSHIFT, 0xA0}, {SDL_SCANCODE_RSHIFT, 0xA1}, {SDL_SCANCODE_LCTRL, 0xA2},
    {SDL_SCANCODE_RCTRL, 0xA3},  {SDL_SCANCODE_LALT, 0xA4},   {SDL_SCANCODE_RALT, 0xA5},
};

// Queues a button event without altering SDL's own button state, so a snapshot does not show the
// button as held. A click count of 1 keeps it from being translated as a double click.
void push_button(PlatWindow* window, Uint8 button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(window->sdl);
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    SDL_GetMouseState(&event.button.x, &event.button.y);
    SDL_PushEvent(&event);
}

// While the display draws through a renderer with a logical size, mouse
// messages carry display pixels; moves are given in the same pixels.
SDL_Renderer* scaling_renderer(PlatWindow* window, int* width, int* height) {
    SDL_Renderer* renderer = SDL_GetRenderer(window->sdl);
    *width = *height = 0;
    if (renderer) SDL_RenderGetLogicalSize(renderer, width, height);
    // A logical size of 0 means none is set. The width and height are meant for use only when a
    // renderer is returned.
    return *width > 0 && *height > 0 ? renderer : nullptr;
}

void warp_to(PlatWindow* window, int x, int y) {
    int width = 0, height = 0;
    if (SDL_Renderer* renderer = scaling_renderer(window, &width, &height)) {
        int wx = 0, wy = 0;
        // Clamped in display pixels before conversion: with a width of 640, x = 700 becomes 639.
        SDL_RenderLogicalToWindow(renderer, static_cast<float>(std::clamp(x, 0, width - 1)),
                                  static_cast<float>(std::clamp(y, 0, height - 1)), &wx, &wy);
        SDL_WarpMouseInWindow(window->sdl, wx, wy);
        return;
    }
    SDL_GetWindowSize(window->sdl, &width, &height);
    // The inner max keeps the upper bound from falling below 0 for an empty window, as std::clamp
    // needs ordered bounds.
    SDL_WarpMouseInWindow(window->sdl, std::clamp(x, 0, std::max(width - 1, 0)),
                          std::clamp(y, 0, std::max(height - 1, 0)));
}

void warp_by(PlatWindow* window, int dx, int dy) {
    int width = 0, height = 0;
    if (SDL_Renderer* renderer = scaling_renderer(window, &width, &height)) {
        float sx = 1.0f, sy = 1.0f;
        SDL_RenderGetScale(renderer, &sx, &sy);
        // Display pixels become window pixels, with the fraction dropped: a move of 3 at scale 1.5
        // gives 4.
        dx = static_cast<int>(static_cast<float>(dx) * sx);
        dy = static_cast<int>(static_cast<float>(dy) * sy);
    }
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_WarpMouseGlobal(gx + dx, gy + dy);
}

}  // namespace

void plat_keyboard_state(PlatKeyboardState* out) {
    if (out == nullptr) return;
    *out = {};
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    for (int scancode = 0; keys && scancode < count; ++scancode) {
        if (!keys[scancode]) continue;
        // Several keys can share a number, such as both Shift keys, so entries are only set here:
        // a key that is up must not clear what its twin has set.
        if (const uint8_t vk = sdl_scancode_vk(scancode)) out->down[vk] = 1;
    }
    for (const SideKey& k : side_keys)
        if (keys && k.scancode < count && keys[k.scancode]) out->down[k.vk] = 1;
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    // Mouse buttons share the array with the keys, at 1, 2 and 4; the middle button is not at 3.
    if (buttons & SDL_BUTTON_LMASK) out->down[1] = 1;
    if (buttons & SDL_BUTTON_RMASK) out->down[2] = 1;
    if (buttons & SDL_BUTTON_MMASK) out->down[4] = 1;
    const SDL_Keymod mods = SDL_GetModState();
    // These tell whether the lock is on; whether its key is held is in the down array.
    out->caps_lock = (mods & KMOD_CAPS) != 0;
    out->num_lock = (mods & KMOD_NUM) != 0;
    out->scroll_lock = (mods & KMOD_SCROLL) != 0;
}

// Warping puts the pointer exactly where asked: no acceleration applies, and
// the desktop's pointer settings are never touched.
void plat_mouse_event(uint32_t flags, int x, int y) {
    PlatWindow* window = sdl_main_window();
    if (window == nullptr || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (flags & PLAT_MOUSE_MOVE) {
        // With the absolute flag x and y are a position, without it an offset from the present
        // one.
        if (flags & PLAT_MOUSE_ABSOLUTE) warp_to(window, x, y);
        else warp_by(window, x, y);
    }
    // Down precedes up for each button, so a call with both flags makes a full click.
    if (flags & PLAT_MOUSE_LEFTDOWN) push_button(window, SDL_BUTTON_LEFT, true);
    if (flags & PLAT_MOUSE_LEFTUP) push_button(window, SDL_BUTTON_LEFT, false);
    if (flags & PLAT_MOUSE_RIGHTDOWN) push_button(window, SDL_BUTTON_RIGHT, true);
    if (flags & PLAT_MOUSE_RIGHTUP) push_button(window, SDL_BUTTON_RIGHT, false);
    if (flags & PLAT_MOUSE_MIDDLEDOWN) push_button(window, SDL_BUTTON_MIDDLE, true);
    if (flags & PLAT_MOUSE_MIDDLEUP) push_button(window, SDL_BUTTON_MIDDLE, false);
}
