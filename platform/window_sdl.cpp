// Windows on SDL2: creation, the procedure table, painting (through the
// window surface, or the display's renderer while it has one) and the cursor.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sdl_internal.h"

namespace {

// The live windows in creation order. Being in this list is what plat_window_exists tests, so a
// window gets messages only between its push_back on creation and its erase on destruction.
std::vector<PlatWindow*> windows;

// PlatRect holds edges and SDL wants an origin and a size: {10, 20, 110, 70} becomes {10, 20, 100,
// 50}. Right and bottom lie just outside the area.
SDL_Rect to_sdl(const PlatRect& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// The procedure names the smallest and largest client size.
void apply_min_max(PlatWindow* window) {
    // The defaults hold for a procedure that ignores the message: at least 10 by 10, and 0 by 0
    // for no upper limit. The message is sent, not posted, so the procedure can write into this
    // local.
    PlatMinMaxInfo info = {10, 10, 0, 0};
    plat_send_message(window, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
    // SDL refuses a minimum size that is not positive, so whatever the procedure answers is raised
    // to 1.
    SDL_SetWindowMinimumSize(window->sdl, std::max(1, info.min_width), std::max(1, info.min_height));
    if (info.max_width > 0 && info.max_height > 0)
        SDL_SetWindowMaximumSize(window->sdl, info.max_width, info.max_height);
}

// An empty SDL_VIDEODRIVER or DISPLAY is reported like one that is not set.
void report_no_display(const char* wanted, const char* why) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "platform: no display could be opened (video driver %s, DISPLAY %s: %s); "
                 "run it on a desktop or with DISPLAY set, or headless with SDL_VIDEODRIVER=dummy\n",
                 wanted && *wanted ? wanted : "any", display && *display ? display : "not set", why);
}

}  // namespace

// SDL reports a move or resize after the fact: the procedure sees the new
// place and may correct it, which moves the window once more.
void sdl_window_pos_changed(PlatWindow* window) {
    if (window->style != PlatWindowStyle::main) return;
    PlatWindowPos pos{};
    SDL_GetWindowPosition(window->sdl, &pos.x, &pos.y);
    SDL_GetWindowSize(window->sdl, &pos.width, &pos.height);
    // The copy shows what the procedure altered. If it accepts the place as it stands, no SDL call
    // is made, so the exchange ends once the procedure is satisfied with what SDL reports.
    const PlatWindowPos before = pos;
    plat_send_message(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<intptr_t>(&pos));
    if (pos.x != before.x || pos.y != before.y) SDL_SetWindowPosition(window->sdl, pos.x, pos.y);
    if (pos.width != before.width || pos.height != before.height)
        SDL_SetWindowSize(window->sdl, pos.width, pos.height);
}

bool sdl_ensure_started() {
    // Set only on success, so a call after a failure tries the whole start again.
    static bool started = false;
    if (started) return true;
    // The hints go before SDL_Init, which reads them while it sets up the video driver and its
    // signal handling.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    // Our own handlers keep a signal apart from the window's close request,
    // and closing the last window is the program's decision.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    sdl_install_signal_handlers();
    // No display is a failure: a program that runs on without a window can
    // neither be seen nor closed. SDL falls back on its windowless driver by
    // itself; headless runs ask for one by name.
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    const bool asked_headless = wanted && (std::strcmp(wanted, "dummy") == 0 || std::strcmp(wanted, "offscreen") == 0);
    const bool initialised = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    // When SDL_Init succeeded, sdl_is_headless looks at the driver SDL really chose. The dummy
    // driver passes if SDL_VIDEODRIVER named it, and fails here if SDL merely fell back on it.
    if (!initialised || (sdl_is_headless() && !asked_headless)) {
        // Since failed starts are retried, this keeps the message to one per run.
        static bool reported = false;
        if (!reported) report_no_display(wanted, initialised ? "only a windowless video driver" : SDL_GetError());
        reported = true;
        // Undoes the windowless start, so that the next attempt chooses a driver afresh and
        // sdl_is_headless goes back to judging by the environment.
        if (initialised) SDL_Quit();
        return false;
    }
    started = true;
    return true;
}

// Once video is up the driver in use decides. Before that the answer is a forecast from the
// environment: headless when a windowless driver is named, or when neither DISPLAY nor
// WAYLAND_DISPLAY exists.
bool sdl_is_headless() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* driver = SDL_GetCurrentVideoDriver();
        return !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
    }
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if (wanted && (std::strcmp(wanted, "dummy") == 0 || std::strcmp(wanted, "offscreen") == 0))
        return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

