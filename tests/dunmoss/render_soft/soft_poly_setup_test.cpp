// Textured polygons through draw_3d_polygon on the software renderer,
// headless, in both display layouts: the covered rows and columns of
// triangles, quadrilaterals and fans, corner snapping, the per-polygon
// decisions (perspective, magnification, tint) and the pixel mode that the
// driver's state selects.
#include "dunmoss/render_soft/soft_poly_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_subdivide.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "dunmoss/render_soft/soft_local.h"
#include "dunmoss/scene/graphics_setup.h"
#include "platform/display.h"
#include "platform/window.h"
#include "support/soft_screen.h"

// The renderer under test is the program's driver.
void register_program_drivers() {
    soft_register_driver();
}

namespace {

constexpr int W = 64, H = 48;
constexpr int TEXTURE_SIZE = 16;
constexpr uint16_t BACKGROUND = 0x0c63;

constexpr int32_t TEXTURING = 0x20;
constexpr int32_t KEYING = 0x40;
constexpr int32_t TRANSLUCENT = 0x80;
constexpr int32_t TINTING = 0x400;
constexpr int32_t ADDITIVE = 0x8000;

// A corner at whole pixel (x, y) with texture coordinates in texels of the
// 16 x 16 test texture.
DriverVertex corner(int x, int y, float s = 0.0f, float t = 0.0f, int32_t depth = 100) {
    return {4 * x,
            4 * y,
            depth,
            static_cast<int32_t>(s * 65536.0f / TEXTURE_SIZE),
            static_cast<int32_t>(t * 65536.0f / TEXTURE_SIZE),
            {255, 255, 255, 255},
            0,
            0};
}

using Image = std::vector<uint16_t>;

struct Layout {
    PlatPixelLayout display;
    SwrLayout layout;
    const char* name;
};
const Layout LAYOUTS[] = {{PlatPixelLayout::rgb565, SwrLayout::rgb565, "5-6-5"},
                          {PlatPixelLayout::rgb555, SwrLayout::rgb555, "5-5-5"}};

class Raster : public ::testing::Test {
protected:
    static void SetUpTestSuite() { soft_screen::go_headless(); }
    void SetUp() override {
        window = soft_screen::open_window("raster", W, H);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        stop();
        plat_destroy_window(window);
    }

    // Sets up the display in a layout with the render flags and a texture
    // selected (flags added to SURFACE_TEXTURE).
    void start(const Layout& l, int32_t render_flags = TEXTURING, uint16_t texture_flags = 0,
               int filter = 1) {
        plat_display_set_layout(l.display);
        ASSERT_EQ(soft_screen::set_up(W, H), 1);
        ASSERT_EQ(swr_state.layout, l.layout);
        graphics_ops.set_render_flags(render_flags);
        graphics_ops.set_texture_modes(filter, 4);
        // Levels down to 0 x 0 texels.
        texture = create_surface(SURFACE_TEXTURE | texture_flags, TEXTURE_SIZE, TEXTURE_SIZE, 5, 1024,
                                 nullptr, nullptr);
        ASSERT_NE(texture, nullptr);
        graphics_state.translucency_mode = TRANSLUCENCY_OPAQUE;
        graphics_ops.set_translucency();
        fill_texture([](int, int) { return uint16_t{0xffff}; });
        fill_target(BACKGROUND);
    }
    void stop() {
        if (texture) destroy_surface(texture);
        texture = nullptr;
        tidyup_graphics();
    }

