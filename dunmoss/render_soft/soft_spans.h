// Texture spans: one row of a polygon between its two sides, with the
// texture coordinates stepped across it and every pixel given to its pixel
// mode. One span loop per layout, family (affine or perspective-correct)
// and pixel mode; a walker picks one per polygon.
#pragma once

#include <cstdint>

#include "dunmoss/render_soft/soft_pixel_modes.h"
#include "dunmoss/render_soft/soft_surface.h"

// What every span of one polygon shares: the locked target, the selected
// texture level and the tint.
struct SwrSpanContext {
    uint8_t* pixels;  // the target's pixel (0, 0)
    int32_t pitch;    // bytes per row
    int32_t width, height;
    const uint16_t* texels;   // the level's texel (0, 0); rows packed
    uint32_t mask_u, mask_v;  // level width - 1, height - 1 (powers of two)
    int32_t log2_width;
    int32_t texture_width;
    int32_t texel_count;  // width x height of the level
    SwrTint tint;
    uint16_t* span_copy;  // at least width pixels: the destinations of a translucent span
};

// The two sides of a span at one row: x in pixels and the texture
// coordinates in texels (perspective: multiplied by w).
struct SwrSpanEnds {
    float x_left, s_left, t_left, w_left;
    float x_right, s_right, t_right, w_right;
};

// Draws row y. Rows and columns outside the target are skipped, so no
// polygon writes outside it, wherever its corners lie.
using SwrSpanLoop = void (*)(const SwrSpanContext& context, int y, const SwrSpanEnds& ends);

// The loop of the rasteriser path in use (soft_raster_paths.h).
SwrSpanLoop swr_span_loop(SwrLayout layout, bool perspective, SwrPixelMode mode);

// Float to integer conversions of the rasteriser. Row and column numbers
// round toward minus infinity; texel coordinates truncate toward zero.
// Values beyond +-2^30 (and NaN) are clamped first, so every conversion is
// defined; they only ever reach the texel masks or the clipping.
inline constexpr float SWR_CONVERSION_LIMIT = 1073741824.0f;

inline int32_t swr_truncate(float f) {
    f = f > -SWR_CONVERSION_LIMIT ? f : -SWR_CONVERSION_LIMIT;
    f = f < SWR_CONVERSION_LIMIT ? f : SWR_CONVERSION_LIMIT;
    return static_cast<int32_t>(f);
}

inline int32_t swr_floor(float f) {
    const int32_t i = swr_truncate(f);
    return static_cast<float>(i) > f ? i - 1 : i;
}
