// The software renderer's 2D operations on a 32 x 32 screen in both display
// layouts, compared pixel for pixel with pictures written here: runs, lines,
// pattern runs, the one-pass polygon fill, the blit kinds, blending, scaling,
// and the engine's clipped primitives drawn through the operation table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/graphics/draw2d.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/render_soft/soft_2d.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "dunmoss/render_soft/soft_local.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/scene/graphics_setup.h"
#include "platform/display.h"
#include "platform/window.h"
#include "support/soft_screen.h"

// Stands outside the unnamed namespace so that it has external linkage and can be linked to from
// other translation units. It makes the software driver the one this program registers, so the
// operation table used below is the software renderer's.
void register_program_drivers() { soft_register_driver(); }

namespace {

constexpr int S = 32;

// Members run blue, green, red, alpha. The channels of ink are multiples of 8, so packing them to
// 5 bits drops no set bits and both layouts hold the colour exactly.
const sColour black = {0, 0, 0, 255};
const sColour ink = {0x40, 0xC0, 0xF8, 255};

// Pictures: one character a pixel, '.' the background, '#' the ink; rows
// and columns left out are background.
using Picture = std::vector<std::string>;

struct ClipWindow {
    int left, right, top, bottom;
};

// draw is a plain function pointer, so the lambdas given for it capture nothing and reach ink and
// graphics_ops as globals. what goes into the failure trace.
struct DrawCase {
    const char* what;
    void (*draw)();
    Picture expected;
};

// Runs each test once per display layout, with a window, a screen and a full graphics setup of its
// own. The drawing calls act on the current render target or on surfaces a test makes; the checks
// then lock the surface, read its 16-bit pixels and compare them with a picture or with values
// packed by the surface's own format, so one expectation serves both layouts.
class Soft2d : public ::testing::TestWithParam<PlatPixelLayout> {
protected:
    static void SetUpTestSuite() { soft_screen::go_headless(); }
    // The order matters: the layout is chosen before set_up() builds the screen, and the render
    // target is picked up after it. ASSERT stops at the first failed step, since the later steps
    // and the test body would use what it failed to make.
    void SetUp() override {
        window = soft_screen::open_window("2d", S, S);
        ASSERT_NE(window, nullptr);
        plat_display_set_layout(GetParam());
        ASSERT_EQ(soft_screen::set_up(S, S), 1);
        ASSERT_EQ(graphics_state.config.width, S);
        screen = swr_kept.render_target;
        graphics_ops.clear_rows(0, S - 1, &black);
    }
    // Undoes SetUp in reverse: the graphics go before the window they draw in. The layout is a
    // process-wide setting, so it is put back to 5-6-5 for whatever test runs next.
    void TearDown() override {
        tidyup_graphics();
        plat_display_set_layout(PlatPixelLayout::rgb565);
        plat_destroy_window(window);
    }

    bool five_five_five() const { return GetParam() == PlatPixelLayout::rgb555; }
    // The top bit of a 5-5-5 pixel lies outside the colour channels. A 5-6-5 pixel has no spare
    // bit, so 0x0020, the lowest bit of green, serves instead.
    uint16_t transparency_bit() const { return five_five_five() ? 0x8000 : 0x0020; }
    static uint16_t value_of(const sSurface* surface, sColour colour) {
        return static_cast<uint16_t>(surface->format.pack(surface, colour));
    }

