/*
 * Checks rain, snow and lightning by running their update and draw steps frame by frame, with the
 * global state set by hand. After init_rain, update_rain moves or respawns the drops and keeps the
 * sound, update_lightning runs the strikes and thunders, and the draw calls send lines or fills to
 * a recording driver. The eye stands at height 100000 with 1024 units to a metre, and each frame
 * lasts 10 ms, so the expected steps can be worked out exactly.
 */
#include "sim/weapons/rain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/rt_random.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"
#include "sim/environment/view_detail.h"
#include "sim/objects/objects_fixture.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"
#include "support/graphics.h"
#include "support/recording_driver.h"
#include "tools/terrainmake/tile_write.h"

namespace {

using objects_test::fatal_exit;
using recording_driver::Call;

class Rain : public objects_test::ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        write("wavs/fx/rain.wav", soundkit::encode_adpcm_wav(std::vector<int16_t>(2000, 500), 22050));
        write("wavs/fx/thunder.wav", soundkit::encode_adpcm_wav(std::vector<int16_t>(2000, 900), 22050));
        effect_samples.rain = get_sound_sample("rain.wav");
        effect_samples.thunder = get_sound_sample("thunder.wav");
        test_graphics::reset_3d();
        recording_driver::install();
        test_graphics::project_640x480();
        graphics_state.supported_render_flags = RENDER_FLAG_STREAKS;  // the test-only switch's renderer
        graphics_state.capability_flags = CAPABILITY_LINES;
        graphics_state.near_distance = 256;
        view_state.viewer_position = {0, 100000, 0};
        view_state.viewer_matrix = {};
        view_state.viewer_matrix.m[0] = view_state.viewer_matrix.m[4] = view_state.viewer_matrix.m[8] = 4096;
        render_switches.rain = render_switches.lightning = 1;
        sky.above_clouds = 0;
        ir_view = 0;
        frame_ms = 10;
        frame_delta = 1;
        sky_settings.tile_count = 8;
        sky_settings.tile_size = 1024000;
        sky_settings.cloud_bottom = 1024000;
    }
    void TearDown() override {
        tidyup_rain();
        install_null_driver();
        ObjectsFixture::TearDown();
    }
    static void turn_round() {  // half a turn about the vertical axis
        // Turns x and z round and leaves the vertical axis alone, so ahead is now towards -z.
        view_state.viewer_matrix.m[0] = -4096;
        view_state.viewer_matrix.m[8] = -4096;
    }
};

TEST_F(Rain, StartParameters) {
    struct Case {
        int32_t type, count, density;
        int32_t drops, kept_density, fall;
    };
    // 600 drops are cut to 500, a density of 150 is cut to 100, and -5 is raised to 0. Snow falls
    // 100 units in a test frame, against 500 for rain.
    const Case cases[] = {{0, 600, 50, 500, 50, -500}, {0, 300, 150, 300, 100, -500}, {1, 300, -5, 300, 0, -100}};
    for (const Case& c : cases) {
        // Started again without tidyup_rain in between, so each start has to replace the drops and
        // phases of the last.
        init_rain(c.type, c.count, c.density, 0);
        EXPECT_EQ(rain_drops_allocated(), c.drops);
        EXPECT_EQ(rain.density, c.kept_density);
        EXPECT_EQ(rain.velocity.y, c.fall);
        EXPECT_EQ(rain.phases.size(), c.type == 1 ? size_t(c.drops) : 0u);
        for (int16_t phase : rain.phases) EXPECT_TRUE(phase >= 0 && phase < SNOW_PERIOD_MS);
    }
    EXPECT_EXIT(init_rain(2, 10, 10, 0), fatal_exit, "incorrect rain type 2 in init_rain");
}

TEST_F(Rain, DensityZeroIsSilentAndDrawsNothing) {
    init_rain(0, 300, 0, 0);
    update_rain();
    // Density 0 mutes the sound but does not remove it, and set_rain_density can bring it back
    // without a new init_rain.
    ASSERT_NE(rain.rain_sound, nullptr);
    EXPECT_FLOAT_EQ(rain.rain_sound->volume, 0.0f);
    draw_rain();
    EXPECT_EQ(recording_driver::count(Call::LINE) + recording_driver::count(Call::POLYGON), 0);
    set_rain_density(100);
    update_rain();
    draw_rain();
    EXPECT_GT(recording_driver::count(Call::LINE), 0);
    EXPECT_FLOAT_EQ(rain.rain_sound->volume, 1.0f);
}

