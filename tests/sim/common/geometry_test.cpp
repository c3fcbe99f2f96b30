/*
 * Pins down the integer geometry helpers with worked values: distances, stepping, rotations,
 * aiming, decay and screen projection, then class ancestry and the clearing of stale object
 * symbols. Lengths are in units of 1024 to the metre, a full turn is 65536, and sines and cosines
 * are scaled so that 4096 is one. The exact results depend on the order of shifts and divisions,
 * so a rearranged formula can fail here though it is the same on paper. View, graphics and random
 * table state is global, so tests set what they use.
 */
#include "sim/common/geometry.h"

#include <gtest/gtest.h>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/rt_random.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"

namespace {

const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override { setup_trig_tables(); }
};

TEST_F(GeometryTest, ApproxDistanceXzAddsHalfTheSmaller) {
    // The larger of |x| and |z| plus half the smaller, with y ignored and the half rounded down:
    // {-7, 100, 2} gives 7 + 1 = 8 and {5, -9, 5} gives 5 + 2 = 7.
    const struct {
        Vector v;
        int32_t expected;
    } cases[] = {
        {{3, 0, 4}, 5}, {{-7, 100, 2}, 8}, {{5, -9, 5}, 7}, {{0, 0, 0}, 0}, {{-1024, 0, -3}, 1025},
    };
    for (const auto& c : cases) EXPECT_EQ(approx_distance_xz(c.v), c.expected);
    Vector d;
    EXPECT_EQ(distance_between({1, 2, 3}, {4, 2, 7}, &d), 5);
    // The difference is the second point minus the first.
    EXPECT_EQ(d, (Vector{3, 0, 4}));
}

TEST_F(GeometryTest, OneSlopeGraphInterpolatesBetweenItsEnds) {
    const struct {
        int32_t x, expected;
    } cases[] = {{15, 150}, {25, 200}, {5, 100}, {10, 100}, {20, 200}, {12, 120}};
    for (const auto& c : cases) EXPECT_EQ(one_slope_graph(10, 20, 100, 200, c.x), c.expected) << c.x;
}

TEST_F(GeometryTest, StepTowardArrivesOrMovesByTheMaximum) {
    const struct {
        // A gap equal to the maximum still arrives, as in 0 to 3 by 3, and a step never
        // overshoots: 8 to 10 by 3 stops at 10. A maximum of 0 is allowed and arrives only if
        // already there.
        int32_t value, target, maximum, after, arrived;
    } cases[] = {
        {5, 5, 0, 5, 1}, {0, 10, 3, 3, 0}, {0, -10, 3, -3, 0}, {8, 10, 3, 10, 1}, {0, 3, 3, 3, 1},
    };
    for (const auto& c : cases) {
        int32_t v = c.value;
        EXPECT_EQ(step_toward(&v, c.target, c.maximum), c.arrived);
        EXPECT_EQ(v, c.after);
        float f = static_cast<float>(c.value);
        EXPECT_EQ(step_toward_float(&f, static_cast<float>(c.target), static_cast<float>(c.maximum)),
                  c.arrived);
        EXPECT_EQ(f, static_cast<float>(c.after));
    }
    // It is the amount added that is limited, not the sum: 10 + 20 and 10 - 20.
    EXPECT_EQ(add_clamped(10, 50, 20), 30);
    EXPECT_EQ(add_clamped(10, -50, 20), -10);
}

TEST_F(GeometryTest, NegativeMaximumIsFatal) {
    int32_t v = 0;
    EXPECT_EXIT(step_toward(&v, 1, -2), fatal_exit, "negative max -2 ");
    EXPECT_EXIT(add_clamped(0, 1, -3), fatal_exit, "negative max -3 ");
}

