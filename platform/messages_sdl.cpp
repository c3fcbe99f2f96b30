// The message queue on SDL2: SDL events become window messages in one
// first-in first-out queue shared with the messages the program posts.
#include <csignal>
#include <deque>
#include <map>
#include <string>

#include "platform/input.h"
#include "platform/sdl_internal.h"
#include "platform/system.h"

namespace {

// Everything runs through this one queue: posts and translated SDL events append at the back, and
// plat_peek_message takes from the front. No lock guards it.
std::deque<PlatMessage> queue;

constexpr int WAIT_SLICE_MS = 50;  // how often a blocked wait checks other sources

// A signal handler may portably write only a very few kinds of object, this type among them, so
// the handler sets a flag and leaves the queue alone. Several signals before the next
// gather_events count as one.
volatile std::sig_atomic_t end_signal = 0;

extern "C" void note_end_signal(int) { end_signal = 1; }

// Drops a message that has no window, whereas plat_post_message queues it as a thread message.
void post(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (window) queue.push_back({window, message, wparam, lparam, plat_tick_count()});
}

// For x = -5 and y = 10 the result is 0x000AFFFB. The upper half of a 64-bit result stays zero, so
// a reader must cast each 16-bit half to a signed type to get -5 back.
intptr_t pack_xy(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(x & 0xFFFF));
}

void translate_window_event(const SDL_WindowEvent& e) {
    PlatWindow* window = sdl_window_from_id(e.windowID);
    if (!window) return;
    switch (e.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
        plat_invalidate_window(window);
        break;
    case SDL_WINDOWEVENT_MOVED:
        sdl_window_pos_changed(window);
        post(window, WM_MOVE, 0, pack_xy(e.data1, e.data2));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        sdl_window_pos_changed(window);
        post(window, WM_SIZE, SIZE_RESTORED, pack_xy(e.data1, e.data2));
        plat_invalidate_window(window);
        break;
    case SDL_WINDOWEVENT_ENTER:
        // Sent directly instead of queued, so the procedure settles the pointer's visibility at
        // once.
        plat_send_message(window, WM_SETCURSOR, 0, HTCLIENT);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        post(window, WM_SIZE, SIZE_MINIMIZED, 0);
        // The high word 1 marks the window as minimised, giving 0x00010000; a handler must mask
        // the low word before comparing it with WA_INACTIVE.
        post(window, WM_ACTIVATE, WA_INACTIVE | (1u << 16), 0);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        post(window, WM_SIZE, SIZE_RESTORED, 0);
        if (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_INPUT_FOCUS)
            post(window, WM_ACTIVATE, WA_ACTIVE, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        plat_force_window_active(true);
        post(window, WM_ACTIVATE, WA_ACTIVE, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        plat_force_window_active(false);
        post(window, WM_ACTIVATE, WA_INACTIVE, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        post(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// Moves whatever SDL and the single-instance socket have into the queue.
void gather_events() {
    // Returning before the flag test keeps an early signal pending until SDL's events are running.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    if (end_signal != 0) {
        // Cleared before the post, so a signal that arrives later stays set for the next pass.
        end_signal = 0;
        post(sdl_main_window(), WM_ENDSESSION, 1, 0);
    }
    instance_poll_requests();
    // Must come before the poll loop, so that scripted events which are due are translated in this
    // same pass.
    sdl_feed_script_events();
    SDL_Event event;
    while (SDL_PollEvent(&event)) sdl_translate_event(event);
}

}  // namespace

void sdl_translate_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:  // the desktop ends the program (signals come through note_end_signal)
        post(sdl_main_window(), WM_ENDSESSION, 1, 0);
        break;
    case SDL_WINDOWEVENT:
        translate_window_event(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        sdl_translate_input_event(event, sdl_window_from_id(event.key.windowID));
        break;
    case SDL_TEXTINPUT:
        sdl_translate_input_event(event, sdl_window_from_id(event.text.windowID));
        break;
    case SDL_MOUSEMOTION:
        sdl_translate_input_event(event, sdl_window_from_id(event.motion.windowID));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        sdl_translate_input_event(event, sdl_window_from_id(event.button.windowID));
        break;
    case SDL_MOUSEWHEEL:
        sdl_translate_input_event(event, sdl_window_from_id(event.wheel.windowID));
        break;
    default:
        break;
    }
}

void sdl_install_signal_handlers() {
    struct sigaction action {};
    // No flags are set, so the handler stays installed after the first signal and interrupted
    // system calls are not restarted automatically.
    action.sa_handler = note_end_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void plat_post_message(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    queue.push_back({window, message, wparam, lparam, plat_tick_count()});
}

void plat_post_quit(int exit_code) {
    // Messages queued earlier are still delivered before the quit. A negative code survives the
    // cast and comes back when wParam is cast to int.
    queue.push_back({nullptr, WM_QUIT, static_cast<uintptr_t>(exit_code), 0, plat_tick_count()});
}

bool plat_peek_message(PlatMessage* out, bool remove) {
    // SDL is asked only once the queue has run dry. With remove false, the next call returns the
    // same message again.
    if (queue.empty()) gather_events();
    if (queue.empty()) return false;
    *out = queue.front();
    if (remove) queue.pop_front();
    return true;
}

void plat_wait_message() {
    while (queue.empty()) {
        gather_events();
        if (!queue.empty() || !SDL_WasInit(SDL_INIT_EVENTS)) return;
        SDL_Event event;
        // Signals and the single-instance socket do not wake SDL, hence the short slice. The wait
        // takes the event out of SDL's queue, so it must be translated here; it may yield no
        // message, and then the loop goes on.
        if (SDL_WaitEventTimeout(&event, WAIT_SLICE_MS)) sdl_translate_event(event);
    }
}

bool plat_get_message(PlatMessage* out) {
    while (!plat_peek_message(out, true)) {
        // Without SDL events plat_wait_message returns at once, so this loop would spin; a quit
        // with code 0 is made up instead.
        if (!SDL_WasInit(SDL_INIT_EVENTS)) {
            *out = {nullptr, WM_QUIT, 0, 0, plat_tick_count()};
            return false;
        }
        plat_wait_message();
    }
    return out->message != WM_QUIT;
}

// Characters arrive already translated (text input events), so there is
// nothing to add here.
void plat_translate_message(const PlatMessage*) {}

intptr_t plat_dispatch_message(const PlatMessage* message) {
    // The window may have been destroyed while its message waited, so this test must precede the
    // access to its fields below.
    if (!plat_window_exists(message->window)) return 0;
    if (message->message == WM_PAINT && !message->window->invalid) return 0;  // already painted
    return plat_send_message(message->window, message->message, message->wparam, message->lparam);
}

uint32_t plat_register_message(const char* name) {
    static std::map<std::string, uint32_t> registered;
    // The size is read before the insertion: the first name gets 0xC000, the second 0xC001. A
    // known name keeps its number, since try_emplace leaves an existing entry alone.
    auto [it, added] = registered.try_emplace(name, 0xC000 + static_cast<uint32_t>(registered.size()));
    return it->second;
}