    // The whole level 0 of a surface, row after row.
    static std::vector<uint16_t> read(sSurface* surface) {
        // The driver may still hold its own lock on the screen after drawing, so that one is
        // released before the store is locked here.
        if (surface == swr_kept.render_target) swr_release_screen_lock();
        sSurfaceLock lock{};
        lock.flags = LOCK_READ | LOCK_WHOLE_LEVEL;
        std::vector<uint16_t> pixels;
        // ASSERT macros need a function that returns void, so a failed lock is reported with
        // ADD_FAILURE and gives an empty vector.
        if (!swr_lock_surface_store(surface, &lock)) {
            ADD_FAILURE() << "surface not readable";
            return pixels;
        }
        for (int y = 0; y < lock.height; ++y) {
            // pitch counts bytes and may be larger than a row's pixels need, so the row start is
            // found in bytes first and then read as 16-bit values. Copying lock.width pixels
            // leaves any padding out.
            const auto* row = reinterpret_cast<const uint16_t*>(lock.pixels + y * lock.pitch);
            pixels.insert(pixels.end(), row, row + lock.width);
        }
        swr_unlock_surface_store(&lock);
        return pixels;
    }
    static void write(sSurface* surface, const std::vector<uint16_t>& pixels) {
        if (surface == swr_kept.render_target) swr_release_screen_lock();
        sSurfaceLock lock{};
        lock.flags = LOCK_WRITE | LOCK_WHOLE_LEVEL;
        ASSERT_EQ(swr_lock_surface_store(surface, &lock), 1);
        // The loop below indexes pixels by the locked size, so the vector must hold exactly one
        // value for each pixel.
        ASSERT_EQ(pixels.size(), static_cast<size_t>(lock.width) * lock.height);
        for (int y = 0; y < lock.height; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(lock.pixels + y * lock.pitch);
            for (int x = 0; x < lock.width; ++x) row[x] = pixels[y * lock.width + x];
        }
        swr_unlock_surface_store(&lock);
    }

    // The screen as a picture: '.' background, '#' ink, '?' anything else.
    Picture screen_picture() {
        const std::vector<uint16_t> pixels = read(screen);
        const uint16_t background = value_of(screen, black), drawn = value_of(screen, ink);
        Picture picture;
        for (int y = 0; y < S; ++y) {
            std::string row;
            for (int x = 0; x < S; ++x) {
                const uint16_t p = pixels[y * S + x];
                row += p == background ? '.' : p == drawn ? '#' : '?';
            }
            picture.push_back(row);
        }
        return picture;
    }
    static Picture padded(const Picture& given) {
        // The given picture is laid over a full background. It must not exceed S rows or S
        // columns, since full[y][x] is not range checked.
        Picture full(S, std::string(S, '.'));
        for (size_t y = 0; y < given.size(); ++y)
            for (size_t x = 0; x < given[y].size(); ++x) full[y][x] = given[y][x];
        return full;
    }
    // Joins the rows into one string, because gtest prints a line-by-line difference for unequal
    // multi-line strings. The leading newline starts the picture on a line of its own, so its
    // columns line up.
    static std::string shown(const Picture& picture) {
        std::string text = "\n";
        for (const std::string& row : picture) text += row + "\n";
        return text;
    }
    void expect_screen(const Picture& expected) {
        EXPECT_EQ(shown(screen_picture()), shown(padded(expected)));
    }

    // pixels must hold width · height values in the surface's own 16-bit layout; they go in
    // unconverted. The caller owns the surface and destroys it. A failed creation is reported and
    // gives null, since ASSERT cannot be used in a function that returns a value.
    sSurface* make_surface(uint16_t flags, int width, int height, const std::vector<uint16_t>& pixels) {
        sSurface* surface = create_surface(flags, width, height, 0, 0, nullptr, nullptr);
        EXPECT_NE(surface, nullptr);
        if (surface) write(surface, pixels);
        return surface;
    }

    // Each case draws on a cleared screen within the clip window; the whole
    // screen is the window again afterwards.
    void run_cases(const std::vector<DrawCase>& cases, const ClipWindow& clip = {0, S - 1, 0, S - 1}) {
        for (const DrawCase& c : cases) {
            SCOPED_TRACE(c.what);
            graphics_ops.clear_rows(0, S - 1, &black);
            set_clip_window(clip.left, clip.right, clip.top, clip.bottom);
            c.draw();
            expect_screen(c.expected);
            set_clip_window(0, S - 1, 0, S - 1);
        }
    }

