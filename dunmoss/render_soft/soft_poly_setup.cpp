// Textured polygon set-up. Corners are snapped to whole pixels (the
// quarter-pixel fraction is dropped); texture coordinates become texels of
// the selected level. All arithmetic is single-precision, and conversions
// to integers go through the explicit rounding functions of the span
// module, so the caller's floating-point mode is never touched.
#include "dunmoss/render_soft/soft_poly_setup.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "dunmoss/scene/light.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_raster_paths.h"
#include "dunmoss/render_soft/soft_surface.h"

SwrPolygonSetup swr_polygon_setup = {};

namespace {

constexpr float TEXTURE_UNIT = 1.0f / 65536.0f;  // 65536 spans the texture once

// Only the low 16 bits of a quarter-pixel position count, unsigned.
float whole_pixel(int32_t quarters) {
    return static_cast<float>((static_cast<uint32_t>(quarters) & 0xFFFF) >> 2);
}

int64_t absolute_32(uint32_t sum) {
    return std::llabs(static_cast<int64_t>(static_cast<int32_t>(sum)));
}

// More screen pixels than texels: twice the screen area (whole pixels of the
// raw positions) against twice the texel area, both summed in 32 bits.
bool is_magnified(int n, const DriverVertex* v, float width, float height) {
    uint32_t screen = 0;
    uint32_t texels = 0;
    for (int i = 0; i < n; ++i) {
        const int j = i == 0 ? n - 1 : i - 1;
        const auto xi = static_cast<uint32_t>(v[i].x >> 2), yi = static_cast<uint32_t>(v[i].y >> 2);
        const auto xj = static_cast<uint32_t>(v[j].x >> 2), yj = static_cast<uint32_t>(v[j].y >> 2);
        screen += xi * yj - yi * xj;
        const float si = static_cast<float>(v[i].u) * TEXTURE_UNIT * width;
        const float ti = static_cast<float>(v[i].v) * TEXTURE_UNIT * height;
        const float sj = static_cast<float>(v[j].u) * TEXTURE_UNIT * width;
        const float tj = static_cast<float>(v[j].v) * TEXTURE_UNIT * height;
        texels += static_cast<uint32_t>(swr_floor(si * tj - sj * ti));
    }
    return absolute_32(screen) > absolute_32(texels);
}

// The vertex colours averaged per channel in steps of 32; false when every
// factor is 256 (nothing to tint).
bool tint_factors(int n, const DriverVertex* v, SwrTint& tint) {
    uint32_t red = 0, green = 0, blue = 0;
    for (int i = 0; i < n; ++i) {
        red += v[i].colour.red + 1u;
        green += v[i].colour.green + 1u;
        blue += v[i].colour.blue + 1u;
    }
    const auto factor = [n](uint32_t sum) {
        return sum / static_cast<uint32_t>(n) / SWR_TINT_STEP * SWR_TINT_STEP;
    };
    tint = {factor(red), factor(green), factor(blue)};
    if (tint.red + tint.green + tint.blue == 3 * 256) return false;
    // 224 is drawn as 192.
    for (uint32_t* f : {&tint.red, &tint.green, &tint.blue})
        if (*f == 224) *f = 192;
    return true;
}

bool wants_perspective(int n, const DriverVertex* v) {
    if (!(swr_driver.render_flags & SWR_RENDER_PERSPECTIVE)) return false;
    int64_t x_min = v[0].x, x_max = v[0].x, y_min = v[0].y, y_max = v[0].y;
    int64_t d_min = v[0].depth, d_max = v[0].depth;
    for (int i = 1; i < n; ++i) {
        x_min = std::min<int64_t>(x_min, v[i].x);
        x_max = std::max<int64_t>(x_max, v[i].x);
        y_min = std::min<int64_t>(y_min, v[i].y);
        y_max = std::max<int64_t>(y_max, v[i].y);
        d_min = std::min<int64_t>(d_min, v[i].depth);
        d_max = std::max<int64_t>(d_max, v[i].depth);
    }
    return ((x_max - x_min) >> 2) * ((y_max - y_min) >> 2) >= SWR_PERSPECTIVE_AREA &&
           d_max - d_min >= SWR_PERSPECTIVE_DEPTH_RANGE;
}

// 1 / distance in 1/1024 m: depth scaled by the depth shift of the element
// being drawn. Only the scale of w changes with the shift, not the texture
// coordinates recovered from s / w and t / w.
float reciprocal_distance(int32_t depth) {
    const int shift = std::clamp(vertex_lighting.element_shift, 0, 31);
    const int64_t distance = std::clamp<int64_t>(int64_t{depth} << shift, 1, INT32_MAX);
    return 1.0f / static_cast<float>(distance);
}

[[gnu::always_inline]] inline void convert_vertex(const DriverVertex& v, float width, float height, bool perspective,
                                                SwrSetupVertex& out) {
    out.x = whole_pixel(v.x);
    out.y = whole_pixel(v.y);
    out.s = static_cast<float>(v.u) * TEXTURE_UNIT * width;
    out.t = static_cast<float>(v.v) * TEXTURE_UNIT * height;
    out.w = 0.0f;
    if (perspective) {
        out.w = reciprocal_distance(v.depth);
        out.s *= out.w;
        out.t *= out.w;
    }
}

void convert_vertices(int n, const DriverVertex* v, float width, float height, bool perspective) {
    for (int i = 0; i < n; ++i)
        convert_vertex(v[i], width, height, perspective, swr_polygon_setup.vertices[static_cast<size_t>(i)]);
}

void make_edges(int n, bool perspective) {
    auto& vertices = swr_polygon_setup.vertices;
    if (n == 3) {
        swr_make_triangle_edges(swr_polygon_setup.edges.data(), vertices.data(), perspective);
        return;
    }
    for (int i = 0; i < n; ++i) {
        swr_make_edge(swr_polygon_setup.edges[static_cast<size_t>(i)], &vertices[static_cast<size_t>(i)],
                      &vertices[static_cast<size_t>(i + 1 < n ? i + 1 : 0)], perspective);
    }
}

void decide(int n, const DriverVertex* v, const SwrTexture& texture) {
    SwrPolygonDecisions& d = swr_polygon_setup.decisions;
    d.magnified = texture.smoothing && is_magnified(n, v, texture.width_f, texture.height_f);
    d.tinted = texture.tint && (v[0].flags & VERTEX_TINTED) && tint_factors(n, v, d.tint);
    if (!d.tinted) d.tint = {256, 256, 256};
    d.perspective = wants_perspective(n, v);
    const SwrTranslucency translucency = swr_state.translucency;
    d.mode = swr_pixel_mode({d.tinted, translucency != SwrTranslucency::off,
                             translucency == SwrTranslucency::additive, texture.keyed, d.magnified});
}

// Up to SWR_POLYGON_VERTICES corners.
void draw_piece(SwrLayout layout, int n, const DriverVertex* v) {
    const SwrTexture& texture = swr_state.texture;
    decide(n, v, texture);
    const SwrPolygonDecisions& d = swr_polygon_setup.decisions;
    swr_polygon_setup.spans.tint = d.tint;
    // The walker for the polygon's corner count, with the span loop of
    // its mode inlined, from the path in use.
    const SwrRasterLoops& loops = swr_raster_loops(layout, d.perspective, d.mode);
    if (n == 3) {
        // A small triangle goes straight from its corners.
        std::array<SwrSetupVertex, 3> corners;
        for (size_t i = 0; i < 3; ++i) convert_vertex(v[i], texture.width_f, texture.height_f, d.perspective, corners[i]);
        if (loops.triangle(swr_polygon_setup.spans, corners.data())) return;
        std::copy(corners.begin(), corners.end(), swr_polygon_setup.vertices.begin());
    } else {
        convert_vertices(n, v, texture.width_f, texture.height_f, d.perspective);
    }
    make_edges(n, d.perspective);
    loops.polygon(swr_polygon_setup.spans, n, swr_polygon_setup.edges.data());
}

// Whether the span context already describes this target and texture
// level (it holds nothing else but the tint, set per polygon).
bool spans_prepared_for(const sSurfaceLock& lock, const SwrTexture& texture) {
    const SwrSpanContext& c = swr_polygon_setup.spans;
    return c.pixels == lock.pixels && c.pitch == lock.pitch && c.width == lock.width && c.height == lock.height &&
           c.texels == texture.texels && c.texture_width == texture.width && c.mask_u == texture.mask_u &&
           c.mask_v == texture.mask_v && c.span_copy == swr_buffers.span_copy.data();
}

// What every span of the polygon shares, kept from the polygon before
// while the target and the texture level stay; false when the level has no
// texels.
bool prepare_spans() {
    const SwrTexture& texture = swr_state.texture;
    if (!texture.texels || texture.width < 1 || texture.height < 1) return false;
    if (int64_t{texture.width} * texture.height > SWR_MAX_TEXELS) return false;
    const sSurfaceLock& lock = swr_state.screen_lock;
    if (swr_buffers.span_copy.size() < static_cast<size_t>(lock.width))
        swr_fit_buffers(lock.width, lock.height);
    if (spans_prepared_for(lock, texture)) return true;
    SwrSpanContext& c = swr_polygon_setup.spans;
    c.pixels = lock.pixels;
    c.pitch = lock.pitch;
    c.width = lock.width;
    c.height = lock.height;
    c.texels = texture.texels;
    c.mask_u = texture.mask_u;
    c.mask_v = texture.mask_v;
    // The row shift follows the level's own width, so a texel index never
    // leaves the level whatever its size.
    c.log2_width = std::bit_width(static_cast<uint32_t>(texture.width)) - 1;
    c.texture_width = texture.width;
    c.texel_count = texture.width * texture.height;
    c.span_copy = swr_buffers.span_copy.data();
    return true;
}

uint16_t pack_pixel(SwrLayout layout, int r, int g, int b) {
    if (layout == SwrLayout::rgb565) return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

void unpack_pixel(SwrLayout layout, uint16_t p, int* r, int* g, int* b) {
    if (layout == SwrLayout::rgb565) {
        *r = (p >> 11) << 3, *g = ((p >> 5) & 0x3F) << 2, *b = (p & 0x1F) << 3;
    } else {
        *r = ((p >> 10) & 0x1F) << 3, *g = ((p >> 5) & 0x1F) << 3, *b = (p & 0x1F) << 3;
    }
}

// A polygon without a texture (screen-space fills: glows, washes, streaks;
// shapes' plain-coloured faces): one colour, the mean of the corners',
// covering the pixel centres inside the outline; with translucency on it is
// laid over the screen by the corners' mean alpha.
int draw_untextured(SwrLayout layout, int count, const DriverVertex* v) {
    const sSurfaceLock& lock = swr_state.screen_lock;
    int sum_r = 0, sum_g = 0, sum_b = 0, sum_a = 0;
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (int i = 0; i < count; ++i) {
        sum_r += v[i].colour.red, sum_g += v[i].colour.green, sum_b += v[i].colour.blue, sum_a += v[i].colour.alpha;
        top = std::min(top, v[i].y);
        bottom = std::max(bottom, v[i].y);
    }
    const int r = sum_r / count, g = sum_g / count, b = sum_b / count;
    const int alpha = swr_state.translucency == SwrTranslucency::off ? 255 : sum_a / count;
    if (alpha <= 0) return 1;
    const uint16_t solid = pack_pixel(layout, r, g, b);
    const int first_row = std::max(0, (top + 1) / 4), last_row = std::min(lock.height - 1, bottom / 4);
    for (int y = first_row; y <= last_row; ++y) {
        const int64_t qy = int64_t{y} * 4 + 2;
        int64_t left = INT64_MAX, right = INT64_MIN;
        for (int i = 0; i < count; ++i) {
            const DriverVertex& a = v[i];
            const DriverVertex& c = v[(i + 1) % count];
            if ((a.y <= qy && c.y > qy) || (c.y <= qy && a.y > qy)) {
                const int64_t qx = a.x + (int64_t{c.x} - a.x) * (qy - a.y) / (int64_t{c.y} - a.y);
                left = std::min(left, qx);
                right = std::max(right, qx);
            }
        }
        if (left > right) continue;
        const int x0 = static_cast<int>(std::max<int64_t>(0, (left + 1) / 4));
        const int x1 = static_cast<int>(std::min<int64_t>(lock.width - 1, (right - 1) / 4));
        auto* row = reinterpret_cast<uint16_t*>(lock.pixels + static_cast<ptrdiff_t>(y) * lock.pitch);
        for (int x = x0; x <= x1; ++x) {
            if (alpha >= 255) {
                row[x] = solid;
                continue;
            }
            int dr = 0, dg = 0, db = 0;
            unpack_pixel(layout, row[x], &dr, &dg, &db);
            row[x] = pack_pixel(layout, dr + (r - dr) * alpha / 255, dg + (g - dg) * alpha / 255,
                                db + (b - db) * alpha / 255);
        }
    }
    return 1;
}

int draw_polygon(SwrLayout layout, int count, const DriverVertex* vertices) {
    if (!vertices || count < 3) return 0;
    if (!swr_lock_screen()) return 0;
    // Without a texture (screen-space fills, and the 3D pipeline's polygons
    // of a plain palette colour, lit into their corners' colours) the
    // polygon is one flat colour.
    if (!swr_state.texture.texels) return draw_untextured(layout, count, vertices);
    if (!prepare_spans()) return 0;
    if (count <= SWR_POLYGON_VERTICES) {
        draw_piece(layout, count, vertices);
        return 1;
    }
    // A fan of pieces around the first vertex, each sharing an edge with
    // the next.
    std::array<DriverVertex, SWR_POLYGON_VERTICES> piece{};
    piece[0] = vertices[0];
    for (int start = 1; start < count - 1;) {
        const int n = std::min(SWR_POLYGON_VERTICES - 1, count - start);
        std::copy_n(vertices + start, n, piece.begin() + 1);
        draw_piece(layout, n + 1, piece.data());
        start += n - 1;
    }
    return 1;
}

}  // namespace

int draw_3d_polygon_555(int count, const DriverVertex* vertices) {
    return draw_polygon(SwrLayout::rgb555, count, vertices);
}

int draw_3d_polygon_565(int count, const DriverVertex* vertices) {
    return draw_polygon(SwrLayout::rgb565, count, vertices);
}
