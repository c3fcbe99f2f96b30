/*
 * Runs frames through draw_view with a recording driver and recording elements, then checks render
 * state, drawing order, culling by bounding sphere, lights and the viewer's transform. SetUp puts
 * hooks into graphics_ops that write to driver_log, and custom makes elements whose draw routine,
 * record_draw, appends to drawn. Both logs are globals, so a test that wants to see one frame
 * alone has to clear them first. The tests of sort_far_bucket and set_view_range call these
 * directly, without a frame.
 */
#include "dunmoss/scene/view_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/scene/light.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/maths/trig.h"
#include "support/graphics.h"

namespace {

// What the driver was asked, in order.
std::vector<std::string> driver_log;

int record_render_state(int state, int value) {
    driver_log.push_back("state " + std::to_string(state) + " " + std::to_string(value));
    return 0;
}
void record_clear_viewport(int mode, const sColour*) {
    driver_log.push_back("clear_viewport " + std::to_string(mode));
}
int record_set_texture(sSurface* surface, int level) {
    driver_log.push_back(std::string("texture ") + (surface == nullptr ? "none " : "some ") +
                         std::to_string(level));
    return 1;
}
void record_translucency() { driver_log.push_back("translucency"); }

// What draw_view handed to the draw routines, in order.
struct Drawn {
    int32_t user_value;
    int32_t depth;
    int32_t radius;
    uint32_t flags;
    uint32_t light_mask;
};
std::vector<Drawn> drawn;

// Takes down the flags and the light mask during the call, because the mask is a global that holds
// for the element being drawn and may differ for the next one.
int record_draw(ViewElement* e, int32_t depth, int32_t radius) {
    drawn.push_back({e->user_value, depth, radius, e->flags, vertex_lighting.light_mask});
    return 1;
}

std::vector<int32_t> drawn_values() {
    std::vector<int32_t> values;
    for (const Drawn& d : drawn) values.push_back(d.user_value);
    return values;
}

ViewElement* custom(Vector position, int32_t radius, int32_t user_value, int32_t shift = 0) {
    return new_custom_element(record_draw, position, nullptr, radius, user_value, shift);
}

class ViewDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        test_graphics::reset_3d();
        graphics_ops.set_render_state = record_render_state;
        graphics_ops.clear_viewport = record_clear_viewport;
        graphics_ops.set_texture = record_set_texture;
        graphics_ops.set_translucency = record_translucency;
        graphics_state.scene_type = SCENE_2D;
        graphics_state.near_distance = 500;
        graphics_state.min_near_distance = 500;
        graphics_state.far_distance = 1024000;
        graphics_state.view_background_mode = 0;
        graphics_state.capability_flags = GFX_CAP_COLOURED_LIGHTING;
        graphics_state.shading_shape = 0;
        test_graphics::project_640x480();
        clear_view();
        init_view();
        init_lighting();
        Matrix identity = identity_matrix;
        move_viewer({0, 0, 0}, &identity);
        // Cleared last, so that calls made during set-up do not show up in a test's log.
        driver_log.clear();
        drawn.clear();
    }
    void TearDown() override { clear_view(); }
};

// Each text appears in the log after the previous one.
void expect_in_order(const std::vector<std::string>& log, const std::vector<std::string>& texts) {
    // Other entries may stand between the texts. A match is used up, so a text listed twice must
    // appear twice, and one missing text runs the position to the end and makes the texts after it
    // fail too.
    size_t at = 0;
    for (const std::string& text : texts) {
        while (at < log.size() && log[at] != text) ++at;
        EXPECT_LT(at, log.size()) << "missing or out of order: " << text;
        ++at;
    }
}