bool plat_display_is_seen() { return !sdl_is_headless(); }

// Gives null for an id whose window has left the list, which can happen with an SDL event queued
// before the window was destroyed; callers have to allow for it.
PlatWindow* sdl_window_from_id(uint32_t id) {
    for (PlatWindow* w : windows)
        if (SDL_GetWindowID(w->sdl) == id) return w;
    return nullptr;
}

PlatWindow* sdl_main_window() {
    for (PlatWindow* w : windows)
        if (w->style == PlatWindowStyle::main) return w;
    return nullptr;
}

PlatWindow* plat_create_window(const PlatWindowDesc& desc) {
    if (!sdl_ensure_started()) return nullptr;
    Uint32 flags = desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (desc.style == PlatWindowStyle::main) {
        flags |= SDL_WINDOW_RESIZABLE;
        // The desktop variant keeps the current display mode and stretches the window over it, so
        // the client size asked for is not the size the window gets.
        if (desc.full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    } else {
        flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
    }
    SDL_Window* sdl = SDL_CreateWindow(desc.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       desc.client_width, desc.client_height, flags);
    if (!sdl) return nullptr;
    auto* window = new PlatWindow{sdl, desc.title ? desc.title : "", desc.style, desc.proc,
                                  desc.visible, desc.double_clicks};
    // The window has to be listed before the first message: plat_send_message drops messages to
    // unlisted windows, and both WM_GETMINMAXINFO and WM_CREATE would be lost.
    windows.push_back(window);
    if (desc.style == PlatWindowStyle::main) apply_min_max(window);
    plat_send_message(window, WM_CREATE, 0, 0);
    // Posted, not sent, so the first paint comes after WM_CREATE has been handled.
    if (desc.visible) plat_post_message(window, WM_PAINT, 0, 0);
    return window;
}

void plat_destroy_window(PlatWindow* window) {
    if (!plat_window_exists(window)) return;
    // Sent while the window is still listed, or it would be dropped. After the erase no further
    // message reaches the procedure, and only then are the SDL window and the object released.
    plat_send_message(window, WM_DESTROY, 0, 0);
    windows.erase(std::find(windows.begin(), windows.end(), window));
    SDL_DestroyWindow(window->sdl);
    delete window;
}

// Compares addresses without reading through the pointer, so it may be asked about a window that
// is already deleted.
bool plat_window_exists(const PlatWindow* window) {
    return window && std::find(windows.begin(), windows.end(), window) != windows.end();
}

void plat_show_window(PlatWindow* window, bool show) {
    if (show)
        SDL_ShowWindow(window->sdl);
    else
        SDL_HideWindow(window->sdl);
}

void plat_bring_to_front(PlatWindow* window) {
    // Raising alone does not bring back a minimised window, so it is restored first.
    if (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
}

bool plat_is_minimised(const PlatWindow* window) {
    return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) != 0;
}

bool plat_is_maximised(const PlatWindow* window) {
    return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MAXIMIZED) != 0;
}

void plat_show_maximised(PlatWindow* window) { SDL_MaximizeWindow(window->sdl); }

// SDL windows have no menu bar or frame inside their size: the size is the
// client area.
void plat_set_client_size(PlatWindow* window, int width, int height) {
    SDL_SetWindowSize(window->sdl, width, height);
}

void plat_set_window_title(PlatWindow* window, const char* title) {
    window->title = title;
    SDL_SetWindowTitle(window->sdl, title);
}

// The old procedure is handed back so that the caller can pass messages on to it or put it back
// later.
PlatWindowProc plat_set_window_proc(PlatWindow* window, PlatWindowProc proc) {
    PlatWindowProc old = window->proc;
    window->proc = proc;
    return old;
}

void plat_set_topmost(PlatWindow* window, bool topmost) {
    SDL_SetWindowAlwaysOnTop(window->sdl, topmost ? SDL_TRUE : SDL_FALSE);
}

// The rectangle is in screen coordinates and does not start at 0, 0: a 640 by 480 window at 100,
// 50 gives {100, 50, 740, 530}.
PlatRect plat_client_rect(const PlatWindow* window) {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    SDL_GetWindowSize(window->sdl, &w, &h);
    return {x, y, x + w, y + h};
}

