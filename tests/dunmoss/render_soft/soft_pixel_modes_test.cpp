// Pixel modes through the span loops of both layouts and both families:
// every rule's formula on known texel and destination values, the smoothing
// neighbours, texel wrapping and the perspective division.
#include "dunmoss/render_soft/soft_pixel_modes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dunmoss/render_soft/soft_spans.h"

namespace {

using enum SwrPixelMode;

// A target of one row and a texture of W x H texels.
struct Bench {
    std::vector<uint16_t> target;
    std::vector<uint16_t> texels;
    std::vector<uint16_t> copy;
    SwrSpanContext context{};

    Bench(int width, int texture_width, int texture_height, int log2_width)
        : target(static_cast<size_t>(width)),
          texels(static_cast<size_t>(texture_width * texture_height)),
          copy(static_cast<size_t>(width)) {
        context.pixels = reinterpret_cast<uint8_t*>(target.data());
        context.pitch = 2 * width;
        context.width = width;
        context.height = 1;
        context.texels = texels.data();
        context.mask_u = static_cast<uint32_t>(texture_width - 1);
        context.mask_v = static_cast<uint32_t>(texture_height - 1);
        context.log2_width = log2_width;
        context.texture_width = texture_width;
        context.texel_count = texture_width * texture_height;
        context.tint = {256, 256, 256};
        context.span_copy = copy.data();
    }
    // One span on row 0 from column x0 to x1 with the given coordinates.
    void span(SwrLayout layout, bool perspective, SwrPixelMode mode, float x0, float x1, float s0, float t0,
              float s1, float t1, float w0 = 1.0f, float w1 = 1.0f) {
        const SwrSpanEnds ends{x0, s0, t0, w0, x1, s1, t1, w1};
        swr_span_loop(layout, perspective, mode)(context, 0, ends);
    }
};

const char* name_of(SwrLayout layout) {
    return layout == SwrLayout::rgb555 ? "5-5-5" : "5-6-5";
}

// Values worked out by hand from the channel arithmetic of each rule. The
// 5-5-5 texel 0x9234 and the 5-6-5 texel 0x1234 are opaque; tint factors
// (192, 64, 160) for red, green and blue unless given.
TEST(PixelModes, EveryRuleGivesItsValueInBothFamilies) {
    struct Case {
        SwrLayout layout;
        SwrPixelMode mode;
        uint16_t texel, destination;
        SwrTint tint;
        uint16_t expected;
    };
    constexpr SwrLayout L5 = SwrLayout::rgb555, L6 = SwrLayout::rgb565;
    constexpr SwrTint F = {192, 64, 160};
    const Case cases[] = {
        // Plain writes transparent texels too, flag and all.
        {L5, plain, 0x1234, 0x5555, F, 0x1234},
        {L5, plain, 0x9234, 0x5555, F, 0x9234},
        {L6, plain, 0x1214, 0x5555, F, 0x1214},
        {L5, keyed, 0x7fff, 0x5555, F, 0x5555},
        {L5, keyed, 0x9234, 0x5555, F, 0x9234},
        {L6, keyed, 0xffdf, 0x5555, F, 0x5555},
        {L6, keyed, 0x0020, 0x5555, F, 0x0020},
        {L5, average, 0xffff, 0x0000, F, 0x3def},
        {L5, average, 0x9234, 0x5a5a, F, 0x3637},
        {L5, average, 0x1234, 0x5a5a, F, 0x5a5a},
        {L6, average, 0xffff, 0x0000, F, 0x7bcf},
        {L6, average, 0x1234, 0x5a5a, F, 0x3217},
        {L6, average, 0x1214, 0x5a5a, F, 0x5a5a},
        {L5, additive, 0xffff, 0x7fff, F, 0x7fff},
        {L5, additive, 0x8000, 0xffff, F, 0x7fff},  // D's colour, its flag cleared
        {L5, additive, 0x9234, 0x5a5a, F, 0x635f},
        {L5, additive, 0x7fff, 0x5a5a, F, 0x5a5a},
        {L6, additive, 0xffff, 0x7fff, F, 0xf7df},
        {L6, additive, 0x1234, 0x5a5a, F, 0x635f},
        {L5, tinted_plain, 0xffff, 0x5555, {256, 128, 0}, 0x7de0},
        {L5, tinted_plain, 0x1234, 0x5555, F, 0x0c8c},
        {L6, tinted_plain, 0xffff, 0x5555, {256, 128, 0}, 0xfbe0},  // green's low bit may be set
        {L6, tinted_plain, 0x1234, 0x5555, F, 0x088c},
        {L5, tinted_keyed, 0x7fff, 0x5555, F, 0x5555},
        {L5, tinted_keyed, 0x9234, 0x5555, F, 0x0c8c},
        {L6, tinted_keyed, 0x1214, 0x5555, F, 0x5555},
        {L6, tinted_keyed, 0x1234, 0x5555, F, 0x088c},
        {L5, tinted_average, 0x9234, 0x5a5a, F, 0x288e},
        {L5, tinted_average, 0x1234, 0x5a5a, F, 0x5a5a},
        {L6, tinted_average, 0x1234, 0x5a5a, F, 0x208e},
        {L5, tinted_additive, 0xffff, 0xffff, {128, 128, 128}, 0x7fff},
        {L5, tinted_additive, 0x9234, 0x5a5a, F, 0x4d1c},
        {L5, tinted_additive, 0x1234, 0x5a5a, F, 0x5a5a},
        {L6, tinted_additive, 0xffff, 0xffff, {128, 128, 128}, 0xffdf},
        {L6, tinted_additive, 0x1234, 0x5a5a, F, 0x491c},
    };
    for (const Case& c : cases) {
        for (const bool perspective : {false, true}) {
            SCOPED_TRACE(std::string(name_of(c.layout)) + " mode " +
                         std::to_string(static_cast<int>(c.mode)) + " texel " + std::to_string(c.texel) +
                         (perspective ? " perspective" : " affine"));
            Bench b(4, 1, 1, 0);
            b.texels[0] = c.texel;
            b.context.tint = c.tint;
            b.target = {0x1111, c.destination, 0x2222, 0x3333};
            // One pixel at column 1, in every mode.
            b.span(c.layout, perspective, c.mode, 1.0f, 1.5f, 0.0f, 0.0f, 0.0f, 0.0f);
            EXPECT_EQ(b.target[1], c.expected);
            EXPECT_EQ(b.target[0], 0x1111);
            EXPECT_EQ(b.target[2], 0x2222);
        }
    }
}

// A sample near its texel's border is averaged with the neighbour across
// it, in memory order; outside the level the texel stands alone.
TEST(PixelModes, SmoothingBlendsWithTheNeighbourOfItsQuarter) {
    constexpr int TW = 8, TH = 16;
    struct Case {
        std::string name;
        float s, t;
        int column, row;  // of the sample
        int neighbour;    // texel index, or -1 for none
    };
    const std::vector<Case> cases = {
        {"middle quarters: alone", 5.3f, 7.6f, 5, 7, -1},
        {"first quarter of s: column to the left", 5.1f, 7.6f, 5, 7, 7 * TW + 4},
        {"last quarters of both: one right, one down", 5.9f, 7.9f, 5, 7, 8 * TW + 6},
        {"top-left texel, first quarters: outside", 0.1f, 0.1f, 0, 0, -1},
        {"end of a row: the next row's first texel", 7.9f, 0.5f, 7, 0, 1 * TW + 0},
        {"last texel, last quarters: outside", 7.9f, 15.9f, 7, 15, -1},
        {"first quarter of t: row above", 2.5f, 3.1f, 2, 3, 2 * TW + 2},
    };
    for (const SwrLayout layout : {SwrLayout::rgb555, SwrLayout::rgb565}) {
        const uint32_t average_mask = layout == SwrLayout::rgb555 ? 0x7bdf : 0xf79f;
        for (const SwrPixelMode mode : {smoothed, tinted_smoothed}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(name_of(layout)) + " " + c.name);
                Bench b(1, TW, TH, 3);
                for (int i = 0; i < TW * TH; ++i)
                    b.texels[static_cast<size_t>(i)] = static_cast<uint16_t>(0x8421 * (i + 3));
                b.span(layout, false, mode, 0.0f, 0.0f, c.s, c.t, c.s, c.t);
                const uint32_t t0 = b.texels[static_cast<size_t>(c.row * TW + c.column)] & average_mask;
                const uint32_t expected =
                    c.neighbour < 0 ? t0
                                    : (t0 + (b.texels[static_cast<size_t>(c.neighbour)] & average_mask)) >> 1;
                // Factors of 256 keep every channel, apart from the flag.
                const uint32_t flag_clear = layout == SwrLayout::rgb555 ? 0x7fff : 0xffdf;
                EXPECT_EQ(b.target[0], mode == smoothed ? expected : (expected & flag_clear));
            }
        }
    }
}

