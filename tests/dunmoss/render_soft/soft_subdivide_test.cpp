// Subdivision of textured polygons near the viewer, through the real
// pipeline drawers with a recording driver: the size thresholds of
// triangles and quadrilaterals, the pieces and their texture pairs, the
// near plane, the depth budget and the subdivision points' projection.
#include "dunmoss/render_soft/soft_subdivide.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "dunmoss/scene/light.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_local.h"
#include "support/graphics.h"

void register_program_drivers() {
    soft_register_driver();
}

namespace {

// At zoom 1 and depth 1024 view units a point lies x quarter pixels right
// of the centre and y quarter pixels below it for view position
// (x, -y, 1024).
using test_graphics::VIEW_CENTRE_QX;
using test_graphics::VIEW_CENTRE_QY;
constexpr int32_t PLANE_Z = 1024;
constexpr int32_t NEAR_Z = 100;
constexpr uint32_t FRAME = 9;
constexpr Vector FACING_EYE = {0, 0, -4096};

struct Record {
    std::vector<std::vector<DriverVertex>> polygons;
    int lines = 0;
    int points = 0;
};
Record driver;

int record_polygon(int count, const DriverVertex* v) {
    driver.polygons.emplace_back(v, v + count);
    return 1;
}
void record_line(const DriverVertex*, const DriverVertex*) {
    ++driver.lines;
}
void record_points(int count, const DriverVertex*) {
    driver.points += count;
}

struct At {
    int32_t x, y, z;  // view units; y up
};

// Screen offsets (quarter pixels right of and below the centre) on the
// plane at PLANE_Z.
At on_screen(int32_t dx, int32_t dy) {
    return {dx, -dy, PLANE_Z};
}

struct TestPolygon {
    std::array<ViewPoint, SHAPE_POLYGON_MAX_POINTS> points{};
    GPolygon polygon{};
    sSurface texture{};

    explicit TestPolygon(const std::vector<At>& corners, std::vector<TexturePair> uv = {}) {
        texture.flags = SURFACE_TEXTURE;
        texture.width = texture.height = 64;
        texture.texel_size = 1 << 20;
        polygon.point_count = static_cast<int32_t>(corners.size());
        polygon.colour = {90, 80, 70, 255};
        polygon.normal = FACING_EYE;
        polygon.texture = &texture;
        for (size_t i = 0; i < corners.size() && i < points.size(); ++i) {
            ViewPoint& p = points[i];
            p.local = {corners[i].x, corners[i].y, corners[i].z};
            p.stamp = static_cast<int32_t>(FRAME) - 1;
            polygon.points[i] = &p;
            if (i < uv.size()) polygon.uv[i] = uv[i];
        }
    }
};

class Subdivision : public ::testing::Test {
protected:
    void SetUp() override {
        test_graphics::reset_3d();
        graphics_ops.draw_3d_polygon = record_polygon;
        graphics_ops.draw_3d_line = record_line;
        graphics_ops.draw_3d_points = record_points;
        test_graphics::project_640x480();
        set_projection_depth_limits(NEAR_Z << 12, 1 << 30);
        graphics_state.frame_counter = FRAME;
        graphics_state.translucency_mode = TRANSLUCENCY_OPAQUE;
        swr_kept.current_texture = nullptr;
        init_view();
        init_lighting();
        driver = {};
    }

