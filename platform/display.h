// The 16-bit display: a display device bound to the program's main window,
// surfaces of pixel memory, their presentation in the window (scaled to it
// with the aspect ratio kept), display modes and the window's placement.
//
// Calls that can fail return a result code. The numbers are the classic
// display result codes, so the engine's result-name table names them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window.h"

enum : uint32_t {
    PLAT_DD_OK = 0,
    PLAT_DDERR_GENERIC = 0x80004005u,
    PLAT_DDERR_OUTOFMEMORY = 0x8007000Eu,
    PLAT_DDERR_INVALIDPARAMS = 0x80070057u,
    PLAT_DDERR_INVALIDOBJECT = 0x88760082u,
    PLAT_DDERR_INVALIDRECT = 0x88760096u,
    PLAT_DDERR_NOEXCLUSIVEMODE = 0x887600E1u,
    PLAT_DDERR_OUTOFVIDEOMEMORY = 0x8876017Cu,
    PLAT_DDERR_SURFACEBUSY = 0x887601AEu,
    PLAT_DDERR_SURFACELOST = 0x887601C2u,
    PLAT_DDERR_NOHWND = 0x88760239u,
    PLAT_DDERR_PRIMARYSURFACEALREADYEXISTS = 0x88760234u,
    PLAT_DDERR_NOTFLIPPABLE = 0x88760246u,
    PLAT_DDERR_NOTLOCKED = 0x88760248u,
    PLAT_DDERR_UNSUPPORTEDMODE = 0x8876024Eu,
};

// The two 16-bit layouts the display can have. The layout is chosen when the
// display is opened: the last plat_display_set_layout, else the environment
// variable VORTAK_DISPLAY_LAYOUT ("555" or "565"), else 5-6-5.
enum class PlatPixelLayout { rgb565, rgb555 };

// Pixel format flags (classic numbering).
enum : uint32_t {
    PLAT_PF_ALPHAPIXELS = 0x1,
    PLAT_PF_ALPHA = 0x2,
    PLAT_PF_FOURCC = 0x4,
    PLAT_PF_PALETTEINDEXED4 = 0x8,
    PLAT_PF_PALETTEINDEXEDTO8 = 0x10,
    PLAT_PF_PALETTEINDEXED8 = 0x20,
    PLAT_PF_RGB = 0x40,
    PLAT_PF_YUV = 0x200,
    PLAT_PF_ZBUFFER = 0x400,
    PLAT_PF_PALETTEINDEXED1 = 0x800,
    PLAT_PF_PALETTEINDEXED2 = 0x1000,
};

struct PlatPixelFormat {
    uint32_t flags;  // PLAT_PF_*
    int bits;        // per pixel
    uint32_t red_mask, green_mask, blue_mask, alpha_mask;
};

struct PlatDisplayMode {
    int width, height, depth;
};

enum class PlatCooperation {
    normal,     // in a window
    exclusive,  // full screen, the display's mode is the program's
};

enum class PlatSurfaceKind {
    primary,           // the visible picture: in a window the client area
    primary_flipping,  // the visible picture with one back buffer; exclusive only
    system_memory,     // off-screen; never lost
    video_memory,      // off-screen; lost with the display device
};

struct PlatSurface;

// Lock flags (classic numbering). Without a rectangle the whole surface is locked.
enum : uint32_t {
    PLAT_LOCK_WAIT = 0x1,
    PLAT_LOCK_READONLY = 0x10,
    PLAT_LOCK_WRITEONLY = 0x20,
    PLAT_LOCK_NOSYSLOCK = 0x800,
};

// Where the main window was and how it looked, to be put back later.
struct PlatWindowPlacement {
    int x, y;           // client area's top-left corner on the desktop
    int width, height;  // client size
    bool full_screen;
    bool resizable;
    bool maximised;
};

// ---- the device ------------------------------------------------------------

// Binds the display to the main window (the first open window of the main
// style) and gives the window a renderer; PLAT_DDERR_NOHWND without one.
// While the display is open, window painting goes through its renderer.
uint32_t plat_display_open();
// Releases every surface still held and the renderer.
void plat_display_close();
bool plat_display_is_open();

