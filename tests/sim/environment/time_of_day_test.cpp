#include "sim/environment/time_of_day.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "dunmoss/maths/sun.h"
#include "dunmoss/scene/light.h"
#include "environment_fixture.h"
#include "sim/environment/moon.h"
#include "sim/environment/view_detail.h"
#include "sim/terrain/ground_mesh.h"

namespace {

constexpr int32_t HOUR = 360000;

class TimeOfDayTest : public environment_test::SkyFixture {
protected:
    void SetUp() override {
        SkyFixture::SetUp();
        tod.last_sky_minute = INT32_MIN;
        vertex_lighting.vertex_routine = light_vertex;
        vertex_lighting.line_routine = light_line_vertices;
        graphics_state.config.screen_type = SCREEN_TYPE_SOFTWARE;
        render_switches.cloud_shadows = 0;
    }
    // The sun straight along a direction with this vertical part.
    static void sun_at_height(int32_t y) {
        // pitch for the height: y = 4096 sin(pitch).
        const double pitch = std::asin(std::clamp(y / 4096.0, -1.0, 1.0)) * 32768.0 / M_PI;
        set_sun_direction(static_cast<int32_t>(std::lround(pitch)), 0);
    }
};

TEST_F(TimeOfDayTest, SunElevationIsContinuousThroughTheDay) {
    struct Case {
        int32_t t;
        int32_t degrees;
    };
    // Set 0: sunrise 06:00, sunset 20:00; nights of 10 hours.
    const Case cases[] = {
        {0, 288},                      // midnight from the morning formula
        {6 * HOUR - 1, 180},           // just before sunrise, from above
        {6 * HOUR, 180},               // sunrise
        {13 * HOUR, 90},               // noon of the day's middle
        {20 * HOUR, 0},                // sunset
        {20 * HOUR + 1, 360},          // just after sunset, from 360
        {24 * HOUR - 1, 289},          // midnight from the evening formula
    };
    for (const Case c : cases) EXPECT_EQ(sun_elevation_degrees(c.t, 0), c.degrees) << c.t;
    // Set 1: sunrise 07:00, sunset 18:00.
    EXPECT_EQ(sun_elevation_degrees(7 * HOUR, 1), 180);
    EXPECT_EQ(sun_elevation_degrees(18 * HOUR, 1), 0);
}

TEST_F(TimeOfDayTest, LightLevelsRunFrom16To256) {
    struct Case {
        int32_t y, level;
    };
    for (const Case c : {Case{4096, 256}, Case{2048, 256}, Case{1024, 160}, Case{1, 64}, Case{0, 64},
                         Case{-1024, 40}, Case{-2048, 16}, Case{-4096, 16}})
        EXPECT_EQ(light_level_for(c.y), c.level) << c.y;
}

TEST_F(TimeOfDayTest, BlendsBySunHeightAndFacing) {
    const uint32_t above = 0xAA0000FFu, horizon = 0xAA00FF00u, below = 0xAAFF0000u;
    struct Case {
        int32_t y;
        uint32_t out;
    };
    // Sun up: towards the top colour; down: twice as fast towards the
    // bottom colour. The fourth byte of out is left alone.
    for (const Case c : {Case{4096, 0x110000FFu}, Case{2048, 0x11007F7Fu}, Case{0, 0x1100FF00u},
                         Case{-1024, 0x117F7F00u}, Case{-2048, 0x11FF0000u}}) {
        sun_at_height(c.y);
        uint32_t out = 0x11000000u;
        blend_by_sun_height(&out, above, horizon, below);
        EXPECT_NEAR(static_cast<int>(out & 0xFF), static_cast<int>(c.out & 0xFF), 2) << c.y;
        EXPECT_NEAR(static_cast<int>((out >> 8) & 0xFF), static_cast<int>((c.out >> 8) & 0xFF), 2) << c.y;
        EXPECT_NEAR(static_cast<int>((out >> 16) & 0xFF), static_cast<int>((c.out >> 16) & 0xFF), 2) << c.y;
        EXPECT_EQ(out >> 24, 0x11u);
    }
    // By sun and facing: the sun low ahead gives dusk, behind it day; at
    // night only the night colour.
    const uint32_t day = 0xFF0000FFu, dusk = 0xFF00FF00u, night = 0xFFFF0000u;
    view_state.viewer_matrix = identity_matrix;  // looking along +z
    struct Facing {
        int32_t pitch, heading;
        uint32_t out;
    };
    for (const Facing f : {Facing{0, 0, 0x0000FF00u}, Facing{0, 32768, 0x000000FFu}, Facing{16384, 0, 0x000000FFu},
                           Facing{-16384, 0, 0x00FF0000u}}) {
        set_sun_direction(f.pitch, f.heading);
        uint32_t out = 0;
        sky_colour_by_sun(&out, day, dusk, night);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(static_cast<int>((out >> (8 * k)) & 0xFF), static_cast<int>((f.out >> (8 * k)) & 0xFF), 2)
                << f.pitch << " " << f.heading << " channel " << k;
    }
}

TEST_F(TimeOfDayTest, TheSunMovesOnceAMinuteOfClock) {
    update_sky_time_of_day(12 * HOUR, 1);
    update_sky_time_of_day(12 * HOUR, 0);  // the first call after a start always updates
    const Vector noon = sun_state().direction;
    EXPECT_EQ(tod.last_sky_minute, 12 * HOUR);
    for (int32_t step : {100, 3000, 5999}) {
        update_sky_time_of_day(12 * HOUR + step, 0);
        EXPECT_EQ(tod.last_sky_minute, 12 * HOUR) << step;
        EXPECT_EQ(sun_state().direction, noon);
    }
    update_sky_time_of_day(12 * HOUR + 6000, 0);
    EXPECT_EQ(tod.last_sky_minute, 12 * HOUR + 6000);
    update_sky_time_of_day(13 * HOUR, 0);
    EXPECT_NE(sun_state().direction, noon);
    // Back by a minute moves it too.
    update_sky_time_of_day(12 * HOUR, 0);
    EXPECT_EQ(tod.last_sky_minute, 12 * HOUR);
}

TEST_F(TimeOfDayTest, DayFlagsAndLightFollowTheClock) {
    struct Case {
        int32_t clock;
        int32_t daylight, full_day;
    };
    update_sky_time_of_day(0, 1);
    for (const Case c : {Case{5 * HOUR, 0, 0}, Case{7 * HOUR, 1, 0}, Case{8 * HOUR + 1, 1, 1}, Case{17 * HOUR, 1, 1},
                         Case{19 * HOUR, 1, 0}, Case{23 * HOUR, 0, 0}, Case{24 * HOUR + 12 * HOUR, 1, 1}}) {
        update_sky_time_of_day(c.clock, 0);
        EXPECT_EQ(tod.daylight, c.daylight) << c.clock;
        EXPECT_EQ(tod.full_day, c.full_day) << c.clock;
    }
    // The light level is that of the sun as it stood before the update.
    update_sky_time_of_day(13 * HOUR, 0);
    update_sky_time_of_day(13 * HOUR + 6000, 0);
    EXPECT_EQ(tod.light_level, 256);
    update_sky_time_of_day(2 * HOUR, 0);
    update_sky_time_of_day(2 * HOUR + 6000, 0);
    EXPECT_EQ(tod.light_level, 16);
}

TEST_F(TimeOfDayTest, WeatherPhases) {
    // INCOMING STORM: no rain, holding 2 to 5 minutes.
    mission_weather = WEATHER_INCOMING_STORM;
    for (const int32_t r : {0, 65535}) {
        next_draws(r, 4);
        update_weather(1000, 1);
        EXPECT_EQ(tod.weather.target, 0);
        EXPECT_EQ(tod.weather.transition, 0);
        EXPECT_GE(tod.weather.phase_length, 12000);
        EXPECT_LE(tod.weather.phase_length, 30000);
        update_weather(1000 + tod.weather.phase_length, 0);
        EXPECT_EQ(tod.rain_density, 0);
        EXPECT_EQ(tod.weather.transition, 0) << "still holding at the phase's end";
        update_weather(1001 + tod.weather.phase_length, 0);
        EXPECT_EQ(tod.weather.transition, 1);
    }
    // RAIN: the first target is the drawn intensity; transitions are held to 0..100.
    mission_weather = WEATHER_RAIN;
    next_draws(65535, 8);
    update_weather(0, 1);
    EXPECT_EQ(tod.weather.target, 100);
    update_weather(100000, 0);
    EXPECT_EQ(tod.weather.transition, 1);
    EXPECT_EQ(tod.weather.target, 100);  // 200 - 50 held
    // FOG burns off only when it starts between 08:00 and 12:00.
    mission_weather = WEATHER_FOG;
    struct Fog {
        int32_t start, burn;
    };
    for (const Fog f : {Fog{8 * HOUR - 6000, 0}, Fog{8 * HOUR, 1}, Fog{12 * HOUR, 1}, Fog{12 * HOUR + 1, 0}}) {
        update_weather(f.start, 1);
        EXPECT_EQ(tod.weather.burn_off, f.burn) << f.start;
    }
    // After the delay and the duration the fog has become FINE.
    next_draws(0, 2);
    update_weather(12 * HOUR, 1);
    EXPECT_EQ(tod.weather.burn_delay, 0);
    EXPECT_EQ(tod.weather.burn_duration, 30000);
    update_weather(12 * HOUR + 15000, 0);
    EXPECT_EQ(tod.weather.last_applied, 50);
    update_weather(12 * HOUR + 30000, 0);
    EXPECT_EQ(tod.weather.last_applied, 0);
    EXPECT_EQ(tod.rows.sky[ROW_DAY], sky_colours.sky[0][ROW_DAY][WEATHER_FINE]);
    EXPECT_EQ(sky.fog_far, weather_fog(WEATHER_FINE).far_distance);
}

TEST_F(TimeOfDayTest, BlendWeathersMixesAllFourBytes) {
    blend_weathers(100, WEATHER_RAIN, WEATHER_OVERCAST);
    EXPECT_EQ(tod.rows.horizon[ROW_NIGHT], sky_colours.horizon[0][ROW_NIGHT][WEATHER_RAIN]);
    blend_weathers(0, WEATHER_RAIN, WEATHER_OVERCAST);
    EXPECT_EQ(tod.rows.fog[ROW_DAY], sky_colours.fog[ROW_DAY][WEATHER_OVERCAST]);
    sky_colours.sky[0][ROW_DAY][WEATHER_STORM] = 0xC8000064u;
    sky_colours.sky[0][ROW_DAY][WEATHER_INCOMING_STORM] = 0x640000C8u;
    blend_weathers(25, WEATHER_STORM, WEATHER_INCOMING_STORM);
    EXPECT_EQ(tod.rows.sky[ROW_DAY], 0x7D0000AFu);
    const WeatherFog a = weather_fog(WEATHER_STORM), b = weather_fog(WEATHER_INCOMING_STORM);
    EXPECT_EQ(sky.fog_near, (a.near_distance * 25 + b.near_distance * 75) / 100);
}

// The farthest fog the view detail file may give, blended at every weight.
TEST_F(TimeOfDayTest, BlendWeathersKeepsTheFarthestFogDistances) {
    const auto saved = view_detail_table;
    const int32_t far = static_cast<int32_t>(VIEW_DETAIL_FOG_LIMIT);
    view_detail_table[WEATHER_RAIN + 1].fog = {far, far, 255};
    view_detail_table[WEATHER_OVERCAST + 1].fog = {far / 2, far, 0};
    struct Case {
        int p;
        int32_t near_distance, far_distance, density;
    };
    const Case cases[] = {
        {100, far, far, 255},
        {50, static_cast<int32_t>((int64_t{far} * 50 + int64_t{far / 2} * 50) / 100), far, 127},
        {1, static_cast<int32_t>((int64_t{far} + int64_t{far / 2} * 99) / 100), far, 2},
        {0, far / 2, far, 0},
    };
    for (const Case& c : cases) {
        blend_weathers(c.p, WEATHER_RAIN, WEATHER_OVERCAST);
        EXPECT_EQ(sky.fog_near, c.near_distance) << c.p;
        EXPECT_EQ(sky.fog_far, c.far_distance) << c.p;
        EXPECT_EQ(sky.fog_density, c.density) << c.p;
    }
    view_detail_table = saved;
}

// A mono lighting display takes the sun colour reduced to one channel, the
// brightest; a coloured one takes it whole.
TEST_F(TimeOfDayTest, MonoDisplayReducesTheSunColour) {
    struct Case {
        int32_t caps;
        bool mono;
    };
    for (const Case c : {Case{0, true}, Case{GFX_CAP_COLOURED_LIGHTING, false}}) {
        graphics_state.capability_flags = c.caps;
        init_lighting();
        update_sky_time_of_day(12 * HOUR, 1);
        update_sky_time_of_day(12 * HOUR, 0);
        const uint32_t full = tod.sunlight;
        const uint32_t brightest = std::max({full & 0xFF, (full >> 8) & 0xFF, (full >> 16) & 0xFF});
        ASSERT_NE(full & 0xFFFF00u, 0u) << "a sun colour with more than one channel";
        const uint32_t given = sun_state().colour & 0xFFFFFFu;
        EXPECT_EQ(given, c.mono ? brightest : (full & 0xFFFFFFu)) << c.caps;
        EXPECT_EQ(tod.last_sun_colour & 0xFFFFFFu, given);
    }
}

TEST_F(TimeOfDayTest, IrViewMakesEveryColourTheBackground) {
    ir_view = 1;
    graphics_state.capability_flags = GFX_CAP_COLOURED_LIGHTING;
    update_sky_time_of_day(12 * HOUR, 1);
    update_sky_time_of_day(12 * HOUR, 0);
    for (const uint32_t c : {tod.sky_colour, tod.horizon_colour, tod.ground_colour, tod.fog_colour, tod.sky_fog_colour,
                             tod.clear_sky_colour, tod.clear_fog_colour})
        EXPECT_EQ(c, sky_colours.background_ir);
    EXPECT_EQ(tod.sunlight, sky_colours.sunlight[LIGHT_IR]);
    EXPECT_EQ(vertex_lighting.vertex_routine, ir_poly_colour);
    EXPECT_EQ(vertex_lighting.line_routine, ir_line_colour);
    EXPECT_EQ(tod.ground_vertex, nullptr) << "the ground takes the view's routine";
    // The flat IR colour: IR sunlight with the middle channel from the heat
    // level, at the polygon's alpha (smoke still fades).
    DriverVertex v{};
    for (const uint8_t alpha : {255, 150, 0}) {
        v.colour = {1, 2, 3, alpha};
        ir_poly_colour(nullptr, {}, &v);
        EXPECT_EQ(v.colour.blue, 0x20);
        EXPECT_EQ(v.colour.green, 255);
        EXPECT_EQ(v.colour.alpha, alpha);
        EXPECT_TRUE(v.flags & VERTEX_TINTED);
    }
    // Mono lighting: the DAY sunlight.
    graphics_state.capability_flags = 0;
    sky_colours.sunlight[LIGHT_DAY] = 0xFF3060A0u;
    ir_poly_colour(nullptr, {}, &v);
    EXPECT_EQ(v.colour.blue, 0xA0);
    EXPECT_EQ(v.colour.green, 0x60);
}

TEST_F(TimeOfDayTest, SunShownAboveTheCloudsInAnyWeather) {
    mission_weather = WEATHER_OVERCAST;
    update_sky_time_of_day(12 * HOUR, 1);
    update_sky_time_of_day(12 * HOUR, 0);
    EXPECT_EQ(sky.sun_and_moon_visible, 0);
    const uint32_t under = tod.sunlight;
    sky.above_clouds = 1;
    update_sky_time_of_day(12 * HOUR + 6000, 0);
    EXPECT_EQ(sky.sun_and_moon_visible, 1);
    EXPECT_NE(tod.sunlight & 0xFFFFFF, under & 0xFFFFFF) << "the clear-weather blend";
}

// From a mission's sky start: vk_setup_sky installs the vertex lighting
// routine, so the first sky update installs the ground pair of the renderer
// with a rebuild request and the display delay 2 (0 with a pending
// cloud-shadow set-up); leaving the IR view rebuilds with delay 0.
TEST_F(TimeOfDayTest, GroundLightingPairAndRebuildsFromTheSkyStart) {
    struct Case {
        int32_t screen_type, shadows, fog, weather, pending;
        VertexLightRoutine ground;
        int delay;
    };
    install_textures();
    graphics_state.capability_flags = 0xC0000;
    const Case cases[] = {
        {SCREEN_TYPE_SOFTWARE, 0, 0, WEATHER_CLEAR, 0, full_day_vertex_light, 2},
        {SCREEN_TYPE_DIRECT3D, 0, 0, WEATHER_CLEAR, 0, light_vertex, 2},
        {SCREEN_TYPE_DIRECT3D, 1, 1, WEATHER_FINE, 1, light_vertex_tinted, 0},
        {SCREEN_TYPE_SOFTWARE, 1, 1, WEATHER_FINE, 0, light_vertex_tinted, 2},
        {SCREEN_TYPE_SOFTWARE, 1, 1, WEATHER_CLEAR, 1, full_day_vertex_light, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen_type << " " << c.weather << " " << c.pending);
        graphics_state.config.screen_type = c.screen_type;
        render_switches.cloud_shadows = c.shadows;
        active_fog = c.fog;
        mission_weather = c.weather;
        tod.last_effects_detail = tod.last_active_fog = -1;  // a new run
        tod.pending_cloud_shadows = c.pending;
        ground_mesh.rebuild_request = false;
        ground_mesh.display_delay = 5;
        vk_setup_sky(1, 12 * HOUR);
        EXPECT_EQ(vertex_lighting.vertex_routine, light_vertex);
        update_sky_time_of_day(12 * HOUR, 0);
        EXPECT_EQ(tod.ground_vertex, c.ground);
        EXPECT_TRUE(ground_mesh.rebuild_request);
        EXPECT_EQ(ground_mesh.display_delay, c.delay);
        EXPECT_EQ(tod.pending_cloud_shadows, 0);
        // Unchanged settings: no rebuild.
        ground_mesh.rebuild_request = false;
        update_sky_time_of_day(12 * HOUR + 6000, 0);
        EXPECT_FALSE(ground_mesh.rebuild_request);
        // Out of the IR view: the pair again with a rebuild shown at once.
        ir_view = 1;
        update_sky_time_of_day(12 * HOUR + 12000, 0);
        EXPECT_EQ(vertex_lighting.vertex_routine, ir_poly_colour);
        ir_view = 0;
        ground_mesh.rebuild_request = false;
        update_sky_time_of_day(12 * HOUR + 18000, 0);
        EXPECT_TRUE(ground_mesh.rebuild_request);
        EXPECT_EQ(ground_mesh.display_delay, 0);
        EXPECT_EQ(tod.ground_vertex, c.ground);
        // A changed effects detail later rebuilds with delay 2.
        tod.last_effects_detail = -5;
        update_sky_time_of_day(12 * HOUR + 24000, 0);
        EXPECT_EQ(ground_mesh.display_delay, 2);
    }
    ground_mesh.display_delay = 0;
}

TEST_F(TimeOfDayTest, FullDayLightIsFlatDaySunlightOnlyInFullDay) {
    DriverVertex v{};
    tod.full_day = 1;
    sky_colours.sunlight[LIGHT_DAY] = 0xFF3060A0u;
    full_day_vertex_light(nullptr, {}, &v);
    EXPECT_EQ(v.colour.blue, 0xA0);
    EXPECT_EQ(v.colour.green, 0x60);
    EXPECT_EQ(v.colour.red, 0x30);
    EXPECT_TRUE(v.flags & VERTEX_TINTED);
    // The moon's flat colour carries the phase's alpha scaled by brightness.
    tod.flat_sunlight = 0xFF102030u;
    sky.moon_brightness = 50;
    moon_poly_colour(nullptr, {}, &v);
    EXPECT_EQ(v.colour.alpha, 127);
    EXPECT_EQ(v.colour.blue, 0x30);
}

// By full day the software renderer's ground takes the demo sky's day
// sunlight flat, in every weather but FINE with cloud shadows. The renderer
// tints a textured polygon per channel in steps of 32 and draws 224 as 192,
// so only white leaves the ground textures as painted: a warm white
// (255, 250, 235) drew green and blue at three quarters, every texture pink.
TEST_F(TimeOfDayTest, TheDemoDaylightLeavesTheGroundTexturesAsPainted) {
    install_textures();
    for (const int32_t weather : {WEATHER_CLEAR, WEATHER_OVERCAST, WEATHER_FOG}) {
        SCOPED_TRACE(weather);
        mission_weather = weather;
        vk_setup_sky(4, 12 * HOUR);
        update_sky_time_of_day(12 * HOUR, 0);
        ASSERT_EQ(tod.full_day, 1);
        ASSERT_EQ(tod.ground_vertex, full_day_vertex_light);
        DriverVertex v{};
        tod.ground_vertex(nullptr, {}, &v);
        EXPECT_EQ(v.colour.red, 255);
        EXPECT_EQ(v.colour.green, 255);
        EXPECT_EQ(v.colour.blue, 255);
        EXPECT_TRUE(v.flags & VERTEX_TINTED);
    }
}

TEST_F(TimeOfDayTest, CloudPatternIsAboutHalfShadow) {
    int shadow = 0;
    for (const auto& row : cloud_pattern)
        for (const uint8_t c : row) {
            ASSERT_TRUE(c == 0 || c == 171);
            shadow += c == 171;
        }
    EXPECT_GT(shadow, 1024 * 3 / 10);
    EXPECT_LT(shadow, 1024 * 7 / 10);
}

}  // namespace
