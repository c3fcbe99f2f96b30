// The rasteriser's compiled paths against the reference path: seeded
// streams of random polygons drawn by each path into its own frame, which
// must match byte for byte. First straight through the polygon loops, in
// every pixel mode, both layouts and both families, coordinates from
// ordinary to absurd; then through draw_3d_polygon with the driver's state
// (flags, translucency, texture, tint) changing between polygons.
#include "dunmoss/render_soft/soft_raster_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "dunmoss/runtime/cpu.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/graphics_setup.h"
#include "platform/display.h"
#include "platform/window.h"
#include "support/raster_path.h"
#include "support/soft_screen.h"

void register_program_drivers() {
    soft_register_driver();
}

namespace {

constexpr SwrRasterPath FAST_PATHS[] = {SwrRasterPath::baseline, SwrRasterPath::avx2};

std::string name_of(SwrRasterPath path) {
    return path == SwrRasterPath::avx2 ? "avx2" : path == SwrRasterPath::baseline ? "baseline" : "reference";
}

// ---- the polygon loops ------------------------------------------------------

constexpr int FRAME_W = 120, FRAME_H = 90;
constexpr int FRAME_PITCH = FRAME_W + 6;  // pixels; the rows' ends are never written
// Wide enough that clamping shows: a coordinate between 2^30 and 2^31
// converts, unclamped, to a multiple of 128 whose masked bits are not 0.
constexpr int TEXTURE_W = 512, TEXTURE_H = 256;

struct Polygon {
    int count;
    std::array<SwrSetupVertex, 8> vertices;
    SwrTint tint;
};

float pick(std::mt19937& random, float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
}

// A texture coordinate in texels: mostly a few repeats either way; now and
// then far beyond what a conversion takes unclamped.
float texel_coordinate(std::mt19937& random, int size) {
    switch (random() % 16) {
        case 0:
            return pick(random, -3.0e9f, 3.0e9f);
        case 1:
            return pick(random, 0.9e9f, 1.2e9f) * (random() % 2 ? 1.0f : -1.0f);
        case 2:
            return pick(random, 2.6e8f, 2.8e8f);  // beyond the smoothing range only
        default:
            return pick(random, -3.0f, 3.0f) * static_cast<float>(size);
    }
}

// 1 / distance: mostly ordinary; now and then tiny, zero or negative, which
// makes the perspective coordinates huge, infinite or NaN.
float reciprocal_distance(std::mt19937& random) {
    switch (random() % 24) {
        case 0:
            return 1.0e-12f;
        case 1:
            return 0.0f;
        case 2:
            return -pick(random, 1.0e-4f, 1.0e-2f);
        default:
            return 1.0f / pick(random, 1.0f, 4000.0f);
    }
}

// A convex polygon (corners on a circle in order), mostly triangles, from a
// few pixels to wider than the frame, reaching past its sides at times.
Polygon random_polygon(std::mt19937& random, bool perspective) {
    Polygon p{};
    const unsigned sides = random() % 8;
    p.count = sides < 5 ? 3 : static_cast<int>(sides) - 1;  // 3, 4 to 7
    const float radius = std::exp2(pick(random, 0.0f, 7.0f));
    const float cx = pick(random, -20.0f, FRAME_W + 20.0f), cy = pick(random, -20.0f, FRAME_H + 20.0f);
    std::vector<float> angles(static_cast<size_t>(p.count));
    for (float& a : angles) a = pick(random, 0.0f, 6.2831853f);
    std::sort(angles.begin(), angles.end());
    for (int i = 0; i < p.count; ++i) {
        SwrSetupVertex& v = p.vertices[static_cast<size_t>(i)];
        const float a = angles[static_cast<size_t>(i)];
        v.x = std::floor(cx + radius * std::cos(a));
        v.y = std::floor(cy + radius * std::sin(a));
        v.s = texel_coordinate(random, TEXTURE_W);
        v.t = texel_coordinate(random, TEXTURE_H);
        v.w = 0.0f;
        if (perspective) {
            v.w = reciprocal_distance(random);
            v.s *= v.w;
            v.t *= v.w;
        }
    }
    constexpr uint32_t factors[] = {0, 32, 64, 96, 128, 160, 192, 256};
    p.tint = {factors[random() % 8], factors[random() % 8], factors[random() % 8]};
    return p;
}

// A polygon at most 16 columns wide and up to 40 rows tall (spans of a
// few pixels, where the per-span shortcuts of a path show), anywhere in the
// frame and across its sides, with texture coordinates as above.
Polygon random_narrow_polygon(std::mt19937& random, bool perspective) {
    Polygon p = random_polygon(random, perspective);
    const float width = std::floor(pick(random, 0.0f, 17.0f));
    const float height = std::floor(pick(random, 0.0f, 41.0f));
    const float left = std::floor(pick(random, -6.0f, FRAME_W + 2.0f));
    const float top = std::floor(pick(random, -6.0f, FRAME_H + 2.0f));
    // The same angles scaled into the box keep the polygon convex.
    float x_min = p.vertices[0].x, x_max = x_min, y_min = p.vertices[0].y, y_max = y_min;
    for (int i = 1; i < p.count; ++i) {
        x_min = std::min(x_min, p.vertices[static_cast<size_t>(i)].x);
        x_max = std::max(x_max, p.vertices[static_cast<size_t>(i)].x);
        y_min = std::min(y_min, p.vertices[static_cast<size_t>(i)].y);
        y_max = std::max(y_max, p.vertices[static_cast<size_t>(i)].y);
    }
    for (int i = 0; i < p.count; ++i) {
        SwrSetupVertex& v = p.vertices[static_cast<size_t>(i)];
        v.x = left + std::floor((v.x - x_min) * width / std::max(1.0f, x_max - x_min));
        v.y = top + std::floor((v.y - y_min) * height / std::max(1.0f, y_max - y_min));
    }
    return p;
}

// A triangle of up to 70 pixels across, from wholly inside the frame to a
// pixel or two over its sides, with texture coordinates from a few repeats
// to either side of the size where clamping could start to matter: the
// fast paths draw small triangles inside the target with spans that
// neither clip nor clamp, and every other triangle as before.
Polygon random_small_triangle(std::mt19937& random, bool perspective) {
    Polygon p = random_polygon(random, perspective);
    p.count = 3;
    const float extent = std::floor(pick(random, 0.0f, random() % 4 ? 20.0f : 70.0f));
    const float left = std::floor(pick(random, -2.0f, FRAME_W + 1.0f - extent));
    const float top = std::floor(pick(random, -2.0f, FRAME_H + 1.0f - std::min(extent, FRAME_H - 4.0f)));
    for (int i = 0; i < 3; ++i) {
        SwrSetupVertex& v = p.vertices[static_cast<size_t>(i)];
        v.x = left + std::floor(pick(random, 0.0f, extent + 1.0f));
        v.y = top + std::floor(pick(random, 0.0f, std::min(extent, FRAME_H - 4.0f) + 1.0f));
        if (random() % 8 == 0) {
            const float near_limit = 16777216.0f * pick(random, 0.98f, 1.02f) * (random() % 2 ? 1.0f : -1.0f);
            (random() % 2 ? v.s : v.t) = perspective ? near_limit * v.w : near_limit;
        }
    }
    return p;
}

using PolygonMaker = Polygon (*)(std::mt19937&, bool);

struct Frame {
    std::vector<uint16_t> pixels;
    std::vector<uint16_t> copy;
    SwrSpanContext context;

