/*
 * Runs polygons, lines and whole shapes through the drawing pipeline and inspects what reaches the
 * driver. The fixture puts recording functions into graphics_ops, which copy every vertex and log
 * every call into the global driver record. A test builds its own geometry in view units, sets the
 * element state up, clears the record, and then calls either a drawer directly or the element
 * routine that chooses one. Later tests build three-layer shapes to check the drawing order kept
 * for each side a viewer can be on. Drawing state and frame counter are global, so the order of
 * set-up, clearing and drawing matters.
 */
#include "dunmoss/scene/pipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dunmoss/scene/clip.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "support/graphics.h"

namespace {

// The near and far planes in view units, in front of the 640 x 480 window
// of test_graphics::project_640x480.
constexpr int32_t NEAR_Z = 100;
constexpr int32_t FAR_Z = 10000;
// Test points are stamped with the frame before this one, so that they count as not yet
// transformed.
constexpr uint32_t FRAME = 7;
// The view looks along positive z, so a face turned towards the eye has its normal along negative
// z; 4096 is length one.
constexpr Vector FACING_EYE = {0, 0, -4096};

// ---- the recording driver ----------------------------------------------------

struct DriverRecord {
    // The log keeps the order across all kinds of call, while the other vectors keep the vertex
    // data of each kind.
    std::vector<std::string> log;
    std::vector<std::vector<DriverVertex>> polygons;
    std::vector<DriverVertex> points;
    std::vector<std::array<DriverVertex, 2>> lines;
};

DriverRecord driver;

// Test textures are told apart by their width.
int record_set_texture(sSurface* surface, int level) {
    driver.log.push_back(
        "texture " + (surface == nullptr ? std::string("none") : std::to_string(surface->width)) +
        " " + std::to_string(level));
    // The pipeline compares with this field to skip a texture that is already selected. If the
    // recorder did not keep it up to date, each polygon would ask for its texture again.
    graphics_state.driver_kept->current_texture = surface;
    return 1;
}

void record_translucency() {
    // The operation takes no argument; the mode is read from the graphics state, which must
    // therefore be changed before the call.
    driver.log.push_back("translucency " + std::to_string(graphics_state.translucency_mode));
}

int record_polygon(int count, const DriverVertex* vertices) {
    // The vertices are copied, so the tests can look at them after the drawer has returned and its
    // buffer is gone.
    driver.polygons.emplace_back(vertices, vertices + count);
    driver.log.push_back("polygon " + std::to_string(count));
    return 1;
}

void record_points(int count, const DriverVertex* vertices) {
    driver.points.insert(driver.points.end(), vertices, vertices + count);
    driver.log.push_back("points " + std::to_string(count));
}

void record_line(const DriverVertex* a, const DriverVertex* b) {
    driver.lines.push_back({*a, *b});
    driver.log.push_back("line");
}

int record_change_render_flags(int32_t bits, int on) {
    driver.log.push_back("render " + std::to_string(bits) + " " + std::to_string(on));
    // The old setting is taken before the change and returned, as non-zero if any of the given
    // bits was on. The flags are also kept current, because the element set-up compares with them.
    const int was = (graphics_state.driver_kept->render_flags & bits) != 0;
    if (on != 0) {
        graphics_state.driver_kept->render_flags |= bits;
    } else {
        graphics_state.driver_kept->render_flags &= ~bits;
    }
    return was;
}

// ---- test geometry -------------------------------------------------------------

struct At {
    int32_t x, y, z;
};

// A polygon on points of its own, placed in view units (the stack matrix is
// the identity unless a test turns it). Never copied: the polygon points
// into the record.
struct TestPolygon {
    std::array<ViewPoint, SHAPE_POLYGON_MAX_POINTS> points{};
    GPolygon polygon{};

    // The corner list must not be longer than SHAPE_POLYGON_MAX_POINTS, the size of the point
    // array. An empty list is allowed, and gives the polygon of no points that set_up uses.
    TestPolygon(std::vector<At> corners, sColour colour, Vector normal = FACING_EYE,
                sSurface* texture = nullptr, int shift = 0) {
        polygon.point_count = static_cast<int32_t>(corners.size());
        polygon.colour = colour;
        polygon.normal = normal;
        polygon.texture = texture;
        for (size_t i = 0; i < corners.size(); ++i) {
            ViewPoint& p = points[i];
            p.local = {corners[i].x, corners[i].y, corners[i].z};
            p.colour = {0, 0, 0, 255};
            // This is one less than the frame counter set in SetUp, so the view position is worked
            // out when the point is first drawn.
            p.stamp = static_cast<int32_t>(FRAME) - 1;
            p.shift = static_cast<uint8_t>(shift);
            polygon.points[i] = &p;
            // u follows x and v follows z, 16 per view unit.
            polygon.uv[i] = {corners[i].x * 16, corners[i].z * 16};
        }
    }
    TestPolygon(const TestPolygon&) = delete;
    TestPolygon& operator=(const TestPolygon&) = delete;
};

constexpr sColour GREY = {90, 80, 70, 255};

// A triangle well inside the window at depth z.
std::unique_ptr<TestPolygon> triangle_at(int32_t z, sColour colour = GREY,
                                         sSurface* texture = nullptr, Vector normal = FACING_EYE) {
    // The sides grow with the depth, so the triangle covers the same part of the window at any z:
    // 50 units at 500 and 400 at 4000. It is made on the heap because the type can be neither
    // copied nor moved.
    return std::make_unique<TestPolygon>(std::vector<At>{{0, 0, z}, {z / 10, 0, z}, {0, z / 10, z}},
                                         colour, normal, texture);
}

// Unlit is the default, so that a polygon's colour reaches the driver unchanged and can be used to
// recognise it.
ViewElement polygon_element(GPolygon* polygon, uint32_t flags = ELEMENT_UNLIT) {
    ViewElement e{};
    e.kind = E_POLYGON;
    e.polygon = polygon;
    e.flags = flags;
    return e;
}

sSurface texture_of_width(uint16_t width, int32_t texel_size = 1024, uint16_t mip_levels = 3) {
    sSurface s{};
    s.flags = SURFACE_TEXTURE;
    s.width = width;
    s.height = width;
    s.texel_size = texel_size;
    s.mip_levels = mip_levels;
    return s;
}

class Pipeline : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorders go in after the reset, which would otherwise be free to replace them.
        test_graphics::reset_3d();
        graphics_ops.set_texture = record_set_texture;
        graphics_ops.set_translucency = record_translucency;
        graphics_ops.draw_3d_polygon = record_polygon;
        graphics_ops.draw_3d_points = record_points;
        graphics_ops.draw_3d_line = record_line;
        graphics_ops.change_render_flags = record_change_render_flags;
        test_graphics::project_640x480();
        // The near limit has 12 fraction bits and the far limit only 4, which is why the far value
        // is shifted back by 8.
        set_projection_depth_limits(NEAR_Z << 12, (FAR_Z << 12) >> 8);
        graphics_state.frame_counter = FRAME;
        graphics_state.translucency_mode = TRANSLUCENCY_OPAQUE;
        graphics_state.driver_kept->current_texture = nullptr;
        graphics_state.driver_kept->render_flags = 0;
        graphics_state.allowed_render_flags = 0;
        graphics_state.wanted_render_flags = DEFAULT_WANTED_RENDER_FLAGS;
        graphics_state.capability_flags = GFX_CAP_COLOURED_LIGHTING;
        init_view();
        init_lighting();
        view_state.viewer_position = {0, 0, 0};
        polygon_subdivider = nullptr;
        // This is cleared at the end, so nothing logged during set-up reaches a test.
        driver = {};
    }
    void TearDown() override { polygon_subdivider = nullptr; }

    // The element's set-up without drawing anything.
    static void set_up(uint32_t flags) {
        // The polygon has no points, so draw_polygon_element gets as far as the state shared by
        // the drawers and sends nothing. After this a test can call a drawer directly, without the
        // choice the element routine would make. Set-up may log render flag calls, so tests that
        // check the log clear the record afterwards.
        TestPolygon nothing({}, GREY);
        ViewElement e = polygon_element(&nothing.polygon, flags);
        draw_polygon_element(&e, 1000, 10);
    }
};

