/*
 * Exercises the view projection through global state: the zoom, centre, window and depth limits go
 * in through setters, and the tests read back view_projection, the projected ViewPoint or the text
 * that a fake driver hook logs. Screen coordinates are in quarter pixels, so a centre of 320, 240
 * is expected at 1282, 962. View coordinates carry 12 fraction bits while the identity matrix is
 * on the stack. Since that state outlives a test, the fixture puts it back to a known view before
 * each one, and the expected numbers rest on those defaults.
 */
#include "dunmoss/scene/projection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/maths/matrix.h"

namespace {

// Shared by the whole file because the driver hook is a plain function pointer with no context
// argument; the fixture empties it.
std::vector<std::string> driver_log;

// Stands in for the driver's window call and flattens its arguments into one string, so a single
// comparison checks values and order. The order here is left, top, right, bottom, whereas
// set_projection_window takes left, right, top, bottom.
void record_3d_window(int left, int top, int right, int bottom, int32_t min_near, int32_t far) {
    driver_log.push_back(std::to_string(left) + " " + std::to_string(top) + " " +
                         std::to_string(right) + " " + std::to_string(bottom) + " " +
                         std::to_string(min_near) + " " + std::to_string(far));
}

class Projecting : public ::testing::Test {
protected:
    // The order matters at both ends. The recorder is assigned after the null driver is installed,
    // so it is the hook in place when the window is set, and the log is cleared last so that a
    // test counts only its own window calls.
    void SetUp() override {
        install_null_driver();
        graphics_ops.set_3d_window = record_3d_window;
        graphics_state.min_near_distance = 500;
        graphics_state.far_distance = 1024000;
        matrix_stack_reset();
        set_view_centre(320, 240);
        set_projection_window(0, 639, 0, 479);
        set_view_zoom(1.0f);
        // The two limits use different scales: near is in view units (500 * 4096 = 2048000), far
        // is view units shifted right by 8 (4000 * 4096 = 16384000). The unshifted far value,
        // 1024000 * 4096, would not fit in 32 bits.
        set_projection_depth_limits(500 << 12, (1024000 >> 8) << 12);
        driver_log.clear();
    }
};

TEST_F(Projecting, ZoomClasses) {
    struct Case {
        float zoom;
        bool shifting;
        int32_t zoom_class;
        int32_t zoom256;
        int32_t zoom1024;
    };
    // Rows at or very near a power of two from 1 upwards shift, and the others divide; 0.5 divides
    // and stays in class 0. In each row zoom256 is zoom1024 / 4 rounded down, for example 6148 / 4
    // = 1537 for zoom 6, not the 1536 that 6 * 256 would give.
    const std::vector<Case> cases = {
        {1.0f, true, 0, 256, 1024},    {1.5f, false, 1, 384, 1537},  {2.004f, true, 1, 513, 2053},
        {2.0f, true, 1, 512, 2049},    {3.0f, false, 2, 768, 3074},  {1.1f, false, 0, 281, 1127},
        {0.5f, false, 0, 128, 512},    {4.0f, true, 2, 1024, 4099},  {6.0f, false, 3, 1537, 6148},
        {12.0f, false, 4, 3074, 12297}, {30.0f, false, 5, 7686, 30744}, {64.0f, true, 6, 16396, 65587},
    };
    for (const Case& c : cases) {
        set_view_zoom(c.zoom);
        const Projection& p = view_projection;
        EXPECT_EQ(p.shifting, c.shifting) << c.zoom;
        EXPECT_EQ(p.zoom_class, c.zoom_class) << c.zoom;
        // The shift is checked only where the projection uses it. Zoom 2 has class 1 and so shift
        // 11, which is 1024 * 2 as a power of two.
        if (c.shifting) {
            EXPECT_EQ(p.zoom_shift, c.zoom_class + 10) << c.zoom;
        }
        EXPECT_EQ(p.zoom256, c.zoom256) << c.zoom;
        EXPECT_EQ(p.zoom1024, c.zoom1024) << c.zoom;
        // The getter returns the stored fixed-point zoom, not the argument: 1.1 comes back as 281
        // / 256, about 1.098.
        EXPECT_EQ(get_view_zoom(), static_cast<float>(c.zoom256) / 256.0f) << c.zoom;
    }
    set_view_zoom(1.1f);
    EXPECT_EQ(get_view_zoom(), 281.0f / 256.0f);
    set_view_zoom(2.0f);
    EXPECT_EQ(get_view_zoom(), 2.0f);
}

TEST_F(Projecting, NonsenseZoomsKeepTheDivisorPositive) {
    for (float zoom : {0.0f, -3.0f, 1e-9f, 1e30f}) {
        set_view_zoom(zoom);
        EXPECT_GE(view_projection.zoom1024, 1) << zoom;
        EXPECT_LE(view_projection.zoom_class, 12) << zoom;
        ViewPoint point{};
        // The depth lies far beyond the near limit of 500, so the call gets past the near test and
        // really performs the division that a zero or negative zoom1024 would upset.
        point.local = {10, 10, 100000};
        project_view_point(&point);
        EXPECT_EQ(point.clip_code & CLIP_NEAR, 0) << zoom;
    }
}

TEST_F(Projecting, ProjectPoints) {
    struct Case {
        float zoom;
        Vector local;  // with the identity stack matrix, view = 4096 * local
        int32_t far_scaled;
        int32_t screen_x, screen_y, depth;
        uint8_t clip;
    };
    const int32_t far = (1024000 >> 8) << 12;
    // At zoom 1 the divisor is 4096000 >> 10 = 4000, so x = 1000 moves the point 4096000 / 4000 =
    // 1024 quarter pixels. Screen y runs downwards, hence the minus for positive y. The window
    // spans 0 to 2559 across and 0 to 1919 down, so 1282 + 2048 earns CLIP_X while 1282 + 1024
    // does not.
    const std::vector<Case> cases = {
        {1.0f, {0, 0, 1000}, far, 1282, 962, 1000, 0},
        {1.0f, {1000, 0, 1000}, far, 1282 + 1024, 962, 1000, 0},
        {1.0f, {-1000, 500, 1000}, far, 1282 - 1024, 962 - 512, 1000, 0},
        {1.0f, {2000, 0, 1000}, far, 1282 + 2048, 962, 1000, CLIP_X},
        {1.0f, {0, 1000, 1000}, far, 1282, 962 - 1024, 1000, CLIP_Y},
        {1.0f, {0, -1000, 1000}, far, 1282, 962 + 1024, 1000, CLIP_Y},
        // z >> 8 = 16000 beyond a far value of 15999, and right of the window.
        {1.0f, {2000, 0, 1000}, 15999, 1282 + 2048, 962, 1000, CLIP_FAR | CLIP_X},
        {1.0f, {0, 0, 1000}, 15999, 1282, 962, 1000, CLIP_FAR},
        // The dividing projection: 4096000 / 1537 = 2664.
        {1.5f, {1000, 0, 1000}, far, 1282 + 1537, 962, 1000, CLIP_X},
        {2.0f, {1000, 0, 1000}, far, 1282 + 2048, 962, 1000, CLIP_X},
    };
    graphics_state.frame_counter = 77;
    for (const Case& c : cases) {
        set_view_zoom(c.zoom);
        set_projection_depth_limits(500 << 12, c.far_scaled);
        ViewPoint point{};
        point.local = c.local;
        project_view_point(&point);
        // The reference points into the vector's contiguous storage, so the pointer difference is
        // the row index.
        const auto at = "case " + std::to_string(&c - cases.data());
        EXPECT_EQ(point.screen_x, c.screen_x) << at;
        EXPECT_EQ(point.screen_y, c.screen_y) << at;
        EXPECT_EQ(point.depth, c.depth) << at;
        EXPECT_EQ(point.clip_code, c.clip) << at;
        EXPECT_EQ(point.stamp, 77) << at;
        EXPECT_EQ(point.view.z, c.local.z * 4096) << at;
    }
}

TEST_F(Projecting, BehindTheNearPlaneOnlyTheCodeChanges) {
    ViewPoint point{};
    point.local = {3000, 3000, 100};  // 409600 below the near value 2048000
    // The marker values and the old CLIP_X show that a near-clipped point keeps its screen
    // position and depth, while its code is replaced rather than added to. The view position is
    // still written.
    point.screen_x = 11;
    point.screen_y = 22;
    point.depth = 33;
    point.clip_code = CLIP_X;
    project_view_point(&point);
    EXPECT_EQ(point.clip_code, CLIP_NEAR);
    EXPECT_EQ(point.screen_x, 11);
    EXPECT_EQ(point.screen_y, 22);
    EXPECT_EQ(point.depth, 33);
    EXPECT_EQ(point.view.z, 100 * 4096);
}

// A point whose view position is given is placed as project_view_point
// places it at a dividing zoom, and still divides at a shifting zoom, where
// the shift would put it elsewhere; its far code is never set.
TEST_F(Projecting, ViewPositionsAlwaysDivide) {
    struct Case {
        float zoom;
        Vector view;
        int32_t screen_x, screen_y;
        uint8_t clip;
    };
    // In the zoom 2 row the divisor is 4194304 / 2049 = 2047, and 2047000 / 2047 = 1000. A shift
    // would make it 2048 and the result 999, so this row tells the two methods apart.
    const Case cases[] = {
        {1.0f, {4096 * 300, -4096 * 200, 4096 * 1024}, 1282 + 300, 962 + 200, 0},  // at depth 1024
        {2.0f, {2047 * 1000, 0, 1 << 22}, 1282 + 1000, 962, 0},  // shifting by 11 would give 999
        {1.0f, {1 << 30, 0, 1 << 22}, 1282 + (1 << 18), 962, CLIP_X},
        {1.0f, {0, 0, 1 << 30}, 1282, 962, 0},  // beyond the far plane: no code
        {1.0f, {0, 0, (500 << 12) - 1}, 7, 8, CLIP_NEAR},  // behind: only the code
    };
    graphics_state.frame_counter = 41;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.x << " " << c.view.z);
        set_view_zoom(c.zoom);
        ViewPoint point{};
        point.view = c.view;
        point.screen_x = 7;
        point.screen_y = 8;
        // The stale code must be overwritten even when the result is 0, and the stamp must be set
        // even for the point behind the near plane.
        point.clip_code = CLIP_Y;
        project_view_position(&point);
        EXPECT_EQ(point.screen_x, c.screen_x);
        EXPECT_EQ(point.screen_y, c.screen_y);
        EXPECT_EQ(point.clip_code, c.clip);
        EXPECT_EQ(point.stamp, 41);
        // Depth is view z without its 12 fraction bits; a near-clipped point is left out because
        // only its code and stamp are checked.
        if (c.clip != CLIP_NEAR) {
            EXPECT_EQ(point.depth, c.view.z >> 12);
        }
    }
}