    template <class F>
    void fill_texture(F texel) {
        auto* store = static_cast<SwrStore*>(texture->store);
        for (int y = 0; y < TEXTURE_SIZE; ++y)
            for (int x = 0; x < TEXTURE_SIZE; ++x) store->levels[0][y * TEXTURE_SIZE + x] = texel(x, y);
        graphics_ops.set_texture(texture, 0);
    }
    static uint16_t* row(int y) { return soft_screen::row(y); }
    static void fill_target(uint16_t value) {
        for (int y = 0; y < H; ++y) std::fill(row(y), row(y) + W, value);
    }
    static Image image() {
        Image out;
        for (int y = 0; y < H; ++y) out.insert(out.end(), row(y), row(y) + W);
        return out;
    }
    static uint16_t pixel(int x, int y) { return row(y)[x]; }
    static int draw(const std::vector<DriverVertex>& v) {
        return graphics_ops.draw_3d_polygon(static_cast<int>(v.size()), v.data());
    }
    // The pixels that differ from the background, one string per row.
    static std::vector<std::string> coverage() {
        std::vector<std::string> rows;
        for (int y = 0; y < H; ++y) {
            std::string r;
            for (int x = 0; x < W; ++x) r += pixel(x, y) == BACKGROUND ? '.' : '#';
            rows.push_back(r);
        }
        return rows;
    }
    // Rows of the given spans of columns, both ends included.
    static std::vector<std::string> spans(const std::vector<std::array<int, 3>>& row_from_to) {
        std::vector<std::string> rows(H, std::string(W, '.'));
        for (const auto& [y, from, to] : row_from_to)
            for (int x = from; x <= to; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
        return rows;
    }

    // Draws the polygon opaque and translucent (mode 1) in each layout: the
    // covered spans are those that `expected` gives for each.
    void expect_opaque_and_translucent_spans(const std::vector<DriverVertex>& polygon,
                                             std::vector<std::array<int, 3>> (*expected)(bool translucent)) {
        for (const Layout& l : LAYOUTS) {
            for (const bool translucent : {false, true}) {
                SCOPED_TRACE(std::string(l.name) + (translucent ? " translucent" : " opaque"));
                start(l, TEXTURING | TRANSLUCENT);
                graphics_state.translucency_mode = translucent ? 1 : TRANSLUCENCY_OPAQUE;
                graphics_ops.set_translucency();
                EXPECT_EQ(draw(polygon), 1);
                EXPECT_EQ(coverage(), spans(expected(translucent)));
                stop();
            }
        }
    }

    PlatWindow* window = nullptr;
    sSurface* texture = nullptr;
};

// Texels that name their column and row, all opaque.
uint16_t position_texel_555(int x, int y) {
    return static_cast<uint16_t>(0x8000 | y << 5 | x);
}

TEST_F(Raster, TheInstallerPicksTheBuildOfTheDisplayLayout) {
    for (const Layout& l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        start(l);
        EXPECT_EQ(graphics_ops.draw_3d_polygon,
                  l.layout == SwrLayout::rgb565 ? draw_3d_polygon_565 : draw_3d_polygon_555);
        EXPECT_EQ(polygon_subdivider, swr_subdivide_polygon);
        stop();
    }
}

// The triangle (10, 5), (20, 5), (10, 15): rows 5 to 14; opaque spans
// include the right column, translucent ones stop short of it but keep one
// pixel.
TEST_F(Raster, TriangleRowsAndColumnsOpaqueAndTranslucent) {
    expect_opaque_and_translucent_spans({corner(10, 5), corner(20, 5), corner(10, 15)}, [](bool translucent) {
        std::vector<std::array<int, 3>> rows;
        for (int y = 5; y <= 14; ++y) {
            const int right = 20 - (y - 5);
            rows.push_back({y, 10, translucent ? std::max(right - 1, 10) : right});
        }
        return rows;
    });
}

// A rectangle is filled in one pass: the span from column 0 to 8 steps the
// texture by exactly one texel per pixel, which two triangles would not.
TEST_F(Raster, RectangleQuadInOnePass) {
    for (const Layout& l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        start(l);
        fill_texture(position_texel_555);
        EXPECT_EQ(draw({corner(0, 0, 0, 0), corner(8, 0, 9, 0), corner(8, 4, 9, 4), corner(0, 4, 0, 4)}), 1);
        EXPECT_EQ(coverage(), spans({{0, 0, 8}, {1, 0, 8}, {2, 0, 8}, {3, 0, 8}}));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x <= 8; ++x) EXPECT_EQ(pixel(x, y), position_texel_555(x, y)) << x << "," << y;
        stop();
    }
}

// Other quadrilaterals are the triangles (0, 1, 2) and (2, 3, 0); fans of
// five to eight corners are triangles around corner 0; longer polygons are
// pieces of at most eight corners around corner 0. Texel for texel the same
// pictures as the triangles drawn one by one.
TEST_F(Raster, QuadsAndFansAreTrianglesAroundTheFirstCorner) {
    const auto ring = [](int n) {
        // A convex ring of n corners in the middle of the target.
        std::vector<DriverVertex> v;
        for (int i = 0; i < n; ++i) {
            const double a = 6.2831853 * i / n + 0.3;
            const int x = 32 + static_cast<int>(20 * std::cos(a));
            const int y = 24 + static_cast<int>(18 * std::sin(a));
            v.push_back(corner(x, y, static_cast<float>(x) * 0.7f, static_cast<float>(y) * 0.6f));
        }
        return v;
    };
    for (const Layout& l : LAYOUTS) {
        for (const int n : {4, 5, 7, 8, 12, 19}) {
            SCOPED_TRACE(std::string(l.name) + " corners " + std::to_string(n));
            start(l);
            fill_texture(position_texel_555);
            const std::vector<DriverVertex> polygon = ring(n);
            EXPECT_EQ(draw(polygon), 1);
            const Image whole = image();
            fill_target(BACKGROUND);
            if (n == 4) {
                draw({polygon[0], polygon[1], polygon[2]});
                draw({polygon[2], polygon[3], polygon[0]});
            } else {
                for (int i = 1; i + 1 < n; ++i)
                    draw({polygon[0], polygon[static_cast<size_t>(i)], polygon[static_cast<size_t>(i) + 1]});
            }
            EXPECT_EQ(whole, image());
            stop();
        }
    }
}

// Corners are snapped to whole pixels, and only the low 16 bits of a
// quarter-pixel position count.
TEST_F(Raster, CornersSnapToWholePixelsAndWrapAt16Bits) {
    for (const Layout& l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        start(l);
        fill_texture(position_texel_555);
        const std::vector<DriverVertex> base = {corner(5, 3, 0, 0), corner(30, 9, 12, 2),
                                                corner(12, 40, 3, 15)};
        draw(base);
        const Image expected = image();
        for (const int32_t offset : {3, 65536, 65536 * 3 + 2}) {
            SCOPED_TRACE(offset);
            fill_target(BACKGROUND);
            std::vector<DriverVertex> moved = base;
            for (DriverVertex& v : moved) {
                v.x += offset;
                v.y += offset;
            }
            draw(moved);
            EXPECT_EQ(image(), expected);
        }
        stop();
    }
}

// Corners beyond the target are drawn only where they cover it.
TEST_F(Raster, PolygonsReachingPastTheTargetDrawOnlyItsInside) {
    expect_opaque_and_translucent_spans(
        {corner(40, 30), corner(16000, 30), corner(16000, 16000), corner(40, 16000)}, [](bool) {
            std::vector<std::array<int, 3>> rows;
            for (int y = 30; y < H; ++y) rows.push_back({y, 40, W - 1});
            return rows;
        });
}

// A polygon without a texture (a shape's plain-coloured face, or texturing
// off) is filled flat in the mean of its corners' colours, opaque or laid
// over by their mean alpha when translucent.
TEST_F(Raster, PolygonsWithoutATextureFillFlatInTheirCornersColour) {
    struct Case {
        std::string name;
        void (*prepare)(sSurface* texture);
        bool translucent;
    };
    const Case cases[] = {
        {"no texture selected", [](sSurface*) { graphics_ops.set_texture(nullptr, 0); }, false},
        {"texturing off",
         [](sSurface* t) {
             graphics_ops.set_render_flags(0);
             graphics_ops.set_texture(t, 0);
         },
         false},
        {"no texture, translucent",
         [](sSurface*) {
             graphics_ops.set_texture(nullptr, 0);
             graphics_state.translucency_mode = 1;
             graphics_ops.set_translucency();
         },
         true},
    };
    for (const Layout& l : LAYOUTS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + " " + c.name);
            start(l, TEXTURING | TRANSLUCENT);
            fill_target(0);
            c.prepare(texture);
            // Corners red and blue: the fill is their mean; alpha 128 on average.
            std::vector<DriverVertex> v = {corner(10, 5), corner(20, 5), corner(20, 15), corner(10, 15)};
            for (size_t i = 0; i < v.size(); ++i) {
                v[i].colour = i % 2 == 0 ? sColour{0, 0, 240, 255} : sColour{240, 0, 0, 1};
                v[i].flags = 2;
            }
            EXPECT_EQ(draw(v), 1);
            int r = 0, g = 0, b = 0;
            const uint16_t inside = pixel(15, 10);
            if (l.layout == SwrLayout::rgb565) {
                r = (inside >> 11) << 3, g = ((inside >> 5) & 0x3F) << 2, b = (inside & 0x1F) << 3;
            } else {
                r = ((inside >> 10) & 0x1F) << 3, g = ((inside >> 5) & 0x1F) << 3, b = (inside & 0x1F) << 3;
            }
            const int want = c.translucent ? 60 : 120;  // half of 120 over black when translucent
            EXPECT_NEAR(r, want, 8);
            EXPECT_EQ(g, 0);
            EXPECT_NEAR(b, want, 8);
            EXPECT_EQ(pixel(9, 10), 0) << "left of the outline";
            EXPECT_EQ(pixel(15, 4), 0) << "above it";
            EXPECT_NE(pixel(10, 5), 0) << "its first corner";
            stop();
        }
    }
}