    Frame(const std::vector<uint16_t>& background, const std::vector<uint16_t>& texels)
        : pixels(background),
          copy(FRAME_W),
          context(raster_span_context(pixels.data(), FRAME_PITCH, FRAME_W, FRAME_H, texels.data(), TEXTURE_W,
                                      TEXTURE_H, copy.data())) {}

    // Triangles through the path's direct set-up where it takes them
    // (direct; true when it took this one), else through the edge records
    // and the polygon loop.
    bool draw(SwrLayout layout, bool perspective, SwrPixelMode mode, Polygon p, bool direct = false) {
        context.tint = p.tint;
        const SwrRasterLoops& loops = swr_raster_loops(layout, perspective, mode);
        if (direct && p.count == 3 && loops.triangle(context, p.vertices.data())) return true;
        std::array<SwrRasterEdge, 8> edges{};
        for (int i = 0; i < p.count; ++i)
            swr_make_edge(edges[static_cast<size_t>(i)], &p.vertices[static_cast<size_t>(i)],
                          &p.vertices[static_cast<size_t>((i + 1) % p.count)], perspective);
        loops.polygon(context, p.count, edges.data());
        return false;
    }
};

constexpr int POLYGONS_PER_MODE = 500;

// Every layout, family and mode: the same stream through paths a and b
// (b's triangles through its direct set-up when direct, which must take
// some of an affine stream); the first differing frame fails.
void expect_polygon_loops_match(SwrRasterPath a, SwrRasterPath b, PolygonMaker make = random_polygon,
                                bool direct = false) {
    std::mt19937 random(2512);
    std::vector<uint16_t> texels(TEXTURE_W * TEXTURE_H);
    for (uint16_t& t : texels) t = static_cast<uint16_t>(random());
    std::vector<uint16_t> background(static_cast<size_t>(FRAME_PITCH) * FRAME_H);
    for (uint16_t& p : background) p = static_cast<uint16_t>(random());
    for (const SwrLayout layout : {SwrLayout::rgb565, SwrLayout::rgb555}) {
        for (const bool perspective : {false, true}) {
            for (int m = 0; m < SWR_PIXEL_MODE_COUNT; ++m) {
                const auto mode = static_cast<SwrPixelMode>(m);
                SCOPED_TRACE(std::string(layout == SwrLayout::rgb555 ? "5-5-5" : "5-6-5") +
                             (perspective ? " perspective" : " affine") + " mode " + std::to_string(m));
                std::vector<Polygon> stream;
                for (int i = 0; i < POLYGONS_PER_MODE; ++i) stream.push_back(make(random, perspective));
                Frame first(background, texels), second(background, texels);
                {
                    const UseRasterPath use(a);
                    ASSERT_TRUE(use.ok());
                    for (const Polygon& p : stream) first.draw(layout, perspective, mode, p);
                }
                int taken = 0;
                {
                    const UseRasterPath use(b);
                    ASSERT_TRUE(use.ok());
                    for (const Polygon& p : stream) taken += second.draw(layout, perspective, mode, p, direct);
                }
                if (direct && !perspective) {
                    ASSERT_GT(taken, 0);
                }
                ASSERT_NE(first.pixels, background);
                ASSERT_EQ(first.pixels, second.pixels);
            }
        }
    }
}

TEST(RasterPaths, BaselinePolygonLoopsOfEveryModeMatchTheReference) {
    expect_polygon_loops_match(SwrRasterPath::reference, SwrRasterPath::baseline);
}

TEST(RasterPaths, Avx2PolygonLoopsOfEveryModeMatchTheReferenceAndTheBaseline) {
    if (!swr_raster_path_available(SwrRasterPath::avx2)) GTEST_SKIP() << "no AVX2 and FMA on this processor";
    expect_polygon_loops_match(SwrRasterPath::reference, SwrRasterPath::avx2);
    expect_polygon_loops_match(SwrRasterPath::baseline, SwrRasterPath::avx2);
}

// Narrow polygons: short spans, many of them clipped by the frame's sides.
TEST(RasterPaths, NarrowPolygonsOfEveryModeMatchTheReference) {
    for (const SwrRasterPath path : FAST_PATHS) {
        if (!swr_raster_path_available(path)) continue;
        SCOPED_TRACE(name_of(path));
        expect_polygon_loops_match(SwrRasterPath::reference, path, random_narrow_polygon);
    }
}

// Small triangles: inside the target or across its sides, small or large
// texture coordinates.
TEST(RasterPaths, SmallTrianglesOfEveryModeMatchTheReference) {
    for (const SwrRasterPath path : FAST_PATHS) {
        if (!swr_raster_path_available(path)) continue;
        SCOPED_TRACE(name_of(path));
        expect_polygon_loops_match(SwrRasterPath::reference, path, random_small_triangle);
    }
}

// The direct triangle set-up (no edge records) on the same small triangles,
// on ordinary ones and on the thin ones of the narrow stream: flat tops and
// bottoms, corners sharing a row or a column, all three in a line.
TEST(RasterPaths, TrianglesThroughTheDirectSetUpMatchTheReference) {
    const PolygonMaker makers[] = {random_small_triangle, random_polygon, random_narrow_polygon};
    for (const SwrRasterPath path : FAST_PATHS) {
        if (!swr_raster_path_available(path)) continue;
        for (const PolygonMaker make : makers) {
            SCOPED_TRACE(name_of(path));
            expect_polygon_loops_match(SwrRasterPath::reference, path, make, true);
        }
    }
}

// A single span with coordinates at and around the conversion limits: the
// ends of the check.
TEST(RasterPaths, SpansAtTheConversionLimitMatchTheReference) {
    constexpr float L = SWR_CONVERSION_LIMIT;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float s0, s1, w0, w1;
    };
    const Case cases[] = {
        {L, L, 1.0f, 1.0f},
        {-L, L, 1.0f, 1.0f},
        {std::nextafter(L, 2 * L), 0.0f, 1.0f, 1.0f},
        {L / 4, -L / 4, 1.0f, 1.0f},
        {std::nextafter(L / 4, L), 0.0f, 1.0f, 1.0f},
        {nan, 1.0f, 1.0f, 1.0f},
        {1.0f, inf, 1.0f, 1.0f},
        {L / 2, L / 2, 0.5f, 0.25f},
        {100.0f, 100.0f, 1.0f, -1.0f},
        {100.0f, 100.0f, 0.0f, 1.0f},
        {1.0e-30f, 1.0e-30f, 1.0e-38f, 1.0e-38f},
    };
    std::mt19937 random(7);
    std::vector<uint16_t> texels(TEXTURE_W * TEXTURE_H);
    for (uint16_t& t : texels) t = static_cast<uint16_t>(random());
    const std::vector<uint16_t> background(static_cast<size_t>(FRAME_PITCH) * FRAME_H, 0x5a5a);
    for (const SwrRasterPath path : FAST_PATHS) {
        if (!swr_raster_path_available(path)) continue;
        for (const bool perspective : {false, true}) {
            for (int m = 0; m < SWR_PIXEL_MODE_COUNT; ++m) {
                for (const Case& c : cases) {
                    SCOPED_TRACE(name_of(path) + (perspective ? " perspective" : " affine") + " mode " +
                                 std::to_string(m) + " s0 " + std::to_string(c.s0));
                    const SwrSpanEnds ends{-3.0f, c.s0, c.s0 / 2, c.w0, 70.0f, c.s1, -c.s1, c.w1};
                    const auto mode = static_cast<SwrPixelMode>(m);
                    Frame reference(background, texels), fast(background, texels);
                    swr_reference_span_loop(SwrLayout::rgb565, perspective, mode)(reference.context, 3, ends);
                    const UseRasterPath use(path);
                    swr_span_loop(SwrLayout::rgb565, perspective, mode)(fast.context, 3, ends);
                    ASSERT_EQ(reference.pixels, fast.pixels);
                }
            }
        }
    }
}

