// What the span loops of every path share: the pixel rule applied to one
// fetched texel and the smoothing neighbour. Included inside a namespace of
// the including source, after soft_spans.h, with SWR_ISA_TARGET defined
// (see soft_walk.h). No include guard: one inclusion per namespace.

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
