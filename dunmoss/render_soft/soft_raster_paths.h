// The rasteriser's compiled paths and the choice among them. Every path
// draws the same pixels; they differ in speed:
// - reference: the walkers of soft_walkers.h calling the reference span
//   loops (soft_spans.cpp) through a pointer per row, every coordinate
//   clamped on its own. Kept to check and measure the others against.
// - baseline: the span loop inlined into the row walker, coordinates
//   checked once per span; built for the baseline instruction set.
// - avx2: the baseline path's source built for AVX2 and FMA (x86 only),
//   chosen at start-up when the processor probe finds them.
#pragma once

#include <array>
#include <cstddef>

#include "dunmoss/render_soft/soft_walkers.h"

#if defined(__x86_64__) || defined(__i386__)
#define SWR_HAVE_AVX2_PATH 1
#endif

// Draws one polygon: count (3 to 8) edges in polygon order, as the set-up
// made them; a fan overwrites edges in place.
using SwrPolygonLoop = void (*)(const SwrSpanContext& context, int count, SwrRasterEdge* edges);
// Draws a triangle straight from its three corners (polygon order), without
// edge records, when it is small enough for the path's direct set-up; false,
// with nothing drawn, otherwise (the caller then makes the edges and takes
// the polygon loop). It draws what the polygon loop would.
using SwrTriangleLoop = bool (*)(const SwrSpanContext& context, const SwrSetupVertex* corners);

// The triangle loop of the slots without a direct set-up (the reference
// path, and perspective triangles): it always declines.
bool swr_no_direct_triangle(const SwrSpanContext& context, const SwrSetupVertex* corners);

struct SwrRasterLoops {
    SwrSpanLoop span;
    SwrPolygonLoop polygon;
    SwrTriangleLoop triangle;
};

// The loops of one path for every layout, family and pixel mode.
struct SwrRasterTable {
    std::array<SwrRasterLoops, 4 * SWR_PIXEL_MODE_COUNT> loops;
};

constexpr size_t swr_raster_slot(SwrLayout layout, bool perspective, SwrPixelMode mode) {
    const size_t family = (layout == SwrLayout::rgb555 ? 2u : 0u) + (perspective ? 1u : 0u);
    return family * SWR_PIXEL_MODE_COUNT + static_cast<size_t>(mode);
}

enum class SwrRasterPath { reference, baseline, avx2 };

// Whether this build and processor can run a path.
bool swr_raster_path_available(SwrRasterPath path);
// Makes a path the one draw_3d_polygon and swr_span_loop use; false, with
// nothing changed, when it is not available. At start-up the fastest
// available path is chosen.
bool swr_use_raster_path(SwrRasterPath path);
SwrRasterPath swr_raster_path();

// The table of the path in use (set by swr_use_raster_path only).
extern const SwrRasterTable* swr_raster_table_in_use;

// The loops of the path in use.
inline const SwrRasterLoops& swr_raster_loops(SwrLayout layout, bool perspective, SwrPixelMode mode) {
    return swr_raster_table_in_use->loops[swr_raster_slot(layout, perspective, mode)];
}

// The reference span loops, whatever path is in use.
SwrSpanLoop swr_reference_span_loop(SwrLayout layout, bool perspective, SwrPixelMode mode);

// The tables of the compiled paths (one source each).
extern const SwrRasterTable swr_baseline_table;
#ifdef SWR_HAVE_AVX2_PATH
extern const SwrRasterTable swr_avx2_table;
#endif