// Exclusive: presentation waits for the vertical blank; with
// no_window_changes the window is not minimised when it loses the focus.
uint32_t plat_display_set_cooperation(PlatCooperation level, bool no_window_changes);
// Exclusive only. The mode's size is what primary surfaces get; the picture
// is scaled to the screen. Depth must be 16. With the environment variable
// VORTAK_DISPLAY_MODE_SWITCH=1 the screen itself is switched to the mode,
// falling back to scaling when it has no such mode.
uint32_t plat_display_set_mode(int width, int height, int depth);
// The screen's modes, largest first, each size once, all with depth 16.
std::vector<PlatDisplayMode> plat_display_modes();
// Blocks until the next vertical blank of the window's screen begins.
uint32_t plat_display_wait_vertical_blank();
// Makes the first buffer of a flipping primary the visible one again.
uint32_t plat_display_flip_to_desktop();
// The main window's client area on the picture of the primary surface.
PlatRect plat_display_client_rect();
PlatPixelLayout plat_display_layout();

// ---- the main window's placement --------------------------------------------

bool plat_display_save_window(PlatWindowPlacement* placement);
// Full screen: the client area covers the whole screen, no sizing frame.
bool plat_display_fit_window_to_screen();
// In a window: the picture becomes width x height, scaled into the window,
// which keeps the size and place the player gave it.
bool plat_display_size_window(int width, int height);
void plat_display_restore_window(const PlatWindowPlacement& placement);

// ---- surfaces --------------------------------------------------------------

// Width and height are those of off-screen surfaces; a primary has the size
// of the mode (full screen) or of the last plat_display_size_window. Only one
// primary at a time.
uint32_t plat_surface_create(PlatSurfaceKind kind, int width, int height, PlatSurface** out);
// The back buffer of a flipping primary; release it as any surface.
uint32_t plat_surface_get_back_buffer(PlatSurface* primary, PlatSurface** out);
void plat_surface_release(PlatSurface* surface);
uint32_t plat_surface_pixel_format(const PlatSurface* surface, PlatPixelFormat* format);
int plat_surface_width(const PlatSurface* surface);
int plat_surface_height(const PlatSurface* surface);
// A rectangle outside the surface, or a surface already locked, is refused.
uint32_t plat_surface_lock(PlatSurface* surface, const PlatRect* rect, uint32_t flags,
                           void** pixels, int* pitch);
uint32_t plat_surface_unlock(PlatSurface* surface);
// Colour fill with a pixel value of the surface's format.
uint32_t plat_surface_fill(PlatSurface* surface, const PlatRect* rect, uint32_t pixel);
// Copies (stretching by the nearest pixel where the sizes differ); none for a
// rectangle means the whole surface. Into a primary it presents the picture.
uint32_t plat_surface_blit(PlatSurface* destination, const PlatRect* destination_rect,
                           PlatSurface* source, const PlatRect* source_rect);
// Swaps a flipping primary's buffers and presents the new picture.
uint32_t plat_surface_flip(PlatSurface* primary);
// PLAT_DD_OK or PLAT_DDERR_SURFACELOST.
uint32_t plat_surface_is_lost(const PlatSurface* surface);
// A restored surface's pixels are gone.
uint32_t plat_surface_restore(PlatSurface* surface);

// ---- for tests -------------------------------------------------------------

// Takes effect at the next plat_display_open.
void plat_display_set_layout(PlatPixelLayout layout);
// Makes primary surfaces report another pixel format (none: their own).
void plat_display_report_format(const PlatPixelFormat* format);
// Makes the creation of a kind of surface fail with PLAT_DDERR_OUTOFVIDEOMEMORY.
void plat_display_refuse_surfaces(PlatSurfaceKind kind, bool refuse);
// Loses the display device now, as a device reset does: the primary, its
// back buffer and every video-memory surface are lost, their pixels gone.
void plat_display_lose_surfaces();
// The picture last presented, in the display's layout, row after row.
bool plat_display_read_presented(std::vector<uint16_t>* pixels, int* width, int* height);
uint32_t plat_display_present_count();