TEST_F(Rain, WithoutTheStreakModeTheRainIsOnlyHeard) {
    graphics_state.supported_render_flags = 0;  // as the software renderer
    init_rain(0, 300, 100, 0);
    // The origin is far from the eye, where an update that handled the drops would respawn them; a
    // y still at 0 shows that it left them alone.
    for (Vector& d : rain.drops) d = {0, 0, 0};
    update_rain();
    draw_rain();
    EXPECT_NE(rain.rain_sound, nullptr);
    EXPECT_EQ(rain.drops[0].y, 0) << "no drop moves";
    EXPECT_TRUE(recording_driver::calls().empty());
}

TEST_F(Rain, DropsFarBehindOrAfterATurnComeBackInFront) {
    init_rain(0, 10, 100, 0);
    update_rain();  // every drop starts at the origin, far away: respawned
    for (const Vector& d : rain.drops) {
        const Vector offset{d.x, d.y - 100000, d.z};
        EXPECT_GE(offset.z, 0) << "in front of the eye";
        EXPECT_LE(std::abs(offset.x), 16000);
    }
    const Vector kept = rain.drops[0];
    update_rain();  // in place: they fall by 5 m a second
    EXPECT_EQ(rain.drops[0].y, kept.y - 500);
    turn_round();
    rain.drops[0] = {0, 100000, 20000};  // 20 m ahead before the turn, now behind
    update_rain();
    EXPECT_LE(rain.drops[0].z, 0) << "respawned ahead of the turned camera";
}

