// Texture spans. A span starts with the left side's texture coordinates
// (no pixel-centre adjustment) and steps them by (right - left) / count per
// pixel; perspective spans divide by the stepped w at every pixel. Texel
// column and row truncate toward zero and are masked, so the texture repeats
// in both directions.
//
// These are the reference loops: every coordinate is clamped on its own,
// and the walkers call them through a pointer per row. The compiled-in
// paths (soft_span_fast.h) must draw exactly what they draw.
#include "dunmoss/render_soft/soft_spans.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "dunmoss/render_soft/soft_raster_paths.h"

namespace {

#define SWR_ISA_TARGET
#include "dunmoss/render_soft/soft_span_rules.h"
#undef SWR_ISA_TARGET

template <class L, SwrPixelMode M, bool Perspective>
void draw_span(const SwrSpanContext& c, int y, const SwrSpanEnds& e) {
    constexpr bool translucent = swr_is_translucent_mode(M);
    constexpr bool smoothing = is_smoothed(M);
    SpanPlace at;
    if (!place_span<translucent>(c, y, e, at)) return;

    float ds = 0.0f, dt = 0.0f, dw = 0.0f;
    if (at.count > 1) {
        const auto n = static_cast<float>(at.count);
        if constexpr (translucent) {
            const float r = 1.0f / n;
            ds = (e.s_right - e.s_left) * r;
            dt = (e.t_right - e.t_left) * r;
            if constexpr (Perspective) dw = (e.w_right - e.w_left) * r;
        } else {
            ds = (e.s_right - e.s_left) / n;
            dt = (e.t_right - e.t_left) / n;
            if constexpr (Perspective) dw = (e.w_right - e.w_left) / n;
        }
    }

    const uint32_t mask_u = c.mask_u, mask_v = c.mask_v;
    const int log2_width = c.log2_width;
    const int32_t width = c.texture_width, texel_count = c.texel_count;
    alignas(16) uint32_t index[CHUNK];
    alignas(16) uint32_t near_index[CHUNK];
    const int n = at.n;
    for (int base = 0; base < n; base += CHUNK) {
        const int m = std::min(CHUNK, n - base);
        const float i0 = static_cast<float>(at.first + base);
        for (int j = 0; j < m; ++j) {
            const float i = i0 + static_cast<float>(j);
            float s = e.s_left + i * ds;
            float t = e.t_left + i * dt;
            if constexpr (Perspective) {
                const float z = 1.0f / (e.w_left + i * dw);
                s *= z;
                t *= z;
            }
            const auto column = static_cast<uint32_t>(swr_truncate(s));
            const auto row = static_cast<uint32_t>(swr_truncate(t));
            index[j] = (column & mask_u) + ((row & mask_v) << log2_width);
            if constexpr (smoothing) near_index[j] = smoothing_neighbour(index[j], s, t, width, texel_count);
        }
        write_pixels<L, M>(at.out + base, at.destination + base, m, c, index, near_index);
    }
}

template <class L, bool Perspective>
constexpr std::array<SwrSpanLoop, SWR_PIXEL_MODE_COUNT> loops_of() {
    using enum SwrPixelMode;
    return {draw_span<L, plain, Perspective>,          draw_span<L, keyed, Perspective>,
            draw_span<L, smoothed, Perspective>,       draw_span<L, average, Perspective>,
            draw_span<L, additive, Perspective>,       draw_span<L, tinted_plain, Perspective>,
            draw_span<L, tinted_keyed, Perspective>,   draw_span<L, tinted_smoothed, Perspective>,
            draw_span<L, tinted_average, Perspective>, draw_span<L, tinted_additive, Perspective>};
}

constexpr std::array<SwrSpanLoop, SWR_PIXEL_MODE_COUNT> affine_555 = loops_of<SwrPixels555, false>();
constexpr std::array<SwrSpanLoop, SWR_PIXEL_MODE_COUNT> perspective_555 = loops_of<SwrPixels555, true>();
constexpr std::array<SwrSpanLoop, SWR_PIXEL_MODE_COUNT> affine_565 = loops_of<SwrPixels565, false>();
constexpr std::array<SwrSpanLoop, SWR_PIXEL_MODE_COUNT> perspective_565 = loops_of<SwrPixels565, true>();

}  // namespace

SwrSpanLoop swr_reference_span_loop(SwrLayout layout, bool perspective, SwrPixelMode mode) {
    const auto m = static_cast<size_t>(mode);
    if (layout == SwrLayout::rgb555) return perspective ? perspective_555[m] : affine_555[m];
    return perspective ? perspective_565[m] : affine_565[m];
}