TEST_F(Raster, NothingIsDrawnWithoutTexelsOrATarget) {
    struct Case {
        std::string name;
        void (*prepare)(sSurface* texture);
        int count;
        bool locked;
    };
    const Case cases[] = {
        {"a level of no texels", [](sSurface* t) { graphics_ops.set_texture(t, 5); }, 3, true},
        {"fewer than three corners", [](sSurface*) {}, 2, false},
        {"a target that cannot be locked",
         [](sSurface*) {
             swr_release_screen_lock();
             static sSurface storeless{};
             swr_kept.render_target = &storeless;
         },
         3, false},
    };
    for (const Layout& l : LAYOUTS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + " " + c.name);
            start(l);
            sSurface* screen = swr_kept.render_target;
            swr_release_screen_lock();
            c.prepare(texture);
            const std::vector<DriverVertex> v = {corner(1, 1), corner(30, 2), corner(5, 30)};
            EXPECT_EQ(graphics_ops.draw_3d_polygon(c.count, v.data()), 0);
            EXPECT_EQ(swr_state.screen_locked, c.locked);
            swr_kept.render_target = screen;
            EXPECT_EQ(coverage(), spans({}));
            stop();
        }
    }
}

// Perspective correction for bounding boxes of 1024 square pixels or more
// whose depth varies by 8 or more, and only while the driver offers it.
TEST_F(Raster, PerspectiveOnlyForLargeDeepPolygons) {
    struct Case {
        std::string name;
        int width, height;
        int32_t near_depth, far_depth;
        int32_t driver_flags;
        bool perspective;
    };
    const Case cases[] = {
        {"32 x 32, depths 8 apart", 32, 32, 100, 108, SWR_SUPPORTED_RENDER_FLAGS, true},
        {"31 x 33", 31, 33, 100, 108, SWR_SUPPORTED_RENDER_FLAGS, false},
        {"depths 7 apart", 32, 32, 100, 107, SWR_SUPPORTED_RENDER_FLAGS, false},
        {"40 x 40, far apart", 40, 40, 100, 4000, SWR_SUPPORTED_RENDER_FLAGS, true},
        {"driver without perspective", 40, 40, 100, 4000, SWR_SUPPORTED_RENDER_FLAGS & ~0x10, false},
    };
    for (const Layout& l : LAYOUTS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + " " + c.name);
            start(l);
            swr_driver.render_flags = c.driver_flags;
            draw({corner(2, 2, 0, 0, c.near_depth), corner(2 + c.width, 2, 8, 0, c.near_depth),
                  corner(2 + c.width, 2 + c.height, 8, 8, c.far_depth),
                  corner(2, 2 + c.height, 0, 8, c.far_depth)});
            swr_driver.render_flags = SWR_SUPPORTED_RENDER_FLAGS;
            EXPECT_EQ(swr_polygon_setup.decisions.perspective, c.perspective);
            stop();
        }
    }
}