// ---- through the driver -----------------------------------------------------

constexpr int SCREEN_W = 160, SCREEN_H = 120;

// One polygon of the driver stream and the state it is drawn in.
struct DriverPolygon {
    int32_t render_flags;
    int32_t translucency;
    int filter;
    int texture;  // which of the two
    std::vector<DriverVertex> vertices;
};

// Corners on a circle of radius 2^1 to 2^7 pixels, or within the range
// given (exponents of 2).
std::vector<DriverPolygon> driver_stream(std::mt19937& random, int count, float low = 1.0f, float high = 7.0f) {
    constexpr int32_t flags[] = {0x10, 0x40, 0x80, 0x400, 0x8000};
    std::vector<DriverPolygon> stream;
    for (int i = 0; i < count; ++i) {
        DriverPolygon p{};
        p.render_flags = 0x20;
        for (const int32_t f : flags)
            if (random() % 2) p.render_flags |= f;
        p.translucency = static_cast<int32_t>(random() % 5) - 1;
        p.filter = 1 + static_cast<int>(random() % 2);
        p.texture = static_cast<int>(random() % 2);
        const int n = 3 + static_cast<int>(random() % 4 == 0 ? random() % 8 : 0);  // up to 10 corners
        const float radius = std::exp2(pick(random, low, high));
        const float cx = pick(random, 0.0f, SCREEN_W), cy = pick(random, 0.0f, SCREEN_H);
        const uint32_t tinted = random() % 2 ? VERTEX_TINTED : 0;
        std::vector<float> angles(static_cast<size_t>(n));
        for (float& a : angles) a = pick(random, 0.0f, 6.2831853f);
        std::sort(angles.begin(), angles.end());
        for (const float a : angles) {
            const auto x = std::clamp(cx + radius * std::cos(a), 0.0f, SCREEN_W - 1.0f);
            const auto y = std::clamp(cy + radius * std::sin(a), 0.0f, SCREEN_H - 1.0f);
            DriverVertex v{static_cast<int32_t>(4 * x),
                           static_cast<int32_t>(4 * y),
                           static_cast<int32_t>(4 + random() % 400),
                           static_cast<int32_t>(pick(random, -3.0f, 3.0f) * 65536.0f),
                           static_cast<int32_t>(pick(random, -3.0f, 3.0f) * 65536.0f),
                           {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                            static_cast<uint8_t>(random()), 255},
                           0,
                           tinted};
            p.vertices.push_back(v);
        }
        stream.push_back(std::move(p));
    }
    return stream;
}

