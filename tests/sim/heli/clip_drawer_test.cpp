// The clip-plane shape drawer: the edge split at the plane, whole instances
// below, above and across it, the octant orders, and crossings beside the
// eye.
#include "sim/heli/clip_drawer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "dunmoss/scene/clip.h"
#include "dunmoss/scene/pipeline.h"
#include "sim/heli/drawbits_fixture.h"

namespace {

using namespace drawbits_test;
using recording_driver::Call;

class ClipDrawer : public DrawbitsFixture {
protected:
    void SetUp() override {
        DrawbitsFixture::SetUp();
        reset_clip_pools();
    }
    // A point at world offset (x, y, z) from the eye (which looks along +z
    // with no turn), view units of 2^shift world units.
    static ViewPoint point_at(int32_t x, int32_t y, int32_t z, int shift = 0) {
        ViewPoint p{};
        p.view = {(x >> shift) * 4096, (y >> shift) * 4096, (z >> shift) * 4096};
        p.shift = static_cast<uint8_t>(shift);
        p.colour = {1, 2, 3, 255};
        p.stamp = 5;
        return p;
    }
};

const int32_t LEVEL_PLANE[4] = {0, 4096, 0, 0};  // keeps y >= 0

TEST_F(ClipDrawer, EdgeSplitKeepsTheNonNegativeSide) {
    struct Case {
        int32_t ya, yb;
        int result;
        bool a_crossing, b_crossing;
        int shift;
    };
    const Case cases[] = {
        {3000, 5000, CLIP_EDGE_START, false, false, 0},
        {0, 0, CLIP_EDGE_START, false, false, 0},
        {-3000, -5000, CLIP_EDGE_DROPPED, false, false, 0},
        {3000, -5000, CLIP_EDGE_BOTH, false, true, 0},
        {0, -5000, CLIP_EDGE_BOTH, false, true, 0},
        {-3000, 5000, CLIP_EDGE_START, true, false, 0},
        {-5000, 0, CLIP_EDGE_START, true, false, 0},  // b on the plane: a alone is cut
        {-60000, 7, CLIP_EDGE_START, true, false, 0},  // a long edge
        {-3000, 5000, CLIP_EDGE_START, true, false, 3},  // points of a shifted element
    };
    set_view_clip_plane(LEVEL_PLANE);
    for (const Case& c : cases) {
        reset_clip_pools();
        ViewPoint a0 = point_at(800, c.ya, 20000, c.shift), b0 = point_at(-800, c.yb, 24000, c.shift);
        TexturePair ta{0, 0}, tb{65536, 8192};
        ViewPoint *a = &a0, *b = &b0;
        TexturePair *pa = &ta, *pb = &tb;
        EXPECT_EQ(clip_edge_at_plane(a, b, pa, pb), c.result) << c.ya << " " << c.yb;
        EXPECT_EQ(a != &a0, c.a_crossing) << c.ya << " " << c.yb;
        EXPECT_EQ(b != &b0, c.b_crossing) << c.ya << " " << c.yb;
        ViewPoint* crossing = c.a_crossing ? a : c.b_crossing ? b : nullptr;
        if (crossing == nullptr) continue;
        EXPECT_LE(std::llabs(view_clip_distance(*crossing)), 19) << c.ya << " " << c.yb;
        EXPECT_EQ(std::memcmp(&crossing->colour, &a0.colour, sizeof a0.colour), 0);
        EXPECT_EQ(crossing->shift, a0.shift);
        EXPECT_EQ(crossing->stamp, static_cast<int32_t>(graphics_state.frame_counter));
        // The texture pair follows the position along the edge.
        const TexturePair* pair = c.a_crossing ? pa : pb;
        const double t = static_cast<double>(-c.ya) / (c.yb - c.ya);
        EXPECT_NEAR(pair->u, 65536 * t, 65536 * 40.0 / std::abs(c.yb - c.ya)) << c.ya << " " << c.yb;
        // On the screen where the engine places view points.
        ViewPoint placed = *crossing;
        project_view_position(&placed);
        EXPECT_EQ(placed.screen_x, crossing->screen_x);
        EXPECT_EQ(placed.screen_y, crossing->screen_y);
    }
}

TEST_F(ClipDrawer, CrossingBesideTheEyeIsPlacedWithoutDividingByZero) {
    set_view_clip_plane(LEVEL_PLANE);
    set_projection_depth_limits(0, 1 << 30);  // nothing behind the near plane
    for (int32_t z : {0, 1, 100, 1023}) {
        reset_clip_pools();
        ViewPoint a0 = point_at(300, -40, z), b0 = point_at(300, 60, z);
        ViewPoint *a = &a0, *b = &b0;
        TexturePair ta{}, tb{};
        TexturePair *pa = &ta, *pb = &tb;
        ASSERT_EQ(clip_edge_at_plane(a, b, pa, pb), CLIP_EDGE_START) << z;
        EXPECT_NE(a, &a0);
        EXPECT_EQ(a->stamp, static_cast<int32_t>(graphics_state.frame_counter)) << z;
        EXPECT_GT(a->screen_x, test_graphics::VIEW_CENTRE_QX) << z;  // to the right, however near
    }
}

// An instance of a square of half side 500 (world units) facing the eye,
// drawn cut at `plane`.
const int32_t* drawn_plane = nullptr;
int draw_cut(ViewElement* e, int32_t, int32_t radius) { return draw_clipped_shape(e, radius, drawn_plane); }

class ClipDrawerShapes : public ClipDrawer {
protected:
    ViewElement* square_at(int32_t y, int32_t z = 20480) {
        ShapeLOD* square = get_shape("square.fsd");
        ViewElement* e = new_shape_instance(square->geometry, {0, y, z}, nullptr, 0, 1);
        e->draw = draw_cut;
        return e;
    }
    std::vector<std::vector<DriverVertex>> draw(const int32_t* plane) {
        drawn_plane = plane;
        recording_driver::calls().clear();
        ++graphics_state.frame_counter;
        draw_view(nullptr, nullptr);
        std::vector<std::vector<DriverVertex>> out;
        for (const Call& c : recording_driver::of(Call::POLYGON)) out.push_back(c.vertices);
        return out;
    }
};

TEST_F(ClipDrawerShapes, WholeInstancesBelowAboveAndAcrossThePlane) {
    ViewElement* e = square_at(0);
    const int32_t high[4] = {0, 4096, 0, -1000};  // y >= 1000: all below
    EXPECT_TRUE(draw(high).empty());
    const int32_t low[4] = {0, 4096, 0, 1000};  // y >= -1000: all above
    const auto whole = draw(low);
    ASSERT_EQ(whole.size(), 1u);
    ASSERT_EQ(whole[0].size(), 4u);
    e->draw = draw_shape_instance;
    const auto plain = draw(low);
    ASSERT_EQ(plain.size(), 1u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(whole[0][i].x, plain[0][i].x);
        EXPECT_EQ(whole[0][i].y, plain[0][i].y);
    }
    e->draw = draw_cut;
    const auto half = draw(LEVEL_PLANE);
    ASSERT_EQ(half.size(), 1u);
    ASSERT_EQ(half[0].size(), 4u);
    int on_line = 0;
    for (const DriverVertex& v : half[0]) {
        EXPECT_LE(v.y, test_graphics::VIEW_CENTRE_QY + 1);
        on_line += std::abs(v.y - test_graphics::VIEW_CENTRE_QY) <= 1;
    }
    EXPECT_EQ(on_line, 2);
    // A tilted plane through the centre: the world normal is used as it
    // stands, whatever way the eye looks.
    Matrix turned = identity_matrix;
    matrix_rotate_z(&turned, 0x2000);
    move_viewer({0, 0, 0}, &turned);
    const auto turned_half = draw(LEVEL_PLANE);
    ASSERT_EQ(turned_half.size(), 1u);
    EXPECT_GE(turned_half[0].size(), 3u);
    EXPECT_LE(turned_half[0].size(), 5u);
}

TEST_F(ClipDrawerShapes, EachOctantsOrderIsBuiltOnceAndAViewerOnAnAxisPlaneCountsAsNonNegative) {
    ViewElement* e = square_at(0);
    // The eye at (0, 0, 0), the square at (0, 0, 20480): relative x and y
    // are 0 (non-negative), z negative: octant 4 + 2 = 6.
    ASSERT_EQ(draw(LEVEL_PLANE).size(), 1u);
    List* built = e->instance->octant_orders[6];
    ASSERT_NE(built, nullptr);
    for (int o = 0; o < VIEW_OCTANTS; ++o) {
        if (o != 6) {
            EXPECT_EQ(e->instance->octant_orders[o], nullptr) << o;
        }
    }
    ASSERT_EQ(draw(LEVEL_PLANE).size(), 1u);
    EXPECT_EQ(e->instance->octant_orders[6], built);
    look_from({-100, 0, 0});  // relative x now negative: octant 2
    ASSERT_EQ(draw(LEVEL_PLANE).size(), 1u);
    EXPECT_NE(e->instance->octant_orders[2], nullptr);
    EXPECT_EQ(e->instance->octant_orders[6], built);
}

}  // namespace