TEST_F(ViewDrawing, EmptyViewStillRunsTheFrame) {
    for (int background = 0; background <= 1; ++background) {
        graphics_state.view_background_mode = background;
        driver_log.clear();
        // The two callbacks write markers into the driver's log, which shows that they run inside
        // the frame, after the first state change and before the texture is dropped.
        EXPECT_EQ(draw_view([] { driver_log.push_back("pre"); },
                            [] { driver_log.push_back("post"); }),
                  1);
        if (background != 0) {
            expect_in_order(driver_log, {"state 1 2", "clear_viewport 1", "pre", "post",
                                         "texture none 0", "state 1 1", "translucency"});
        } else {
            expect_in_order(driver_log,
                            {"state 1 2", "pre", "post", "texture none 0", "state 1 1", "translucency"});
            for (const std::string& line : driver_log) EXPECT_NE(line, "clear_viewport 0");
        }
        EXPECT_EQ(graphics_state.scene_type, SCENE_2D);
        EXPECT_EQ(graphics_state.translucency_mode, TRANSLUCENCY_OPAQUE);
        EXPECT_EQ(matrix_stack_depth(), 0);
    }
    EXPECT_TRUE(drawn.empty());
}

// The bucket is (key >> 10) + 1, and the key is the sum of the distances along the axes: 5000 >>
// 10 = 4 gives bucket 5, and element 5 has key 30 + 2010 = 2040. It ties with element 4 and goes
// in behind it, so drawing from the tail reaches it first.
TEST_F(ViewDrawing, FarBucketsFirstAndTailFirstWithinABucket) {
    custom({0, 0, 5000}, 10, 1);   // bucket 5
    custom({0, 0, 2000}, 10, 2);   // bucket 2, key 2000
    custom({0, 0, 2100}, 10, 3);   // bucket 3
    custom({0, 0, 2040}, 10, 4);   // bucket 2, key 2040
    custom({0, 30, 2010}, 10, 5);  // bucket 2, key 2040: behind 4
    draw_view(nullptr, nullptr);
    EXPECT_EQ(drawn_values(), (std::vector<int32_t>{1, 3, 5, 4, 2}));
}

TEST_F(ViewDrawing, MovedElementsChangeBucketBeforeDrawing) {
    ViewElement* mover = custom({0, 0, 3000}, 10, 1);
    custom({0, 0, 100000}, 10, 2);
    custom({0, 0, 600000}, 10, 3);
    custom({0, 0, 700}, 10, 4);
    ASSERT_EQ(mover->bucket, 3);
    draw_view(nullptr, nullptr);
    EXPECT_EQ(drawn_values(), (std::vector<int32_t>{3, 2, 1, 4}));

    // 699 * 1024 >> 10 = 699, so the new bucket is 700, beyond the 586 of the element at 600000.
    // The move only changes the position; draw_view refiles the element and must raise
    // highest_bucket to take it in.
    move_view_element(mover, {0, 0, 699 * 1024}, nullptr);
    EXPECT_EQ(mover->bucket, 3);  // moving leaves the bucket to the next frame
    drawn.clear();
    draw_view(nullptr, nullptr);
    EXPECT_EQ(mover->bucket, 700);
    EXPECT_GE(view_state.highest_bucket, 700);
    EXPECT_EQ(drawn_values(), (std::vector<int32_t>{1, 3, 2, 4}));
}

TEST_F(ViewDrawing, FarBucketIsSortedOncePerFrame) {
    graphics_state.far_distance = 2000000000;
    custom({0, 0, 1100000}, 10, 1);
    ViewElement* a = custom({0, 0, 1200000}, 10, 2);
    custom({0, 0, 1300000}, 10, 3);
    ASSERT_EQ(a->bucket, VIEW_BUCKETS);
    // The bucket now holds 1100000, 1400000, 1300000. One pass swaps the last two, and drawing
    // from the tail gives 2, 3, 1.
    move_view_element(a, {0, 0, 1400000}, nullptr);
    draw_view(nullptr, nullptr);
    EXPECT_EQ(drawn_values(), (std::vector<int32_t>{2, 3, 1}));
}

