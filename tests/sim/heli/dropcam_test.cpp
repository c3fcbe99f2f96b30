// The drop camera: dropped where the view is, held-key climb and turn speeds,
// its 10 m floor and 1000 m ceiling over the terrain, the head keys and its
// view.
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/heli/chasecam.h"
#include "sim/heli/dropcam.h"
#include "sim/terrain/terrain.h"
#include "terrain_fixture.h"
#include "vortak_fixture.h"

namespace {

using namespace vortak_test;

constexpr int32_t HERE = 100 * 102400 + 40000;  // well inside the terrain window

class DropcamTest : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        ASSERT_EQ(init_dropcam_class(), 1);
        frame_delta = 5;
        clock_frames = 10;
    }
    void TearDown() override {
        retired().push_back(class_dropcam);
        class_dropcam = nullptr;
        set_viewer_object(0);
        chasecam_thermal = 0;
        reset_terrain_window();
        VortakFixture::TearDown();
    }
    DropcamData& cam(int32_t id) { return *dropcam_data(id); }
    BaseData& base(int32_t id) { return *base_data(id); }
    // A drop camera at (HERE, y, HERE) that is the viewer.
    int32_t viewing_camera(int32_t y) {
        const int32_t id = get_dropcam();
        base(id).x = base(id).z = HERE;
        base(id).y = y;
        set_viewer_object(id);
        return id;
    }
    void next_frame() { ++clock_frames; }
    // A frame without a key between: the held speeds start again.
    void pause_keys() { clock_frames += 2; }
};

TEST_F(DropcamTest, DroppedAtTheViewLookingAlongItsHeading) {
    Matrix view = identity_matrix;
    matrix_rotate_y(&view, 8192);  // 45 degrees
    matrix_rotate_x(&view, -2000);
    view_state.viewer_position = {1000, 2000, 3000};
    view_state.viewer_matrix = view;
    const int32_t id = new_dropcam();
    ASSERT_NE(id, 0);
    EXPECT_EQ(get_dropcam(), id) << "one drop camera";
    EXPECT_EQ((Vector{base(id).x, base(id).y, base(id).z}), (Vector{1000, 2000, 3000}));
    EXPECT_TRUE(std::equal(view.m.begin(), view.m.begin() + 9, world_data(id)->matrix.m.begin()));
    EXPECT_NEAR(cam(id).heading_base, 8192, 20);
    EXPECT_EQ(base(id).flags & OBJ_WANTS_UPDATES, 0u);
    // "HeadCentre" looks along the heading it was dropped at, level.
    cam(id).elevation = 3000;
    cam(id).azimuth = -5000;
    send2(id, getsym("move_head_symbol"), 4);
    Matrix expected = identity_matrix;
    matrix_rotate_y(&expected, cam(id).heading_base);
    EXPECT_EQ(cam(id).elevation + cam(id).azimuth, 0);
    EXPECT_TRUE(std::equal(expected.m.begin(), expected.m.begin() + 9, world_data(id)->matrix.m.begin()));
    // Destroyed, the next request makes a new one.
    kill_object(id);
    flush_world_lists();
    const int32_t again = get_dropcam();
    EXPECT_NE(dropcam_data(again), nullptr);
}

