// The 2D primitives drawn through the software renderer on a small headless
// screen, in both display layouts, read back pixel by pixel: untextured
// fills cover the pixel centres inside their outline (the right and bottom
// edges of a rectangle are outside), clip to the window, take the mean of
// their corners' colours, and lay a translucent colour over the screen by
// its alpha.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/render_soft/soft_local.h"
#include "dunmoss/scene/view_window.h"
#include "platform/display.h"
#include "platform/window.h"
#include "sim/common/draw_2d.h"
#include "support/soft_screen.h"

namespace {

constexpr int W = 12, H = 8;
// Written as alpha, red, green, blue: red 0x40, green 0xC0, blue 0xF8. The low three bits of each
// channel are 0, so both layouts hold the colour exactly and picture can compare for equality.
constexpr uint32_t INK = 0xFF40C0F8u;
const sColour BLACK = {0, 0, 0, 255};
const sColour GREY = {0x80, 0x80, 0x80, 255};

using Picture = std::vector<std::string>;

struct Rgb {
    int r, g, b;
};

class Draw2DSoft : public ::testing::TestWithParam<PlatPixelLayout> {
protected:
    static void SetUpTestSuite() { soft_screen::go_headless(); }
    // The layout is chosen before set_up, so the screen is created in it. The translucency mode is
    // only a stored value until set_translucency applies it.
    void SetUp() override {
        window_ = soft_screen::open_window("draw 2d", W, H);
        ASSERT_NE(window_, nullptr);
        plat_display_set_layout(GetParam());
        ASSERT_EQ(soft_screen::set_up(W, H), 1);
        graphics_ops.clear_rows(0, H - 1, &BLACK);
        set_clip_window(0, W - 1, 0, H - 1);
        graphics_state.translucency_mode = TRANSLUCENCY_OPAQUE;
        graphics_ops.set_translucency();
    }
    // The layout is global, so it goes back to rgb565 for whatever runs next; the graphics are
    // shut down before their window is destroyed.
    void TearDown() override {
        tidyup_graphics();
        plat_display_set_layout(PlatPixelLayout::rgb565);
        plat_destroy_window(window_);
    }
    bool five_five_five() const { return GetParam() == PlatPixelLayout::rgb555; }
    // Packs with the render target's own format, so expected and drawn pixels are compared in the
    // same layout.
    uint16_t packed(sColour colour) const {
        sSurface* screen = swr_kept.render_target;
        return static_cast<uint16_t>(screen->format.pack(screen, colour)) & colour_mask();
    }
    // The colour bits: the 5-5-5 layout's top bit is no colour (the surface's
    // packing sets it, the fill leaves it).
    uint16_t pixel(int x, int y) const { return soft_screen::row(y)[x] & colour_mask(); }
    uint16_t colour_mask() const { return five_five_five() ? 0x7FFF : 0xFFFF; }
    // Widens each channel by shifting, which leaves the low bits 0: full white reads back as 248
    // in a five-bit channel and not 255. Comparisons therefore need a tolerance of about one step.
    Rgb rgb(int x, int y) const {
        const uint16_t p = pixel(x, y);
        if (five_five_five()) return {((p >> 10) & 31) << 3, ((p >> 5) & 31) << 3, (p & 31) << 3};
        return {(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3};
    }
    // '.' black, '#' the ink, '?' anything else.
    std::string picture() const {
        // sColour lists blue first, so these are the channels of INK in reverse order.
        const uint16_t black = packed(BLACK), ink = packed({0xF8, 0xC0, 0x40, 255});
        std::string out = "\n";
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) out += pixel(x, y) == black ? '.' : pixel(x, y) == ink ? '#' : '?';
            out += '\n';
        }
        return out;
    }
    // Starts with a newline as picture does, so a failed comparison prints both screens as aligned
    // blocks.
    static std::string shown(const Picture& rows) {
        std::string out = "\n";
        for (const std::string& row : rows) out += row + "\n";
        return out;
    }
    PlatWindow* window_ = nullptr;
};

// draw is a plain function pointer, so its lambdas cannot capture and set up all they need
// themselves. An empty expected picture stands for a wholly black screen.
struct FillCase {
    const char* what;
    void (*draw)();
    Picture expected;
};