    PlatWindow* window = nullptr;
    sSurface* screen = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Layouts, Soft2d, ::testing::Values(PlatPixelLayout::rgb565, PlatPixelLayout::rgb555),
                         [](const auto& info) {
                             return info.param == PlatPixelLayout::rgb555 ? std::string("rgb555")
                                                                          : std::string("rgb565");
                         });

TEST_P(Soft2d, DriverRunsLinesAndRectanglesIncludeBothEnds) {
    // Ends are inclusive: a run from 5 to 8 is four pixels. The highest of the sixteen pattern
    // bits is the leftmost pixel, so 0x8001 from column 3 marks columns 3 and 18, and a length of
    // 20 adds nothing as the bits do not repeat. With length 8, 0xA5F0 uses just 0xA5 = 10100101.
    const std::vector<DrawCase> cases = {
        {"run of one", [] { graphics_ops.put_hline(5, 5, 1, &ink); }, {"", ".....#"}},
        {"run of four", [] { graphics_ops.put_hline(5, 8, 2, &ink); }, {"", "", ".....####"}},
        {"flat line", [] { graphics_ops.put_line(0, 0, 3, 0, &ink); }, {"####"}},
        {"upright line", [] { graphics_ops.put_line(0, 0, 0, 3, &ink); }, {"#", "#", "#", "#"}},
        {"shallow line", [] { graphics_ops.put_line(2, 0, 5, 1, &ink); }, {"..##", "....##"}},
        {"steep line upward", [] { graphics_ops.put_line(0, 6, 2, 0, &ink); },
         {"..#", "..#", ".#", ".#", ".#", "#", "#"}},
        {"pattern first and last",
         [] { graphics_ops.put_pattern_hline(3, 4, 16, 0x8001, &ink); },
         {"", "", "", "", "...#..............#"}},
        {"pattern stops at sixteen",
         [] { graphics_ops.put_pattern_hline(3, 4, 20, 0x8001, &ink); },
         {"", "", "", "", "...#..............#"}},
        {"pattern bits", [] { graphics_ops.put_pattern_hline(0, 0, 8, 0xA5F0, &ink); }, {"#.#..#.#"}},
        {"3D points at whole pixels", [] {
             // Vertex positions are in quarter pixels and round down: 13 / 4 gives column 3 and 6
             // / 4 gives row 1. Rounding -1 toward zero would put the second point in column 0 and
             // draw it at (0, 1).
             DriverVertex v[3] = {};
             v[0].x = 13, v[0].y = 6, v[0].colour = ink;  // (3, 1)
             v[1].x = -1, v[1].y = 6, v[1].colour = ink;  // column -1: dropped
             v[2].x = 127, v[2].y = 3, v[2].colour = ink;  // (31, 0)
             swr_draw_3d_points(3, v);
         },
         {"...............................#", "...#"}},
        // Three vertices make one line: the odd one has no partner.
        {"3D lines in pairs", [] {
             // Runs right to left from (8, 2) to (2, 2), both ends drawn, which makes seven
             // pixels. The third vertex lies at (5, 0), so row 0 would show it if it were used.
             DriverVertex v[3] = {};
             v[0].x = 4 * 8, v[0].y = 4 * 2, v[0].colour = ink;
             v[1].x = 4 * 2, v[1].y = 4 * 2, v[1].colour = ink;
             v[2].x = 4 * 5, v[2].y = 0, v[2].colour = ink;
             swr_draw_3d_lines(3, v);
         },
         {"", "", "..#######"}},
        {"rectangle of 3 x 2", [] { graphics_ops.put_rect(1, 1, 3, 2, &ink); }, {"", ".###", ".###"}},
        {"pixels", [] {
             const GfxPoint points[] = {{0, 0}, {31, 3}, {4, 2}};
             const sColour* colours[] = {&ink, &ink, &ink};
             graphics_ops.put_pixels(3, points, colours);
         },
         {"#", "", "....#", "...............................#"}},
    };
    run_cases(cases);
}

TEST_P(Soft2d, RectangleFillCoversElevenByEleven) {
    // The last two arguments are the far corner and not a size, so columns and rows 0 to 10 are
    // filled, 11 · 11 = 121 pixels.
    graphics_ops.put_rect(0, 0, 10, 10, &ink);
    const std::vector<uint16_t> pixels = read(screen);
    int count = 0;
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const bool inside = x <= 10 && y <= 10;
            count += inside;
            EXPECT_EQ(pixels[y * S + x], inside ? value_of(screen, ink) : value_of(screen, black));
        }
    EXPECT_EQ(count, 121);
}