TEST_F(ViewDrawing, SortFarBucketPass) {
    struct Case {
        std::vector<int32_t> keys;  // head first
        std::vector<int32_t> after;
        int swaps;
    };
    // One pass of a bubble sort, starting after the head. In {5, 3, 1, 2} the 3 is swapped past 1
    // and past 2, two swaps. The largest key after the head ends at the tail, but the rest may
    // stay unsorted, as 8, 7, 9 shows. Equal keys are not swapped.
    const std::vector<Case> cases = {
        {{5, 3, 1, 2}, {5, 1, 2, 3}, 2},
        {{1, 9, 8, 7}, {1, 8, 7, 9}, 2},
        {{5, 2, 2}, {5, 2, 2}, 0},
        {{10, 1}, {10, 1}, 0},  // the head never moves
        {{1, 2, 3}, {1, 2, 3}, 0},
        {{0, 4, 3, 2, 1}, {0, 3, 2, 1, 4}, 3},
    };
    for (const Case& c : cases) {
        std::vector<ViewElement> ring(c.keys.size());
        for (size_t i = 0; i < ring.size(); ++i) {
            ring[i].kind = E_CUSTOM;
            ring[i].position = {c.keys[i], 0, 0};
            ring[i].user_value = c.keys[i];
            // The modulo closes the ring, so the head's prev is the tail. Adding ring.size() - 1
            // instead of subtracting 1 keeps the unsigned index from wrapping at i = 0.
            ring[i].next = &ring[(i + 1) % ring.size()];
            ring[i].prev = &ring[(i + ring.size() - 1) % ring.size()];
        }
        EXPECT_EQ(sort_far_bucket(&ring[0]), c.swaps);
        std::vector<int32_t> after;
        ViewElement* e = &ring[0];
        do {
            after.push_back(e->user_value);
            // A swap has to mend the links in both directions; the order alone would only test
            // next.
            EXPECT_EQ(e->next->prev, e);
            e = e->next;
        } while (e != &ring[0]);
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(ViewDrawing, SphereFrustumTests) {
    const uint32_t sides = ELEMENT_CROSSES_X | ELEMENT_CROSSES_Y;
    struct Case {
        Vector position;
        int32_t radius;
        int32_t shift;
        bool drawn;
        uint32_t flags;
        int32_t depth;
        int32_t view_radius;
    };
    // With near 500, 300 + 100 = 400 falls short, but -50 + 600 = 550 reaches it. With far
    // 1024000, 1023000 + 5000 crosses it, while 1030000 - 5000 = 1025000 is wholly past. Shift 4
    // divides by 16: depth 10000 becomes 625 and radius 100 becomes 6. The y cases follow the 640
    // by 480 view: 12400 * 3 / 4 = 9300.
    const std::vector<Case> cases = {
        {{0, 0, 10000}, 100, 0, true, 0, 10000, 100},
        {{0, 0, 10000}, 100, 4, true, 0, 625, 6},
        {{0, 0, 300}, 100, 0, false, 0, 0, 0},
        // Behind the viewer, but the sphere reaches the near plane.
        {{0, 0, -50}, 600, 0, true, ELEMENT_CROSSES_NEAR | sides, -50, 600},
        {{0, 0, 1023000}, 5000, 0, true, ELEMENT_CROSSES_FAR, 1023000, 5000},
        {{0, 0, 1030000}, 5000, 0, false, 0, 0, 0},
        {{20000, 0, 10000}, 100, 0, false, 0, 0, 0},
        {{-20000, 0, 10000}, 100, 0, false, 0, 0, 0},
        {{12400, 0, 10000}, 200, 0, true, ELEMENT_CROSSES_X, 10000, 200},
        {{-12400, 0, 10000}, 200, 0, true, ELEMENT_CROSSES_X, 10000, 200},
        {{0, 9300, 10000}, 200, 0, true, ELEMENT_CROSSES_Y, 10000, 200},
        {{0, -9300, 10000}, 200, 0, true, ELEMENT_CROSSES_Y, 10000, 200},
        {{0, -20000, 10000}, 200, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        clear_view();
        drawn.clear();
        ViewElement* e = custom(c.position, c.radius, 1, c.shift);
        e->flags |= ELEMENT_CROSSING_BITS;  // stale bits from an earlier frame
        draw_view(nullptr, nullptr);
        ASSERT_EQ(drawn.size(), c.drawn ? 1u : 0u)
            << c.position.x << "," << c.position.y << "," << c.position.z;
        if (!c.drawn) continue;
        EXPECT_EQ(drawn[0].flags, c.flags)
            << c.position.x << "," << c.position.y << "," << c.position.z;
        EXPECT_EQ(drawn[0].depth, c.depth);
        EXPECT_EQ(drawn[0].radius, c.view_radius);
    }
}

TEST_F(ViewDrawing, HiddenElementsAreSkipped) {
    custom({0, 0, 10000}, 100, 1)->flags |= ELEMENT_HIDDEN;
    custom({0, 0, 11000}, 100, 2);
    draw_view(nullptr, nullptr);
    EXPECT_EQ(drawn_values(), (std::vector<int32_t>{2}));
}

TEST_F(ViewDrawing, ViewerOrientationTurnsTheWorld) {
    Matrix looking_along_minus_x = identity_matrix;
    matrix_from_angles(&looking_along_minus_x, {0, ANGLE_QUARTER, 0});
    move_viewer({1000, 0, 0}, &looking_along_minus_x);
    // From x = 1000 the first element is 10000 straight ahead. The second lies 10000 to the side
    // at depth 0, so it is not drawn, though without the turn it would be the one ahead.
    custom({-9000, 0, 0}, 100, 1);
    custom({1000, 0, 10000}, 100, 2);
    draw_view(nullptr, nullptr);
    ASSERT_EQ(drawn_values(), (std::vector<int32_t>{1}));
    EXPECT_EQ(drawn[0].depth, 10000);
}

TEST(ViewDrawingDeathTest, ViewerNeedsAMatrix) {
    EXPECT_EXIT(move_viewer({0, 0, 0}, nullptr), ::testing::ExitedWithCode(1),
                "viewer matrix cannot be NULL in move_viewer");
}

TEST_F(ViewDrawing, LightVisibilityAndMasks) {
    struct Light {
        Vector position;
        int32_t range_shift;
    };
    struct Element {
        Vector position;
        int32_t radius;
        uint32_t flags;
    };
    struct Case {
        std::vector<Light> lights;
        std::vector<Element> elements;  // drawn far to near
        uint32_t visible;
        std::vector<uint32_t> masks;
    };
    // Range shift 10 reaches 262144, so an element 890000 away gets no light. Shift 8 reaches
    // 65536: the light at -100000 ends at -34464, behind the viewer. In the last case light 0 is
    // out of view, leaving bits 1 and 2; the element at 400000 is 380000 from light 1 and gets
    // only light 2, 0x4.
    const std::vector<Case> cases = {
        // Reach 256 << 10 world units around the light.
        {{{{0, 0, 10000}, 10}}, {{{0, 0, 10000}, 100, 0}}, 0x1, {0x1}},
        // The unlit element gets none, even at the light's centre.
        {{{{0, 0, 10000}, 10}}, {{{0, 0, 10100}, 100, ELEMENT_UNLIT}, {{0, 0, 10000}, 100, 0}},
         0x1, {0x0, 0x1}},
        // Out of reach.
        {{{{0, 0, 10000}, 10}}, {{{0, 0, 900000}, 100, 0}}, 0x1, {0x0}},
        // Wholly beyond the far distance, behind the viewer, beside the view.
        {{{{0, 0, 5000000}, 8}, {{0, 0, -100000}, 8}, {{-800000, 0, 10000}, 8}},
         {{{0, 0, 10000}, 100, 0}},
         0x0,
         {0x0}},
        // Only visible lights reach elements; bits follow the table order.
        {{{{0, 0, -100000}, 8}, {{0, 0, 20000}, 8}, {{0, 0, 400000}, 8}},
         {{{0, 0, 400000}, 100, 0}, {{0, 0, 10000}, 100, 0}},
         0x6,
         {0x4, 0x2}},
    };
    for (const Case& c : cases) {
        clear_view();
        drawn.clear();
        for (const Light& light : c.lights) {
            ASSERT_GT(add_light(light.position, 0xFFFFFFFF, light.range_shift, nullptr), 0);
        }
        for (const Element& element : c.elements) {
            // The next element made takes these flags. They are set each time, 0 included, so that
            // an unlit element does not affect the one after it.
            view_state.next_element_flags = element.flags;
            custom(element.position, element.radius, 0);
        }
        draw_view(nullptr, nullptr);
        EXPECT_EQ(vertex_lighting.visible_mask, c.visible) << "case " << (&c - cases.data());
        ASSERT_EQ(drawn.size(), c.masks.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].light_mask, c.masks[i]) << "case " << (&c - cases.data());
        }
    }
}

// A spot light's axis is compared with view-space vectors, so it turns with
// the viewer like the light's position.
TEST_F(ViewDrawing, SpotAxisTurnsWithTheViewer) {
    Matrix looking_along_minus_x = identity_matrix;
    matrix_from_angles(&looking_along_minus_x, {0, ANGLE_QUARTER, 0});
    move_viewer({1000, 0, 0}, &looking_along_minus_x);
    // The axis has length 4096 and points the way the viewer looks, so in view space it must
    // become (0, 0, 4096).
    const Vector world_axis = {-4096, 0, 0};
    // add_light answers 1 for the first light, while light_at counts from 0.
    ASSERT_EQ(add_light({-7000, 0, 0}, 0xFFFFFFFF, 10, &world_axis), 1);
    draw_view(nullptr, nullptr);
    const LightRecord& light = *light_at(0);
    EXPECT_EQ(light.view_direction.x, 0);
    EXPECT_EQ(light.view_direction.z, 4096);
    EXPECT_EQ(light.view_position.x, 0);
    EXPECT_EQ(light.view_position.z, 2000);  // 8000 world units ahead, coordinate shift 2
    // Only the view copy is turned. The world axis stays as given, so that turns do not add up
    // from frame to frame.
    EXPECT_EQ(light.direction.x, -4096);
    EXPECT_EQ(vertex_lighting.visible_mask, 1u);
}

TEST_F(ViewDrawing, ViewRangeShifts) {
    struct Case {
        int32_t range;
        int32_t range_shift;
        int32_t coordinate_shift;
    };
    // The range shift is the smallest s with range >> s <= 1024: 1024000 >> 10 = 1000. Bits
    // shifted out do not count, so 262145 >> 8 = 1024 passes with 8, while 263168 >> 8 = 1028
    // needs 9. The coordinate shift does the same towards 262144: 1024000 >> 2 = 256000.
    const std::vector<Case> cases = {
        {1024000, 10, 2}, {8192000, 13, 5}, {1024, 0, 0}, {1025, 1, 0}, {262145, 8, 1}, {262144 + 1024, 9, 1},
    };
    for (const Case& c : cases) {
        set_view_range(c.range);
        EXPECT_EQ(view_state.range_shift, c.range_shift) << c.range;
        EXPECT_EQ(view_state.coordinate_shift, c.coordinate_shift) << c.range;
    }
}

TEST_F(ViewDrawing, ClearViewReturnsEveryRecord) {
    // The comparison is of records in use, that is records less free ones, because the pools may
    // grow during the test and keep the added records.
    const ViewPoolCounts before = view_pool_counts();
    std::vector<Vector> points = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
    std::vector<int32_t> indices = {0, 1, 2};
    ShapePolygon polygon{&system_palette.entries[40], 3, indices.data(), {0, 0, 4096}, nullptr};
    ShapePolygon* table[] = {&polygon};
    ViewShape shape{3, points.data(), 1, table, nullptr, {}, {}, 0, 100};
    new_shape_instance(&shape, {0, 0, 5000}, nullptr, 0, 1);
    new_polygon_group(&shape, {0, 0, 2000000}, nullptr, 0, 1);
    custom({0, 0, 7000}, 10, 0);
    add_light({0, 0, 0}, 0xFFFFFFFF, 8, nullptr);
    draw_view(nullptr, nullptr);

    clear_view();
    const ViewPoolCounts after = view_pool_counts();
    EXPECT_EQ(after.points.records - after.points.free, before.points.records - before.points.free);
    EXPECT_EQ(after.elements.records - after.elements.free,
              before.elements.records - before.elements.free);
    EXPECT_EQ(after.instances.records - after.instances.free,
              before.instances.records - before.instances.free);
    EXPECT_EQ(view_state.highest_bucket, 0);
    EXPECT_EQ(view_state.reach, 0);
    EXPECT_EQ(view_state.group_list, nullptr);
    EXPECT_EQ(view_state.buckets[VIEW_BUCKETS], nullptr);
    EXPECT_EQ(light_count(), 0);
}

}  // namespace
