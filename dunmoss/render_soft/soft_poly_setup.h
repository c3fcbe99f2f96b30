// Textured polygon set-up: the graphics operation draw_3d_polygon, in one
// build per display layout. It locks the render target, turns the driver
// vertices into floating point, decides perspective, magnification and tint
// for the polygon, computes the edge gradients and hands the polygon to a
// walker.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/render_soft/soft_walkers.h"

// Corners one walk takes; a polygon with more is drawn as a fan of pieces
// of at most this many corners around its first vertex.
inline constexpr int SWR_POLYGON_VERTICES = 8;
// Perspective correction pays off only on polygons whose bounding box
// covers this many square pixels and whose depth varies this much (raw
// depth units of the vertices).
inline constexpr int64_t SWR_PERSPECTIVE_AREA = 1024;
inline constexpr int32_t SWR_PERSPECTIVE_DEPTH_RANGE = 8;
inline constexpr uint32_t SWR_TINT_STEP = 32;
// Texels of the largest level drawn from (texel indices stay in 32 bits).
inline constexpr int64_t SWR_MAX_TEXELS = int64_t{1} << 30;

struct SwrPolygonDecisions {
    bool perspective;
    bool magnified;  // more pixels than texels (only when smoothing is allowed)
    bool tinted;
    SwrTint tint;
    SwrPixelMode mode;
};

// The set-up's working records, overwritten by every polygon (or piece).
struct SwrPolygonSetup {
    std::array<SwrSetupVertex, SWR_POLYGON_VERTICES> vertices;
    std::array<SwrRasterEdge, SWR_POLYGON_VERTICES> edges;
    SwrPolygonDecisions decisions;
    SwrSpanContext spans;
};
extern SwrPolygonSetup swr_polygon_setup;

// draw_3d_polygon of each layout: count (3 or more) vertices, only read.
// 0 without drawing when no texture is selected or the render target cannot
// be locked; otherwise 1, which means nothing more.
int draw_3d_polygon_555(int count, const DriverVertex* vertices);
int draw_3d_polygon_565(int count, const DriverVertex* vertices);