// Row k of the triangle (0, 0), (10, 10), (0, 10) runs from column 0 to
// (65535 + k * 10 * 5958) >> 16, 5958 being 65536 / 11 rounded: an edge of
// height h steps by dx / (h + 1). Row 10 stays empty.
TEST_P(Soft2d, PolygonFillPairsEdgesThroughTheStack) {
    const GfxPoint triangle[] = {{0, 0}, {10, 10}, {0, 10}};
    graphics_ops.put_polygon(3, triangle, &ink);
    Picture expected;
    // Row 0 gives 65535 >> 16 = 0, one pixel; row 1 gives 125115 >> 16 = 1, two pixels; row 9
    // gives 601755 >> 16 = 9, ten pixels. Starting at 65535 instead of 0 is what lets row 1 reach
    // column 1, as 59580 >> 16 is still 0.
    for (int k = 0; k < 10; ++k) expected.push_back(std::string(((65535 + 59580 * k) >> 16) + 1, '#'));
    expect_screen(expected);

    graphics_ops.clear_rows(0, S - 1, &black);
    const GfxPoint flat[] = {{2, 5}, {10, 5}, {6, 5}};
    graphics_ops.put_polygon(3, flat, &ink);
    expect_screen({"", "", "", "", "", "..#########"});

    // A diamond: the left edges go up, the right ones down; the bottom
    // corner's row is drawn, as rows are wherever an upward edge starts.
    graphics_ops.clear_rows(0, S - 1, &black);
    // The left edge climbs from (0, 8) by 8 / 9 of a column a row, so by row 0 it has moved 8 · 8
    // / 9 = 7.1 columns; the top row therefore covers columns 7 and 8.
    const GfxPoint diamond[] = {{8, 0}, {16, 8}, {8, 16}, {0, 8}};
    graphics_ops.put_polygon(4, diamond, &ink);
    expect_screen({
        ".......##",
        "......####",
        ".....######",
        "....########",
        "...##########",
        "..############",
        ".##############",
        "################",
        "#################",
        ".################",
        "..##############",
        "...############",
        "....##########",
        ".....########",
        "......######",
        ".......####",
        "........##",
    });

    // Corners outside the target are refused, never written.
    graphics_ops.clear_rows(0, S - 1, &black);
    const GfxPoint outside[] = {{0, 0}, {40, 5000}, {0, 5000}};
    graphics_ops.put_polygon(3, outside, &ink);
    expect_screen({});
}

// A render target taller than the largest display mode: the polygon stack
// and the reciprocal table follow it.
TEST_P(Soft2d, PolygonBuffersFollowTheRenderTarget) {
    constexpr int tall = 1200;
    sSurface* target = create_surface(0, 8, tall, 0, 0, nullptr, nullptr);
    ASSERT_NE(target, nullptr);
    // The call returns the target it replaces, which is kept to be put back. Changing the target
    // is also what makes the driver's buffers grow, checked on the next line before the fill
    // relies on them.
    sSurface* previous = graphics_ops.set_render_target(target);
    ASSERT_GE(swr_buffers.height, tall);
    const GfxPoint strip[] = {{0, 0}, {7, 0}, {7, tall - 1}, {0, tall - 1}};
    graphics_ops.put_polygon(4, strip, &ink);
    // Put back before target is read and destroyed, so the driver is not left drawing on a freed
    // surface.
    graphics_ops.set_render_target(previous);
    const std::vector<uint16_t> pixels = read(target);
    const uint16_t drawn = value_of(target, ink);
    int rows = 0;
    for (int y = 0; y < tall; ++y) rows += pixels[y * 8] == drawn && pixels[y * 8 + 7] == drawn;
    EXPECT_EQ(rows, tall - 1);  // the last row closes the outline and stays empty
    destroy_surface(target);
}

