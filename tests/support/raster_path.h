// Test and benchmark helpers of the software rasteriser: the path for a
// scope, then the one in use before; a span context over plain buffers.
// Header only.
#pragma once

#include <bit>
#include <cstdint>

#include "dunmoss/render_soft/soft_raster_paths.h"

// Every path with the name benchmarks give it.
struct RasterPathName {
    SwrRasterPath path;
    const char* name;
};
inline constexpr RasterPathName RASTER_PATHS[] = {{SwrRasterPath::reference, "reference"},
                                                  {SwrRasterPath::baseline, "baseline"},
                                                  {SwrRasterPath::avx2, "avx2"}};

class UseRasterPath {
public:
    explicit UseRasterPath(SwrRasterPath path) : before_(swr_raster_path()), ok_(swr_use_raster_path(path)) {}
    ~UseRasterPath() { swr_use_raster_path(before_); }
    UseRasterPath(const UseRasterPath&) = delete;
    UseRasterPath& operator=(const UseRasterPath&) = delete;
    // False when this processor cannot run the path (nothing changed).
    bool ok() const { return ok_; }

private:
    SwrRasterPath before_;
    bool ok_;
};

// Spans into a width x height target of `pitch` pixels a row from a
// texture_width x texture_height texture (powers of two), untinted;
// span_copy holds width pixels.
inline SwrSpanContext raster_span_context(uint16_t* target, int pitch, int width, int height,
                                          const uint16_t* texels, int texture_width, int texture_height,
                                          uint16_t* span_copy) {
    SwrSpanContext c{};
    c.pixels = reinterpret_cast<uint8_t*>(target);
    c.pitch = 2 * pitch;
    c.width = width;
    c.height = height;
    c.texels = texels;
    c.mask_u = static_cast<uint32_t>(texture_width - 1);
    c.mask_v = static_cast<uint32_t>(texture_height - 1);
    c.log2_width = std::countr_zero(static_cast<uint32_t>(texture_width));
    c.texture_width = texture_width;
    c.texel_count = texture_width * texture_height;
    c.tint = {256, 256, 256};
    c.span_copy = span_copy;
    return c;
}
