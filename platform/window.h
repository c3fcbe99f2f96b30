// Top-level windows, their procedures, painting and the cursor.
#pragma once

#include <cstdint>

#include "platform/messages.h"

struct PlatWindow;
struct PlatPaint;

using PlatWindowProc = intptr_t (*)(PlatWindow* window, uint32_t message, uintptr_t wparam,
                                    intptr_t lparam);

struct PlatRect {
    int left, top, right, bottom;  // right and bottom exclusive
};

enum class PlatWindowStyle {
    main,   // caption, sizing frame, minimise and maximise boxes
    popup,  // no frame, always on top (the flash window)
};

struct PlatWindowDesc {
    const char* title;
    PlatWindowStyle style;
    int client_width;
    int client_height;
    bool full_screen;
    bool visible;
    PlatWindowProc proc;
    // A quick second press arrives as a double click (WM_*BUTTONDBLCLK)
    // only in windows that ask for it; others get plain presses.
    bool double_clicks = false;
};

// Creates a window centred on the screen; WM_CREATE reaches its procedure
// before this returns. None on failure.
PlatWindow* plat_create_window(const PlatWindowDesc& desc);
// WM_DESTROY reaches the procedure, then the window goes away.
void plat_destroy_window(PlatWindow* window);
bool plat_window_exists(const PlatWindow* window);
void plat_show_window(PlatWindow* window, bool show);
// Restores a minimised window, raises it and gives it the input focus.
void plat_bring_to_front(PlatWindow* window);
bool plat_is_minimised(const PlatWindow* window);
bool plat_is_maximised(const PlatWindow* window);
// Shows the window maximised again.
void plat_show_maximised(PlatWindow* window);
// Resizes the client area to width x height without moving or activating
// the window or changing its stacking.
void plat_set_client_size(PlatWindow* window, int width, int height);
void plat_set_window_title(PlatWindow* window, const char* title);
PlatWindowProc plat_set_window_proc(PlatWindow* window, PlatWindowProc proc);
void plat_set_topmost(PlatWindow* window, bool topmost);
// The client area in screen coordinates.
PlatRect plat_client_rect(const PlatWindow* window);
// The desktop's size.
PlatRect plat_screen_rect();
// Whether windows are seen by anyone: false on a headless run (the dummy
// video driver, or the double).
bool plat_display_is_seen();

// Calls the window's procedure at once.
intptr_t plat_send_message(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// What happens to a message nobody handled.
intptr_t plat_default_window_proc(PlatWindow* window, uint32_t message, uintptr_t wparam,
                                  intptr_t lparam);

// Marks the whole client area for painting (a WM_PAINT will come).
void plat_invalidate_window(PlatWindow* window);
// When the window needs painting, sends WM_PAINT now.
void plat_update_window(PlatWindow* window);

// Painting inside WM_PAINT: the drawing context of the window.
PlatPaint* plat_begin_paint(PlatWindow* window);
void plat_end_paint(PlatWindow* window, PlatPaint* paint);
// Draws a 32-bit top-down picture (0xAARRGGBB words) stretched over a
// rectangle of the client area.
void plat_paint_image(PlatPaint* paint, const uint32_t* pixels, int width, int height,
                      const PlatRect& dest);
void plat_paint_fill(PlatPaint* paint, uint32_t colour, const PlatRect& dest);

void plat_show_cursor(bool show);
