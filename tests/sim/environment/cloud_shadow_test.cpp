// Cloud shadows over the ground mesh built on a flat terrain around the
// origin.
#include <gtest/gtest.h>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"
#include "sim/environment/view_detail.h"
#include "sim/common/game_setup.h"
#include "sim/common/user_config.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"
#include "support/graphics.h"
#include "tests/sim/terrain/terrain_fixture.h"

namespace {

constexpr int32_t S = 102400;
constexpr int SHADOW = 171;

class CloudShadows : public terrain_test::TerrainFixture {
protected:
    void SetUp() override {
        TerrainFixture::SetUp();
        block_alloc_setup();
        test_graphics::reset_3d();
        init_view();
        setup_terrain();
        set_ground_enabled(1);
        ASSERT_EQ(set_terrain_levels(12, 12, 12, 12, 1), 1);
        reset_ground_mesh();
        for (int tx = -1; tx <= 0; ++tx)
            for (int tz = -1; tz <= 0; ++tz) write_heights(tx, tz, [](int, int) { return 0; });
        reset_terrain_window();
        update_ground({S / 2, 100 << 10, S / 2});
        for (int l = 0; l < 4; ++l) view_detail.rings[l] = 12;
        saved_weather_ = mission_weather;
        saved_effects_ = user_settings[CFG_EFFECTS_DETAIL];
        saved_frame_ms_ = frame_ms;
        mission_weather = WEATHER_FINE;
        user_settings[CFG_EFFECTS_DETAIL] = 4;
        frame_ms = 80;  // the drift grows by 10 a frame
    }
    void TearDown() override {
        mission_weather = saved_weather_;
        user_settings[CFG_EFFECTS_DETAIL] = saved_effects_;
        frame_ms = saved_frame_ms_;
        free_terrain();
        clear_view();
        TerrainFixture::TearDown();
    }
    // One frame that leaves the drift at `drift`.
    static void animate_to(int32_t drift) {
        tod.drift = drift - frame_ms / 8;
        animate_cloud_shadows();
        ASSERT_EQ(tod.drift, drift);
    }
    static int pattern(int p, int q) {
        return cloud_pattern[static_cast<size_t>(q & 31)][static_cast<size_t>(p & 31)];
    }
    // Calls f(level, i, j, cell) for every ground cell the rings reach.
    template <class F>
    static void each_cell(F f) {
        for (int level = 0; level <= 2; ++level) {
            const int step = 1 << level;
            const int reach = (12 / 2 + 2) * step;
            for (int j = -reach; j < reach; j += step)
                for (int i = -reach; i < reach; i += step)
                    if (ViewPoint* cell = get_ground_cell_local(level, i, j)) f(level, i, j, *cell);
        }
    }
    int32_t saved_weather_ = 0, saved_effects_ = 0, saved_frame_ms_ = 0;
};

// With the viewer in cell 0 of every ring and a drift of 2048 (8 pattern
// cells at level 0, 4 at level 1, 2 at level 2) every ring shows the
// pattern shifted 8 cells along x: lit cells 128, shadowed 128 + 171 / 2.
TEST_F(CloudShadows, EveryRingShowsThePatternDriftedAlongX) {
    ASSERT_EQ(ground_mesh.m[0], 0);
    ASSERT_EQ(ground_mesh.n[2], 0);
    animate_to(2048);
    int shadowed = 0, lit = 0;
    int per_level[3] = {};
    each_cell([&](int level, int i, int j, const ViewPoint& cell) {
        ++per_level[level];
        const int value = pattern(8 + i, j);
        const uint8_t shade = static_cast<uint8_t>(128 + value / 2);
        EXPECT_EQ(cell.colour.blue, shade) << level << " " << i << " " << j;
        EXPECT_EQ(cell.colour.green, shade);
        EXPECT_EQ(cell.colour.red, shade);
        (value == SHADOW ? shadowed : lit) += 1;
    });
    for (int level = 0; level <= 2; ++level) EXPECT_GE(per_level[level], 100) << level;
    EXPECT_GT(shadowed, 0);
    EXPECT_GT(lit, 0);

    // Another 256 units of drift move the level-0 pattern one cell along x
    // and none along z.
    animate_to(2048 + 256);
    each_cell([&](int level, int i, int j, const ViewPoint& cell) {
        if (level == 0) EXPECT_EQ(cell.colour.blue, 128 + pattern(9 + i, j) / 2) << i << " " << j;
    });
}

// Half way between two pattern cells the shade is their average.
TEST_F(CloudShadows, APartCellOfDriftBlendsNeighbours) {
    animate_to(2048 + 128);
    each_cell([&](int level, int i, int j, const ViewPoint& cell) {
        if (level != 0) return;
        const int value = (pattern(8 + i, j) * 128 + pattern(9 + i, j) * 128) >> 8;
        EXPECT_EQ(cell.colour.blue, 128 + value / 2) << i << " " << j;
    });
}

// Only FINE weather at effects detail 4 or more shades; the drift runs on.
TEST_F(CloudShadows, OtherWeatherOrLowEffectsLeaveTheGround) {
    struct Case {
        int32_t weather, effects;
    };
    for (const Case c : {Case{WEATHER_CLEAR, 4}, Case{WEATHER_OVERCAST, 5}, Case{WEATHER_FINE, 3}}) {
        mission_weather = c.weather;
        user_settings[CFG_EFFECTS_DETAIL] = c.effects;
        each_cell([](int, int, int, ViewPoint& cell) { cell.colour = {7, 7, 7, 255}; });
        animate_to(2048);
        each_cell([&](int, int i, int j, const ViewPoint& cell) {
            EXPECT_EQ(cell.colour.blue, 7) << c.weather << " " << c.effects << " " << i << " " << j;
        });
    }
}

}  // namespace