// An element of a large shift has a small near value: a depth below one
// divisor must not divide by zero.
TEST_F(Projecting, TinyDepthsProject) {
    Matrix unscaled = identity_matrix;
    unscaled.m = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};  // view = local
    matrix_push(&unscaled);
    set_projection_depth_limits(1, (1024000 >> 8) << 12);
    // One zoom shifts and the other divides. Both 100 >> 10 and 100 / 1537 are 0, and the expected
    // offset of 5 means the divisor is raised to 1. The near limit of 1 lets such a depth through.
    for (float zoom : {1.0f, 1.5f}) {
        set_view_zoom(zoom);
        ViewPoint point{};
        point.local = {5, -5, 100};
        project_view_point(&point);
        EXPECT_EQ(point.clip_code & CLIP_NEAR, 0);
        EXPECT_EQ(point.screen_x, 1282 + 5) << zoom;
        EXPECT_EQ(point.screen_y, 962 + 5) << zoom;
        EXPECT_EQ(point.depth, 0);
    }
    matrix_pop();
}

TEST_F(Projecting, StackMatrixAndTranslation) {
    Matrix m = identity_matrix;
    m.m = {0, 0, 4096, 0, 4096, 0, -4096, 0, 0, 0, 0, 0};  // local x runs along view z
    matrix_push(&m);
    matrix_set_translation(0, 0, 500);
    ViewPoint point{};
    point.local = {1000, 0, 0};
    // The view position is (-2048000, 0, 4096000), and -2048000 / (4096000 >> 10) = -512.
    project_view_point(&point);
    // translation (0, 0, 500)·m = (-500, 0, 0) view units.
    EXPECT_EQ(point.view.x, -500 * 4096);
    EXPECT_EQ(point.view.z, 1000 * 4096);
    EXPECT_EQ(point.screen_x, 1282 - 512);
    matrix_pop();
}

