// What the span loops of every path share: the pixel rule applied to one
// fetched texel and the smoothing neighbour. Included inside a namespace of
// the including source, after soft_spans.h, with SWR_ISA_TARGET defined
// (see soft_walk.h); needs <algorithm>, <cstddef> and <cstring>. No include guard: one inclusion per namespace.

constexpr bool is_smoothed(SwrPixelMode m) {
    return m == SwrPixelMode::smoothed || m == SwrPixelMode::tinted_smoothed;
}

// Modes that leave the pixel untouched where the texel is transparent.
constexpr bool skips_transparent(SwrPixelMode m) {
    return swr_is_translucent_mode(m) || m == SwrPixelMode::keyed || m == SwrPixelMode::tinted_keyed;
}

// Pixels are done in chunks of three simple loops, so the compiler can
// vectorise the coordinate and pixel arithmetic around the texel fetches:
// texel indices first, then the fetches, then the pixel rule. A multiple of
// the widest coordinate vector (8 lanes).
constexpr int CHUNK = 64;

// Where a span's pixels go. It covers `count` columns from floor(x_left);
// `first` of them lie left of the target and `n` inside it, from `out` on.
// Rules read destinations from `destination`: the target itself, or for
// translucent rules a copy of it.
struct SpanPlace {
    int64_t count, first;
    int n;
    uint16_t* out;
    const uint16_t* destination;
};

// Opaque spans cover floor(x_left) to floor(x_right); translucent ones stop
// short of floor(x_right) but keep one pixel. False when nothing of the
// span lies inside the target.
template <bool Translucent>
SWR_ISA_TARGET inline bool place_span(const SwrSpanContext& c, int y, const SwrSpanEnds& e, SpanPlace& at) {
    if (y < 0 || y >= c.height) return false;
    const int64_t xl = swr_floor(e.x_left);
    const int64_t xr = swr_floor(e.x_right);
    at.count = Translucent ? xr - xl : xr - xl + 1;
    if (Translucent && at.count < 1) at.count = 1;
    if (at.count < 1) return false;
    at.first = std::max<int64_t>(0, -xl);
    const int64_t last = std::min<int64_t>(at.count, int64_t{c.width} - xl);
    if (at.first >= last) return false;
    at.n = static_cast<int>(last - at.first);
    at.out = reinterpret_cast<uint16_t*>(c.pixels + static_cast<ptrdiff_t>(y) * c.pitch) + (xl + at.first);
    at.destination = at.out;
    if constexpr (Translucent) {
        std::memcpy(c.span_copy, at.out, static_cast<size_t>(at.n) * sizeof(uint16_t));
        at.destination = c.span_copy;
    }
    return true;
}

// The pixel rule on a fetched texel (and, smoothing, its neighbour across
// the sample's border, or itself where there is none). Modes that skip
// transparent texels give back the destination there.
template <class L, SwrPixelMode M>
SWR_ISA_TARGET inline uint32_t pixel_value(uint32_t texel, uint32_t neighbour, uint32_t destination,
                                           const SwrTint& tint) {
    using enum SwrPixelMode;
    uint32_t value;
    if constexpr (M == plain || M == keyed) {
        value = texel;
    } else if constexpr (M == smoothed) {
        value = swr_average_pixels<L>(texel, neighbour);
    } else if constexpr (M == average) {
        value = swr_average_pixels<L>(texel, destination);
    } else if constexpr (M == additive) {
        value = swr_additive_pixels<L>(texel, destination);
    } else if constexpr (M == tinted_plain || M == tinted_keyed) {
        value = swr_tinted<L>(texel, tint);
    } else if constexpr (M == tinted_smoothed) {
        value = swr_tinted<L>(swr_average_pixels<L>(texel, neighbour), tint);
    } else if constexpr (M == tinted_average) {
        value = swr_tinted_average_pixels<L>(texel, destination, tint);
    } else {
        value = swr_tinted_additive_pixels<L>(texel, destination, tint);
    }
    if constexpr (skips_transparent(M)) return swr_is_opaque<L>(texel) ? value : destination;
    return value;
}

// The index of the texel that smoothing blends with (the texel's own index
// where there is none). Texel indices stay below 2^30, so 32 bits do.
SWR_ISA_TARGET inline uint32_t smoothing_neighbour(uint32_t index, float s, float t, int32_t width,
                                                   int32_t texel_count) {
    const int ds = swr_smoothing_step(swr_truncate(4.0f * s));
    const int dt = swr_smoothing_step(swr_truncate(4.0f * t));
    const int32_t n = static_cast<int32_t>(index) + dt * width + ds;
    return n >= 0 && n < texel_count ? static_cast<uint32_t>(n) : index;
}

// The fetches and the pixel rule for m pixels whose texel indices (and,
// smoothing, neighbour indices) are known; destinations from `destination`.
template <class L, SwrPixelMode M>
SWR_ISA_TARGET inline void write_pixels(uint16_t* out, const uint16_t* destination, int m,
                                        const SwrSpanContext& c, const uint32_t* index,
                                        const uint32_t* near_index) {
    const uint16_t* const texels = c.texels;
    if constexpr (M == SwrPixelMode::plain) {
        // Nothing to compute: fetch straight into the target.
        for (int j = 0; j < m; ++j) out[j] = texels[index[j]];
        return;
    }
    constexpr bool smoothing = is_smoothed(M);
    alignas(32) uint16_t texel[CHUNK];
    alignas(32) uint16_t near_texel[CHUNK];
    for (int j = 0; j < m; ++j) texel[j] = texels[index[j]];
    if constexpr (smoothing)
        for (int j = 0; j < m; ++j) near_texel[j] = texels[near_index[j]];
    const SwrTint tint = c.tint;
    for (int j = 0; j < m; ++j) {
        const uint32_t neighbour = smoothing ? near_texel[j] : 0u;
        out[j] = static_cast<uint16_t>(pixel_value<L, M>(texel[j], neighbour, destination[j], tint));
    }
}