TEST_P(Soft2d, TransparentBlitsFollowTheSurfaceKinds) {
    const uint16_t bit = transparency_bit();
    // Source row: zero, the 5-5-5 transparency bit alone, a colour with the
    // layout's bit, the same colour without it.
    const std::vector<uint16_t> source_row = {0x0000, 0x8000, static_cast<uint16_t>(0x4210 | bit),
                                              static_cast<uint16_t>(0x4210 & ~bit)};
    // Differs from the four source values in both layouts, so a pixel that was not copied can be
    // told apart.
    const uint16_t fill = 0x1111;
    struct Case {
        const char* what;
        uint16_t source_flags, destination_flags;
        int flags;
        std::vector<bool> copied;
    };
    // With flag 1, keyed and plain sources skip zero pixels, while texture to texture copies just
    // the pixels with the transparency bit set; the lone 0x8000 has that bit in 5-5-5 but not in
    // 5-6-5. Mixing a texture with a plain surface copies nothing under that flag, while flags of
    // 0 copy all four pixels.
    const Case cases[] = {
        {"keyed to plain", SURFACE_KEYED, 0, 1, {false, true, true, true}},
        {"plain to plain", 0, 0, 1, {false, true, true, true}},
        {"texture to texture", SURFACE_TEXTURE, SURFACE_TEXTURE, 1,
         {false, five_five_five(), true, false}},
        {"texture to plain", SURFACE_TEXTURE, 0, 1, {false, false, false, false}},
        {"plain to texture", 0, SURFACE_TEXTURE, 1, {false, false, false, false}},
        {"texture to plain, opaque", SURFACE_TEXTURE, 0, 0, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sSurface* source = make_surface(c.source_flags, 4, 1, source_row);
        sSurface* destination = make_surface(c.destination_flags, 6, 2, std::vector<uint16_t>(12, fill));
        const GfxRect rect{0, 0, 4, 1};
        graphics_ops.blit_prim(source, 0, &rect, destination, 0, 1, 1, c.flags);
        std::vector<uint16_t> expected(12, fill);
        for (int i = 0; i < 4; ++i)
            if (c.copied[i]) expected[6 + 1 + i] = source_row[i];
        EXPECT_EQ(read(destination), expected);
        destroy_surface(source);
        destroy_surface(destination);
    }
}

TEST_P(Soft2d, BlitToTheScreenCopiesTheRectangleUnconverted) {
    std::vector<uint16_t> pixels(16);
    for (int i = 0; i < 16; ++i) pixels[i] = static_cast<uint16_t>(0x0101 * (i + 1));
    sSurface* source = make_surface(SURFACE_KEYED, 4, 4, pixels);
    // A rectangle is x, y, width, height. Two columns from 30 and three rows from 29 end exactly
    // at column 31 and row 31, the last that fit.
    const GfxRect rect{1, 1, 2, 3};
    graphics_ops.blit_fx_prim(source, 0, &rect, screen, 0, 30, 29, 1);
    std::vector<uint16_t> expected(S * S, value_of(screen, black));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) expected[(29 + y) * S + 30 + x] = pixels[(1 + y) * 4 + 1 + x];
    EXPECT_EQ(read(screen), expected);

    // A rectangle reaching past either surface is refused whole.
    const GfxRect too_wide{2, 0, 4, 1};
    graphics_ops.blit_prim(source, 0, &too_wide, screen, 0, 0, 0, 0);
    graphics_ops.blit_prim(source, 0, &rect, screen, 0, 31, 0, 0);
    EXPECT_EQ(read(screen), expected);
    destroy_surface(source);
}

