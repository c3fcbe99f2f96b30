/*
 * Checks ray tests on single elements and on the whole view, using square faces built in memory.
 * Faces supplies the geometry, the fixture starts a view with the viewer at the origin, and the
 * tests place elements in it and send rays at them. An element test returns a signed distance
 * along the ray, 0 for a miss and negative for a face struck from behind, while a view test
 * returns the element hit, or null. On a hit both give the point and, if asked, the normal.
 */
#include "dunmoss/scene/ray.h"

#include <gtest/gtest.h>

#include <vector>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "support/graphics.h"

namespace {

constexpr int32_t A = 100;  // half the side of the test faces
const Vector ahead = {0, 0, 4096};

// Faces made in code: each a square of half side A across x and y at a
// depth, facing -z (towards a viewer in front) or +z.
struct Faces {
    // shape points into these vectors and each polygon into indices, so nothing may be added after
    // construction, and a copy would still refer to the source's storage.
    std::vector<Vector> points;
    std::vector<std::vector<int32_t>> indices;
    std::vector<ShapePolygon> polygons;
    std::vector<ShapePolygon*> table;
    ViewShape shape{};

    struct Face {
        int32_t z;
        bool towards_viewer;
    };

    explicit Faces(std::vector<Face> faces, int32_t half = A) {
        for (const Face& f : faces) {
            const auto base = static_cast<int32_t>(points.size());
            for (Vector p : {Vector{-half, -half, f.z}, Vector{-half, half, f.z}, Vector{half, half, f.z},
                             Vector{half, -half, f.z}})
                points.push_back(p);
            indices.push_back(f.towards_viewer ? std::vector<int32_t>{base, base + 1, base + 2, base + 3}
                                               : std::vector<int32_t>{base + 3, base + 2, base + 1, base});
        }
        // Sized in one step, before the table takes addresses, because growing the vector later
        // would move the polygons and leave the table dangling.
        polygons.resize(faces.size());
        for (size_t i = 0; i < faces.size(); ++i) {
            polygons[i] = {nullptr, 4, indices[i].data(), {0, 0, faces[i].towards_viewer ? -4096 : 4096}, nullptr};
            table.push_back(&polygons[i]);
        }
        // The z bounds also use half, so they enclose the faces only while the depths lie within
        // -half to half. 2 * half exceeds the distance to a corner of that cube, about 1.73 *
        // half.
        shape = {static_cast<int32_t>(points.size()), points.data(), static_cast<int32_t>(table.size()),
                 table.data(), nullptr, {-half, -half, -half}, {half, half, half}, 0, 2 * half};
    }
};

class RayTest : public ::testing::Test {
protected:
    void SetUp() override {
        block_alloc_setup();
        test_graphics::reset_3d();
        init_view();
        Matrix m = identity_matrix;
        move_viewer({0, 0, 0}, &m);
    }
    void TearDown() override { clear_view(); }
};

// A box seen from 1000 units in front: its near face (z = -100, facing the
// start) and its far face (z = +100, facing away), the far one first in
// the chain.
TEST_F(RayTest, ElementTestsByFaceRuleAndSearch) {
    Faces box({{A, false}, {-A, true}});
    ViewElement* e = new_shape_instance(&box.shape, {0, 0, 2000}, nullptr, 0, 0);
    ASSERT_NE(e, nullptr);
    using Test = int32_t (*)(ViewElement*, const Vector&, const Vector&, int32_t, Vector&, Vector*, int);
    struct Case {
        const char* label;
        Test test;
        Vector start, direction;
        int32_t length;
        // 0 asks for the nearest face and 1 for the first hit in chain order. From z 1000 the
        // faces lie at 1900 and 2100, so testing both sides gives 900 with 0 and -1100 with 1.
        int first_hit;
        int32_t result;
        int32_t hit_z;
    };
    const Case cases[] = {
        {"both, nearest: the near face", ray_test_element, {0, 0, 1000}, ahead, 5000, 0, 900, 1900},
        {"both, first: the far face comes first", ray_test_element, {0, 0, 1000}, ahead, 5000, 1, -1100, 2100},
        {"front only", ray_test_element_front, {0, 0, 1000}, ahead, 5000, 1, 900, 1900},
        {"back only", ray_test_element_back, {0, 0, 1000}, ahead, 5000, 0, -1100, 2100},
        {"inside the box, looking on: the far face from behind", ray_test_element, {0, 0, 2000}, ahead, 5000, 0,
         -100, 2100},
        {"inside the box, front faces: none ahead", ray_test_element_front, {0, 0, 2000}, ahead, 5000, 0, 0, 0},
        {"beyond the length", ray_test_element, {0, 0, 1000}, ahead, 800, 0, 0, 0},
        {"beside the box", ray_test_element, {300, 0, 1000}, ahead, 5000, 0, 0, 0},
        {"running away from it", ray_test_element, {0, 0, 3000}, ahead, 5000, 0, 0, 0},
        {"parallel to the faces", ray_test_element, {-1000, 0, 1900}, {4096, 0, 0}, 5000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // hit starts at a value that no expected hit has, so a test that reports a hit without
        // writing the point fails below.
        Vector hit{7, 7, 7}, normal{};
        EXPECT_EQ(c.test(e, c.start, c.direction, c.length, hit, &normal, c.first_hit), c.result);
        if (c.result != 0) {
            EXPECT_EQ(hit.z, c.hit_z);
            EXPECT_EQ(hit.x, c.start.x);
            // The normal is the struck face's own and is not turned towards the ray: -4096 for the
            // near face, 4096 for the far face met from behind.
            EXPECT_EQ(normal.z, c.result > 0 ? -4096 : 4096);
        }
    }
    // The same ray gave 900 above, so the 0 here comes from the flag.
    e->flags |= ELEMENT_NO_REACH;
    Vector hit{};
    EXPECT_EQ(ray_test_element(e, {0, 0, 1000}, ahead, 5000, hit, nullptr, 0), 0);
    EXPECT_EQ(ray_test_element(nullptr, {0, 0, 1000}, ahead, 5000, hit, nullptr, 0), 0);
}

TEST_F(RayTest, TurnedInstancesAreTestedInTheirOwnAxes) {
    // A face turned a quarter turn about y faces -x in the world.
    Faces face({{0, true}});
    Matrix turn = identity_matrix;
    // The turn takes the face normal from (0, 0, -4096) to about (-4096, 0, 0), so the ray along x
    // meets it head on. The small tolerances below allow for rounding in the rotation.
    matrix_from_angles(&turn, {0, -ANGLE_QUARTER, 0});
    ViewElement* e = new_shape_instance(&face.shape, {3000, 0, 0}, &turn, 0, 0);
    Vector hit{}, normal{};
    const int32_t result = ray_test_element(e, {0, 0, 0}, {4096, 0, 0}, 10000, hit, &normal, 0);
    EXPECT_NEAR(result, 3000, 2);
    EXPECT_NEAR(hit.x, 3000, 2);
    EXPECT_NEAR(normal.x, -4096, 4);
    EXPECT_EQ(ray_test_element(e, {0, 0, 0}, {0, 0, 4096}, 10000, hit, &normal, 0), 0);
}

TEST_F(RayTest, ViewTestFindsTheNearestFrontFaceAndSkipsUnreachable) {
    Faces a({{0, true}}), b({{0, true}});
    ViewElement* near_one = new_shape_instance(&a.shape, {0, 0, 2000}, nullptr, 0, 0);
    ViewElement* far_one = new_shape_instance(&b.shape, {0, 0, 4000}, nullptr, 0, 0);
    Vector hit{1, 1, 1}, normal{};
    EXPECT_EQ(ray_test_view({0, 0, 0}, ahead, 10000, hit, &normal), near_one);
    EXPECT_EQ(hit, (Vector{0, 0, 2000}));
    EXPECT_EQ(normal, (Vector{0, 0, -4096}));

    // Elements flagged as outside the reach (the sky, the sun) are never hit.
    near_one->flags |= ELEMENT_NO_REACH;
    EXPECT_EQ(ray_test_view({0, 0, 0}, ahead, 10000, hit, &normal), far_one);
    EXPECT_EQ(hit.z, 4000);
    // Too short, or looking away: nothing, and the hit point is the origin.
    EXPECT_EQ(ray_test_view({0, 0, 0}, ahead, 3000, hit, &normal), nullptr);
    EXPECT_EQ(hit, (Vector{0, 0, 0}));
    EXPECT_EQ(ray_test_view({0, 0, 0}, {0, 0, -4096}, 10000, hit, nullptr), nullptr);
}

TEST_F(RayTest, PolygonGroupsAreHitThroughTheirChildren) {
    Faces face({{0, true}});
    ViewElement* group = new_polygon_group(&face.shape, {0, 500, 5000}, nullptr, 0, 0);
    ASSERT_NE(group, nullptr);
    Vector hit{}, normal{};
    // The face spans y 400 to 600 at z 5000, so y 450 strikes it and y 650 passes outside.
    EXPECT_EQ(ray_test_element(group, {50, 450, 0}, ahead, 8000, hit, &normal, 0), 5000);
    EXPECT_EQ(hit, (Vector{50, 450, 5000}));
    // The view test returns the child polygon rather than the group, so the caller learns which
    // face was struck.
    ViewElement* child = ray_test_view({50, 450, 0}, ahead, 8000, hit, &normal);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->kind, E_POLYGON);
    EXPECT_EQ(ray_test_element(group, {50, 650, 0}, ahead, 8000, hit, &normal, 0), 0);  // above it
}

// Faces far larger than the fine point test allows are tested coarsely and
// still hit in the middle and miss outside.
TEST_F(RayTest, LargePolygonsUseTheCoarsePointTest) {
    for (int32_t half : {19000, 26000}) {
        SCOPED_TRACE(half);
        Faces face({{0, true}}, half);
        ViewElement* group = new_polygon_group(&face.shape, {0, 0, 5000}, nullptr, 0, 0);
        Vector hit{};
        // The two rays bound the coarse test's error at the edge: 10 units inside must still hit,
        // 40 outside must miss.
        EXPECT_NE(ray_test_view({half - 10, 0, 0}, ahead, 8000, hit, nullptr), nullptr);
        EXPECT_EQ(ray_test_view({half + 40, 0, 0}, ahead, 8000, hit, nullptr), nullptr);
        // face lasts for one pass of the loop, so the group built on it leaves the view before the
        // pass ends.
        remove_view_element(group);
    }
}

}  // namespace