TEST_F(GeometryTest, MoveAlongHeadingDividesFirstBeyond500Metres) {
    Vector p = {0, 0, 0};
    move_along_heading(p, 1000, 0);
    EXPECT_EQ(p, (Vector{0, 0, 1000}));
    p = {0, 7, 0};
    // Dividing by 4096 before multiplying makes 618495 / 4096 = 150, and 150 * 4096 = 614400. Up
    // to the limit the product comes first and still fits in 32 bits: 512000 * 4096 is 2097152000,
    // just below 2^31.
    move_along_heading(p, 614400 + 4095, 0);  // 600 m and a bit: the last 12 bits go
    EXPECT_EQ(p, (Vector{0, 7, 614400}));
    p = {0, 0, 0};
    move_along_heading(p, 512000, 0);  // exactly the limit: still exact
    EXPECT_EQ(p.z, 512000);
    p = {0, 0, 0};
    move_along_heading(p, 2048, ANGLE_QUARTER);  // a quarter turn moves along x only
    EXPECT_EQ(p.z, 0);
    EXPECT_EQ(std::abs(p.x), 2048);
}

TEST_F(GeometryTest, RotationsTruncateTowardZero) {
    Vector out;
    rotate_about_y({1000, 5, 0}, out, ANGLE_QUARTER);
    EXPECT_EQ(out, (Vector{0, 5, 1000}));
    rotate_about_x({9, 0, 1000}, out, ANGLE_QUARTER);
    EXPECT_EQ(out, (Vector{9, 1000, 0}));
    rotate_about_y({-1, 0, 0}, out, 0);  // -4096 >> 12 kept at -1, not rounded down
    EXPECT_EQ(out.x, -1);
    // Three rows of whole numbers, not scaled by 4096, followed by the offset: 1 + 10, 2 + 20 and
    // 3 + 30.
    const int32_t m[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 10, 20, 30};
    transform_point({1, 1, 1}, out, m);
    EXPECT_EQ(out, (Vector{11, 22, 33}));
}

TEST_F(GeometryTest, BearingPointsAlongTheHeading) {
    Vector p = {5000, 0, 7000};
    const Vector start = p;
    move_along_heading(p, 100000, 0x2000);
    // The mask makes the bearing comparable whether it comes back signed or not. The tolerance of
    // 16 is under a tenth of a degree.
    EXPECT_NEAR(bearing_to(start, p) & 0xFFFF, 0x2000, 16);
}

TEST_F(GeometryTest, EulerAnglesFoldOverTheVertical) {
    Angles a = {16000, 1000, 0};
    rotate_euler_angles(a, {800, 0, 0});  // pitch rate 800 takes it past 90 degrees
    // Pitch would be 16800, past the quarter turn of 16384, so it is mirrored to 15968 while
    // heading and roll each gain half a turn. Both wrap into signed 16 bits: 33768 becomes -31768
    // and 32768 becomes -32768.
    EXPECT_EQ(a.pitch, 32768 - 16800);
    EXPECT_EQ(a.heading, 1000 + 32768 - 65536);
    EXPECT_EQ(a.roll, -32768);
    Angles level = {0, 0, 0};
    rotate_euler_angles(level, {100, 200, 300});
    EXPECT_EQ(level, (Angles{100, 200, 300}));
    Angles steep = {-16300, 0, 0};  // beyond 89 degrees: roll takes -7 w1, heading still
    rotate_euler_angles(steep, {0, 10, 5});
    EXPECT_EQ(steep, (Angles{-16300, 0, 5 - 70}));
}

TEST_F(GeometryTest, DecayVectorAppliesFrictionThenDamping) {
    const struct {
        Vector in;
        int32_t damping, friction, time;
        Vector out;
    } cases[] = {
        {{100, -100, 5}, 0, 10, 2, {80, -80, 0}},      // never past zero
        {{1024, -1024, 0}, 16, 0, 4, {960, -960, 0}},  // one whole step of 4 cs
        {{1024, -1024, 0}, 16, 0, 6, {960 * 992 / 1024, -960 * 992 / 1024, 0}},
        {{1000, 0, 0}, 0, 0, 40, {1000, 0, 0}},
    };
    for (const auto& c : cases) {
        Vector v = c.in;
        decay_vector(v, c.damping, c.friction, c.time);
        EXPECT_EQ(v, c.out);
    }
}