// Through the engine's wrapper the copy is cut to the clip window first;
// the keyed sprite's zero pixels leave the screen as it was.
TEST_P(Soft2d, WrappedTransparentBlitIsCutToTheClipWindow) {
    const uint16_t on = value_of(screen, ink);
    std::vector<uint16_t> ring(36, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            if (x == 0 || y == 0 || x == 5 || y == 5) ring[y * 6 + x] = on;
    sSurface* sprite = make_surface(SURFACE_KEYED, 6, 6, ring);
    set_clip_window(3, 28, 2, 29);
    // At (1, 0) the 6 x 6 ring covers columns 1 to 6 and rows 0 to 5, of which columns 3 to 6 and
    // rows 2 to 5 remain: part of the right and bottom sides. The second copy loses its right and
    // bottom instead. The third ends at column -1, wholly outside, and draws nothing.
    blit_whole_surface(sprite, nullptr, 1, 0, 1);
    blit_whole_surface(sprite, nullptr, 25, 26, 1);
    blit_whole_surface(sprite, nullptr, -6, 10, 1);
    expect_screen({
        "", "",
        "......#",
        "......#",
        "......#",
        "...####",
        "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
        ".........................####",
        ".........................#",
        ".........................#",
        ".........................#",
    });
    destroy_surface(sprite);
}

// Within one surface the copy runs rows top to bottom and pixels left to
// right, so a copy one pixel to the right repeats the first column.
TEST_P(Soft2d, OverlappingCopyFollowsTheReferenceOrder) {
    std::vector<uint16_t> pixels(S * S, value_of(screen, black));
    for (int x = 0; x < 4; ++x) pixels[x] = static_cast<uint16_t>(0x0841 * (x + 1));
    write(screen, pixels);
    const GfxRect rect{0, 0, 4, 1};
    // Column 1 receives column 0, then column 2 receives the new column 1, and so on up to column
    // 4. A copy that kept the source intact first would leave 0x1082 in column 2.
    graphics_ops.blit_prim(screen, 0, &rect, screen, 0, 1, 0, 0);
    const std::vector<uint16_t> after = read(screen);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(after[x], pixels[0]) << x;
}

TEST_P(Soft2d, AlphaBlendWeighsEachChannel) {
    // Channels widen 5 bits to 8 by repeating the top bits (31 -> 255,
    // 16 -> 132); each becomes (s * a + d * (255 - a)) >> 8 and packs back.
    const sColour red = {0, 0, 255, 255}, blue = {255, 0, 0, 255};
    struct Case {
        int opacity;
        sColour source, destination;
        int red, green, blue;  // 8-bit results before packing
    };
    // At 128 red gives 255 · 128 >> 8 = 127 and blue 255 · 127 >> 8 = 126. Full weight gives 65025
    // >> 8 = 254 and not 255, since the shift divides by 256; packed to 5 bits that is still 31.
    const Case cases[] = {
        {255, red, blue, 254, 0, 0},
        {0, red, blue, 0, 0, 254},
        {128, red, blue, 127, 0, 126},
        {0x180, red, black, 127, 0, 0},  // only the low byte of the opacity counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        sSurface* source = make_surface(0, 2, 1, {value_of(screen, c.source), value_of(screen, c.source)});
        write(screen, std::vector<uint16_t>(S * S, value_of(screen, c.destination)));
        const GfxRect rect{0, 0, 2, 1};
        graphics_ops.blit_alpha_prim(source, 0, &rect, screen, 0, 3, 2, c.opacity);
        const std::vector<uint16_t> after = read(screen);
        const sColour result = {static_cast<uint8_t>(c.blue), static_cast<uint8_t>(c.green),
                                static_cast<uint8_t>(c.red), 255};
        EXPECT_EQ(after[2 * S + 3], value_of(screen, result));
        EXPECT_EQ(after[2 * S + 4], value_of(screen, result));
        EXPECT_EQ(after[2 * S + 5], value_of(screen, c.destination));
        EXPECT_EQ(after[2 * S + 2], value_of(screen, c.destination));
        destroy_surface(source);
    }
}

// Nearest pixel: destination pixel i takes source pixel i * source / destination
// (rounded down) in each axis.
TEST_P(Soft2d, StretchTakesTheNearestPixelUpAndDown) {
    struct Case {
        int source_width, source_height, width, height;
    };
    const Case cases[] = {{4, 4, 8, 8}, {8, 8, 4, 4}, {3, 5, 7, 2}, {5, 3, 5, 3}, {7, 7, 3, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source_width << "x" << c.source_height << " to " << c.width
                                          << "x" << c.height);
        // The source rectangle sits inside a border one pixel wide, and the pixel values below are
        // distinct, so a read outside the rectangle brings in a value that does not match.
        const int sw = c.source_width + 2, sh = c.source_height + 2;
        std::vector<uint16_t> pixels(static_cast<size_t>(sw) * sh);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(i * 7 + 1);
        sSurface* source = make_surface(SURFACE_TEXTURE, sw, sh, pixels);
        sSurface* destination = make_surface(0, 12, 12, std::vector<uint16_t>(144, 0));
        const GfxRect from{1, 1, c.source_width, c.source_height}, to{2, 1, c.width, c.height};
        graphics_ops.stretch_blit_prim(source, 0, &from, destination, 0, &to);
        std::vector<uint16_t> expected(144, 0);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Going from 3 columns to 7, x 0 to 6 takes source columns 0, 0, 0, 1, 1, 2, 2;
                // going from 5 rows to 2 takes rows 0 and 2. The product comes before the
                // division, as dividing first would lose the fraction.
                const int sx = 1 + x * c.source_width / c.width, sy = 1 + y * c.source_height / c.height;
                expected[(1 + y) * 12 + 2 + x] = pixels[sy * sw + sx];
            }
        EXPECT_EQ(read(destination), expected);
        destroy_surface(source);
        destroy_surface(destination);
    }
}

