#include "sim/common/draw_2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "dunmoss/maths/trig.h"
#include "support/recording_driver.h"

namespace {

using recording_driver::Call;
using recording_driver::calls;

class Draw2D : public ::testing::Test {
protected:
    void SetUp() override { recording_driver::install(); }
    void TearDown() override { install_null_driver(); }
    static std::vector<std::pair<int32_t, int32_t>> corners(const Call& c) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const DriverVertex& v : c.vertices) out.emplace_back(v.x, v.y);
        return out;
    }
};

constexpr uint32_t RED = 0xFFFF0000u, GREEN = 0xFF00FF00u, BLUE = 0x800000FFu;

TEST_F(Draw2D, TriangleOverTheRightEdgeBecomesAQuadOnTheEdge) {
    const Point2D points[3] = {{600, 100}, {700, 200}, {600, 300}};
    const uint32_t colours[3] = {RED, GREEN, BLUE};
    draw_polygon_2d(3, points, colours);
    const auto polygons = recording_driver::of(Call::POLYGON);
    ASSERT_EQ(polygons.size(), 1u);
    // The x pass gives (600,300), (600,100), the cut of (600,100)-(700,200)
    // at x 639 (y 139) and that of (700,200)-(600,300) (y 261); the y pass
    // starts again from its last point.
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {639 * 4, 261 * 4}, {600 * 4, 300 * 4}, {600 * 4, 100 * 4}, {639 * 4, 139 * 4}};
    EXPECT_EQ(corners(polygons[0]), expected);
    // A cut point keeps the colour of the point it was cut from.
    EXPECT_EQ(polygons[0].vertices[0].colour.green, 255);
    EXPECT_EQ(polygons[0].vertices[3].colour.green, 255);
    EXPECT_EQ(polygons[0].vertices[1].colour.blue, 255);
    EXPECT_EQ(points[1].x, 700);  // the caller's points stay
    EXPECT_EQ(polygons[0].vertices[0].depth, DRAW_2D_DEPTH);
    EXPECT_EQ(polygons[0].vertices[0].fog, 0xFFFFFFFFu);
}

TEST_F(Draw2D, VertexFlagsFollowTheFirstColoursAlpha) {
    const Point2D points[3] = {{10, 10}, {20, 10}, {10, 20}};
    struct Case {
        uint32_t first;
        uint32_t flags;
    };
    for (const Case c : {Case{0xFF102030u, 24}, Case{0x80102030u, 25}, Case{0x00102030u, 25}}) {
        calls().clear();
        const uint32_t colours[3] = {c.first, 0xFFFFFFFFu, 0x10FFFFFFu};
        draw_polygon_2d(3, points, colours);
        const auto polygons = recording_driver::of(Call::POLYGON);
        ASSERT_EQ(polygons.size(), 1u);
        for (const DriverVertex& v : polygons[0].vertices) EXPECT_EQ(v.flags, c.flags) << std::hex << c.first;
    }
}

TEST_F(Draw2D, LinesClipToTheWindow) {
    struct Case {
        Point2D a, b;
        bool drawn;
        Point2D to;  // the end drawn
    };
    const Case cases[] = {
        {{320, 240}, {2000, 240}, true, {639, 240}},  // far outside on the right: up to the edge
        {{639, 10}, {639, 400}, true, {639, 400}},     // on the right column
        {{-50, 10}, {-5, 400}, false, {}},             // wholly to the left
        {{-1, 0}, {0, 0}, false, {}},                  // starts beyond and ends on the bound
    };
    for (const Case& c : cases) {
        calls().clear();
        draw_line_2d(c.a.x, c.a.y, c.b.x, c.b.y, &RED);
        const auto lines = recording_driver::of(Call::LINE);
        ASSERT_EQ(lines.size(), c.drawn ? 1u : 0u) << c.a.x << "," << c.b.x;
        if (!c.drawn) continue;
        EXPECT_EQ(lines[0].vertices[1].x, c.to.x * 4);
        EXPECT_EQ(lines[0].vertices[1].y, c.to.y * 4);
        EXPECT_EQ(lines[0].vertices[0].fog, 0xFF000000u);
    }
}