TEST_F(Projecting, WindowReachesTheDriver) {
    // Differs from the fixture's value, so the logged string shows that the driver gets the
    // current far_distance and not the scaled depth limit.
    graphics_state.far_distance = 8192000;
    set_projection_window(10, 200, 20, 100);
    ASSERT_EQ(driver_log.size(), 1u);
    // Left and top become the first quarter of their pixel (10 * 4 = 40), right and bottom the
    // last (200 * 4 + 3 = 803), so the edge pixels are wholly inside.
    EXPECT_EQ(driver_log[0], "40 80 803 403 500 8192000");
    EXPECT_EQ(view_projection.left, 40);
    EXPECT_EQ(view_projection.bottom, 403);
}

// The side planes follow the projection: a point just inside a plane
// projects inside the window, one just outside projects outside it.
TEST_F(Projecting, SidePlanesMatchTheProjection) {
    struct Window {
        int left, right, top, bottom, centre_x, centre_y;
    };
    // The second window is off centre, with 50 pixels to the left and 150 to the right, so swapped
    // or mirrored planes would show up.
    const std::vector<Window> windows = {{0, 639, 0, 479, 320, 240}, {100, 300, 50, 150, 150, 120}};
    for (const Window& w : windows) {
        for (float zoom : {1.0f, 1.5f, 2.0f, 3.0f}) {
            set_view_centre(w.centre_x, w.centre_y);
            set_projection_window(w.left, w.right, w.top, w.bottom);
            set_view_zoom(zoom);
            const Projection& p = view_projection;
            struct Plane {
                const SidePlane& plane;
                int axis;  // 0 x, 1 y
                int sign;  // of the offset toward the plane
                uint8_t code;
            };
            const std::vector<Plane> planes = {{p.right_plane, 0, 1, CLIP_X},
                                               {p.left_plane, 0, -1, CLIP_X},
                                               {p.top_plane, 1, 1, CLIP_Y},
                                               {p.bottom_plane, 1, -1, CLIP_Y}};
            for (const Plane& plane : planes) {
                const double z = 1000.0;
                // The plane's boundary is where a * offset + b * z = 0, which puts the edge at z *
                // |a| / b. Testing 2% to either side leaves room for integer rounding.
                const double edge = z * std::abs(plane.plane.a) / plane.plane.b;
                for (double scale : {0.98, 1.02}) {
                    const auto offset = static_cast<int32_t>(plane.sign * edge * scale);
                    ViewPoint point{};
                    // The other axis stays at 0, in the middle of the view, so only the plane
                    // under test can decide the result.
                    point.local = {plane.axis == 0 ? offset : 0, plane.axis == 1 ? offset : 0, 1000};
                    project_view_point(&point);
                    const bool inside = scale < 1.0;
                    EXPECT_EQ((point.clip_code & plane.code) == 0, inside)
                        << "window " << w.left << " zoom " << zoom << " axis " << plane.axis
                        << " sign " << plane.sign << " scale " << scale;
                    // These helpers are not told which plane is meant, so both signs of the offset
                    // go through the same call; a positive value means inside.
                    const int64_t side = plane.axis == 0 ? side_value_x(offset, 1000)
                                                         : side_value_y(offset, 1000);
                    EXPECT_EQ(side > 0, inside);
                    // The inward normal agrees.
                    const Vector& n = plane.plane.normal;
                    // Widening before the multiplication keeps the products from overflowing 32
                    // bits.
                    const int64_t dot = int64_t{n.x} * point.local.x +
                                        int64_t{n.y} * point.local.y + int64_t{n.z} * 1000;
                    EXPECT_EQ(dot > 0, inside);
                }
            }
        }
    }
}

}  // namespace
