/*
 * Tests how a shape's level of detail is chosen from distance and how view elements are updated as
 * it changes. LevelChain builds the levels in memory, here given from the longest range to the
 * shortest, and the fixture puts the viewer at the origin, so a position in a test is also the
 * offset from the viewer. choose_shape_level is checked alone first. The update functions then
 * take the previous element and return the one to use from then on, or null when the shape is out
 * of reach.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "dunmoss/graphics/surface.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"

namespace {

constexpr int32_t METRE = 1024;

// A shape of levels of the given ranges (metres), each one triangle.
struct LevelChain {
    // The polygon and the shapes hold addresses of these members, so a copied or moved chain would
    // still point into the old object.
    std::array<Vector, 3> points = {{{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}};
    std::array<int32_t, 3> indices = {0, 1, 2};
    ShapePolygon polygon{};
    ShapePolygon* table[1] = {&polygon};
    std::vector<ViewShape> shapes;
    std::vector<ShapeLOD> levels;

    // ranges must not be empty, since first() takes levels[0]. Both vectors get their full size
    // here, so the addresses stored in the loop stay valid.
    explicit LevelChain(std::vector<int32_t> ranges) : shapes(ranges.size()), levels(ranges.size()) {
        polygon.colour = &system_palette.entries[100];
        polygon.point_count = 3;
        polygon.point_indices = indices.data();
        polygon.normal = {0, 0, -4096};
        for (size_t i = 0; i < ranges.size(); ++i) {
            shapes[i].point_count = 3;
            shapes[i].points = points.data();
            shapes[i].polygon_count = 1;
            shapes[i].polygons = table;
            shapes[i].radius = 100;
            levels[i].geometry = &shapes[i];
            levels[i].range = ranges[i] * METRE;
            levels[i].next = i + 1 < ranges.size() ? &levels[i + 1] : nullptr;
        }
    }
    const ShapeLOD* first() const { return &levels[0]; }
};

class DetailLevels : public ::testing::Test {
protected:
    void SetUp() override {
        setup_trig_tables();
        matrix_stack_reset();
        clear_view();
        init_view();
        view_state.viewer_position = {0, 0, 0};
        view_projection.zoom_class = 0;
    }
    void TearDown() override {
        // The zoom class is global and a test changes it, so it is reset for whatever runs next.
        view_projection.zoom_class = 0;
        clear_view();
    }
    static int32_t elements_in_use() {
        const ViewPoolCount c = view_pool_counts().elements;
        return c.records - c.free;
    }
};

TEST_F(DetailLevels, TheLevelFollowsTheDistanceAndZoomClass) {
    const LevelChain chain({1000, 300, 100});
    struct Case {
        Vector position;
        int32_t zoom_class;
        int level;  // -1: out of reach
    };
    // Past the first range on any axis there is no level. Within it the last level whose range
    // exceeds the distance is taken, or the first when none does: 250 m is below 300 but not below
    // 100, giving level 1. Class 2 halves the distance and class 4 quarters it.
    const Case cases[] = {
        {{250 * METRE, 0, 0}, 0, 1},
        {{250 * METRE, 0, 0}, 2, 1},  // counts as 125 m
        {{250 * METRE, 0, 0}, 4, 2},  // counts as 62.5 m
        {{200 * METRE, 0, 200 * METRE}, 0, 1},  // approximate length 200 + 200 / 4 = 250 m
        {{99 * METRE, 0, 0}, 0, 2},
        {{100 * METRE, 0, 0}, 0, 1},  // not below the third level's range
        {{300 * METRE, 0, 0}, 0, 0},
        {{1000 * METRE, 0, 0}, 0, 0},  // on the cube's face: still in reach
        {{1000 * METRE + 1, 0, 0}, 0, -1},
        {{0, -1000 * METRE - 1, 0}, 0, -1},
        {{900 * METRE, 900 * METRE, 900 * METRE}, 0, 0},  // a cube, not a sphere
    };
    for (const Case& c : cases) {
        view_projection.zoom_class = c.zoom_class;
        const ShapeLOD* chosen = choose_shape_level(chain.first(), c.position);
        const ShapeLOD* expected = c.level < 0 ? nullptr : &chain.levels[static_cast<size_t>(c.level)];
        EXPECT_EQ(chosen, expected) << c.position.x << " " << c.position.y << " " << c.position.z << " zoom "
                                    << c.zoom_class;
    }
}

TEST_F(DetailLevels, AnElementIsKeptWhileItsLevelHolds) {
    const LevelChain chain({1000, 300, 100});
    using Update = ViewElement* (*)(const ShapeLOD*, const Vector&, Matrix*, ViewElement*);
    struct Variant {
        const char* label;
        Update update;
        int32_t kind;
        bool keeps_sort_radius;
    };
    const Variant variants[] = {
        {"shared points", update_shape_instance, E_SHAPE, true},
        {"own points", update_shape_instance_own_points, E_SHAPE, false},
        {"group", update_shape_group, E_GROUP, false},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.label);
        const int32_t before = elements_in_use();
        ViewElement* e = v.update(chain.first(), {250 * METRE, 0, 0}, nullptr, nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kind, v.kind);
        EXPECT_EQ(e->source, &chain.levels[1]);
        EXPECT_EQ(e->user_value, 300 * METRE);
        // 777 is a marker unlike the shape's radius of 100, used below to see whether a
        // replacement inherits the old sort radius.
        e->sort_radius = 777;
        const int32_t in_use = elements_in_use();
        // Same band: the same element, nothing made or removed.
        EXPECT_EQ(v.update(chain.first(), {260 * METRE, 0, 0}, nullptr, e), e);
        EXPECT_EQ(elements_in_use(), in_use);
        // Nearer: a new element of the third level replaces it.
        ViewElement* nearer = v.update(chain.first(), {50 * METRE, 0, 0}, nullptr, e);
        // From here on e is stale and the returned element stands in for it.
        ASSERT_NE(nearer, nullptr);
        EXPECT_EQ(nearer->source, &chain.levels[2]);
        EXPECT_EQ(nearer->sort_radius == 777, v.keeps_sort_radius);
        EXPECT_EQ(elements_in_use(), in_use);
        // Out of reach: removed, none returned.
        EXPECT_EQ(v.update(chain.first(), {0, 0, 2000 * METRE}, nullptr, nearer), nullptr);
        // The count is back to where it was before the first update, so this variant left no
        // element behind.
        EXPECT_EQ(elements_in_use(), before);
    }
}

TEST_F(DetailLevels, OneLevelYieldsOneElementInsideTheCube) {
    const LevelChain chain({100});
    ViewElement* e = update_shape_instance(chain.first(), {0, 0, 0}, nullptr, nullptr);
    // The last pass puts the shape at a corner of the cube, 100 m along all three axes and about
    // 173 m away in a straight line, and the element is still kept.
    for (int32_t x : {10, 50, 99, 100}) {
        EXPECT_EQ(update_shape_instance(chain.first(), {x * METRE, -x * METRE, x * METRE}, nullptr, e), e) << x;
    }
    EXPECT_EQ(update_shape_instance(nullptr, {0, 0, 0}, nullptr, nullptr), nullptr);
    EXPECT_EQ(update_shape_instance(chain.first(), {0, 0, 100 * METRE + 1}, nullptr, e), nullptr);
}

}  // namespace
