// Spans of narrow polygons. A polygon whose corners lie within a few
// columns has short spans only, and there the fast span's work per span
// outweighs its pixels: the clipping, the check that no coordinate needs
// clamping, the chunk buffers. A narrow span instead computes a fixed
// number of lanes (8 or 16, chosen per polygon from its width), clamping
// every coordinate as the reference does, which on a few pixels costs less
// than the check; lanes past the span's end repeat its last pixel. The
// pixels are then fetched and written one by one, the span's own only.
//
// The same float operations as the reference, in the same order. A span
// that does not fit the lanes (wider, or reaching past the target's sides)
// goes to the fast span, which clips.
//
// Included by soft_span_fast.h inside its namespace; no include guard.

template <class L, SwrPixelMode M, bool Perspective, int N>
SWR_ISA_TARGET SWR_INLINE void small_span(const SwrSpanContext& c, int y, const SwrSpanEnds& e) {
    static_assert(N % LANES == 0, "whole coordinate vectors");
    constexpr bool translucent = swr_is_translucent_mode(M);
    constexpr bool smoothing = is_smoothed(M);
    // Both ends' columns as swr_floor finds them, in one vector and without
    // branches.
    typedef int32_t I4 __attribute__((vector_size(16)));
    F4 x = {e.x_left, e.x_right, 0.0f, 0.0f};
    x = x > -SWR_CONVERSION_LIMIT ? x : -SWR_CONVERSION_LIMIT;
    x = x < SWR_CONVERSION_LIMIT ? x : SWR_CONVERSION_LIMIT;
    I4 column = __builtin_convertvector(x, I4);
    column += __builtin_convertvector(column, F4) > x;  // -1 where truncation went up
    const int32_t xl = column[0], xr = column[1];
    int32_t count = translucent ? xr - xl : xr - xl + 1;
    if (translucent) count = count < 1 ? 1 : count;
    if (count < 1) return;
    if ((static_cast<uint32_t>(y) >= static_cast<uint32_t>(c.height)) | (xl < 0) | (xr >= c.width) | (count > N)) {
        fast_span<L, M, Perspective>(c, y, e);
        return;
    }
    // Steps (right - left) / count, or 0 on a one-pixel span; the division
    // is done either way, so no branch depends on the span's length.
    const auto n = static_cast<float>(count);
    const F4 delta = {e.s_right - e.s_left, e.t_right - e.t_left, e.w_right - e.w_left, 0.0f};
    F4 d;
    if constexpr (translucent)
        d = delta * (1.0f / n);
    else
        d = delta / n;
    d = count > 1 ? d : F4{};
    const float ds = d[0], dt = d[1];

    alignas(32) uint32_t index[N];
    alignas(32) uint32_t near_index[N];
    FV lane;
    for (int k = 0; k < LANES; ++k) lane[k] = static_cast<float>(k);
    const auto last = static_cast<float>(count - 1);
    for (int j = 0; j < N; j += LANES) {
        FV i = static_cast<float>(j) + lane;
        i = i < last ? i : last;
        FV s = e.s_left + i * ds;
        FV t = e.t_left + i * dt;
        if constexpr (Perspective) {
            const FV z = 1.0f / (e.w_left + i * d[2]);
            s *= z;
            t *= z;
        }
        IV column, row;
        truncate_lanes<true>(s, column);
        truncate_lanes<true>(t, row);
        const UV texel = ((UV)column & c.mask_u) + (((UV)row & c.mask_v) << c.log2_width);
        std::memcpy(index + j, &texel, sizeof texel);
        if constexpr (smoothing) {
            IV qs, qt;
            truncate_lanes<true>(4.0f * s, qs);
            truncate_lanes<true>(4.0f * t, qt);
            qs &= 3;
            qt &= 3;
            const IV step_s = (qs == 0) - (qs == 3), step_t = (qt == 0) - (qt == 3);
            const IV own = (IV)texel;
            const IV near = own + step_t * c.texture_width + step_s;
            const IV chosen = ((near >= 0) & (near < c.texel_count)) ? near : own;
            std::memcpy(near_index + j, &chosen, sizeof chosen);
        }
    }

    // Each pixel reads its own destination before writing it, so
    // translucent rules need no copy of the span.
    const uint16_t* const texels = c.texels;
    uint16_t* const out = reinterpret_cast<uint16_t*>(c.pixels + static_cast<ptrdiff_t>(y) * c.pitch) + xl;
    const SwrTint tint = c.tint;
    for (int k = 0; k < count; ++k) {
        const uint32_t neighbour = smoothing ? texels[near_index[k]] : 0u;
        out[k] = static_cast<uint16_t>(pixel_value<L, M>(texels[index[k]], neighbour, out[k], tint));
    }
}

template <class L, SwrPixelMode M, bool Perspective, int N>
struct SmallSpan {
    const SwrSpanContext& context;
    SWR_ISA_TARGET SWR_INLINE void operator()(int y, const SwrSpanEnds& ends) const {
        small_span<L, M, Perspective, N>(context, y, ends);
    }
};

// Lanes enough for every span of a polygon of count corners: 8, 16, or 0
// when it is wider. A span covers at most the corners' columns and, where a
// side's stepped x falls a hair short of a corner, the one left of them.
SWR_ISA_TARGET inline int small_lanes(int count, const SwrRasterEdge* edges) {
    float x_min = edges[0].from->x, x_max = x_min;
    for (int k = 1; k < count; ++k) {
        const float x = edges[k].from->x;
        x_min = x < x_min ? x : x_min;
        x_max = x > x_max ? x : x_max;
    }
    const float width = x_max - x_min;
    return width < 8.0f ? 8 : width < 16.0f ? 16 : 0;
}