int count_of(const std::vector<std::string>& log, const std::string& prefix) {
    int n = 0;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    for (const std::string& line : log) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// ---- translucency, textures, back faces --------------------------------------------

TEST_F(Pipeline, TranslucencyFromTheRedChannel) {
    struct Case {
        std::string name;
        uint8_t red;
        int points;
        int32_t mode_before;
        int32_t mode_after;
        int calls;
    };
    // Red from 252 to 255 selects the mode red - 252, so 253 gives 1; a lower red means opaque,
    // which is -1. The driver is called only if the mode differs from the current one, and a line
    // skips the whole step.
    const std::vector<Case> cases = {
        {"ordinary colour", 100, 3, -1, -1, 0},
        {"252 gives mode 0", 252, 3, -1, 0, 1},
        {"253 gives mode 1", 253, 3, -1, 1, 1},
        {"255 gives mode 3", 255, 4, -1, 3, 1},
        {"no change, no call", 253, 3, 1, 1, 0},
        {"back to opaque", 100, 3, 2, -1, 1},
        {"a line leaves the mode alone", 253, 2, -1, -1, 0},
    };
    using Drawer = int (*)(GPolygon*);
    for (Drawer draw : {draw_view_polygons, draw_view_polygons_clip_sides}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<At> corners = {
                {0, 0, 1000}, {100, 0, 1000}, {100, 100, 1000}, {0, 100, 1000}};
            // Taking points off the end turns the square into a triangle or a line, so one list of
            // corners serves all the rows.
            corners.resize(static_cast<size_t>(c.points));
            TestPolygon t(corners, {10, 20, c.red, 255});
            set_up(ELEMENT_UNLIT);
            // The starting mode is set after set_up and before the record is cleared, so that the
            // count covers the drawer's own calls alone.
            graphics_state.translucency_mode = c.mode_before;
            driver = {};
            draw(&t.polygon);
            EXPECT_EQ(graphics_state.translucency_mode, c.mode_after);
            EXPECT_EQ(count_of(driver.log, "translucency"), c.calls);
            // Whatever the mode, exactly one thing is drawn; a polygon of two points goes out as a
            // line.
            EXPECT_EQ(driver.polygons.size() + driver.lines.size(), 1u);
        }
    }
}

TEST_F(Pipeline, TexturesAreSelectedOnlyWhenTheyChange) {
    sSurface a = texture_of_width(64);
    sSurface b = texture_of_width(128);
    auto t1 = triangle_at(500, GREY, &a);
    auto t2 = triangle_at(500, GREY, &a);
    auto p1 = triangle_at(500);
    auto p2 = triangle_at(500);
    auto t3 = triangle_at(500, GREY, &b);
    auto t4 = triangle_at(4000, GREY, &b);  // a coarser level of the same texture
    // The chain runs texture a twice, plain twice, then texture b near and far. This covers a
    // repeated texture, a change to none, a repeated none, and a change of level alone.
    t1->polygon.next = &t2->polygon;
    t2->polygon.next = &p1->polygon;
    p1->polygon.next = &p2->polygon;
    p2->polygon.next = &t3->polygon;
    t3->polygon.next = &t4->polygon;
    set_up(ELEMENT_UNLIT);
    EXPECT_EQ(draw_view_polygons(&t1->polygon), 1);
    std::vector<std::string> textures;
    for (const std::string& line : driver.log) {
        if (line.rfind("texture", 0) == 0) textures.push_back(line);
    }
    // Six polygons need four calls. Depth 4000 lies between 2048 and 4096 with a texel size of
    // 1024, so the last one asks for level 2 although its texture is already selected.
    EXPECT_EQ(textures, (std::vector<std::string>{"texture 64 0", "texture none 0", "texture 128 0",
                                                  "texture 128 2"}));
    EXPECT_EQ(driver.polygons.size(), 6u);
}