// The far side of a perspective quad shows more texels per pixel than the
// near side; an affine one spreads them evenly.
TEST_F(Raster, PerspectiveCorrectionCompressesTheFarSide) {
    for (const Layout& l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        start(l);
        fill_texture(position_texel_555);
        // Near at the top row (depth 100), four times as far at the bottom.
        draw({corner(0, 0, 0, 0, 100), corner(40, 0, 15.99f, 0, 100), corner(40, 40, 15.99f, 15.99f, 400),
              corner(0, 40, 0, 15.99f, 400)});
        ASSERT_TRUE(swr_polygon_setup.decisions.perspective);
        // At screen row y the texel row is 16 f / (4 - 3 f), f = y / 40: the
        // middle row shows texel row 3 where an affine mapping shows 8.
        EXPECT_EQ(pixel(20, 20) >> 5 & 31, 3);
        EXPECT_EQ(pixel(20, 0) >> 5 & 31, 0);
        stop();
    }
}

// Magnified (more pixels than texels) only when smoothing is allowed;
// equal areas are not magnified.
TEST_F(Raster, MagnificationComparesScreenAndTexelAreas) {
    struct Case {
        std::string name;
        int width, height;
        int filter;
        bool magnified;
    };
    const Case cases[] = {
        {"8 x 8 pixels on 8 x 8 texels", 8, 8, 2, false},
        {"9 x 8 pixels", 9, 8, 2, true},
        {"7 x 8 pixels", 7, 8, 2, false},
        {"9 x 8 pixels, smoothing not allowed", 9, 8, 1, false},
    };
    for (const Layout& l : LAYOUTS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + " " + c.name);
            start(l, TEXTURING, 0, c.filter);
            draw({corner(4, 4, 0, 0), corner(4 + c.width, 4, 8, 0), corner(4 + c.width, 4 + c.height, 8, 8),
                  corner(4, 4 + c.height, 0, 8)});
            EXPECT_EQ(swr_polygon_setup.decisions.magnified, c.magnified);
            stop();
        }
    }
}