PlatRect plat_screen_rect() {
    SDL_DisplayMode mode;
    // May be called before any window exists, so it starts SDL itself; without a usable display
    // the answer is 640 by 480.
    if (!sdl_ensure_started() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return {0, 0, 640, 480};
    return {0, 0, mode.w, mode.h};
}

// Calls the procedure directly and returns its answer. A null or destroyed window, or one without
// a procedure, answers 0.
intptr_t plat_send_message(PlatWindow* window, uint32_t message, uintptr_t wparam,
                           intptr_t lparam) {
    if (!plat_window_exists(window) || !window->proc) return 0;
    return window->proc(window, message, wparam, lparam);
}

intptr_t plat_default_window_proc(PlatWindow* window, uint32_t message, uintptr_t, intptr_t) {
    switch (message) {
    case WM_PAINT: {
        // Nobody painted: validate the window so the request is not repeated.
        PlatPaint* paint = plat_begin_paint(window);
        plat_end_paint(window, paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        plat_show_cursor(true);
        return 0;
    default:
        return 0;
    }
}

void plat_invalidate_window(PlatWindow* window) {
    // The flag merges requests: ten invalidations before the next paint post a single WM_PAINT.
    if (!plat_window_exists(window) || window->invalid) return;
    window->invalid = true;
    plat_post_message(window, WM_PAINT, 0, 0);
}

void plat_update_window(PlatWindow* window) {
    // Paints at once instead of waiting for the posted message. The flag is cleared by
    // plat_begin_paint, not here, so a procedure that never begins painting leaves the window
    // invalid.
    if (plat_window_exists(window) && window->invalid) plat_send_message(window, WM_PAINT, 0, 0);
}

PlatPaint* plat_begin_paint(PlatWindow* window) {
    // Cleared before the drawing, so an invalidation made while painting posts a new WM_PAINT and
    // is not lost. The PlatPaint returned is owned by the caller until plat_end_paint deletes it.
    window->invalid = false;
    if (SDL_Renderer* renderer = sdl_display_renderer(window)) {
        sdl_display_paint_begin();
        return new PlatPaint{window, nullptr, renderer};
    }
    // A window surface kept by SDL through a renderer of its own would stop
    // the display from giving the window its renderer later.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return new PlatPaint{window, SDL_GetWindowSurface(window->sdl), nullptr};
}

void plat_end_paint(PlatWindow* window, PlatPaint* paint) {
    // Each way of painting is finished by its own call. A paint with neither renderer nor surface
    // shows nothing but is still deleted.
    if (paint && paint->renderer)
        sdl_display_paint_end();
    else if (paint && paint->target)
        SDL_UpdateWindowSurface(window->sdl);
    delete paint;
}

void plat_paint_image(PlatPaint* paint, const uint32_t* pixels, int width, int height,
                      const PlatRect& dest) {
    if (!paint) return;
    SDL_Rect to = to_sdl(dest);
    if (paint->renderer) {
        SDL_Texture* image = SDL_CreateTexture(paint->renderer, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STATIC, width, height);
        if (!image) return;
        // The pitch is in bytes and the rows are packed without padding: 640 pixels make 2560
        // bytes.
        SDL_UpdateTexture(image, nullptr, pixels, width * 4);
        SDL_RenderCopy(paint->renderer, image, nullptr, &to);
        SDL_DestroyTexture(image);
        return;
    }
    if (!paint->target) return;
    // The surface borrows the caller's pixels instead of copying them; the blit only reads them,
    // which is why the const_cast is allowed, and freeing the surface leaves them alone.
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(pixels), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!image) return;
    SDL_BlitScaled(image, nullptr, paint->target, &to);
    SDL_FreeSurface(image);
}

void plat_paint_fill(PlatPaint* paint, uint32_t colour, const PlatRect& dest) {
    if (!paint) return;
    const SDL_Rect to = to_sdl(dest);
    // The colour is 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. The top byte is ignored
    // and the fill is opaque.
    const Uint8 red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
    if (paint->renderer) {
        SDL_SetRenderDrawColor(paint->renderer, red, green, blue, 255);
        SDL_RenderFillRect(paint->renderer, &to);
        return;
    }
    if (!paint->target) return;
    SDL_FillRect(paint->target, &to, SDL_MapRGB(paint->target->format, red, green, blue));
}

void plat_show_cursor(bool show) {
    // Without the video subsystem there is no cursor to switch, so the request is dropped and not
    // remembered.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}
