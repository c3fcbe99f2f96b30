// The ground tilt of height_change: a Repeat set on a slope turns its up
// axis to the terrain's normal and stands at the terrain's height.
#include <cmath>

#include "repeat_fixture.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"
#include "tools/terrainmake/tile_write.h"

namespace {

using namespace repeat_test;

constexpr int32_t S = 102400;  // sample spacing

class TiltTest : public RepeatFixture {
protected:
    void SetUp() override {
        RepeatFixture::SetUp();
        namespace fs = std::filesystem;
        fs::create_directories(temp_.path() / "utah");
        terrain_path_ = fileio_new_path("utah", root_);
        set_terrain_path(terrain_path_);
        for (int l = 0; l < 4; ++l) terrain.ring_sizes[l] = 12;
        setup_terrain();
        // Rising 20 m per 100 m sample eastward, flat north-south.
        for (int tx = -1; tx <= 0; ++tx)
            for (int tz = -1; tz <= 0; ++tz) {
                std::vector<int16_t> h(128 * 128);
                for (int j = 0; j < 128; ++j)
                    for (int i = 0; i < 128; ++i) h[j * 128 + i] = static_cast<int16_t>((tx * 128 + i) * 20);
                write("utah/" + terrain_files::tile_name(tx, tz, "FTD"), terrain_files::ftd_bytes(h, 100));
            }
        reset_terrain_window();
        terrain.viewer_x = terrain.viewer_z = 0;
        page_terrain_tiles();
    }
    void TearDown() override {
        reset_terrain_window();
        free_terrain();
        RepeatFixture::TearDown();
    }
    FilePath* terrain_path_ = nullptr;
};

TEST_F(TiltTest, UpAxisFollowsTheNormal) {
    const int32_t id = make_repeat();
    WorldData& world = world_of(id);
    world.base.x = 10 * S + S / 2;
    world.base.z = 10 * S + S / 2;
    EXPECT_EQ(send2(id, getsym("height_change"), 0), id);
    TerrainNormal n{};
    const int32_t height = get_terrain_height_normal(world.base.x, world.base.z, 1, &n);
    ASSERT_NE(height, NO_HEIGHT);
    EXPECT_LT(n.x, -400);  // the slope is real
    EXPECT_EQ(world.base.y, height);
    const Matrix& m = *world.orientation;
    EXPECT_NEAR(m.m[3], n.x, 60);
    EXPECT_NEAR(m.m[4], n.y, 60);
    EXPECT_NEAR(m.m[5], n.z, 60);
    // A second change finds the object already lying on the ground.
    const Matrix before = m;
    send2(id, getsym("height_change"), 0);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(world.orientation->m[k], before.m[k], 40) << k;
}

TEST_F(TiltTest, NoTerrainNoChange) {
    const int32_t id = make_repeat();
    WorldData& world = world_of(id);
    world.base.x = 900 * S;
    world.base.y = 1234;
    send2(id, getsym("height_change"), 0);
    EXPECT_EQ(world.base.y, 1234);
    EXPECT_EQ(*world.orientation, identity_matrix);
}

}  // namespace
