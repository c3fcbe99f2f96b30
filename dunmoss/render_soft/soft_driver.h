// The software renderer's driver: its record in the graphics system, the
// 16-bit display in full screen or in the main window, presentation, lost
// surfaces, display suspension, front-buffer mode and the operation installer.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "platform/display.h"

// Registers the driver with the graphics system (init_graphics_drivers).
void soft_register_driver();

int register_swr_driver();
void unregister_swr_driver();
int swr_setup(ScreenConfig* config);
int swr_config(ScreenConfig* config);
void swr_tidyup();
// Installs the renderer's whole operation table (the build of the display's
// layout), points graphics_state.driver_kept at what the driver keeps and
// gives the polygon pipeline its subdivider. Runs once the layout is known.
void swr_install_operations();

inline constexpr const char* SWR_DRIVER_NAME = "Tirel Software Renderer";
inline constexpr int32_t SWR_CAPABILITIES = 0x1B25448;
inline constexpr int32_t SWR_CAPABILITY_SET_UP = 0x1;
inline constexpr int32_t SWR_SUPPORTED_RENDER_FLAGS = 0x84F1;
inline constexpr int32_t SWR_TEXTURE_MODE_MASK = 7;
// Render flags added to the driver's own at set-up, for tests and demos that
// draw what only other renderers draw (0x800: translucent streaks and
// washes); 0 in the programs.
extern int32_t swr_extra_render_flags;

// Screen flags the driver reads.
inline constexpr int32_t SWR_FLAG_FULL_SCREEN = 0x2;
inline constexpr int32_t SWR_FLAG_SUSPEND_TO_DESKTOP = 0x4;
inline constexpr int32_t SWR_FLAG_CLEARED_BY_SETUP = 0x8;
inline constexpr int32_t SWR_FLAG_SYSTEM_MEMORY_DRAW = 0x40;  // full screen: flip a copy
inline constexpr int32_t SWR_FLAG_NO_SYSTEM_MEMORY = 0x80;
inline constexpr int32_t SWR_FLAG_NO_WINDOW_CHANGES = 0x1000;

enum class SwrCooperation { none, normal, exclusive };

// How a finished frame reaches the screen.
enum class SwrPresentation {
    flip = 0,           // page flip, the back buffer is the draw surface
    window_copy = 1,    // copy into the window's client area
    copy = 2,           // copy onto the whole primary
    copy_and_flip = 3,  // copy into the spare back buffer, then flip
};

struct SwrDisplay {
    bool device_open;
    SwrCooperation cooperation;
    PlatSurface* primary;
    PlatSurface* draw_surface;
    PlatSurface* spare_back_buffer;  // copy_and_flip only
    SwrPresentation method;
    bool flip_parity;  // the desktop's buffer is the back buffer now
    bool front_buffer;
    sSurface* front_buffer_screen;
    uint32_t last_result;  // of the last display call
    int desktop_width, desktop_height;
    bool window_saved;
    PlatWindowPlacement saved_window;
    sSurface screen;  // the render target the driver owns; not in the surface list
    SwrStore screen_store;
};
extern SwrDisplay swr_display;
extern GraphicsDriver swr_driver;
// Further frames in which a rectangle drawn once must be drawn again to
// reach every buffer shown: 1 while the screen page-flips, else 0.
extern int32_t extra_buffer_count;

// Locks and fills of the front-buffer screen in a window are moved by the
// client area's position on the visible surface; true when they are.
bool swr_front_buffer_offset(const sSurface* surface, int* dx, int* dy);
// Stores a display call's result as the last result; true for success.
bool swr_result(uint32_t result);