TEST_F(Pipeline, MipLevelFromTheDistance) {
    struct Case {
        int32_t depth;  // view units
        int shift;
        int level;
    };
    // Texel size 1024 world units, three extra levels.
    const std::vector<Case> cases = {
        {500, 0, 0},  {1024, 0, 0},   {1025, 0, 1}, {2048, 0, 1}, {2049, 0, 2},
        {4097, 0, 3}, {100000, 0, 3}, {300, 2, 1},  {1000, 3, 3},
    };
    // The usual far limit of 10000 would stop the polygon at depth 100000, so it is moved out to
    // 2^30 / 16, about 67 million view units.
    set_projection_depth_limits(NEAR_Z << 12, 1 << 30);
    sSurface texture = texture_of_width(64);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " << " + std::to_string(c.shift));
        TestPolygon t({{0, 0, c.depth}, {c.depth / 10, 0, c.depth}, {0, c.depth / 10, c.depth}},
                      GREY, FACING_EYE, &texture, c.shift);
        // The same texture is used in each row, so it has to be deselected first; otherwise a row
        // with the same level as the one before would make no call.
        graphics_state.driver_kept->current_texture = nullptr;
        set_up(ELEMENT_UNLIT);
        driver = {};
        draw_view_polygons(&t.polygon);
        ASSERT_EQ(count_of(driver.log, "texture"), 1);
        EXPECT_EQ(driver.log[0], "texture 64 " + std::to_string(c.level));
    }
}

TEST_F(Pipeline, BackFacesAreNotDrawn) {
    struct Case {
        std::string name;
        Vector normal;
        bool turned;  // the stack matrix turns half a turn about y
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"facing the eye", FACING_EYE, false, true},
        {"facing away", {0, 0, 4096}, false, false},
        {"seen edge-on", {4096, 0, 0}, false, false},
        {"facing away until the view turns it", {0, 0, 4096}, true, true},
    };
    using Drawer = int (*)(GPolygon*);
    const std::vector<std::pair<std::string, Drawer>> drawers = {
        {"unclipped", draw_view_polygons},
        {"near", draw_view_polygons_clip_near},
        {"far", draw_view_polygons_clip_far},
        {"sides", draw_view_polygons_clip_sides},
    };
    for (const auto& [drawer_name, draw] : drawers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(drawer_name + ": " + c.name);
            matrix_stack_reset();
            // With the half turn, a corner at z = -1000 lands at 1000 in view space, and a normal
            // of +4096 comes to face the eye. This shows that the back face test uses the turned
            // view and not the local normal alone.
            const int32_t z = c.turned ? -1000 : 1000;
            if (c.turned) *current_matrix() = {{-4096, 0, 0, 0, 4096, 0, 0, 0, -4096, 0, 0, 0}};
            TestPolygon t({{0, 0, z}, {100, 0, z}, {0, 100, z}}, GREY, c.normal);
            set_up(ELEMENT_UNLIT);
            driver = {};
            // The results differ in meaning: the unclipped drawer returns 1 if it reached the end
            // of the chain, even when the polygon was culled, while the clipping drawers return 0
            // for a culled polygon.
            const int result = draw(&t.polygon);
            EXPECT_EQ(driver.polygons.size(), c.drawn ? 1u : 0u);
            // The clipping drawers tell a culled polygon by 0.
            EXPECT_EQ(result, draw == draw_view_polygons || c.drawn ? 1 : 0);
        }
    }
}

TEST_F(Pipeline, AClippedPointEndsTheUnclippedChain) {
    auto first = triangle_at(1000);
    // Its second corner lies right of the window.
    TestPolygon outside({{0, 0, 1000}, {5000, 0, 1000}, {0, 100, 1000}}, GREY);
    auto last = triangle_at(1000);
    first->polygon.next = &outside.polygon;
    outside.polygon.next = &last->polygon;
    set_up(ELEMENT_UNLIT);
    // The unclipped drawer does not skip a polygon with a point outside the window; it stops there
    // and returns 0. The first polygon has already been sent, and the last one is not reached
    // although it would fit.
    EXPECT_EQ(draw_view_polygons(&first->polygon), 0);
    EXPECT_EQ(driver.polygons.size(), 1u);
}

// ---- clipping through the pipeline ----------------------------------------------------

// Every vertex a drawer sends carries the texture pair of its own position:
// u = 16 x and v = 16 z, with x recovered from the screen x and the depth.
TEST_F(Pipeline, TexturePairsFollowTheClippedCorners) {
    struct Case {
        std::string name;
        int (*draw)(GPolygon*);
        std::vector<At> corners;
        Vector normal;
        size_t vertices;
    };
    // Four vertices come out of every case, in different ways: a quad keeps its count when a plane
    // cuts off a whole edge, and a triangle gains a corner when one of its own is cut away.
    const std::vector<Case> cases = {
        {"floor through the near plane",
         draw_view_polygons_clip_near,
         {{-50, -50, 50}, {50, -50, 50}, {50, -50, 150}, {-50, -50, 150}},
         {0, 4096, 0},
         4},
        {"corner behind the near plane",
         draw_view_polygons_clip_near,
         {{0, 0, 40}, {60, 0, 300}, {0, 60, 300}},
         {2818, 2818, -650},
         4},
        {"across the left edge",
         draw_view_polygons_clip_sides,
         {{-2000, 0, 1000}, {0, 100, 1000}, {0, -100, 1000}},
         FACING_EYE,
         4},
        {"across both side edges",
         draw_view_polygons_clip_sides,
         {{-2000, -100, 1000}, {2000, -100, 1500}, {2000, 100, 1500}, {-2000, 100, 1000}},
         FACING_EYE,
         4},
        {"through the far plane",
         draw_view_polygons_clip_far,
         {{-100, -100, 5000}, {100, -100, 5000}, {100, -100, 20000}, {-100, -100, 20000}},
         {0, 4096, 0},
         4},
    };
    sSurface texture = texture_of_width(64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPolygon t(c.corners, GREY, c.normal, &texture);
        set_up(ELEMENT_UNLIT);
        driver = {};
        EXPECT_EQ(c.draw(&t.polygon), 1);
        ASSERT_EQ(driver.polygons.size(), 1u);
        const std::vector<DriverVertex>& sent = driver.polygons[0];
        EXPECT_EQ(sent.size(), c.vertices);
        for (const DriverVertex& v : sent) {
            // Clipped corners may lie on the planes themselves, so both limits are allowed.
            EXPECT_GE(v.depth, NEAR_Z);
            EXPECT_LE(v.depth, FAR_Z);
            EXPECT_GE(v.x, 0);
            // Screen positions are in quarter pixels: the last of 640 columns is 639, and its last
            // quarter is 4 x 639 + 3 = 2559.
            EXPECT_LE(v.x, 4 * 639 + 3);
            // This reverses the projection, where an offset from the centre is x * 1024 / depth in
            // quarter pixels. At depth 1000, x = 100 gives an offset of 102, which turns back into
            // 99.6.
            const double x = (v.x - test_graphics::VIEW_CENTRE_QX) * static_cast<double>(v.depth) / 1024.0;
            // The tolerance is three view units at 16 texture steps each, plus what one quarter
            // pixel is worth at this depth, as the recovered x cannot be finer than that.
            EXPECT_NEAR(v.u, 16 * x, 16 * 3 + 16 * v.depth / 1024.0);
            EXPECT_NEAR(v.v, 16 * v.depth, 16 * 2);
        }
    }
}