// Vertex colours averaged per channel ((byte + 1) summed, divided by the
// count, down to a multiple of 32; 224 becomes 192), read only with the tint
// bit on the first vertex and tinting allowed.
TEST_F(Raster, TintFactorsFromTheAveragedVertexColours) {
    struct Case {
        std::string name;
        std::vector<sColour> colours;  // blue, green, red, spare
        uint32_t first_flags;
        int32_t render_flags;
        bool tinted;
        SwrTint tint;  // red, green, blue
    };
    const Case cases[] = {
        {"all white",
         {{255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 255, 0}},
         2,
         TEXTURING | TINTING,
         false,
         {}},
        {"224 drawn as 192",
         {{0, 127, 229, 0}, {0, 127, 229, 0}, {0, 127, 229, 0}},
         2,
         TEXTURING | TINTING,
         true,
         {192, 128, 0}},
        {"mixed reds",
         {{255, 255, 255, 0}, {255, 255, 0, 0}, {255, 255, 100, 0}},
         3,
         TEXTURING | TINTING,
         true,
         {96, 256, 256}},
        {"tint bit only on later vertices",
         {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
         0,
         TEXTURING | TINTING,
         false,
         {}},
        {"tinting not allowed", {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 2, TEXTURING, false, {}},
    };
    for (const Layout& l : LAYOUTS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + " " + c.name);
            start(l, c.render_flags);
            std::vector<DriverVertex> v = {corner(4, 4), corner(30, 4), corner(4, 30)};
            for (size_t i = 0; i < v.size(); ++i) {
                v[i].colour = c.colours[i];
                v[i].flags = i == 0 ? c.first_flags : 2;
            }
            draw(v);
            const SwrPolygonDecisions& d = swr_polygon_setup.decisions;
            EXPECT_EQ(d.tinted, c.tinted);
            if (c.tinted) {
                EXPECT_EQ(d.tint.red, c.tint.red);
                EXPECT_EQ(d.tint.green, c.tint.green);
                EXPECT_EQ(d.tint.blue, c.tint.blue);
            }
            stop();
        }
    }
}

