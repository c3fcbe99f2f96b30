// Shared state of the SDL implementation of the platform layer (private to
// platform/).
#pragma once

#include <SDL.h>

#include <string>

#include "platform/window.h"

struct PlatWindow {
    SDL_Window* sdl;
    std::string title;
    PlatWindowStyle style;
    PlatWindowProc proc;
    bool invalid;  // a WM_PAINT is owed
    bool double_clicks;  // quick second presses become WM_*BUTTONDBLCLK
};

// Painting goes to the window surface, or through the display's renderer
// while the display is open on the window (SDL allows only one of the two).
struct PlatPaint {
    PlatWindow* window;
    SDL_Surface* target;
    SDL_Renderer* renderer;
};

// The display's renderer when the display is open on this window, else none.
SDL_Renderer* sdl_display_renderer(const PlatWindow* window);
// A paint over the display starts from the last presented picture, draws in
// window pixels and is presented by its end.
void sdl_display_paint_begin();
void sdl_display_paint_end();

// Starts SDL's video and event subsystems once; falls back to the dummy
// video driver when no display can be opened.
bool sdl_ensure_started();
bool sdl_is_headless();

// The window behind an SDL window id; none when unknown.
// A main window was moved or resized: WM_WINDOWPOSCHANGING may correct it.
void sdl_window_pos_changed(PlatWindow* window);
PlatWindow* sdl_window_from_id(uint32_t id);
// The first open main window, which receives desktop-wide requests.
PlatWindow* sdl_main_window();

// Turns one SDL event into zero or more queued window messages.
void sdl_translate_event(const SDL_Event& event);
void sdl_translate_input_event(const SDL_Event& event, PlatWindow* window);
// The virtual-key number a key message would carry for a scan code; 0 for a
// key without one.
uint8_t sdl_scancode_vk(int scancode);

// Pushes the scripted input events whose time has come into SDL's queue.
void sdl_feed_script_events();
// SIGINT and SIGTERM end the program through WM_ENDSESSION to the main
// window, told apart from the window's close request.
void sdl_install_signal_handlers();

// Single-instance: accepts requests from later copies and brings the main
// window to the front.
void instance_poll_requests();