TEST_F(Draw2D, SegmentClipAnswers) {
    struct Case {
        Point2D s, e;
        int result;
        Point2D s_after, e_after;
    };
    const Case cases[] = {
        {{10, 0}, {20, 10}, 1, {10, 0}, {20, 10}},     // inside
        {{-10, 0}, {10, 20}, 1, {0, 10}, {10, 20}},    // start moved
        {{10, 0}, {110, 100}, 2, {10, 0}, {100, 90}},  // end moved
        {{0, 5}, {-10, 5}, 2, {0, 5}, {0, 5}},         // start on a bound, end beyond
        {{-10, 0}, {0, 7}, 0, {}, {}},                  // start beyond, end on the bound
        {{-10, 0}, {-20, 7}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        Point2D s = c.s, e = c.e;
        ASSERT_EQ(clip_segment_range_x(&s, &e, 0, 100), c.result) << c.s.x << " " << c.e.x;
        if (c.result == 0) continue;
        EXPECT_EQ(s.x, c.s_after.x);
        EXPECT_EQ(s.y, c.s_after.y);
        EXPECT_EQ(e.x, c.e_after.x);
        EXPECT_EQ(e.y, c.e_after.y);
    }
}

TEST_F(Draw2D, ReversedRectangleCornersFillTheSameRectangle) {
    graphics_state.clip_left = 10;
    draw_filled_rect_clipped(0, 0, 100, 50, &RED);
    draw_filled_rect_clipped(100, 50, 0, 0, &RED);
    const auto polygons = recording_driver::of(Call::POLYGON);
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(corners(polygons[0]), corners(polygons[1]));
    const std::vector<std::pair<int32_t, int32_t>> expected = {{40, 0}, {400, 0}, {400, 200}, {40, 200}};
    EXPECT_EQ(corners(polygons[0]), expected);
    draw_filled_rect_clipped(-20, 0, 5, 10, &RED);  // left of the window
    EXPECT_EQ(recording_driver::count(Call::POLYGON), 2);
}

TEST_F(Draw2D, ConsecutiveRectanglesSetTheBlendModeOnce) {
    draw_filled_rect(0, 0, 10, 10, &BLUE);
    draw_filled_rect(0, 0, 10, 10, &BLUE);
    EXPECT_EQ(recording_driver::count(Call::BLEND), 1);
    EXPECT_EQ(graphics_state.translucency_mode, 1);
    graphics_state.translucency_mode = TRANSLUCENCY_OPAQUE;  // as 3D drawing may leave it
    draw_filled_rect(0, 0, 10, 10, &BLUE);
    EXPECT_EQ(recording_driver::count(Call::BLEND), 2);
}

TEST_F(Draw2D, CirclesOfRadiusZeroAndOne) {
    draw_circle_2d(50, 50, 0, &RED);
    auto points = recording_driver::of(Call::POINTS);
    ASSERT_EQ(points.size(), 4u);
    for (const Call& c : points) EXPECT_EQ(std::make_pair(c.vertices[0].x, c.vertices[0].y), std::make_pair(200, 200));
    calls().clear();
    draw_circle_2d(50, 50, 1, &RED);
    points = recording_driver::of(Call::POINTS);
    for (const Call& c : points) {
        const int32_t dx = c.vertices[0].x / 4 - 50, dy = c.vertices[0].y / 4 - 50;
        EXPECT_EQ(std::abs(dx) + std::abs(dy), 1) << dx << "," << dy;
    }
}

TEST_F(Draw2D, EdgeRectangleComesBackForRestoring) {
    const EdgeRect first = set_clip_rect_2d(5, 100, 6, 200);
    EXPECT_EQ(first.right, 639);
    EXPECT_EQ(first.bottom, 479);
    const EdgeRect second = set_clip_rect_2d(first.left, first.right, first.top, first.bottom);
    EXPECT_EQ(second.left, 5);
    EXPECT_EQ(second.top, 6);
    EXPECT_EQ(second.right, 100);
    EXPECT_EQ(second.bottom, 200);
}

TEST_F(Draw2D, RotatedSpriteSelectsItsTextureAndDropsIt) {
    setup_trig_tables();
    auto* surface = reinterpret_cast<sSurface*>(0x1000);
    draw_rotated_sprite(0, 0, 8, 4, surface, 0, Point2D{100, 50});
    ASSERT_EQ(calls().size(), 3u);
    EXPECT_EQ(calls()[0].texture, surface);
    ASSERT_EQ(calls()[1].kind, Call::POLYGON);
    EXPECT_EQ(calls()[1].vertices[2].x, 4 * 8 - 4 + 400);
    EXPECT_EQ(calls()[1].vertices[2].y, 4 * 4 - 4 + 200);
    EXPECT_EQ(calls()[1].vertices[2].u, 65535);
    EXPECT_EQ(calls()[2].texture, nullptr);
}

}  // namespace

namespace {

// A polygon holds 24 points at every stage: as given and after each clip
// pass. An outline that a pass would grow beyond that draws nothing rather
// than a truncated shape.
TEST_F(Draw2D, PolygonsOfMoreThan24PointsAtAnyStageDrawNothing) {
    auto ring = [](int n, int32_t inner_x, int32_t outer_x) {
        std::vector<Point2D> points;
        for (int i = 0; i < n; ++i) points.push_back({i % 2 == 0 ? inner_x : outer_x, 10 + 15 * i});
        return points;
    };
    struct Case {
        const char* what;
        std::vector<Point2D> points;
        int drawn;  // corners sent, 0 none
    };
    const Case cases[] = {
        {"24 inside", ring(24, 100, 120), 24},
        {"25 inside", ring(25, 100, 120), 0},
        // Every other corner beyond the right edge: 12 edges leave (two
        // points each) and 12 come back (one): 36 after the x pass.
        {"24 crossing the edge twelve times", ring(24, 600, 700), 0},
        {"6 crossing three times", ring(6, 600, 700), 9},
    };
    for (const Case& c : cases) {
        calls().clear();
        const std::vector<uint32_t> colours(c.points.size(), RED);
        draw_polygon_2d(static_cast<int>(c.points.size()), c.points.data(), colours.data());
        draw_polygon_2d_flat(static_cast<int>(c.points.size()), c.points.data(), &RED);
        const auto polygons = recording_driver::of(Call::POLYGON);
        if (c.drawn == 0) {
            EXPECT_TRUE(polygons.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(polygons.size(), 2u) << c.what;
        for (const Call& p : polygons) EXPECT_EQ(static_cast<int>(p.vertices.size()), c.drawn) << c.what;
    }
}

// A corner lying on the window's edge, with the next one beyond it, stays a
// corner: the edge that leaves from the bound still counts (the start on
// the bound and its end moved onto it).
TEST_F(Draw2D, ACornerOnTheWindowEdgeIsKept) {
    const Point2D points[3] = {{10, 10}, {0, 20}, {-10, 10}};
    draw_polygon_2d_flat(3, points, &RED);
    const auto polygons = recording_driver::of(Call::POLYGON);
    ASSERT_EQ(polygons.size(), 1u);
    std::vector<std::pair<int32_t, int32_t>> got = corners(polygons[0]);
    for (auto& [x, y] : got) x /= 4, y /= 4;
    EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(0, 20)), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(0, 10)), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(10, 10)), got.end());
}

}  // namespace
