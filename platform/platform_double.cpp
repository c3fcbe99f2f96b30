// The platform double: every platform function in memory, with a scripted
// clock and message source, so engine tests run without SDL.
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/double.h"
#include "platform/system.h"
#include "platform/window.h"

struct PlatWindow {
    std::string title;
    PlatWindowStyle style;
    PlatWindowProc proc;
    PlatRect client;
    bool visible;
    bool invalid;
    // Destroying a window clears this flag and keeps the record, so pointers held by a test stay
    // readable.
    bool alive;
    PlatMinMaxInfo min_max;
};

struct PlatPaint {
    PlatWindow* window;
};

namespace {

struct DoubleState {
    uint32_t ticks = 1000;
    std::vector<std::string> log;
    std::deque<PlatMessage> queue;   // posted by the program
    std::deque<PlatMessage> script;  // from the "desktop"
    std::vector<std::unique_ptr<PlatWindow>> windows;
    std::map<std::string, uint32_t> registered;
    // While set, a waiting program that has run out of messages gets WM_CLOSE for its main window,
    // which lets an ordinary message loop come to its end.
    bool close_when_idle = true;
    bool other_instance = false;
    bool cursor_shown = true;
    std::string program_path = "/opt/vortak/vortak";
    uint32_t cpu_mhz = 2000;
    uint64_t memory = 8ull << 30;
};

// Built on first use, so it is ready even for calls made during static initialisation.
DoubleState& state() {
    static DoubleState s;
    return s;
}

void note(const std::string& line) { state().log.push_back(line); }

// Goes by creation order and skips destroyed windows; null when no main window is alive.
PlatWindow* first_main_window() {
    for (auto& w : state().windows)
        if (w->alive && w->style == PlatWindowStyle::main) return w.get();
    return nullptr;
}

// Moves the next scripted message (or the idle close) into the queue.
bool feed_from_script() {
    DoubleState& s = state();
    // Moves one message per call, and the idle close is considered only after the script is used
    // up.
    if (!s.script.empty()) {
        PlatMessage m = s.script.front();
        s.script.pop_front();
        // The window is looked up on delivery, so a test can script input before the main window
        // exists. WM_QUIT keeps its null window as a thread message.
        if (!m.window && m.message != WM_QUIT) m.window = first_main_window();
        s.queue.push_back(m);
        return true;
    }
    // The setting stays on, so a procedure that ignores WM_CLOSE gets another one the next time
    // the program waits idle.
    if (s.close_when_idle) {
        if (PlatWindow* w = first_main_window()) {
            s.queue.push_back({w, WM_CLOSE, 0, 0, s.ticks});
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- control ---------------------------------------------------------------

void double_set_ticks(uint32_t ticks) { state().ticks = ticks; }
void double_set_machine(uint32_t cpu_mhz, uint64_t memory) {
    state().cpu_mhz = cpu_mhz;
    state().memory = memory;
}
uint32_t plat_cpu_mhz() { return state().cpu_mhz; }
uint64_t plat_total_memory() { return state().memory; }
void double_advance_ticks(uint32_t ms) { state().ticks += ms; }
// Hands out the live log, so later notes show up through the same reference.
std::vector<std::string>& double_log() { return state().log; }
void double_clear_log() { state().log.clear(); }

void double_script_message(PlatWindow* window, uint32_t message, uintptr_t wparam,
                           intptr_t lparam) {
    // Scripted messages carry time 0; only the idle close and posted messages are stamped with the
    // clock.
    state().script.push_back({window, message, wparam, lparam, 0});
}

void double_close_when_idle(bool on) { state().close_when_idle = on; }
void double_set_other_instance(bool running) { state().other_instance = running; }

void double_reset() {
    DoubleState& s = state();
    // Windows are marked dead without a WM_DESTROY. Machine figures, program path, pointer state
    // and registered message numbers carry over.
    for (auto& w : s.windows) w->alive = false;
    s.queue.clear();
    s.script.clear();
    s.log.clear();
    s.close_when_idle = true;
    s.other_instance = false;
    s.ticks = 1000;
}

// ---- system ----------------------------------------------------------------

uint32_t plat_tick_count() { return state().ticks; }
// Returns at once and moves the clock instead: at 1000, a sleep of 50 leaves 1050.
void plat_sleep_ms(uint32_t ms) { state().ticks += ms; }
void plat_set_program_path(const char* argv0) { state().program_path = argv0 ? argv0 : ""; }

std::string plat_program_dir() {
    const std::string& p = state().program_path;
    const size_t slash = p.rfind('/');
    // For "/a/b" the last slash is at index 2, so the first three characters, "/a/", are returned.
    // A bare name without a slash gives "./".
    return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

int plat_message_box(PlatBoxIcon icon, const char* caption, const char* text) {
    // Indexed by the enum's value, so the order must match PlatBoxIcon, and a new enumerator needs
    // an entry here.
    static const char* const icons[] = {"error", "warning", "information", "question"};
    note(std::string("message_box ") + icons[static_cast<int>(icon)] + " " +
         (caption ? caption : "") + "|" + (text ? text : ""));
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return 1;
}

bool plat_claim_single_instance(const char* name) {
    note(std::string("claim_single_instance ") + name);
    // The answer is whatever double_set_other_instance last stored; the name only reaches the log.
    return state().other_instance;
}

// ---- messages --------------------------------------------------------------

void plat_post_message(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    state().queue.push_back({window, message, wparam, lparam, state().ticks});
}

void plat_post_quit(int exit_code) {
    state().queue.push_back({nullptr, WM_QUIT, static_cast<uintptr_t>(exit_code), 0, state().ticks});
}

bool plat_peek_message(PlatMessage* out, bool remove) {
    DoubleState& s = state();
    // Peeking draws on the script but does not cause the idle close, so a program that polls gets
    // false when idle; only the waiting calls produce WM_CLOSE.
    if (s.queue.empty() && !s.script.empty()) feed_from_script();
    if (s.queue.empty()) return false;
    *out = s.queue.front();
    if (remove) s.queue.pop_front();
    return true;
}

void plat_wait_message() {
    note("wait_message");
    // Does not block: with no script left and the idle close off or no main window alive, it
    // returns with the queue still empty.
    if (state().queue.empty()) feed_from_script();
}

bool plat_get_message(PlatMessage* out) {
    while (!plat_peek_message(out, true)) {
        // A failed peek means queue and script are both empty, so this can only add the idle
        // close, which the next turn of the loop takes.
        if (!feed_from_script()) {
            // Nothing will ever come: behave as a quit so a test cannot hang.
            *out = {nullptr, WM_QUIT, 0, 0, state().ticks};
            return false;
        }
    }
    return out->message != WM_QUIT;
}

void plat_translate_message(const PlatMessage*) {}

intptr_t plat_dispatch_message(const PlatMessage* m) {
    // Messages for a destroyed window and thread messages end here with 0.
    if (!m->window || !m->window->alive || !m->window->proc) return 0;
    // Cleared before the call, so an invalidation made while painting queues a fresh WM_PAINT.
    if (m->message == WM_PAINT) m->window->invalid = false;
    return m->window->proc(m->window, m->message, m->wparam, m->lparam);
}

uint32_t plat_register_message(const char* name) {
    auto& r = state().registered;
    auto it = r.find(name);
    if (it != r.end()) return it->second;
    // Names are not removed, so the size yields an unused number each time: 0xC000, then 0xC001.
    // It must be read before the insertion below.
    const uint32_t number = 0xC000 + static_cast<uint32_t>(r.size());
    r[name] = number;
    return number;
}

// ---- windows ---------------------------------------------------------------

PlatWindow* plat_create_window(const PlatWindowDesc& desc) {
    auto w = std::make_unique<PlatWindow>();
    w->title = desc.title ? desc.title : "";
    w->style = desc.style;
    w->proc = desc.proc;
    // Centres the client area on the 1920x1080 screen that plat_screen_rect reports: 640x480 gives
    // left 640 and top 300, hence right 1280 and bottom 780.
    const int left = (1920 - desc.client_width) / 2;
    const int top = (1080 - desc.client_height) / 2;
    w->client = {left, top, left + desc.client_width, top + desc.client_height};
    w->visible = desc.visible;
    // A window created visible owes a paint from the start, which plat_update_window can deliver;
    // no WM_PAINT is queued here.
    w->invalid = desc.visible;
    w->alive = true;
    // Taken before the move empties w. The record lives on the heap, so the pointer holds when the
    // vector grows.
    PlatWindow* window = w.get();
    state().windows.push_back(std::move(w));
    note("create_window " + window->title);
    // Defaults must be in place before the procedure sees them. The limits are asked for before
    // WM_CREATE, and the window is already listed when both calls run.
    window->min_max = {10, 10, 0, 0};
    if (window->proc && window->style == PlatWindowStyle::main)
        window->proc(window, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&window->min_max));
    if (window->proc) window->proc(window, WM_CREATE, 0, 0);
    return window;
}

void plat_destroy_window(PlatWindow* window) {
    if (!window || !window->alive) return;
    note("destroy_window " + window->title);
    // The window still counts as alive during WM_DESTROY, so its procedure can send it messages; a
    // later second destroy does nothing.
    if (window->proc) window->proc(window, WM_DESTROY, 0, 0);
    window->alive = false;
}

// Reads the record even of a destroyed window, which works because records are kept.
bool plat_window_exists(const PlatWindow* window) { return window && window->alive; }

void plat_show_window(PlatWindow* window, bool show) {
    window->visible = show;
    note("show_window " + window->title + (show ? " 1" : " 0"));
}

void plat_bring_to_front(PlatWindow* window) { note("bring_to_front " + window->title); }
bool plat_is_minimised(const PlatWindow*) { return false; }
bool plat_display_is_seen() { return false; }
bool plat_is_maximised(const PlatWindow*) { return false; }
void plat_show_maximised(PlatWindow* window) { note("show_maximised " + window->title); }
// Keeps the top left corner and sends no WM_SIZE, unlike double_move_window.
void plat_set_client_size(PlatWindow* window, int width, int height) {
    window->client.right = window->client.left + width;
    window->client.bottom = window->client.top + height;
    note("set_client_size " + window->title + " " + std::to_string(width) + " " + std::to_string(height));
}
void plat_set_window_title(PlatWindow* window, const char* title) { window->title = title; }

// The old procedure is returned so that a replacement can pass messages on to it or be undone.
PlatWindowProc plat_set_window_proc(PlatWindow* window, PlatWindowProc proc) {
    PlatWindowProc old = window->proc;
    window->proc = proc;
    return old;
}

void plat_set_topmost(PlatWindow* window, bool topmost) {
    note("set_topmost " + window->title + (topmost ? " 1" : " 0"));
}

PlatRect plat_client_rect(const PlatWindow* window) { return window->client; }
PlatRect plat_screen_rect() { return {0, 0, 1920, 1080}; }

intptr_t plat_send_message(PlatWindow* window, uint32_t message, uintptr_t wparam,
                           intptr_t lparam) {
    if (!window || !window->alive || !window->proc) return 0;
    return window->proc(window, message, wparam, lparam);
}

intptr_t plat_default_window_proc(PlatWindow*, uint32_t message, uintptr_t, intptr_t) {
    if (message == WM_SETCURSOR) state().cursor_shown = true;
    // For WM_ERASEBKGND, 1 reports the background as erased.
    return message == WM_ERASEBKGND ? 1 : 0;
}

PlatMinMaxInfo double_min_max(const PlatWindow* window) { return window->min_max; }

void double_move_window(PlatWindow* window, int x, int y, int width, int height) {
    PlatWindowPos pos = {x, y, width, height};
    // The procedure may rewrite pos, and the client area and the log then use its values. The
    // record lives on this stack frame, so its address must not be kept.
    plat_send_message(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<intptr_t>(&pos));
    window->client = {pos.x, pos.y, pos.x + pos.width, pos.y + pos.height};
    note("move_window " + window->title + " " + std::to_string(pos.x) + " " + std::to_string(pos.y) + " " +
         std::to_string(pos.width) + " " + std::to_string(pos.height));
    // Both messages carry lParam 0. The client area is already updated, so a handler can read it
    // through plat_client_rect.
    plat_send_message(window, WM_MOVE, 0, 0);
    plat_send_message(window, WM_SIZE, SIZE_RESTORED, 0);
}

void double_pointer_enter(PlatWindow* window) { plat_send_message(window, WM_SETCURSOR, 0, HTCLIENT); }

bool double_cursor_shown() { return state().cursor_shown; }

void plat_invalidate_window(PlatWindow* window) {
    // The flag merges requests: two invalidations before a paint queue one WM_PAINT.
    if (!window->invalid) {
        window->invalid = true;
        plat_post_message(window, WM_PAINT, 0, 0);
    }
}

void plat_update_window(PlatWindow* window) {
    if (window->invalid) {
        window->invalid = false;
        plat_send_message(window, WM_PAINT, 0, 0);
    }
}

PlatPaint* plat_begin_paint(PlatWindow* window) {
    window->invalid = false;
    // Ownership passes to the caller; each paint must be given to plat_end_paint exactly once,
    // which deletes it.
    return new PlatPaint{window};
}

void plat_end_paint(PlatWindow*, PlatPaint* paint) { delete paint; }

void plat_paint_image(PlatPaint* paint, const uint32_t*, int width, int height, const PlatRect&) {
    // Pixels and target rectangle are ignored; a test sees only the title and the image size, such
    // as 640x480.
    note("paint_image " + paint->window->title + " " + std::to_string(width) + "x" +
         std::to_string(height));
}

void plat_paint_fill(PlatPaint* paint, uint32_t, const PlatRect&) {
    note("paint_fill " + paint->window->title);
}

// A plain flag and not a counter: the last call wins, however many hides came before.
void plat_show_cursor(bool show) { state().cursor_shown = show; }
