// The ground of a mission as the sky start leaves it: the first sky update
// asks for a ground rebuild with a display delay, and a camera crossing
// cells every frame must keep getting new ground.
#include <gtest/gtest.h>

#include <algorithm>

#include "environment_fixture.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_textures.h"
#include "sim/terrain/terrain.h"

namespace {

constexpr int32_t HOUR = 360000;
constexpr int32_t S = 102400;

class SkyGround : public environment_test::SkyFixture {
protected:
    void SetUp() override {
        SkyFixture::SetUp();
        install_textures();
        graphics_state.config.screen_type = SCREEN_TYPE_SOFTWARE;
        render_switches.cloud_shadows = 0;
        set_terrain_path(data_);  // no tile files: flat ground at 0
        setup_terrain();
        set_terrain_startup_options();
        ASSERT_EQ(set_terrain_levels(12, 12, 12, 12, 1), 1);
        reset_ground_mesh();
        ground_textures.mode = 2;  // the software renderer's
    }
    void TearDown() override {
        free_terrain();
        ground_textures.mode = -1;
        ground_mesh.display_delay = 0;
        set_terrain_path(nullptr);
        SkyFixture::TearDown();
    }
};

TEST_F(SkyGround, CrossingCellsEveryFrameShowsGroundWithinTheDelay) {
    for (const int delay : {2, 1, 0}) {
        SCOPED_TRACE(delay);
        tod.last_sky_minute = INT32_MIN;
        tod.last_effects_detail = tod.last_active_fog = -1;
        vk_setup_sky(1, 12 * HOUR);
        Vector viewer{S / 2, 150 << 10, S / 2};
        EXPECT_EQ(update_ground(viewer), 1) << "the first ground";
        update_sky_time_of_day(12 * HOUR, 0);
        ASSERT_TRUE(ground_mesh.rebuild_request);
        ASSERT_EQ(ground_mesh.display_delay, 2) << "the start's choice";
        ground_mesh.display_delay = delay;
        const int first = ground_mesh.displays;
        int since_shown = 0, longest = 0;
        constexpr int FRAMES = 60;
        for (int frame = 1; frame <= FRAMES; ++frame) {
            viewer.x += S;  // a level-A cell a frame
            if (update_ground(viewer)) {
                since_shown = 0;
            } else {
                longest = std::max(longest, ++since_shown);
            }
        }
        EXPECT_LE(longest, delay) << "frames since the last new ground";
        EXPECT_GE(ground_mesh.displays - first, FRAMES / (delay + 1));
        EXPECT_GE(ground_mesh.m[0], (S / 2 + FRAMES * S) / S - delay) << "the last build's cell";
        free_terrain();
        reset_ground_mesh();
    }
}

}  // namespace