TEST_F(GeometryTest, AimMatrixLooksAlongTheVector) {
    const Vector targets[] = {{0, 0, 5000}, {3000, 0, 3000}, {0, 3000, 3000}, {-2000, -1000, 4000}};
    for (const Vector& t : targets) {
        Vector unit;
        Matrix m;
        aim_matrix_at(t, &unit, &m);
        Vector local;
        // Seen from the aimed frame, the target's direction should lie almost wholly along z, near
        // the full 4096, with hardly any x.
        matrix_times_vector(unit, local, &m);  // the vector in the aimed frame
        EXPECT_NEAR(local.x, 0, 200) << t.x << " " << t.y << " " << t.z;
        EXPECT_GT(local.z, 3500);
    }
}

TEST_F(GeometryTest, RandomTableFromTheRunTimeGenerator) {
    rt_srand(1);
    // An earlier build would otherwise leave the table as it is and the new seed would have no
    // effect.
    random_table_built = 0;
    build_random_table();
    EXPECT_EQ(random_table[0], 10531);
    EXPECT_EQ(random_table[1], 48772);
    EXPECT_EQ(random_table[2], 57708);
    EXPECT_EQ(random_table[3], 54958);
    // A marker that a second build would overwrite.
    random_table[0] = -1;
    build_random_table();  // built once
    EXPECT_EQ(random_table[0], -1);
    EXPECT_EQ(hms_to_centiseconds(1, 2, 3), 372300);
}

TEST_F(GeometryTest, GuardedHeightsWithoutTerrainAreNoGround) {
    // With no terrain loaded, both lookups answer with the no-ground value instead of a height.
    EXPECT_EQ(get_grid_height(0, 0), NO_GROUND_HEIGHT);
    EXPECT_EQ(get_height_checked(0, 0), NO_GROUND_HEIGHT);
}

TEST_F(GeometryTest, ScreenRingAndCoordinates) {
    graphics_state.config.width = 640;
    graphics_state.config.height = 480;
    // The ring has a radius of 210 pixels about the centre. This point, 300 out, is pulled in to
    // it, and the later one, 5 out, is pushed out to it, each keeping its direction.
    int32_t x = 320 + 300, y = 240;
    EXPECT_EQ(place_on_screen_ring(&x, &y), 1);
    EXPECT_EQ(x, 320 + 210);
    EXPECT_EQ(y, 240);
    x = 320;
    y = 240 + 5;
    place_on_screen_ring(&x, &y);
    EXPECT_EQ(y, 240 + 210);

    view_state.viewer_position = {0, 0, 0};
    view_state.viewer_matrix = identity_matrix;
    graphics_state.near_distance = 256;
    set_view_centre(320, 240);
    view_projection.zoom1024 = 16;
    int32_t distance = 0;
    EXPECT_EQ(get_screen_coord({0, 0, 1024000}, &x, &y, &distance), 1);
    // The distance comes back in metres: 1024000 / 1024.
    EXPECT_EQ(distance, 1000);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    EXPECT_EQ(get_screen_coord({0, 0, -1024000}, &x, &y, &distance), 0);  // behind
    // 80 km across at 1 km ahead is far off the screen; x then reads 640, the screen width.
    EXPECT_EQ(get_screen_coord({81920000, 0, 1024000}, &x, &y, &distance), 0);  // off to the side
    EXPECT_EQ(x, 640);
    view_projection.zoom1024 = 0;
    EXPECT_EXIT(get_screen_coord({0, 0, 1024000}, &x, &y, &distance), fatal_exit,
                "get screen coord zero pdiv");
    // The zero was set in this process too, not just in the death test's child, so a usable zoom
    // is put back.
    set_view_zoom(1.0f);
}