class DriverPaths : public ::testing::Test {
protected:
    static void SetUpTestSuite() { soft_screen::go_headless(); }
    void SetUp() override {
        window = soft_screen::open_window("paths", SCREEN_W, SCREEN_H);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { plat_destroy_window(window); }

    // The stream drawn on a fresh screen of the layout; the frame's pixels.
    std::vector<uint16_t> draw(PlatPixelLayout layout, const std::vector<DriverPolygon>& stream) {
        plat_display_set_layout(layout);
        std::vector<uint16_t> frame;
        if (soft_screen::set_up(SCREEN_W, SCREEN_H) != 1) return frame;
        std::mt19937 random(99);
        // A keyed 32 x 32 texture and a plain 64 x 16 one, both with texels
        // lacking the opaque flag.
        sSurface* textures[2] = {
            create_surface(SURFACE_TEXTURE | SURFACE_ALPHA, 32, 32, 0, 1024, nullptr, nullptr),
            create_surface(SURFACE_TEXTURE, 64, 16, 0, 1024, nullptr, nullptr)};
        for (sSurface* t : textures) {
            if (!t) return frame;
            auto* store = static_cast<SwrStore*>(t->store);
            for (int i = 0; i < t->width * t->height; ++i) store->levels[0][i] = static_cast<uint16_t>(random());
        }
        for (int y = 0; y < SCREEN_H; ++y)
            for (int x = 0; x < SCREEN_W; ++x) soft_screen::row(y)[x] = static_cast<uint16_t>(random());
        for (const DriverPolygon& p : stream) {
            graphics_ops.set_render_flags(p.render_flags);
            graphics_ops.set_texture_modes(p.filter, 4);
            graphics_state.translucency_mode = p.translucency;
            graphics_ops.set_translucency();
            graphics_ops.set_texture(textures[p.texture], 0);
            graphics_ops.draw_3d_polygon(static_cast<int>(p.vertices.size()), p.vertices.data());
        }
        for (int y = 0; y < SCREEN_H; ++y) frame.insert(frame.end(), soft_screen::row(y), soft_screen::row(y) + SCREEN_W);
        for (sSurface* t : textures) destroy_surface(t);
        tidyup_graphics();
        return frame;
    }

    // The stream through every path the processor runs, in both layouts,
    // against the reference.
    void expect_paths_match(const std::vector<DriverPolygon>& stream) {
    for (const PlatPixelLayout layout : {PlatPixelLayout::rgb565, PlatPixelLayout::rgb555}) {
        std::vector<uint16_t> reference;
        {
            const UseRasterPath use(SwrRasterPath::reference);
            reference = draw(layout, stream);
        }
        ASSERT_EQ(reference.size(), size_t{SCREEN_W} * SCREEN_H);
        for (const SwrRasterPath path : FAST_PATHS) {
            SCOPED_TRACE(name_of(path) + (layout == PlatPixelLayout::rgb555 ? " 5-5-5" : " 5-6-5"));
            const UseRasterPath use(path);
            if (!use.ok()) continue;
            EXPECT_EQ(draw(layout, stream), reference);
        }
    }
    }

    PlatWindow* window = nullptr;
};

TEST_F(DriverPaths, DrawnStreamsMatchTheReferenceInBothLayouts) {
    std::mt19937 random(1225);
    const std::vector<DriverPolygon> stream = driver_stream(random, 600);
    expect_paths_match(stream);
}

// Triangles and small polygons of a few pixels (triangles take their own
// edge set-up), in every state the stream sets.
TEST_F(DriverPaths, SmallPolygonStreamsMatchTheReferenceInBothLayouts) {
    std::mt19937 random(4848);
    const std::vector<DriverPolygon> stream = driver_stream(random, 3000, -1.0f, 3.5f);
    expect_paths_match(stream);
}

// The start-up choice follows the processor probe.
TEST(RasterPaths, StartUpChoosesTheFastestPathTheProcessorRuns) {
    detect_cpu();
    EXPECT_EQ(swr_raster_path(), cpu_has_avx2 ? SwrRasterPath::avx2 : SwrRasterPath::baseline);
    EXPECT_TRUE(swr_raster_path_available(SwrRasterPath::reference));
    EXPECT_TRUE(swr_raster_path_available(SwrRasterPath::baseline));
    EXPECT_EQ(swr_raster_path_available(SwrRasterPath::avx2), cpu_has_avx2 != 0);
}

}  // namespace