// Over tiles of level ground: a drop at or below the ground near the eye is
// put back around the eye; one above it falls as usual.
TEST_F(Rain, DropsAtOrBelowTheGroundRespawn) {
    std::filesystem::create_directories(temp_.path() / "ground");
    FilePath* tiles = fileio_new_path("ground", root_);
    ASSERT_NE(tiles, nullptr);
    FilePath* kept_path = set_terrain_path(tiles);
    setup_terrain();
    constexpr int32_t GROUND_M = 90, GROUND = GROUND_M << 10;  // the eye is at 100000, 97.6 m
    for (int tx = -1; tx <= 0; ++tx)
        for (int tz = -1; tz <= 0; ++tz)
            write("ground/" + terrain_files::tile_name(tx, tz, "FTD"),
                  terrain_files::ftd_bytes(std::vector<int16_t>(128 * 128, GROUND_M), 100));
    // The tile files must exist and the viewer's place must be set before paging, which loads the
    // tiles around it.
    reset_terrain_window();
    terrain.viewer_x = terrain.viewer_z = 0;
    page_terrain_tiles();
    ASSERT_EQ(get_terrain_height(0, 10000), GROUND);

    init_rain(0, 10, 100, 0);
    update_rain();  // all respawned around the eye
    struct Case {
        const char* what;
        int32_t y;
        bool respawned;
    };
    // The height is compared before the drop falls: GROUND is 92160, and 92161 falls to 91661,
    // under the ground, yet counts as a normal fall in this update.
    const Case cases[] = {{"below the ground", GROUND - 1000, true},
                          {"on the ground", GROUND, true},
                          {"just above it", GROUND + 1, false},
                          {"well above it", 99000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector placed{300, c.y, 10000};
        rain.drops[0] = placed;
        update_rain();
        const Vector fallen{placed.x, placed.y - 500, placed.z};
        const Vector& now = rain.drops[0];
        // A respawn is told by the drop not being exactly 500 lower at the same x and z.
        const bool fell = now.x == fallen.x && now.y == fallen.y && now.z == fallen.z;
        EXPECT_EQ(fell, !c.respawned);
        if (c.respawned) {
            EXPECT_GE(now.y, 100000 - 10240) << "back around the eye";
        }
    }
    free_terrain();
    reset_terrain_window();
    // Put back so that later tests do not look for tiles in this test's directory.
    set_terrain_path(kept_path);
}

TEST_F(Rain, SnowSwaysInACircleEveryTwoSeconds) {
    init_rain(1, 1, 100, 0);
    rain.phases[0] = 0;
    // Starts 10000 above the eye and ends 10000 below it after 200 frames of 100, near enough not
    // to be respawned on the way.
    rain.drops[0] = {0, 110000, 5000};
    const Vector start = rain.drops[0];
    int32_t widest = 0;
    for (int frame = 0; frame < 200; ++frame) {  // 2 s of 10 ms frames
        update_rain();
        widest = std::max(widest, std::abs(rain.drops[0].x - start.x));
    }
    EXPECT_EQ(rain.phases[0], 0);
    // One whole circle brings the flake back to where it began; the 256 leaves room for rounding
    // in the integer steps.
    EXPECT_NEAR(rain.drops[0].x, start.x, 256);
    EXPECT_NEAR(rain.drops[0].z, start.z, 256);
    // Without this, a flake that did not sway at all would pass the checks above.
    EXPECT_GT(widest, 1000);
    EXPECT_EQ(rain.drops[0].y, start.y - 200 * 100);
}

TEST_F(Rain, ThunderIsHeardBySoundSpeed) {
    // 2048000 units are 2000 m, which at 330 m/s take 6.06 s, or 606 hundredths.
    EXPECT_EQ(thunder_delay(2048000), 606);
    // 30 km is 30720000 units; times 100 that is over 3 billion, more than a signed 32-bit value
    // can hold, so the distance is passed as 64 bits.
    EXPECT_EQ(thunder_delay(int64_t{30} * 1024000), 9090) << "far strikes do not wrap";
    init_rain(0, 10, 100, 1);
    rt_srand(7);
    for (int frame = 0; frame < 1000 && rain.thunders.empty(); ++frame) update_lightning();
    ASSERT_EQ(rain.thunders.size(), 1u);
    const Thunder& t = rain.thunders.front();
    const double dx = t.position.x, dy = t.position.y - 100000.0, dz = t.position.z;
    EXPECT_EQ(t.delay, thunder_delay(static_cast<int64_t>(std::sqrt(dx * dx + dy * dy + dz * dz))));
    EXPECT_EQ(t.position.y, BOLT_GROUND);
}

TEST_F(Rain, AThunderThatCannotSoundIsDropped) {
    init_rain(0, 10, 100, 1);
    // A delay of 1 runs out in a single update, as frame_delta is 1, so the thunder is due at
    // once.
    rain.thunders.push_back({{0, 0, 0}, 1, nullptr});
    sound_effects_level = 0;
    graphics_state.capability_flags = 0;  // no strikes, only the thunders
    update_lightning();
    EXPECT_TRUE(rain.thunders.empty());
    sound_effects_level = 2;
    rain.thunders.push_back({{0, 0, 0}, 1, nullptr});
    update_lightning();
    ASSERT_EQ(rain.thunders.size(), 1u);
    EXPECT_NE(rain.thunders.front().sound, nullptr);
}

TEST_F(Rain, NoStrikeInTheFirst1024MsAfterOne) {
    init_rain(0, 10, 100, 1);
    // Starts with the wait already over, so that a strike can come without first running through
    // it.
    rain.accumulator = 1024;
    rt_srand(1);
    while (rain.strike_timer == 0) update_lightning();
    while (rain.strike_timer != 0) update_lightning();
    EXPECT_EQ(rain.accumulator, 0);
    // 102 frames of 10 ms are 1020 ms, the last whole frame short of 1024.
    for (int frame = 0; frame < 102; ++frame) {
        update_lightning();
        ASSERT_EQ(rain.strike_timer, 0) << frame;
    }
}

TEST_F(Rain, FlashInAboutThirtyOfAHundredFrames) {
    init_rain(0, 10, 100, 1);
    rain.strike_timer = 10;
    rain.bolt_visible = 1;
    for (int frame = 0; frame < 100; ++frame) draw_lightning_flash();
    const auto fills = recording_driver::of(Call::POLYGON);
    // Chance decides each frame, so the count is held to a band around 30.
    EXPECT_GT(fills.size(), 15u);
    EXPECT_LT(fills.size(), 45u);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0].vertices[0].colour.alpha, 128);
    EXPECT_EQ(fills[0].vertices[2].x, 639 * 4);
    recording_driver::calls().clear();
    // The strike set above is still on, so only the snow flag can stop the flash.
    rain.snow = 1;  // no lightning in snow
    for (int frame = 0; frame < 100; ++frame) draw_lightning_flash();
    EXPECT_TRUE(recording_driver::calls().empty());
}

}  // namespace