TEST_F(Pipeline, LongClipResultsAreSentInPieces) {
    struct Case {
        std::string name;
        int (*draw)(GPolygon*);
        std::vector<At> corners;
        Vector normal;
        std::vector<size_t> pieces;
    };
    // The driver is given at most eight vertices at a time. Nine go out as vertices 0 to 7
    // followed by the triangle 0, 7, 8, which makes the sizes 8 and 3.
    const std::vector<Case> cases = {
        // Each corner beyond one side: eight vertices, sent whole.
        {"diamond over the window",
         draw_view_polygons_clip_sides,
         {{-2000, 0, 1000}, {0, -1500, 1000}, {2000, 0, 1000}, {0, 1500, 1000}},
         FACING_EYE,
         {8}},
        // Cut by the near plane and all four sides: nine vertices.
        {"quad through every plane",
         draw_view_polygons_clip_near,
         {{-226, 166, 195}, {151, 917, 956}, {497, 166, 490}, {151, -521, -205}},
         {1238, 2454, -3036},
         {8, 3}},
    };
    // Both forms are run, since clipping a textured polygon has to carry texture pairs along and
    // must still split in the same places.
    for (bool textured : {false, true}) {
        sSurface texture = texture_of_width(64);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (textured ? " (textured)" : " (plain)"));
            TestPolygon t(c.corners, GREY, c.normal, textured ? &texture : nullptr);
            set_up(ELEMENT_UNLIT);
            driver = {};
            EXPECT_EQ(c.draw(&t.polygon), 1);
            std::vector<size_t> sizes;
            for (const auto& piece : driver.polygons) sizes.push_back(piece.size());
            EXPECT_EQ(sizes, c.pieces);
            // A fan: every piece starts at the first vertex and goes on
            // from the edge where the previous piece ended.
            for (size_t i = 1; i < driver.polygons.size(); ++i) {
                // Positions are compared instead of whole vertices; the shared corners have to
                // meet exactly, or a gap would show between the pieces.
                const auto& before = driver.polygons[i - 1];
                const auto& piece = driver.polygons[i];
                EXPECT_EQ(piece[0].x, before[0].x);
                EXPECT_EQ(piece[0].y, before[0].y);
                EXPECT_EQ(piece[1].x, before.back().x);
                EXPECT_EQ(piece[1].y, before.back().y);
            }
        }
    }
}

TEST_F(Pipeline, PolygonsLeftWithTwoCornersAreNotDrawn) {
    // One corner exactly on the near plane, two behind it: a point remains.
    TestPolygon t({{0, 0, NEAR_Z}, {50, 0, 50}, {0, 50, 50}}, GREY, {0, 0, -4096});
    set_up(ELEMENT_UNLIT);
    // The result is still 1, because the polygon faces the eye and was not culled. What clipping
    // leaves has too few distinct corners to cover an area, so nothing is sent.
    EXPECT_EQ(draw_view_polygons_clip_near(&t.polygon), 1);
    EXPECT_TRUE(driver.polygons.empty());
}

// ---- lighting ---------------------------------------------------------------------

struct LitVertex {
    ViewPoint* point;
    Vector normal;
};
// The light routine is a plain function pointer and cannot carry state of its own, so what it sees
// is collected here.
std::vector<LitVertex> lit;

// Marks each vertex with the x of its point so that the test can find it.
void mark_vertex(ViewPoint* point, const Vector& normal, DriverVertex* vertex) {
    lit.push_back({point, normal});
    // View coordinates have 12 fraction bits. Only the low byte of the whole part fits into blue,
    // so an x of 3000 wraps to 184; the check applies the same cast.
    vertex->colour.blue = static_cast<uint8_t>(point->view.x >> 12);
}

