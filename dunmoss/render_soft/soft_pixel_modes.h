// What one pixel of a textured polygon span becomes: the plain, keyed,
// smoothed, average and additive rules, each with or without tinting, in the
// two 16-bit layouts. Texels and target pixels share the display's layout;
// one bit of a texel marks it opaque. The rules are inline so that the span
// loops, built once per layout, compile them into their inner loops.
#pragma once

#include <cstdint>

// Constants of a layout. Green "as 5 bits" is the field the averaging masks
// and the additive rule see; the tinting green field is the whole green of
// the layout (6 bits on 5-6-5, the lowest of them being the opaque flag).
struct SwrPixels555 {
    static constexpr uint32_t opaque = 0x8000;
    static constexpr uint32_t red = 0x7c00;
    static constexpr int red_shift = 10;
    static constexpr uint32_t green5 = 0x03e0;
    static constexpr int green5_shift = 5;
    static constexpr uint32_t tint_green = 0x03e0;
    static constexpr int tint_green_shift = 5;
    static constexpr uint32_t blue = 0x001f;
    static constexpr uint32_t colour = 0x7fff;   // everything but the flag
    static constexpr uint32_t average = 0x7bdf;  // lowest red and green bits and the flag cleared
    static constexpr uint32_t half = 0x3def;     // after a shift right by one
};

struct SwrPixels565 {
    static constexpr uint32_t opaque = 0x0020;
    static constexpr uint32_t red = 0xf800;
    static constexpr int red_shift = 11;
    static constexpr uint32_t green5 = 0x07c0;
    static constexpr int green5_shift = 6;
    static constexpr uint32_t tint_green = 0x07e0;
    static constexpr int tint_green_shift = 5;
    static constexpr uint32_t blue = 0x001f;
    static constexpr uint32_t colour = 0xffdf;
    static constexpr uint32_t average = 0xf79f;
    static constexpr uint32_t half = 0x7bcf;
};

inline constexpr uint32_t SWR_CHANNEL_MAX = 31;

// The span loops of one family, chosen per polygon in this order: tinted or
// not; translucency (additive, else average); keyed; magnified (smoothed);
// plain.
enum class SwrPixelMode {
    plain,
    keyed,
    smoothed,
    average,
    additive,
    tinted_plain,
    tinted_keyed,
    tinted_smoothed,
    tinted_average,
    tinted_additive,
};
inline constexpr int SWR_PIXEL_MODE_COUNT = 10;

// Tint factors of red, green and blue: 0 to 256 in steps of 32, never 224;
// 256 keeps a channel.
struct SwrTint {
    uint32_t red, green, blue;
};

// What selects a polygon's pixel mode.
struct SwrModeInputs {
    bool tinted;
    bool translucent;  // average or additive
    bool additive;
    bool keyed;
    bool magnified;
};

// The pixel mode of a polygon (inline: the set-up asks it for every one).
constexpr SwrPixelMode swr_pixel_mode(const SwrModeInputs& in) {
    // Translucent spans skip transparent texels themselves and ignore
    // magnification; keyed spans ignore magnification too.
    SwrPixelMode untinted = SwrPixelMode::plain;
    if (in.translucent)
        untinted = in.additive ? SwrPixelMode::additive : SwrPixelMode::average;
    else if (in.keyed)
        untinted = SwrPixelMode::keyed;
    else if (in.magnified)
        untinted = SwrPixelMode::smoothed;
    if (!in.tinted) return untinted;
    switch (untinted) {
        case SwrPixelMode::keyed:
            return SwrPixelMode::tinted_keyed;
        case SwrPixelMode::smoothed:
            return SwrPixelMode::tinted_smoothed;
        case SwrPixelMode::average:
            return SwrPixelMode::tinted_average;
        case SwrPixelMode::additive:
            return SwrPixelMode::tinted_additive;
        default:
            return SwrPixelMode::tinted_plain;
    }
}

// Average and additive spans blend with the destination and skip
// transparent texels.
constexpr bool swr_is_translucent_mode(SwrPixelMode m) {
    return m == SwrPixelMode::average || m == SwrPixelMode::additive || m == SwrPixelMode::tinted_average ||
           m == SwrPixelMode::tinted_additive;
}