    struct PieceCase {
        std::string name;
        std::vector<At> corners;
        size_t pieces;
    };
    // Each polygon is cut into the case's number of pieces, none of them
    // behind the near plane.
    static void expect_pieces(const std::vector<PieceCase>& cases) {
        for (const PieceCase& c : cases) {
            SCOPED_TRACE(c.name);
            TestPolygon t(c.corners);
            driver = {};
            EXPECT_EQ(swr_subdivide_polygon(&t.polygon), 1);
            EXPECT_EQ(driver.polygons.size(), c.pieces);
            for (const std::vector<DriverVertex>& piece : driver.polygons)
                for (const DriverVertex& v : piece) EXPECT_GE(v.depth, NEAR_Z - 1);
        }
    }
};

TEST_F(Subdivision, PiecesAreCutWhileTheyAreLargeAndTheBudgetLasts) {
    expect_pieces({
        {"edges from p0 of 800 + 800: whole", {on_screen(0, 0), on_screen(800, 0), on_screen(0, 800)}, 1},
        {"one quarter pixel more: four", {on_screen(0, 0), on_screen(801, 0), on_screen(0, 800)}, 4},
        // p1-p2 is not measured: the same triangle started at another corner
        // is split.
        {"thin, p0 between the far ends", {on_screen(600, 10), on_screen(0, 0), on_screen(1200, 0)}, 1},
        {"thin, p0 at a far end", {on_screen(0, 0), on_screen(1200, 0), on_screen(600, 10)}, 4},
        {"diagonals 900 + 700: whole",
         {on_screen(0, 350), on_screen(450, 0), on_screen(900, 350), on_screen(450, 700)},
         1},
        {"diagonals 901 + 700: four",
         {on_screen(0, 350), on_screen(450, 0), on_screen(901, 350), on_screen(450, 700)},
         4},
    });
}

TEST_F(Subdivision, TheBudgetStopsAtSixtyFourPieces) {
    // A wider window holds a triangle that is still large after three splits.
    set_view_centre(1024, 768);
    set_projection_window(0, 2047, 0, 1535);
    TestPolygon t({on_screen(-4000, -3000), on_screen(4000, -3000), on_screen(-4000, 3000)});
    EXPECT_EQ(swr_subdivide_polygon(&t.polygon), 1);
    EXPECT_EQ(driver.polygons.size(), 64u);
}

// The first piece of a triangle is (p0, m01, m20); of a quadrilateral
// (p0, m01, centre, m30), the centre halfway between the middles of p1-p2
// and p3-p0. Texture pairs are halved alongside.
TEST_F(Subdivision, PiecesCarryMidpointsAndHalvedTexturePairs) {
    struct Case {
        std::string name;
        std::vector<At> corners;
        std::vector<TexturePair> uv;
        std::vector<std::array<int32_t, 4>> first_piece;  // screen x, y offsets, u, v
    };
    const std::vector<Case> cases = {
        {"triangle",
         {on_screen(0, 0), on_screen(801, 0), on_screen(0, 800)},
         {{0, 0}, {65536, 0}, {0, 65537}},
         {{0, 0, 0, 0}, {400, 0, 32768, 0}, {0, 400, 0, 32768}}},
        {"quadrilateral",
         {on_screen(0, 350), on_screen(450, 0), on_screen(901, 350), on_screen(450, 700)},
         {{0, 0}, {1000, 0}, {1000, 3000}, {0, 3000}},
         {{0, 350, 0, 0}, {225, 175, 500, 0}, {450, 350, 500, 1500}, {225, 525, 0, 1500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPolygon t(c.corners, c.uv);
        driver = {};
        swr_subdivide_polygon(&t.polygon);
        ASSERT_EQ(driver.polygons.size(), 4u);
        const std::vector<DriverVertex>& first = driver.polygons[0];
        ASSERT_EQ(first.size(), c.first_piece.size());
        for (size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(first[i].x - VIEW_CENTRE_QX, c.first_piece[i][0]) << i;
            EXPECT_EQ(first[i].y - VIEW_CENTRE_QY, c.first_piece[i][1]) << i;
            EXPECT_EQ(first[i].u, c.first_piece[i][2]) << i;
            EXPECT_EQ(first[i].v, c.first_piece[i][3]) << i;
        }
    }
}

// A point behind the near plane makes a piece large whatever its size, so
// it is cut to the end of the budget; pieces wholly behind are dropped.
TEST_F(Subdivision, PiecesReachingBehindTheNearPlaneAreCutToTheEndOfTheBudget) {
    expect_pieces({
        // Three of the four pieces of each level are wholly in front and
        // small; the one at p0 is cut again: 3 + 3 + 4.
        {"one corner behind", {{0, 0, NEAR_Z / 2}, {100, 0, 1000}, {0, 100, 1000}}, 10},
        {"all behind", {{0, 0, NEAR_Z / 2}, {100, 0, NEAR_Z / 2}, {0, 100, NEAR_Z - 1}}, 0},
        {"small and in front", {{0, 0, 1000}, {100, 0, 1000}, {0, 100, 1000}}, 1},
    });
}

TEST_F(Subdivision, TwoPointsAreALineOtherCountsNothing) {
    struct Case {
        int32_t count;
        int result;
        int lines;
    };
    const Case cases[] = {{2, 1, 1}, {1, 0, 0}, {5, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        TestPolygon t({on_screen(0, 0), on_screen(100, 0), on_screen(0, 100), on_screen(100, 100)});
        t.polygon.point_count = c.count;
        driver = {};
        EXPECT_EQ(swr_subdivide_polygon(&t.polygon), c.result);
        EXPECT_EQ(driver.lines, c.lines);
        EXPECT_TRUE(driver.polygons.empty());
    }
}

// Subdivision points always divide by zoom1024, even when the zoom has
// chosen the shifting projection for ordinary points.
TEST_F(Subdivision, SubdivisionPointsUseTheDividingProjection) {
    set_view_zoom(2.0f);  // shifting by 11; the dividing divisor is 2049
    const Vector view = {2047 * 1000, 0, 1 << 22};
    ViewPoint divided{};
    divided.view = view;
    project_subdivision_point(&divided, 3);
    EXPECT_EQ(divided.screen_x, VIEW_CENTRE_QX + 1000);  // 2047000 / 2047
    EXPECT_EQ(divided.depth, 1024);
    EXPECT_EQ(divided.shift, 3);
    EXPECT_EQ(divided.stamp, static_cast<int32_t>(FRAME));
    EXPECT_EQ(divided.clip_code, 0);
    // The shifting routine puts the same view position one quarter pixel
    // to the left: 2047000 >> 11 = 999.
    EXPECT_EQ(view.x / (view.z >> 11) + VIEW_CENTRE_QX, VIEW_CENTRE_QX + 999);

    struct Case {
        Vector view;
        uint8_t clip;
    };
    const Case cases[] = {
        {{0, 0, (NEAR_Z << 12) - 1}, CLIP_NEAR},
        {{1 << 30, 0, 1 << 22}, CLIP_X},
        {{0, -(1 << 30), 1 << 22}, CLIP_Y},
        {{-(1 << 30), 1 << 30, 1 << 22}, CLIP_X | CLIP_Y},
    };
    for (const Case& c : cases) {
        ViewPoint p{};
        p.screen_x = 77;
        p.view = c.view;
        project_subdivision_point(&p, 0);
        EXPECT_EQ(p.clip_code, c.clip);
        EXPECT_EQ(p.stamp, static_cast<int32_t>(FRAME));
        if (c.clip == CLIP_NEAR) {
            EXPECT_EQ(p.screen_x, 77);  // nothing else computed
        }
    }
}

}  // namespace