TEST_F(Pipeline, EveryVertexIsLit) {
    struct Case {
        std::string name;
        uint32_t flags;
        bool turned;
    };
    // The clipped case lights the new corners too.
    const std::vector<Case> cases = {
        {"flat", 0, false},
        {"flat, turned view", 0, true},
        {"smooth", ELEMENT_SMOOTH, false},
        {"smooth, turned view", ELEMENT_SMOOTH, true},
        {"clipped at a side", ELEMENT_CROSSES_X, false},
    };
    const Matrix turn = {{-4096, 0, 0, 0, 4096, 0, 0, 0, -4096, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matrix_stack_reset();
        // For the turned cases the geometry and normals are mirrored in x and z beforehand, so
        // that after the turn the triangle ends up at the same place in view space.
        const int32_t s = c.turned ? -1 : 1;
        if (c.turned) *current_matrix() = turn;
        // At depth 1000 the window reaches to about x = 1250, so 3000 puts a corner beyond the
        // right edge and makes the clipper add new ones.
        const int32_t right = (c.flags & ELEMENT_CROSSES_X) != 0 ? 3000 : 100;
        TestPolygon t({{10 * s, 0, 1000 * s}, {right * s, 0, 1000 * s}, {10 * s, 100, 1000 * s}},
                      GREY, {0, 0, -4096 * s});
        t.points[0].normal = {0, 0, -4096 * s};
        t.points[1].normal = {2896 * s, 0, -2896 * s};
        t.points[2].normal = {0, 2896, -2896 * s};
        ViewElement e = polygon_element(&t.polygon, c.flags);
        e.vertex_light = mark_vertex;
        lit.clear();
        driver = {};
        EXPECT_EQ(draw_polygon_element(&e, 1000, 100), 1);
        ASSERT_EQ(driver.polygons.size(), 1u);
        const std::vector<DriverVertex>& sent = driver.polygons[0];
        // One lighting call for each vertex sent means that the corners made by clipping were lit
        // as well, and that none was lit twice.
        ASSERT_EQ(lit.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].colour.blue, static_cast<uint8_t>(lit[i].point->view.x >> 12));
            Vector expected = {0, 0, -4096};  // the face normal, in view space
            // With smooth shading each vertex gets its own point's normal; otherwise all of them
            // share the face normal. Both must arrive in view space, so the turned case expects x
            // and z with their signs changed.
            if ((c.flags & ELEMENT_SMOOTH) != 0) {
                expected = lit[i].point->normal;
                if (c.turned) expected = {-expected.x, expected.y, -expected.z};
            }
            EXPECT_EQ(lit[i].normal, expected);
        }
    }
}

TEST_F(Pipeline, TheViewsOwnLightingAndVertexFlags) {
    struct Case {
        std::string name;
        uint32_t flags;
        bool textured;
        sColour colour;
        uint32_t vertex_flags;
    };
    // No light routine is set on the element here, so the view's own lighting runs, and with the
    // unlit flag it shows only its fixed results: white for textured vertices and the polygon's
    // colour for plain ones.
    const std::vector<Case> cases = {
        {"unlit plain keeps its colour", ELEMENT_UNLIT, false, GREY, 0},
        {"unlit textured is white", ELEMENT_UNLIT, true, {255, 255, 255, 255}, 0},
        {"flag 0x1 reaches the vertex", ELEMENT_UNLIT | ELEMENT_VERTEX_FLAG, false, GREY, 1},
    };
    sSurface texture = texture_of_width(64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = triangle_at(1000, GREY, c.textured ? &texture : nullptr);
        ViewElement e = polygon_element(&t->polygon, c.flags);
        driver = {};
        draw_polygon_element(&e, 1000, 100);
        ASSERT_EQ(driver.polygons.size(), 1u);
        for (const DriverVertex& v : driver.polygons[0]) {
            EXPECT_EQ(v.colour.blue, c.colour.blue);
            EXPECT_EQ(v.colour.red, c.colour.red);
            EXPECT_EQ(v.flags & 1u, c.vertex_flags);
            EXPECT_EQ(v.fog, FOG_WORD_CLEAR);
        }
    }
}

int line_lights = 0;
void count_line_light(ViewPoint*, ViewPoint*, const Vector&, DriverVertex* a, DriverVertex* b) {
    ++line_lights;
    // Green is changed on both ends, so that the test can tell from the recorded vertices that
    // lighting ran before they were sent.
    a->colour.green = 1;
    b->colour.green = 1;
}