template <class L>
constexpr bool swr_is_opaque(uint32_t texel) {
    return (texel & L::opaque) != 0;
}

// 50% of texel and destination.
template <class L>
constexpr uint32_t swr_average_pixels(uint32_t t, uint32_t d) {
    return ((t & L::average) + (d & L::average)) >> 1;
}

constexpr uint32_t swr_field(uint32_t pixel, uint32_t mask, int shift) {
    return (pixel & mask) >> shift;
}

constexpr uint32_t swr_saturate(uint32_t channel) {
    return channel < SWR_CHANNEL_MAX ? channel : SWR_CHANNEL_MAX;
}

// The texel at half brightness added to the destination, each channel
// saturated; the flag of the result is 0.
template <class L>
constexpr uint32_t swr_additive_pixels(uint32_t t, uint32_t d) {
    const uint32_t s = (t >> 1) & L::half;
    const uint32_t dc = d & L::colour;
    const uint32_t r = swr_saturate(swr_field(s, L::red, L::red_shift) + swr_field(dc, L::red, L::red_shift));
    const uint32_t g =
        swr_saturate(swr_field(s, L::green5, L::green5_shift) + swr_field(dc, L::green5, L::green5_shift));
    const uint32_t b = swr_saturate((s & L::blue) + (dc & L::blue));
    return r << L::red_shift | g << L::green5_shift | b;
}

// Smoothing (magnified polygons) averages a sample near its texel's border
// with the neighbour across that border: swr_average_pixels of the texel and
// the texel index + step(t) x width + step(s), in memory order (a step in s
// at the end of a row reaches the next row). Outside the level the texel is
// its own neighbour, which leaves texel AND average mask. The step comes
// from the quarter of its texel a coordinate lies in, given as
// trunc(4 x coordinate): -1 in the first quarter, +1 in the last.
constexpr int swr_smoothing_step(int32_t quarters) {
    const int32_t q = quarters & 3;
    return q == 0 ? -1 : (q == 3 ? 1 : 0);
}

// Tinting of an opaque rule's result: each channel times its factor / 256.
// A channel of at most 6 bits times at most 256 fits 16 bits, so the
// products are formed in 16 bits (one packed multiply per channel).
constexpr uint16_t swr_tint_channel(uint32_t channel, uint32_t factor) {
    return static_cast<uint16_t>(
        static_cast<uint16_t>(static_cast<uint16_t>(channel) * static_cast<uint16_t>(factor)) >> 8);
}

template <class L>
constexpr uint32_t swr_tinted(uint32_t p, const SwrTint& f) {
    p &= L::colour;
    const uint32_t r = swr_tint_channel(swr_field(p, L::red, L::red_shift), f.red);
    const uint32_t g = swr_tint_channel(swr_field(p, L::tint_green, L::tint_green_shift), f.green);
    const uint32_t b = swr_tint_channel(p & L::blue, f.blue);
    return r << L::red_shift | g << L::tint_green_shift | b;
}

// The average, then tinted as a whole word for red and by field for green
// and blue.
template <class L>
constexpr uint32_t swr_tinted_average_pixels(uint32_t t, uint32_t d, const SwrTint& f) {
    const uint32_t a = swr_average_pixels<L>(t, d);
    const uint32_t r = ((a * f.red) >> 8) & L::red;
    const uint32_t g = (((a & L::green5) * f.green) >> 8) & L::green5;
    const uint32_t b = ((a & L::blue) * f.blue) >> 8;
    return r | g | b;
}

// Texel and destination added at full strength, then tinted, saturated.
template <class L>
constexpr uint32_t swr_tinted_additive_pixels(uint32_t t, uint32_t d, const SwrTint& f) {
    const uint32_t tc = t & L::colour;
    const uint32_t dc = d & L::colour;
    const uint32_t r = swr_saturate(
        (swr_field(tc, L::red, L::red_shift) + swr_field(dc, L::red, L::red_shift)) * f.red >> 8);
    const uint32_t g = swr_saturate(
        (swr_field(tc, L::green5, L::green5_shift) + swr_field(dc, L::green5, L::green5_shift)) * f.green >>
        8);
    const uint32_t b = swr_saturate(((tc & L::blue) + (dc & L::blue)) * f.blue >> 8);
    return r << L::red_shift | g << L::green5_shift | b;
}