namespace {

// Wrecks and debris: the owner answers get_clip_plane with its plane, or 0
// to be drawn whole.
const int32_t* owner_plane = nullptr;
intptr_t answer_plane(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    return reinterpret_cast<intptr_t>(owner_plane);
}

TEST_F(ClipDrawerShapes, InstancesCutByTheirOwnersPlane) {
    ClassRecord* wreck = derive_class(class_world, "CutWreck");
    declare_method(wreck, "get_clip_plane", 1, answer_plane);
    const int32_t id = make_parts();
    set_object_class(id, wreck);
    ViewElement* e = square_at(0);
    e->owner = id;
    e->draw = draw_owner_clipped_shape;
    const int32_t high[4] = {0, 4096, 0, -1000};
    owner_plane = high;
    EXPECT_TRUE(draw(nullptr).empty());
    owner_plane = LEVEL_PLANE;
    const auto half = draw(nullptr);
    ASSERT_EQ(half.size(), 1u);
    for (const DriverVertex& v : half[0]) EXPECT_LE(v.y, test_graphics::VIEW_CENTRE_QY + 1);
    owner_plane = nullptr;  // out of the water: drawn whole
    const auto whole = draw(nullptr);
    ASSERT_EQ(whole.size(), 1u);
    int below = 0;
    for (const DriverVertex& v : whole[0]) below += v.y > test_graphics::VIEW_CENTRE_QY + 1;
    EXPECT_EQ(below, 2);
    set_object_class(id, parts_class_);
    retired().push_back(wreck);
}

}  // namespace