// Texel coordinates truncate toward zero and the masks repeat the texture.
TEST(PixelModes, TexelCoordinatesTruncateTowardZeroAndWrap) {
    struct Case {
        float s, t;
        int column, row;
    };
    const Case cases[] = {
        {-0.5f, 0.5f, 0, 0},  {-1.5f, 0.5f, 7, 0}, {8.25f, 0.0f, 0, 0},
        {3.75f, -2.5f, 3, 2}, {3.0f, 9.0f, 3, 1},  {-8.5f, 6.0f, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.s) + ", " + std::to_string(c.t));
        Bench b(1, 8, 4, 3);
        for (int i = 0; i < 32; ++i) b.texels[static_cast<size_t>(i)] = static_cast<uint16_t>(0x8000 | i);
        b.span(SwrLayout::rgb555, false, plain, 0.0f, 0.0f, c.s, c.t, c.s, c.t);
        EXPECT_EQ(b.target[0], 0x8000 | (c.row * 8 + c.column));
    }
}

// Affine spans step the coordinates evenly; perspective spans divide by
// the stepped w at every pixel, exactly at the first.
TEST(PixelModes, PerspectiveSpansDivideAtEveryPixel) {
    struct Case {
        bool perspective;
        std::vector<int> columns;
    };
    const Case cases[] = {
        {false, {1, 2, 2, 3}},
        {true, {3, 4, 7, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perspective ? "perspective" : "affine");
        Bench b(4, 16, 1, 4);
        for (int i = 0; i < 16; ++i) b.texels[static_cast<size_t>(i)] = static_cast<uint16_t>(0x8000 | i);
        // Four pixels; s / w runs from 3 to 16, s from 1.5 to 4.
        b.span(SwrLayout::rgb565, c.perspective, plain, 0.0f, 3.0f, 1.5f, 0.0f, 4.0f, 0.0f, 0.5f, 0.25f);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(b.target[static_cast<size_t>(x)], 0x8000 | c.columns[static_cast<size_t>(x)]) << x;
    }
}

// Opaque spans cover both end columns, translucent ones exclude the right
// one but never draw less than one pixel; the texture steps by
// (right - left) / count.
TEST(PixelModes, SpanWidthsAndStepsOfOpaqueAndTranslucentSpans) {
    struct Case {
        SwrPixelMode mode;
        float x0, x1;
        std::vector<int> columns;  // texel column written at target columns 0.. (-1: untouched)
    };
    const Case cases[] = {
        {plain, 2.0f, 5.0f, {-1, -1, 0, 2, 4, 6, -1, -1}},     // 4 pixels, s 0..8: step 2
        {additive, 2.0f, 6.0f, {-1, -1, 0, 2, 4, 6, -1, -1}},  // 4 pixels too
        {plain, 3.7f, 3.2f, {-1, -1, -1, 0, -1, -1, -1, -1}},
        {average, 3.0f, 3.9f, {-1, -1, -1, 0, -1, -1, -1, -1}},
        {average, 6.5f, 9.0f, {-1, -1, -1, -1, -1, -1, 0, 2}},  // cut at the target's edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " " + std::to_string(c.x0));
        Bench b(8, 16, 1, 4);
        for (int i = 0; i < 16; ++i)
            b.texels[static_cast<size_t>(i)] = static_cast<uint16_t>(0x8000 | i << 10);
        std::fill(b.target.begin(), b.target.end(), 0);
        b.span(SwrLayout::rgb555, false, c.mode, c.x0, c.x1, 0.0f, 0.0f, 8.0f, 0.0f);
        for (int x = 0; x < 8; ++x) {
            const int column = c.columns[static_cast<size_t>(x)];
            uint16_t expected = 0;
            if (column >= 0) {
                const uint16_t texel = b.texels[static_cast<size_t>(column)];
                expected = c.mode == plain ? texel
                           : c.mode == average
                               ? static_cast<uint16_t>(swr_average_pixels<SwrPixels555>(texel, 0))
                               : static_cast<uint16_t>(swr_additive_pixels<SwrPixels555>(texel, 0));
            }
            EXPECT_EQ(b.target[static_cast<size_t>(x)], expected) << x;
        }
    }
}

}  // namespace
