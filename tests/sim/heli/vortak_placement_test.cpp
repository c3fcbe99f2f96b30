// Helicopters read from a world file before the terrain was loaded stand at
// height 0; once the terrain is there they are lifted onto it.
#include "sim/terrain/terrain.h"
#include "vortak_fixture.h"

namespace {

using namespace vortak_test;

constexpr int32_t M = 1024;
constexpr int32_t HERE = 100 * 102400 + 40000;  // well inside the terrain window
constexpr int32_t LIFT = 512;                   // what a record read over loaded terrain gets

class VortakPlacementTest : public VortakFixture {
protected:
    void TearDown() override {
        reset_terrain_window();
        VortakFixture::TearDown();
    }
    static void flat_ground(int16_t metres) {
        if (terrain.window.heights == nullptr) alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
        terrain.gap = 100;
        terrain.spacing = 102400;
        terrain.origin_x = terrain.origin_z = 0;
        for (int i = 0; i < 4; ++i) terrain.ring_sizes[i] = 12;
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES; ++i) terrain.window.heights[i] = metres;
    }
};

TEST_F(VortakPlacementTest, HelicoptersBelowTheGroundAreLiftedOntoIt) {
    // Read with no terrain: every one at height 0.
    const int32_t player = make_vortak("Vortak1", ":Type VORTAK 2", HERE, HERE);
    const int32_t wingman = make_vortak("Vortak2", ":Type VORTAK 2", HERE + 40 * M, HERE);
    const int32_t far_one = make_vortak("Vortak4", ":Type VORTAK 2", -400000000, HERE);  // off the terrain
    for (int32_t id : {player, wingman, far_one}) ASSERT_EQ(base_data(id)->y, 0);
    flat_ground(420);
    const int32_t high = make_vortak("Vortak3", ":Type VORTAK 2", HERE + 80 * M, HERE);
    base_data(high)->y = 500 * M;  // already above: stays
    place_vortaks_on_ground();
    for (int32_t id : {player, wingman}) {
        EXPECT_EQ(base_data(id)->y, 420 * M + LIFT) << id;
        EXPECT_EQ(data(id).start_position[1], 420 * M + LIFT) << id;
        EXPECT_EQ(data(id).ground_height, 420 * M) << id;
    }
    EXPECT_EQ(base_data(high)->y, 500 * M);
    EXPECT_EQ(base_data(far_one)->y, 0);  // no terrain there: left as it was
    // Once on the ground, a second call changes nothing.
    base_data(wingman)->y += 3;
    place_vortaks_on_ground();
    EXPECT_EQ(base_data(wingman)->y, 420 * M + LIFT + 3);
}

}  // namespace