// The driver's state picks the pixel mode: tinted first, then translucency
// (additive, else average), then keying, then smoothing, else plain.
TEST_F(Raster, TheDriverStateSelectsThePixelMode) {
    struct Case {
        std::string name;
        int32_t render_flags;
        int32_t translucency;
        bool tint;  // colours (red, green, blue) 191, 63, 159: factors 192, 64, 160
        bool transparent_texel;
        int filter;
        uint16_t expected_555, expected_565;  // over 0x5a5a
    };
    // Opaque texels 0x9234 (5-5-5) and 0x1234 (5-6-5); transparent ones
    // without the flag: 0x1234 and 0x1214.
    const Case cases[] = {
        {"plain", TEXTURING, -1, false, false, 1, 0x9234, 0x1234},
        {"plain writes a transparent texel", TEXTURING, -1, false, true, 1, 0x1234, 0x1214},
        {"keyed skips it", TEXTURING | KEYING, -1, false, true, 1, 0x5a5a, 0x5a5a},
        {"average for mode 1", TEXTURING | TRANSLUCENT, 1, false, false, 1, 0x3637, 0x3217},
        {"average for mode 2", TEXTURING | TRANSLUCENT, 2, false, false, 1, 0x3637, 0x3217},
        {"average for mode 3 without additive", TEXTURING | TRANSLUCENT, 3, false, false, 1, 0x3637, 0x3217},
        {"additive for mode 3", TEXTURING | TRANSLUCENT | ADDITIVE, 3, false, false, 1, 0x635f, 0x635f},
        {"translucent skips transparent texels", TEXTURING | TRANSLUCENT, 1, false, true, 1, 0x5a5a, 0x5a5a},
        {"mode 0 is opaque", TEXTURING | TRANSLUCENT, 0, false, false, 1, 0x9234, 0x1234},
        {"no translucency without its flag", TEXTURING, 1, false, false, 1, 0x9234, 0x1234},
        {"translucency before smoothing", TEXTURING | TRANSLUCENT, 1, false, false, 2, 0x3637, 0x3217},
        {"smoothed when magnified", TEXTURING, -1, false, false, 2, 0x1214, 0x1214},
        {"tinted plain", TEXTURING | TINTING, -1, true, false, 1, 0x0c8c, 0x088c},
        {"tinted keyed skips", TEXTURING | TINTING | KEYING, -1, true, true, 1, 0x5a5a, 0x5a5a},
        {"tinted average", TEXTURING | TINTING | TRANSLUCENT, 1, true, false, 1, 0x288e, 0x208e},
        {"tinted additive", TEXTURING | TINTING | TRANSLUCENT | ADDITIVE, 3, true, false, 1, 0x4d1c, 0x491c},
    };
    for (const Layout& l : LAYOUTS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + " " + c.name);
            start(l, c.render_flags, SURFACE_ALPHA, c.filter);
            const bool five = l.layout == SwrLayout::rgb555;
            const uint16_t texel = c.transparent_texel ? (five ? 0x1234 : 0x1214) : (five ? 0x9234 : 0x1234);
            fill_texture([texel](int, int) { return texel; });
            graphics_state.translucency_mode = c.translucency;
            graphics_ops.set_translucency();
            fill_target(0x5a5a);
            // 20 x 20 pixels on 4 x 4 texels: magnified.
            std::vector<DriverVertex> v = {corner(4, 4, 0, 0), corner(24, 4, 4, 0), corner(24, 24, 4, 4),
                                           corner(4, 24, 0, 4)};
            for (DriverVertex& x : v) {
                x.colour = {159, 63, 191, 0};
                x.flags = c.tint ? 2 : 0;
            }
            EXPECT_EQ(draw(v), 1);
            EXPECT_EQ(pixel(10, 10), five ? c.expected_555 : c.expected_565);
            EXPECT_EQ(pixel(3, 10), 0x5a5a);
            stop();
        }
    }
}

}  // namespace

namespace {

// A triangle's edges made together (one division for the three) are the
// edges made one by one, bit for bit: gradients of slanted, steep and
// horizontal edges, tops on ties, both families.
TEST(TriangleEdges, MatchTheEdgesMadeOneByOne) {
    std::mt19937 random(4821);
    std::uniform_int_distribution<int> pixel(0, 40);
    std::uniform_real_distribution<float> texel(-3000.0f, 3000.0f), w(1.0e-4f, 1.0f);
    const auto bits = [](const SwrRasterEdge& e) {
        std::array<uint32_t, 4> b{};
        std::memcpy(b.data(), &e.dx, sizeof b);
        return b;
    };
    for (int i = 0; i < 5000; ++i) {
        std::array<SwrSetupVertex, 3> v{};
        for (SwrSetupVertex& c : v) {
            c = {static_cast<float>(pixel(random)), static_cast<float>(pixel(random) / 4), w(random), texel(random),
                 texel(random)};
        }
        if (i % 5 == 0) v[1].y = v[0].y;  // a horizontal edge
        for (const bool perspective : {false, true}) {
            std::array<SwrRasterEdge, 3> together{}, alone{};
            swr_make_triangle_edges(together.data(), v.data(), perspective);
            for (size_t k = 0; k < 3; ++k) swr_make_edge(alone[k], &v[k], &v[(k + 1) % 3], perspective);
            for (size_t k = 0; k < 3; ++k) {
                SCOPED_TRACE("triangle " + std::to_string(i) + " edge " + std::to_string(k));
                EXPECT_EQ(together[k].from, alone[k].from);
                EXPECT_EQ(together[k].to, alone[k].to);
                EXPECT_EQ(together[k].top, alone[k].top);
                EXPECT_EQ(together[k].bottom, alone[k].bottom);
                ASSERT_EQ(bits(together[k]), bits(alone[k]));
            }
        }
    }
}

}  // namespace