const FillCase FILLS[] = {
    {"a rectangle: its left and top edges in, right and bottom out",
     [] { draw_filled_rect(2, 1, 6, 4, &INK); },
     {"............", "..####......", "..####......", "..####......", "............", "............",
      "............", "............"}},
    {"the same rectangle from its other corners",
     [] { draw_filled_rect(6, 4, 2, 1, &INK); },
     {"............", "..####......", "..####......", "..####......", "............", "............",
      "............", "............"}},
    {"a rectangle past every edge, clamped to the window",
     [] {
         // The window's own right and bottom edges are outside too: columns 1 to 8 and rows 2 to 4
         // are filled, not column 9 or row 5.
         set_clip_window(1, 9, 2, 5);
         draw_filled_rect_clipped(-30, -30, 40, 40, &INK);
     },
     {"............", "............", ".########...", ".########...", ".########...", "............",
      "............", "............"}},
    {"a triangle; its bottom corner on the window's bottom edge, outside like the right edge",
     [] {
         // A centre exactly on the slanted edge counts as inside. In row 0 the centre of pixel 7
         // is at (7.5, 0.5), on the line x + y = 8, so eight pixels are filled, and each row below
         // has one fewer.
         const Point2D corners[] = {{0, 0}, {8, 0}, {0, 8}};
         const uint32_t colours[] = {INK, INK, INK};
         draw_polygon_2d(3, corners, colours);
     },
     {"########....", "#######.....", "######......", "#####.......", "####........", "###.........",
      "##..........", "............"}},
    {"a diamond cut by the window's right edge",
     [] {
         // Row 1 of the diamond spans 3.75 to 8.25 at its centre line, which would cover pixels 4
         // to 7. The window's edge at 7 leaves 4, 5 and 6.
         set_clip_window(0, 7, 0, H - 1);
         const Point2D corners[] = {{6, 0}, {12, 4}, {6, 8}, {0, 4}};
         draw_polygon_2d_flat(4, corners, &INK);
     },
     {".....##.....", "....###.....", "..#####.....", ".######.....", ".######.....", "..#####.....",
      "....###.....", "............"}},
    {"a polygon wholly outside the window draws nothing",
     [] {
         set_clip_window(0, 5, 0, H - 1);
         const Point2D corners[] = {{7, 0}, {11, 0}, {11, 7}};
         draw_polygon_2d_flat(3, corners, &INK);
     },
     {}},
};

TEST_P(Draw2DSoft, OpaqueFillsCoverThePixelCentresInside) {
    for (const FillCase& c : FILLS) {
        SCOPED_TRACE(c.what);
        graphics_ops.clear_rows(0, H - 1, &BLACK);
        // Some cases narrow the window, so it is opened again before each one.
        set_clip_window(0, W - 1, 0, H - 1);
        c.draw();
        Picture expected = c.expected;
        if (expected.empty()) expected.assign(H, std::string(W, '.'));
        EXPECT_EQ(picture(), shown(expected));
    }
}

TEST_P(Draw2DSoft, TranslucentFillsBlendByTheirAlpha) {
    struct Case {
        const char* what;
        uint32_t colour;
        Rgb inside;  // expected, within one step of the layout's precision
    };
    // Over grey (0x80): alpha 0x80 is about half way; alpha 0 leaves it.
    const Case cases[] = {{"half white", 0x80FFFFFFu, {0xBF, 0xBF, 0xBF}},
                          {"half black", 0x80000000u, {0x40, 0x40, 0x40}},
                          {"a quarter red", 0x40FF0000u, {0xA0, 0x60, 0x60}},
                          {"alpha 0", 0x00FFFFFFu, {0x80, 0x80, 0x80}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graphics_ops.clear_rows(0, H - 1, &GREY);
        draw_filled_rect(2, 2, 5, 5, &c.colour);
        // The rectangle covers pixels 2 to 4 each way, so (3, 3) is inside and (6, 3) is past its
        // right edge.
        const Rgb in = rgb(3, 3), out = rgb(6, 3);
        EXPECT_NEAR(in.r, c.inside.r, 8);
        EXPECT_NEAR(in.g, c.inside.g, 8);
        EXPECT_NEAR(in.b, c.inside.b, 8);
        EXPECT_EQ(pixel(6, 3), packed(GREY)) << "outside untouched: " << out.r;
        EXPECT_EQ(pixel(2, 2), pixel(4, 4)) << "one colour over the whole fill";
    }
}

// Two red and two blue corners average to 510 / 4, about 0x7F, in both channels. The point (0, 0)
// lies at a red corner and would read pure red if the colours were blended across the shape.
TEST_P(Draw2DSoft, CornersOfDifferentColoursFillWithTheirMean) {
    const Point2D corners[] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    const uint32_t colours[] = {0xFFFF0000u, 0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu};
    draw_polygon_2d(4, corners, colours);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 6}, std::pair{5, 3}}) {
        const Rgb p = rgb(x, y);
        EXPECT_NEAR(p.r, 0x7F, 8) << x << "," << y;
        EXPECT_NEAR(p.g, 0, 8);
        EXPECT_NEAR(p.b, 0x7F, 8);
    }
}

// Runs each test once per layout and ends its name with the layout, so a failure shows which one
// broke.
INSTANTIATE_TEST_SUITE_P(Layouts, Draw2DSoft,
                         ::testing::Values(PlatPixelLayout::rgb565, PlatPixelLayout::rgb555),
                         [](const auto& info) {
                             return info.param == PlatPixelLayout::rgb565 ? std::string("rgb565")
                                                                          : std::string("rgb555");
                         });

}  // namespace
