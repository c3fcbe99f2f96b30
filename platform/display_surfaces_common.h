// The memory surfaces that the SDL display and the platform double's display
// keep alike (private to platform/): creation, back buffers, references,
// pixel format, locks, fills, blits, flips and loss. Pixels are 16-bit, rows
// packed (pitch = width * 2). Each display defines `surface_display` and the
// two hooks below; this module defines the plat_surface_* functions and the
// plat_display_* ones that only read or set this state.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/display.h"

struct PlatSurface {
    PlatSurfaceKind kind;
    int width, height;
    std::vector<uint16_t> pixels;  // of a primary: the visible buffer
    int refs;
    bool locked;
    bool lost;
    PlatSurface* back_buffer;  // of a flipping primary
    PlatSurface* front;        // of a back buffer: its primary
};

// Widest and tallest surface or mode, in pixels.
constexpr int SURFACES_LARGEST_SIDE = 16384;

struct SurfaceDisplay {
    bool open = false;
    PlatCooperation cooperation = PlatCooperation::normal;
    int mode_width = 0, mode_height = 0;  // size a primary gets
    PlatPixelLayout layout = PlatPixelLayout::rgb565;
    std::optional<PlatPixelLayout> wanted_layout{};
    std::optional<PlatPixelFormat> reported_format{};
    bool refused[4] = {};  // by PlatSurfaceKind
    std::vector<PlatSurface*> surfaces{};
    PlatSurface* primary = nullptr;
    bool flipped = false;  // the primary's first buffer is the back buffer now
    uint32_t presents = 0;
};

// Defined by the display that is linked in.
extern SurfaceDisplay surface_display;

// Marks the display open: the layout wanted (else the environment's), normal
// cooperation, the primary's first buffer visible.
void surfaces_open();
// Frees every surface whatever its references and marks the display closed.
void surfaces_close();
// The primary, its back buffer and every video-memory surface are lost, their
// pixels gone.
void surfaces_lose_video();

// ---- hooks each display supplies ---------------------------------------------

// Shows the primary's picture; surface_display.presents already counts it.
uint32_t surfaces_show_primary();
// The primary surface has just been freed.
void surfaces_primary_freed();
