// Scripted input on SDL: the script's events are pushed into SDL's own
// event queue when their time comes, so they travel the same path as the
// user's (translation, window messages, the program's handlers).
#include <cstdio>
#include <vector>

#include "platform/display.h"

#include "platform/input_script.h"
#include "platform/sdl_internal.h"
#include "platform/system.h"

namespace {

// Feeds the events of an input script into SDL's queue as their times come. sdl_feed_script_events
// works by repeated calls: it loads the script on the first one, starts the clock once the main
// window exists, and hands due events to push, which builds the matching SDL event. A grab is the
// exception, as it writes the presented picture to a file at once and queues nothing. Progress is
// kept in one ScriptState whose next index only moves forward, so no event is fed twice.
struct ScriptState {
    bool loaded = false;
    std::vector<ScriptEvent> events;
    size_t next = 0;
    uint32_t start = 0;
};

ScriptState& state() {
    static ScriptState s;
    return s;
}

// Takes the codes script_key_code gives, so letters are expected in upper case only.
SDL_Scancode scancode_of(int32_t key) {
    switch (key) {
    case 27: return SDL_SCANCODE_ESCAPE;
    case 13: return SDL_SCANCODE_RETURN;
    case 32: return SDL_SCANCODE_SPACE;
    case 9: return SDL_SCANCODE_TAB;
    case 8: return SDL_SCANCODE_BACKSPACE;
    case SCRIPT_KEY_UP: return SDL_SCANCODE_UP;
    case SCRIPT_KEY_DOWN: return SDL_SCANCODE_DOWN;
    case SCRIPT_KEY_LEFT: return SDL_SCANCODE_LEFT;
    case SCRIPT_KEY_RIGHT: return SDL_SCANCODE_RIGHT;
    case SCRIPT_KEY_CTRL: return SDL_SCANCODE_LCTRL;
    case SCRIPT_KEY_SHIFT: return SDL_SCANCODE_LSHIFT;
    case SCRIPT_KEY_ALT: return SDL_SCANCODE_LALT;
    case SCRIPT_KEY_PAD_TIMES: return SDL_SCANCODE_KP_MULTIPLY;
    default: break;
    }
    if (key >= SCRIPT_KEY_F1 && key < SCRIPT_KEY_F1 + SCRIPT_FUNCTION_KEYS)
        return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (key - SCRIPT_KEY_F1));
    if (key >= 'A' && key <= 'Z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key - 'A'));
    // SDL orders the digit keys 1 to 9 and then 0, so 0 needs a case of its own; 7 is
    // SDL_SCANCODE_1 + 6.
    if (key == '0') return SDL_SCANCODE_0;
    if (key >= '1' && key <= '9') return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (key - '1'));
    return SDL_SCANCODE_UNKNOWN;
}

// Lowest byte first, as BMP stores its numbers, whatever the machine's own byte order.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The picture last presented as a 24-bit BMP; a picture that cannot be read
// or written is reported and the script goes on.
void grab(const std::string& file) {
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
    if (!plat_display_read_presented(&pixels, &width, &height)) {
        std::fprintf(stderr, "platform: nothing shown yet to grab into %s\n", file.c_str());
        return;
    }
    const bool layout_565 = plat_display_layout() == PlatPixelLayout::rgb565;
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of pixels in a
    // row of 16.
    const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    std::vector<uint8_t> out = {'B', 'M'};
    // The pixels start after a 14-byte file header and a 40-byte information header, hence 54.
    put32(out, 54 + row * static_cast<uint32_t>(height));
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(width));
    put32(out, static_cast<uint32_t>(height));
    // Two 16-bit fields written as one: 1 plane in the low half, 24 bits per pixel in the high
    // half.
    put32(out, 1 | 24 << 16);
    for (int i = 0; i < 6; ++i) put32(out, 0);
    // With a positive height, BMP stores the bottom row first.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint16_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            const int green_bits = layout_565 ? 6 : 5;
            // Red sits above green, so its shift follows green's width: 11 for 5-6-5 pixels, 10
            // for 5-5-5.
            const uint32_t r = p >> (5 + green_bits) & 0x1F, g = p >> 5 & ((1u << green_bits) - 1), b = p & 0x1F;
            // A 24-bit BMP holds blue, green, red. Scaling by the largest value keeps full at
            // full: 31 gives 255, and 16 gives 131.
            out.push_back(static_cast<uint8_t>(b * 255 / 31));
            out.push_back(static_cast<uint8_t>(g * 255 / ((1u << green_bits) - 1)));
            out.push_back(static_cast<uint8_t>(r * 255 / 31));
        }
        out.resize(out.size() + (row - static_cast<uint32_t>(width) * 3), 0);
    }
    std::FILE* f = std::fopen(file.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (f != nullptr) std::fclose(f);
    if (!written) std::fprintf(stderr, "platform: cannot write the grab %s\n", file.c_str());
}

void push(const ScriptEvent& e, SDL_Window* window) {
    SDL_Event event{};
    const Uint32 id = SDL_GetWindowID(window);
    switch (e.action) {
    case ScriptAction::move:
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = id;
        event.motion.x = e.x;
        event.motion.y = e.y;
        break;
    case ScriptAction::down:
    case ScriptAction::up:
        event.type = e.action == ScriptAction::down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = id;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = e.action == ScriptAction::down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = e.x;
        event.button.y = e.y;
        break;
    case ScriptAction::key_down:
    case ScriptAction::key_up:
        event.type = e.action == ScriptAction::key_down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = id;
        event.key.state = e.action == ScriptAction::key_down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode_of(e.key);
        // Looked up through the current keyboard layout, so that key code and scancode agree.
        event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
        break;
    case ScriptAction::text:
        event.type = SDL_TEXTINPUT;
        event.text.windowID = id;
        event.text.text[0] = static_cast<char>(e.key);
        break;
    case ScriptAction::grab:
        // Events pushed earlier in the same pass are still waiting in the queue, so the picture
        // does not show their effect yet.
        grab(e.file);
        return;
    case ScriptAction::close:
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        break;
    }
    // SDL's event types share their leading type and timestamp fields, so the common view serves
    // whichever one was filled in.
    event.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
}

}  // namespace

void sdl_feed_script_events() {
    ScriptState& s = state();
    // A separate flag is needed because a run without a script also has an empty list; either way
    // the environment is consulted once.
    if (!s.loaded) {
        s.events = load_input_script_from_environment();
        s.loaded = true;
    }
    if (s.next >= s.events.size()) return;
    // The script's clock starts with the main window.
    PlatWindow* window = sdl_main_window();
    // Without a window the clock does not start, so start-up uses up none of the script's time.
    if (window == nullptr || window->sdl == nullptr) return;
    const uint32_t now = plat_tick_count();
    if (s.next == 0 && s.start == 0) {
        s.start = now == 0 ? 1 : now;
        // The scripted player works in the window: it has the focus, as a
        // desktop gives it (a display-less run has no one to give it).
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.windowID = SDL_GetWindowID(window->sdl);
        focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        // Queued ahead of the first script event, so the focus change is seen before any scripted
        // input.
        SDL_PushEvent(&focus);
    }
    while (s.next < s.events.size() && now - s.start >= s.events[s.next].at_ms) push(s.events[s.next++], window->sdl);
}