// The engine's primitives on the screen with the clip window 3..28 x 2..29:
// what falls outside the window is cut off.
constexpr ClipWindow INNER_WINDOW = {3, 28, 2, 29};

TEST_P(Soft2d, ClippedPrimitivesDrawTheirPictures) {
    const std::vector<DrawCase> cases = {
        {"lines", [] {
             // (20, 20) is the one end inside the window; the other five lie outside it, some
             // beyond the screen itself. The visible parts must keep the slope of the whole line.
             draw_line(-4, 0, 35, 13, &ink);
             draw_line(10, 40, 20, 20, &ink);
             draw_line(31, 20, 0, 31, &ink);
         },
         {
             "", "",
             "...##",
             ".....###",
             "........##",
             "..........###",
             ".............###",
             "................###",
             "...................###",
             "......................##",
             "........................###",
             "...........................##",
             "", "", "", "", "", "", "", "",
             "....................#",
             "...................#.......##",
             "...................#....###",
             "..................#..###",
             "..................###",
             "................##",
             ".............###.#",
             "..........###...#",
             ".......###......#",
             ".....##........#",
         }},
        {"rectangles", [] {
             // The arguments are opposite corners, both included, in either order: (40, 40) to
             // (26, 27) leaves columns 26 to 28 and rows 27 to 29.
             fill_rectangle(0, 0, 5, 4, &ink);
             fill_rectangle(40, 40, 26, 27, &ink);
             fill_rectangle(10, 10, 12, 10, &ink);
         },
         {
             "", "",
             "...###",
             "...###",
             "...###",
             "", "", "", "", "",
             "..........###",
             "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
             "..........................###",
             "..........................###",
             "..........................###",
         }},
        {"pattern runs", [] {
             // Columns 0 to 15 are cut to 3 to 15, thirteen pixels. 0xAAAA sets every second pixel
             // from column 20, and the last that fits is 28. Row 1 lies above the window, so the
             // third run leaves nothing.
             draw_pattern_hline(0, 2, 16, 0xFFFF, &ink);
             draw_pattern_hline(20, 3, 16, 0xAAAA, &ink);
             draw_pattern_hline(5, 1, 16, 0xFFFF, &ink);
         },
         {
             "", "",
             "...#############",
             "....................#.#.#.#.#",
         }},
        {"polygon", [] {
             // All four corners lie outside the screen. put_polygon() refuses such corners, so
             // fill_polygon() has to cut the outline to the window before handing it on.
             const GfxPoint points[] = {{-6, 14}, {15, -6}, {36, 14}, {15, 36}};
             fill_polygon(4, points, &ink);
         },
         {
             "", "",
             "......##################",
             ".....####################",
             "....######################",
             "...########################",
             "...#########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "...##########################",
             "....########################",
             ".....######################",
             "......####################",
             ".......##################",
             "........################",
             ".........##############",
         }},
        {"circle", [] {
             // The large circle spans columns and rows 1 to 29, so its sides at columns 1 and 29
             // are cut off, which leaves rows 12 to 18 empty. The small one, columns and rows 5 to
             // 11, is whole.
             draw_circle(15, 15, 14, &ink);
             draw_circle(8, 8, 3, &ink);
         },
         {
             "", "",
             ".........###.......###",
             "........#.............#",
             "......##...............##",
             ".....#.###...............#",
             "....#.#...#...............#",
             "....##.....#..............#",
             "...#.#.....#...............#",
             ".....#.....#................#",
             "......#...#.................#",
             ".......###..................#",
             "", "", "", "", "", "", "",
             "............................#",
             "............................#",
             "............................#",
             "...#.......................#",
             "....#.....................#",
             "....#.....................#",
             ".....#...................#",
             "......##...............##",
             "........#.............#",
             ".........###.......###",
             "............#######",
         }},
        {"disc", [] {
             fill_circle(6, 20, 7, &ink);
             fill_circle(22, 8, 4, &ink);
         },
         {
             "", "", "", "",
             ".....................###",
             "...................#######",
             "...................#######",
             "..................#########",
             "..................#########",
             "..................#########",
             "...................#######",
             "...................#######",
             ".....................###",
             "....#####",
             "...########",
             "...#########",
             "...##########",
             "...##########",
             "...###########",
             "...###########",
             "...###########",
             "...###########",
             "...###########",
             "...##########",
             "...##########",
             "...#########",
             "...########",
             "....#####",
         }},
        {"stroke text", [] {
             // Characters are 5 x 7 with a gap of 2, so they start at -2, 5, 12 and 19: the V ends
             // at column 2, left of the window, and the '.' leaves its cell empty.
             draw_stroke_text(-2, 3, "V2.X", &ink);
             // Sets character width, height and gap until the next call: the k starts at 4 + 9 + 1
             // = 14. The text needs rows 20 to 30, and row 30, the bottom of the o, is cut. The
             // size goes back to 5, 7, 2 afterwards for later text.
             set_stroke_text_size(9, 11, 1);
             draw_stroke_text(4, 20, "ok", &ink);
             set_stroke_text_size(5, 7, 2);
         },
         {
             "", "", "",
             ".....#####.........#...#",
             ".........#..........#.#",
             ".........#..........#.#",
             ".....#####...........#",
             ".....#..............#.#",
             ".....#..............#.#",
             ".....#####.........#...#",
             "", "", "", "", "", "", "", "", "", "",
             "....#########.#.......#",
             "....#.......#.#......#",
             "....#.......#.#.....#",
             "....#.......#.#.....#",
             "....#.......#.#....#",
             "....#.......#.#####",
             "....#.......#.#....#",
             "....#.......#.#.....#",
             "....#.......#.#......#",
             "....#.......#.#.......#",
         }},
        {"digits", [] {
             // draw_digit() takes the centre of the glyph: the small 0, 3 x 5 pixels at (4, 4),
             // covers columns 3 to 5 and rows 2 to 6. The advance is 4, so the digit 6 is centred
             // on column 28 and loses its right column.
             for (int d = 0; d < 7; ++d) draw_digit(4 + d * digit_glyph_advance(), 4, d, &ink);
             for (int d = 7; d < 10; ++d) draw_digit(4 + (d - 7) * digit_glyph_advance(), 10, d, &ink);
             draw_digit(27, 28, 8, &ink);
             // The width is changed just to choose the larger glyphs, 5 x 9 pixels with an advance
             // of 7; the screen itself stays 32 wide. select_digit_glyphs() has to run after the
             // change, and again once the width is back, or later digits would keep the large
             // shapes.
             graphics_state.config.width = 640;
             select_digit_glyphs();
             for (int d = 0; d < 4; ++d) draw_digit(5 + d * digit_glyph_advance(), 17, d, &ink);
             for (int d = 4; d < 8; ++d) draw_digit(5 + (d - 4) * digit_glyph_advance(), 26, d, &ink);
             graphics_state.config.width = S;
             select_digit_glyphs();
         },
         {
             "", "",
             "...###..#..###.###.#...###.##",
             "...#.#..#....#...#.#.#.#...#",
             "...#.#..#..###.###.###.###.##",
             "...#.#..#..#.....#...#...#.#",
             "...###..#..###.###...#.###.##",
             "",
             "...###.###.###",
             ".....#.#.#.#.#",
             ".....#.###.###",
             ".....#.#.#...#",
             ".....#.###.###",
             "...#####....#....#####..#####",
             "...#...#....#........#......#",
             "...#...#....#........#......#",
             "...#...#....#........#......#",
             "...#...#....#....#####...###",
             "...#...#....#....#..........#",
             "...#...#....#....#..........#",
             "...#...#....#....#..........#",
             "...#####....#....#####..#####",
             "...#......#####..#####..#####",
             "...#......#......#..........#",
             "...#...#..#......#..........#",
             "...#...#..#......#..........#",
             "...#####..#####..#####....###",
             ".......#......#..#...#....#.#",
             ".......#......#..#...#....###",
             ".......#......#..#...#....#.#",
         }},
    };
    run_cases(cases, INNER_WINDOW);
}


}  // namespace