TEST_F(Pipeline, LinesAndPoints) {
    struct Case {
        std::string name;
        std::vector<At> ends;
        size_t lines;
        size_t points;
        int result;
    };
    // Cutting a line at the near plane, z = 100, can leave a line, a single point or nothing. An
    // end exactly on the plane is kept while the other end is cut down to the same place, so the
    // line turns into a point.
    const std::vector<Case> cases = {
        {"a line", {{0, 0, 1000}, {100, 100, 1000}}, 1, 0, 1},
        {"a line cut at the near plane", {{0, 0, 50}, {100, 100, 1000}}, 1, 0, 1},
        {"one end on the near plane", {{10, 0, NEAR_Z}, {0, 0, 50}}, 0, 1, 1},
        {"behind the eye", {{0, 0, 50}, {0, 0, 60}}, 0, 0, 0},
        {"a polygon of one point", {{0, 0, 1000}}, 0, 1, 1},
        {"one point behind the eye", {{0, 0, 50}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A red of 253 would select translucency on a polygon; here it has to pass through as an
        // ordinary colour.
        TestPolygon t(c.ends, {1, 2, 253, 255});
        ViewElement e = polygon_element(&t.polygon, ELEMENT_VERTEX_FLAG);
        e.line_light = count_line_light;
        driver = {};
        line_lights = 0;
        draw_polygon_element(&e, 1000, 100);
        EXPECT_EQ(driver.lines.size(), c.lines);
        EXPECT_EQ(driver.points.size(), c.points);
        // The result is also the number of lighting calls: one for anything drawn, points
        // included, and none for what lies wholly in front of the near plane.
        EXPECT_EQ(line_lights, c.result);
        EXPECT_EQ(count_of(driver.log, "translucency"), 0);
        EXPECT_EQ(count_of(driver.log, "polygon"), 0);
        for (const auto& [a, b] : driver.lines) {
            EXPECT_EQ(a.colour.red, 253);
            EXPECT_EQ(a.colour.green, 1);
            EXPECT_EQ(b.flags & 1u, 1u);
        }
        for (const DriverVertex& p : driver.points) EXPECT_EQ(p.colour.green, 1);
        // Calling the line drawer directly has to agree with the element route. For a polygon of
        // one point the first and last index are both 0, so both ends are the same point.
        EXPECT_EQ(draw_view_line(t.polygon.points[0], t.polygon.points[t.polygon.point_count - 1], t.polygon.normal,
                                 t.polygon.colour),
                  c.result);
    }
}

TEST_F(Pipeline, EnvironmentMapping) {
    struct Case {
        std::string name;
        uint32_t flags;
        uint16_t texture_flags;
        Vector point_normal;
        int32_t u, v;
    };
    // The first corner projects onto the centre; the face looks at the eye.
    const std::vector<Case> cases = {
        {"u from the screen", ELEMENT_ENV_U, 0, {}, 0x4000 + 0x4000, 0},
        {"v from the screen", ELEMENT_ENV_V, 0, {}, 0, 0x4000 + 0x4000},
        {"wide texture", ELEMENT_ENV_U, SURFACE_ENVIRONMENT_WIDE, {}, 0x8000 + 0x8000, 0},
        {"vertex normals",
         ELEMENT_ENV_U | ELEMENT_SMOOTH,
         0,
         {2048, 0, -3547},
         2048 * 8 + 0x8000,
         0},
        {"vertex normals, clamped", ELEMENT_ENV_U | ELEMENT_SMOOTH, 0, {4096, 0, 0}, 0xFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sSurface texture = texture_of_width(64);
        texture.flags |= c.texture_flags;
        TestPolygon t({{0, 0, 1000}, {100, 0, 1000}, {0, 100, 1000}}, GREY, FACING_EYE, &texture);
        // The stored pair is zeroed, so the direction without environment mapping has to stay 0
        // and anything else must have come from the mapping.
        t.polygon.uv[0] = {0, 0};
        t.points[0].normal = c.point_normal;
        ViewElement e = polygon_element(&t.polygon, c.flags | ELEMENT_UNLIT);
        driver = {};
        draw_polygon_element(&e, 1000, 100);
        ASSERT_EQ(driver.polygons.size(), 1u);
        EXPECT_EQ(driver.polygons[0][0].u, c.u);
        EXPECT_EQ(driver.polygons[0][0].v, c.v);
    }
}

// ---- element set-up and dispatch ------------------------------------------------------

TEST_F(Pipeline, ElementRenderFlags) {
    struct Case {
        std::string name;
        uint32_t element_bits;
        int32_t allowed;
        int32_t driver_before;
        std::vector<std::string> calls;
        int32_t wanted_bits;
    };
    // The element's bits are cut down to the allowed ones and compared with what the driver has.
    // If they differ, both flags are sent, including one that is right already; if they agree,
    // nothing is sent. For 0x300 with 0x100 allowed, the result is 0x100.
    const std::vector<Case> cases = {
        {"switched on", 0x100, 0x300, 0, {"render 256 1", "render 512 0"}, 0x100},
        {"only what is allowed", 0x300, 0x100, 0, {"render 256 1", "render 512 0"}, 0x100},
        {"already so", 0x100, 0x300, 0x100, {}, 0x100},
        {"switched off", 0, 0x300, 0x200, {"render 256 0", "render 512 0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graphics_state.allowed_render_flags = c.allowed;
        graphics_state.driver_kept->render_flags = c.driver_before;
        graphics_state.wanted_render_flags = DEFAULT_WANTED_RENDER_FLAGS;
        driver = {};
        set_up(ELEMENT_UNLIT | c.element_bits);
        EXPECT_EQ(driver.log, c.calls);
        EXPECT_EQ(graphics_state.wanted_render_flags & SHADING_BITS_MASK, c.wanted_bits);
        // Only the shading bits of the wanted flags belong to the element; the rest must keep
        // their defaults.
        EXPECT_EQ(graphics_state.wanted_render_flags & ~SHADING_BITS_MASK,
                  DEFAULT_WANTED_RENDER_FLAGS & ~SHADING_BITS_MASK);
    }
}

int subdivided = 0;
int count_subdivision(GPolygon*) {
    ++subdivided;
    // No drawer returns 7, so this value shows in the result that the polygon was handed to the
    // subdivider, and that its answer is passed on.
    return 7;
}

TEST_F(Pipeline, PolygonElementDispatch) {
    struct Case {
        std::string name;
        uint32_t crossing;
        bool textured;
        bool perspective;
        int32_t depth;  // the radius is 100
        bool subdivider;
        int result;  // 7 is the subdivider's
        size_t drawn;
    };
    // Subdividing needs a texture, no perspective from the driver, and a subdivider. At the near
    // plane that is enough at any depth, while at the sides the element must also be closer than
    // four radii: with radius 100, depth 399 subdivides and 400 clips. Crossing the far plane
    // never leads to it in these rows.
    const std::vector<Case> cases = {
        {"inside", 0, true, false, 100, true, 1, 1},
        {"near, textured", ELEMENT_CROSSES_NEAR, true, false, 1000, true, 7, 0},
        {"near, plain", ELEMENT_CROSSES_NEAR, false, false, 100, true, 1, 1},
        {"near, perspective", ELEMENT_CROSSES_NEAR, true, true, 100, true, 1, 1},
        {"near, no subdivider", ELEMENT_CROSSES_NEAR, true, false, 100, false, 1, 1},
        {"far, textured", ELEMENT_CROSSES_FAR, true, false, 100, true, 1, 1},
        {"sides, near the eye", ELEMENT_CROSSES_X, true, false, 399, true, 7, 0},
        {"sides, four radii away", ELEMENT_CROSSES_Y, true, false, 400, true, 1, 1},
        {"sides, plain", ELEMENT_CROSSES_X, false, false, 100, true, 1, 1},
        {"sides, perspective", ELEMENT_CROSSES_X, true, true, 100, true, 1, 1},
    };
    sSurface texture = texture_of_width(64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The triangle lies fully inside the window, so the crossing flags and not its position
        // decide the route, and whichever drawer is chosen sends one whole polygon.
        auto t = triangle_at(1000, GREY, c.textured ? &texture : nullptr);
        ViewElement e = polygon_element(&t->polygon, ELEMENT_UNLIT | c.crossing);
        graphics_state.driver_kept->render_flags = c.perspective ? RENDER_FLAG_PERSPECTIVE : 0;
        polygon_subdivider = c.subdivider ? count_subdivision : nullptr;
        subdivided = 0;
        driver = {};
        EXPECT_EQ(draw_polygon_element(&e, c.depth, 100), c.result);
        EXPECT_EQ(subdivided, c.result == 7 ? 1 : 0);
        EXPECT_EQ(driver.polygons.size(), c.drawn);
    }
}

// ---- shapes ----------------------------------------------------------------------

// Three parallel triangles of a shape at -100, 0 and 100 along one local
// axis (z unless given), facing -z, told apart by red 10, 20 and 30; the
// chain starts at -100.
struct TestShape {
    std::vector<std::unique_ptr<TestPolygon>> polygons;
    ViewInstance instance{};
    ViewElement element{};

    explicit TestShape(Vector position, int axis = 2) {
        for (int i = 0; i < 3; ++i) {
            const int32_t d = -100 + 100 * i;
            std::vector<At> corners = {{-50, -50, d}, {50, -50, d}, {0, 50, d}};
            for (At& c : corners) {
                // The coordinates are rotated in a cycle, which moves the offset d from z to the
                // wanted axis and keeps the triangle's shape. The normals are not moved along, so
                // shapes on the x and y axes are good for checking the chain but not for culling.
                if (axis == 0) c = {c.z, c.x, c.y};
                if (axis == 1) c = {c.y, c.z, c.x};
            }
            polygons.push_back(std::make_unique<TestPolygon>(
                corners, sColour{0, 0, static_cast<uint8_t>(10 * (i + 1)), 255}));
        }
        // The links run in building order. Drawing rewrites them, so this is only the order the
        // shape starts from.
        for (size_t i = 0; i + 1 < polygons.size(); ++i)
            polygons[i]->polygon.next = &polygons[i + 1]->polygon;
        instance.polygons = &polygons[0]->polygon;
        element.kind = E_SHAPE;
        element.instance = &instance;
        element.position = position;
        element.flags = ELEMENT_UNLIT;
    }
    ~TestShape() {
        // The orders are made during drawing, one for each octant the viewer has been in, and are
        // released here with the shape.
        for (List* order : instance.octant_orders) list_free(order);
    }

    // As draw_view places the element before its draw routine.
    int draw(int32_t depth = 1000, int32_t radius = 200) {
        const Vector& viewer = view_state.viewer_position;
        matrix_stack_reset();
        // The stack holds only the offset from viewer to element, so a moved viewer and an element
        // moved the other way give the same view.
        matrix_set_translation(element.position.x - viewer.x, element.position.y - viewer.y,
                               element.position.z - viewer.z);
        // A new frame for each call makes the points stale again; without it a second draw after
        // moving the element would use the old view positions.
        ++graphics_state.frame_counter;
        return draw_shape_instance(&element, depth, radius);
    }

    std::vector<int> chain_reds() const {
        // The instance's links are followed here, so this shows the sorted order even when culling
        // keeps every polygon from the driver.
        std::vector<int> reds;
        for (const GPolygon* p = instance.polygons; p != nullptr; p = p->next)
            reds.push_back(p->colour.red);
        return reds;
    }
    std::vector<int> built_octants() const {
        std::vector<int> built;
        for (int o = 0; o < VIEW_OCTANTS; ++o) {
            if (instance.octant_orders[static_cast<size_t>(o)] != nullptr) built.push_back(o);
        }
        return built;
    }
};

std::vector<int> drawn_reds() {
    std::vector<int> reds;
    // The first vertex is enough, as an unlit plain polygon has the same colour at all its
    // corners.
    for (const auto& polygon : driver.polygons) reds.push_back(polygon[0].colour.red);
    return reds;
}

TEST_F(Pipeline, ShapesAreDrawnFarToNearAndCulled) {
    TestShape shape({0, 0, 1000});
    EXPECT_EQ(shape.draw(), 1);
    // Seen from the element the viewer is at (0, 0, -1000). An octant has 4 for x, 2 for y and 1
    // for z when that coordinate is zero or more, so this is 4 + 2 = 6. The triangle at +100 is
    // the farthest and comes first.
    EXPECT_EQ(shape.built_octants(), (std::vector<int>{6}));
    EXPECT_EQ(shape.chain_reds(), (std::vector<int>{30, 20, 10}));
    EXPECT_EQ(drawn_reds(), (std::vector<int>{30, 20, 10}));

    // From the other side every face looks away: nothing is drawn, and the
    // chain follows the new octant's order.
    shape.element.position = {0, 0, -1000};
    driver = {};
    shape.draw();
    EXPECT_EQ(shape.built_octants(), (std::vector<int>{6, 7}));
    EXPECT_EQ(shape.chain_reds(), (std::vector<int>{10, 20, 30}));
    EXPECT_TRUE(driver.polygons.empty());

    // Back in the first octant the kept order is used again.
    shape.element.position = {0, 0, 1000};
    driver = {};
    // The chain was last left in the order for octant 7, so it has to be put back from the kept
    // order for 6; no further octant appears in the list.
    shape.draw();
    EXPECT_EQ(shape.built_octants(), (std::vector<int>{6, 7}));
    EXPECT_EQ(drawn_reds(), (std::vector<int>{30, 20, 10}));
}

// Whatever the side of the shape the viewer is on, the far polygons come
// first in the chain.
TEST_F(Pipeline, ShapeOrderFollowsTheViewersSide) {
    struct Case {
        std::string name;
        int axis;
        Vector viewer;  // the element is at the origin
        std::vector<int> chain;
    };
    // A viewer at +x is farthest from the triangle at -100, so 10 comes first. That is also the
    // starting order, so the rows from the negative side are the ones that prove the chain is
    // rearranged.
    const std::vector<Case> cases = {
        {"from +x", 0, {1000, 0, 0}, {10, 20, 30}}, {"from -x", 0, {-1000, 0, 0}, {30, 20, 10}},
        {"from +y", 1, {0, 1000, 0}, {10, 20, 30}}, {"from -y", 1, {0, -1000, 0}, {30, 20, 10}},
        {"from +z", 2, {0, 0, 1000}, {10, 20, 30}}, {"from -z", 2, {0, 0, -1000}, {30, 20, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh shape for each row keeps the order built for one viewer from affecting the next.
        TestShape shape({0, 0, 0}, c.axis);
        view_state.viewer_position = c.viewer;
        shape.draw();
        EXPECT_EQ(shape.chain_reds(), c.chain);
    }
}

TEST_F(Pipeline, TheViewersOctant) {
    struct Case {
        std::string name;
        Vector viewer;  // the element is at the origin
        bool turned;    // the element's matrix turns half a turn about y
        int octant;
    };
    // Zero counts as positive, so a viewer exactly on the element gets 4 + 2 + 1 = 7. In the last
    // row the half turn makes (10, 0, 10) into (-10, 0, -10), which leaves only the 2 for y.
    const std::vector<Case> cases = {
        {"on every axis plane", {0, 0, 0}, false, 7},
        {"negative x", {-1, 0, 0}, false, 3},
        {"negative y", {0, -1, 0}, false, 5},
        {"negative z", {0, 0, -1}, false, 6},
        {"all negative", {-5, -5, -5}, false, 0},
        {"x and z positive, y negative", {5, -5, 5}, false, 5},
        {"in the element's own frame", {10, 0, 10}, true, 2},
    };
    Matrix turn = {{-4096, 0, 0, 0, 4096, 0, 0, 0, -4096, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShape shape({0, 0, 0});
        // The octant has to be found in the element's own frame, because the kept orders depend on
        // how the polygons lie inside the shape.
        if (c.turned) shape.element.matrix = &turn;
        view_state.viewer_position = c.viewer;
        shape.draw();
        EXPECT_EQ(shape.built_octants(), (std::vector<int>{c.octant}));
    }
}

TEST_F(Pipeline, ShapeDispatch) {
    struct Case {
        std::string name;
        uint32_t crossing;
        int32_t depth;  // the radius is 200
        bool perspective;
        int subdivided;  // of the two textured triangles
        size_t drawn;
    };
    // Unlike single polygons, a shape at the near plane is clipped without subdividing. At the
    // sides the limit is again four radii: with radius 200, depth 799 subdivides and 800 does not.
    const std::vector<Case> cases = {
        {"inside", 0, 1000, false, 0, 3},
        {"near: clipped, never subdivided", ELEMENT_CROSSES_NEAR, 1000, false, 0, 3},
        {"sides near the eye", ELEMENT_CROSSES_X, 799, false, 2, 1},
        {"sides near the eye, perspective", ELEMENT_CROSSES_X, 799, true, 0, 3},
        {"sides four radii away", ELEMENT_CROSSES_X, 800, false, 0, 3},
    };
    sSurface texture = texture_of_width(64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestShape shape({0, 0, 1000});
        // The first and last triangles get a texture and the middle one stays plain, so a single
        // draw shows the shape being split between the routes: two go to the subdivider and one to
        // the driver.
        shape.polygons[0]->polygon.texture = &texture;
        shape.polygons[2]->polygon.texture = &texture;
        shape.element.flags |= c.crossing;
        graphics_state.driver_kept->render_flags = c.perspective ? RENDER_FLAG_PERSPECTIVE : 0;
        polygon_subdivider = count_subdivision;
        subdivided = 0;
        driver = {};
        shape.draw(c.depth, 200);
        EXPECT_EQ(subdivided, c.subdivided);
        EXPECT_EQ(driver.polygons.size(), c.drawn);
    }
}

TEST_F(Pipeline, PolygonDepthOrder) {
    struct Case {
        std::string name;
        std::array<int32_t, 2> a, b;  // z of the two points of each
        int a_first;
    };
    // The polygon whose farthest point lies deeper is drawn first: 300 against 200 puts a first
    // even where the two overlap. Equal far points give 0 both ways round, so neither is ever said
    // to come before the other.
    const std::vector<Case> cases = {
        {"a wholly beyond b", {200, 300}, {0, 100}, 1},
        {"a wholly before b", {0, 100}, {200, 300}, 0},
        {"a touching b from beyond", {100, 200}, {0, 100}, 1},
        {"overlapping, a reaches farther", {50, 300}, {0, 200}, 1},
        {"overlapping, b reaches farther", {0, 200}, {50, 300}, 0},
        {"equal far points", {0, 300}, {100, 300}, 0},
        {"equal far points, the other way", {100, 300}, {0, 300}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<ViewPoint, 4> points{};
        GPolygon a{};
        GPolygon b{};
        a.point_count = b.point_count = 2;
        for (size_t i = 0; i < 2; ++i) {
            // The depths are written straight into view space, since the comparison works on
            // points that have already been transformed.
            points[i].view.z = c.a[i];
            points[2 + i].view.z = c.b[i];
            a.points[i] = &points[i];
            b.points[i] = &points[2 + i];
        }
        EXPECT_EQ(compare_polygon_depth(&a, &b), c.a_first);
    }
}

// ---- the driver's line operation ----------------------------------------------------

TEST(NullDriver, LinesCountVertices) {
    struct Case {
        int count;
        int lines;
    };
    // It is static so that the lambda below can reach it without a capture, which a plain function
    // pointer does not allow.
    static int drawn_lines = 0;
    // Vertices are taken in separate pairs, count / 2 of them, and a last odd one is ignored: 7
    // vertices make 3 lines. Counts of 0 and 1 draw nothing.
    for (const Case& c : std::vector<Case>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {7, 3}}) {
        SCOPED_TRACE(c.count);
        install_null_driver();
        graphics_ops.draw_3d_line = [](const DriverVertex* a, const DriverVertex* b) {
            // Both ends must be neighbours in the caller's array, which means the pairs are passed
            // on in place and not copied.
            EXPECT_EQ(b - a, 1);
            ++drawn_lines;
        };
        // Exactly count records, so that a read past them is caught.
        auto vertices = std::make_unique<DriverVertex[]>(static_cast<size_t>(c.count));
        drawn_lines = 0;
        graphics_ops.draw_3d_lines(c.count, vertices.get());
        EXPECT_EQ(drawn_lines, c.lines);
    }
    // This takes the counting lambda out of the global operations table before other tests run.
    install_null_driver();
}

}  // namespace