// The HUD places its symbols with get_screen_coord over the view that
// project_point draws: both must put a point on the same pixel, off the
// centre, near and far, whichever way the viewer turns.
TEST_F(GeometryTest, ScreenCoordinatesMatchTheViewsProjection) {
    constexpr int32_t M = 1024;
    graphics_state.config.width = 640;
    graphics_state.config.height = 480;
    graphics_state.near_distance = 256;
    graphics_state.far_distance = 20000 * M;
    set_view_range(20000 * M);  // the game's view: far points shifted down
    view_state.viewer_position = {5000 * M, 300 * M, 7000 * M};
    matrix_from_angles(&view_state.viewer_matrix, Angles{-1820, 5461, 0});  // 10 degrees down, 30 right
    set_view_zoom(1.0f);
    set_view_centre(320, 240);
    const struct {
        Vector ahead;  // metres in the viewer's axes: across, up, along
        int on_screen;
    } cases[] = {
        {{0, 0, 1000}, 1},      {{100, -50, 1000}, 1}, {{-200, 120, 1000}, 1}, {{40, -30, 3000}, 1},
        {{-7, 6, 60}, 1},       {{30, 20, 100}, 1},    {{500, 0, 500}, 0},     {{0, -350, 500}, 0},
    };
    for (const auto& c : cases) {
        Vector turned{};
        // Turns the offset from the viewer's axes into the world's, the reverse of what the
        // projection does, so each case can be given as seen by the viewer. Adding the eye
        // position then makes it a world point.
        vector_times_matrix(Vector{c.ahead.x * M, c.ahead.y * M, c.ahead.z * M}, turned, &view_state.viewer_matrix);
        const Vector& eye = view_state.viewer_position;
        const Vector point{eye.x + turned.x, eye.y + turned.y, eye.z + turned.z};
        int32_t x = -1, y = -1, distance = 0, px = -1, py = -1;
        EXPECT_EQ(get_screen_coord(point, &x, &y, &distance), c.on_screen) << c.ahead.x << " " << c.ahead.y;
        project_point(point, &px, &py);
        // Points off the screen are compared as well: the answer 0 still comes with coordinates,
        // and these must agree to within a pixel.
        EXPECT_NEAR(x, px, 1) << c.ahead.x << " " << c.ahead.y << " " << c.ahead.z;
        EXPECT_NEAR(y, py, 1) << c.ahead.x << " " << c.ahead.y << " " << c.ahead.z;
    }
}

// These tests need the symbol and object tables but not the trig tables, hence a fixture of their
// own.
struct ObjectSystem : ::testing::Test {
    void SetUp() override {
        setup_symbols();
        setup_symbol_t();
        setup_objects();
    }
};

TEST_F(ObjectSystem, ClassAncestryStopsBeforeTheRoot) {
    ClassRecord* root = create_class(sizeof(ClassRecord), "GRoot", 16, nullptr);
    ClassRecord* mid = create_class(sizeof(ClassRecord), "GMid", 16, root);
    ClassRecord* leaf = create_class(sizeof(ClassRecord), "GLeaf", 16, mid);
    EXPECT_EQ(class_is_a(leaf, mid), 1);
    EXPECT_EQ(class_is_a(leaf, leaf), 1);
    EXPECT_EQ(class_is_a(mid, leaf), 0);
    // The root is a true ancestor of leaf, yet the answer is 0, because the walk up ends at the
    // class without a parent before comparing it. A class does count as itself.
    EXPECT_EQ(class_is_a(leaf, root), 0);
}

TEST_F(ObjectSystem, StaleObjectSymbolsAreUnbound) {
    Symbol* stale = getsym("stale_one");
    // An index past the end of the object table, as a symbol may hold when its object is gone.
    // Index 1 below lies inside the table and must survive.
    stale->value = make_object_value(object_table_size() + 5);
    Symbol* fine = getsym("fine_one");
    fine->value = make_object_value(1);
    map_symbols(unbind_stale_object_symbol, nullptr);
    // Unbinding copies nil's value, tag and payload both, so the symbol no longer passes for an
    // object and asking for its position answers 0.
    EXPECT_EQ(stale->value.tag, sym_nil->value.tag);
    EXPECT_EQ(stale->value.payload, sym_nil->value.payload);
    EXPECT_EQ(fine->value.tag, TAG_OBJECT);
    Vector out;
    EXPECT_EQ(get_object_position(stale, out), 0);
}

}  // namespace
