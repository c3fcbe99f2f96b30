// The stored-coordinate ground marker: the lowest of four heights, the tilt
// to the slope, a point behind a ridge, a store made under another camera,
// and the marker staying shown from frame to frame until it is removed.
#include "dunmoss/scene/view.h"
#include "sim/heli/ground_marker.h"
#include "sim/terrain/terrain.h"
#include "terrain_fixture.h"
#include "tools/shapetool/marker_shapes.h"
#include "vortak_fixture.h"

namespace {

using namespace vortak_test;

constexpr int32_t HERE = 100 * 102400 + 40000;  // well inside the terrain window

class GroundMarkerTest : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        for (const shapekit::DemoFile& f : shapekit::ground_marker_shape_files()) write("shapes/" + f.name, f.bytes);
        remove_ground_markers();
        player_ = make_vortak("Vortak1", ":Type VORTAK 2", HERE, HERE - 204800);
        terrain_heights([](int, int) { return 0; });
        look_from({HERE, 50 * 1024, HERE - 204800});
    }
    void TearDown() override {
        remove_ground_markers();
        set_viewer_object(0);
        reset_terrain_window();
        VortakFixture::TearDown();
    }
    // The player's helicopter at the eye, and the viewer.
    void look_from(const Vector& eye) {
        BaseData& b = *base_data(player_);
        b.x = eye.x, b.y = eye.y, b.z = eye.z;
        view_state.viewer_position = eye;
        set_viewer_object(player_);
    }
    void store(int32_t x, int32_t z) {
        const int32_t point[3] = {x, 12345, z};
        place_ground_marker(point);
    }
    // One flight frame's two marker steps; whether it was drawn.
    int32_t frame() {
        update_ground_markers();
        return draw_ground_marker();
    }

    int32_t player_ = 0;
};

TEST_F(GroundMarkerTest, LiesOnTheLowestOfFourHeightsTiltedToTheSlope) {
    struct Case {
        const char* what;
        int (*height)(int, int);
        int32_t lowest_x, lowest_z;  // where the lowest of the four lies
    };
    const Case cases[] = {
        {"flat", [](int, int) { return 30; }, HERE, HERE},
        {"rising northward", [](int, int j) { return j * 10; }, HERE, HERE - GROUND_MARKER_REACH},
        {"rising southward", [](int, int j) { return (255 - j) * 10; }, HERE, HERE + GROUND_MARKER_REACH},
        {"rising westward", [](int i, int) { return (255 - i) * 10; }, HERE + GROUND_MARKER_REACH, HERE},
        {"rising eastward", [](int i, int) { return i * 10; }, HERE, HERE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        terrain_heights(c.height);
        store(HERE, HERE);
        EXPECT_EQ(ground_marker.enabled, 1);
        EXPECT_EQ(ground_marker.point[0], HERE);
        EXPECT_EQ(ground_marker.point[2], HERE);
        EXPECT_EQ(ground_marker.point[1], get_terrain_height(c.lowest_x, c.lowest_z));
        EXPECT_LE(ground_marker.point[1], get_terrain_height(HERE, HERE)) << "never above the point";
        // The marker's up axis is the ground's normal.
        TerrainNormal n{};
        get_terrain_height_normal(HERE, HERE, 1, &n);
        const auto& m = ground_marker.matrix.m;
        const int64_t along = (int64_t{m[3]} * n.x + int64_t{m[4]} * n.y + int64_t{m[5]} * n.z) >> 12;
        EXPECT_GT(along, 4085) << m[3] << " " << m[4] << " " << m[5] << " / " << n.x << " " << n.y << " " << n.z;
    }
    // Outside the terrain: height 0 and no tilt.
    reset_terrain_window();
    store(HERE, HERE);
    EXPECT_EQ(ground_marker.point[1], 0);
    EXPECT_EQ(ground_marker.matrix, identity_matrix);
}

TEST_F(GroundMarkerTest, ShowsEveryFrameFromTheCockpitUntilRemovedAndOnlyThere) {
    const int32_t other = make_vortak("Vortak2", ":Type VORTAK 2", HERE, HERE);
    store(HERE + 102400, HERE);
    // Stored while another camera is the viewer: kept for the cockpit.
    set_viewer_object(other);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(ground_marker.enabled, 1);
    ASSERT_NE(ground_marker.instance, nullptr);
    EXPECT_EQ(ground_marker.instance->owner, player_);
    EXPECT_EQ(ground_marker.instance->flags & 0xFFu, GROUND_MARKER_VIEW_FLAGS);
    EXPECT_EQ(ground_marker.instance->draw(ground_marker.instance, 0, 0), 0) << "the view's pass draws nothing";
    set_viewer_object(player_);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(frame(), 1) << "shown in every frame, not only the first";
    EXPECT_EQ(frame(), 1);
    remove_ground_markers();
    EXPECT_EQ(ground_marker.instance, nullptr);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(ground_marker.instance, nullptr);
    store(HERE, HERE + 102400);
    EXPECT_EQ(frame(), 1);
    // The helicopter destroyed: the marker goes with it.
    kill_object(player_);
    flush_world_lists();
    EXPECT_EQ(ground_marker.instance, nullptr);
    EXPECT_EQ(ground_marker.enabled, 0);
}

TEST_F(GroundMarkerTest, BehindARidgeItIsNotDrawnButTheStoredPointStays) {
    terrain_heights([](int i, int) { return i == 102 ? 300 : 0; });
    look_from({HERE, 50 * 1024, HERE});
    const int32_t target = make_vortak("Vortak2", ":Type VORTAK 2", HERE + 409600, HERE);
    data(player_).target = target;
    send1(player_, getsym("store_coord_symbol"));
    EXPECT_EQ(data(player_).stored_points[0].x, HERE + 409600);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(ground_marker.enabled, 1);
    EXPECT_EQ(data(player_).stored_points[0].x, HERE + 409600);
    // On this side of the ridge it shows.
    store(HERE - 204800, HERE);
    EXPECT_EQ(frame(), 1);
}

TEST_F(GroundMarkerTest, OnAHillsideItShowsBelowItsOwnCellsCorner) {
    // Falling southward 30 m in 100 m: the marker lies 23 m under the corner
    // sample of its cell, seen from the air downhill.
    terrain_heights([](int, int j) { return (255 - j) * 30; });
    store(HERE, HERE);
    const int32_t corner = (255 - 100) * 30 * 1024;
    ASSERT_LT(ground_marker.point[1], corner - 20 * 1024);
    look_from({HERE, corner + 100 * 1024, HERE + 300000});
    EXPECT_EQ(frame(), 1);
}

}  // namespace