TEST_F(DropcamTest, HeldClimbSpeedsUpAndStaysBetweenTenAndAThousandMetres) {
    flat_terrain(100);
    const int32_t ground = 100 * 1024;
    const int32_t id = viewing_camera(ground + 200 * 1024);
    const int32_t start = base(id).y;
    for (int i = 0; i < 10; ++i, next_frame()) move_dropcam(0);
    EXPECT_EQ(base(id).y - start, 19000) << "20, 100, 180 ... 740 units per cs over 5 cs frames";
    EXPECT_EQ(dropcam_speeds.vertical, 740);
    for (int i = 0; i < 30; ++i, next_frame()) move_dropcam(0);
    EXPECT_EQ(dropcam_speeds.vertical, DROPCAM_CLIMB_MAX);
    struct Case {
        int32_t from, down, to;
    };
    const Case cases[] = {
        {ground + 10 * 1024 + 50, 1, ground + DROPCAM_LOWEST},
        {ground + DROPCAM_HIGHEST - 50, 0, ground + DROPCAM_HIGHEST},
        {ground + 5 * 1024, 0, ground + DROPCAM_LOWEST},  // put under the floor: lifted
    };
    for (const Case& c : cases) {
        pause_keys();
        base(id).y = c.from;
        move_dropcam(c.down);
        EXPECT_EQ(dropcam_speeds.vertical, DROPCAM_CLIMB_START);
        EXPECT_EQ(base(id).y, c.to) << c.from;
    }
    // Outside the terrain the ground counts as 0.
    reset_terrain_window();
    base(id).y = 5000;
    move_dropcam(1);
    EXPECT_EQ(base(id).y, DROPCAM_LOWEST);
    // Not the viewer: the speed advances, the camera stays.
    set_viewer_object(0);
    pause_keys();
    for (int i = 0; i < 2; ++i, next_frame()) move_dropcam(0);
    EXPECT_EQ(base(id).y, DROPCAM_LOWEST);
    EXPECT_EQ(dropcam_speeds.vertical, DROPCAM_CLIMB_START + 16 * 5);
}

TEST_F(DropcamTest, HeadKeysTurnFasterWhileHeldAndWithinTheirLimits) {
    const int32_t id = viewing_camera(50000);
    Symbol* head = getsym("move_head_symbol");
    send2(id, head, 0);
    EXPECT_EQ(cam(id).elevation, 1820 * 5 / 100);
    next_frame();
    send2(id, head, 0);
    const int32_t second = 1820 + 32768 * 5 / 50;
    EXPECT_EQ(cam(id).elevation, 91 + second * 5 / 100);
    for (int i = 0; i < 20; ++i, next_frame()) send2(id, head, 0);
    EXPECT_EQ(dropcam_speeds.turn, DROPCAM_TURN_MAX);
    EXPECT_EQ(cam(id).elevation, DROPCAM_ELEVATION_LIMIT);
    pause_keys();
    send2(id, head, 1);
    EXPECT_EQ(dropcam_speeds.turn, DROPCAM_TURN_START);
    EXPECT_EQ(cam(id).elevation, DROPCAM_ELEVATION_LIMIT - 91);
    // The azimuth comes back by one turn past either end.
    cam(id).azimuth = 65500;
    pause_keys();
    send2(id, head, 2);
    EXPECT_EQ(cam(id).azimuth, 65500 + 91 - 65536);
    cam(id).azimuth = -65500;
    pause_keys();
    send2(id, head, 3);
    EXPECT_EQ(cam(id).azimuth, -65500 - 91 + 65536);
    // The matrix: heading base plus azimuth, then the elevation.
    cam(id).heading_base = 4000;
    cam(id).azimuth = 1000 - 91;
    cam(id).elevation = 0;
    pause_keys();
    send2(id, head, 2);
    Matrix expected = identity_matrix;
    matrix_rotate_y(&expected, 5000);
    EXPECT_TRUE(std::equal(expected.m.begin(), expected.m.begin() + 9, world_data(id)->matrix.m.begin()));
}

TEST_F(DropcamTest, ItsViewAnswersOneAndTakesTheThermalSwitch) {
    const int32_t id = viewing_camera(70000);
    ir_view = 0;
    EXPECT_EQ(send1(id, getsym("update_viewpos")), 1);
    EXPECT_EQ(view_state.viewer_position.y, 70000);
    EXPECT_EQ(ir_view, 0);
    chasecam_thermal = 1;
    EXPECT_EQ(send1(id, getsym("update_viewpos")), 1);
    EXPECT_EQ(ir_view, 1);
}

}  // namespace
