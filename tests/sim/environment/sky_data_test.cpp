/*
 * Checks how the sky's two text files become tables, and how those tables, the weather, the fog
 * switch and the IR view then decide moon phase, cloud layer, horizon flags and fog. The fixture
 * writes and reads both good files before each test, so the first tests just look at the filled
 * tables, while the malformed-input tests write an altered text and expect the reader to exit. The
 * remaining tests set global state directly and call one set-up function, so the assignments must
 * come before the call. Fatal paths run under EXPECT_EXIT in a child process, which leaves this
 * process's tables as they were.
 */
#include "sim/environment/sky_data.h"

#include <gtest/gtest.h>

#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/sky.h"
#include "sim/environment/time_of_day.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "environment_fixture.h"

namespace {

using environment_test::fatal_exit;

class SkyData : public environment_test::SkyFixture {};

// Angles are held as degrees x 182, the whole part of 65536 / 360, so 120 degrees is 21840 and not
// the exact 21845. Lengths are metres x 1024. Counts, intensity and alpha are compared unscaled.
TEST_F(SkyData, ParametersAreScaledFromDegreesAndMetres) {
    const SkySetParams& colombia = sky_params[0];
    EXPECT_STREQ(colombia.sun_texture, "sun.sur");
    EXPECT_EQ(colombia.sun_heading, 90 * 182);
    EXPECT_EQ(sky_params[1].sun_heading, 120 * 182);
    EXPECT_EQ(colombia.sun_size, 300 * 1024);
    EXPECT_EQ(colombia.sun_distance, 5000 * 1024);
    const MoonParams& half = colombia.moons[1];
    EXPECT_STREQ(half.texture, "moon1.sur");
    EXPECT_EQ(half.size, 250 * 1024);
    EXPECT_EQ(half.angle, 35 * 182);
    EXPECT_EQ(half.azimuth, 200 * 182);
    EXPECT_EQ(half.intensity, 60);
    EXPECT_EQ(half.max_alpha, 255);
    EXPECT_EQ(sky_params[1].moons[0].azimuth, 210 * 182);
    const WeatherSky& overcast = colombia.weather[WEATHER_OVERCAST];
    EXPECT_STREQ(overcast.sky_texture, "cloud.sur");
    EXPECT_STREQ(overcast.skytop_texture, "skytop.sur");
    EXPECT_STREQ(colombia.weather[WEATHER_FOG].sky_texture, "NONE");
    EXPECT_EQ(overcast.tile_size, 2000 * 1024);
    EXPECT_EQ(overcast.tile_count, 8);
    EXPECT_EQ(overcast.cloud_top, 1800 * 1024);
    EXPECT_EQ(overcast.cloud_bottom, 1200 * 1024);
}

// The channels follow the top byte as red, green, blue: 0xFFE6965A is 255, then 230, 150, 90.
TEST_F(SkyData, ColoursPackTheFirstIntegerIntoTheTopByte) {
    EXPECT_EQ(sky_colours.sunlight[LIGHT_DAY], 0xFFFFFFFFu);
    EXPECT_EQ(sky_colours.sunlight[LIGHT_DAWN_DUSK], 0xFFE6965Au);
    EXPECT_EQ(sky_colours.sunlight[LIGHT_IR], 0xFF20FF20u) << "the thermal view is green";
    EXPECT_EQ(sky_colours.moonlight[2], 0xFFB4BEDCu);
    EXPECT_EQ(sky_colours.background_ir, 0xFF082808u);
    // Sky, CLEAR, DAY of set 0 is the untouched day colour.
    EXPECT_EQ(sky_colours.sky[0][ROW_DAY][WEATHER_CLEAR], 0xFF5F96E6u);
    // Night row and the fog table without set names.
    EXPECT_EQ(sky_colours.sky[0][ROW_NIGHT][WEATHER_CLEAR], 0xFF080A1Eu);
    EXPECT_EQ(sky_colours.fog[ROW_DAY][WEATHER_CLEAR], 0xFFB4BEC8u);
    // Day and night lengths of both sets.
    EXPECT_EQ(day_length[0], 7200000 - 2160000);
    // The night is what the day leaves of 8640000. For set 0 the day is 7200000 - 2160000 =
    // 5040000, so the night is 3600000.
    EXPECT_EQ(night_length[0], 8640000 - 5040000);
    EXPECT_EQ(day_length[1], 6480000 - 2520000);
    EXPECT_EQ(night_length[1], 8640000 - 3960000);
}

// Each case changes one piece of a good file.
struct LabelCase {
    const char* file;
    const char* from;
    const char* to;
    // Used as a regular expression searched for in the child's error output, so a part of the full
    // message is enough.
    const char* message;
};

// Labels must match in case, in spelling and in order: the last two cases use labels that are
// valid elsewhere but stand in the wrong place.
TEST_F(SkyData, ALabelOtherThanTheOneExpectedIsFatal) {
    const LabelCase cases[] = {
        {"skytex.dat", "\"COLOMBIA\"", "\"colombia\"", "Found <colombia> not <COLOMBIA> when reading file <skytex.dat>"},
        {"skytex.dat", "\"Tile factor\"", "\"Tile Factor\"", "Found <Tile Factor> not <Tile factor>"},
        {"skytex.dat", "\"HALF_MOON\"", "\"FULL_MOON\"", "Found <FULL_MOON> not <HALF_MOON>"},
        // A set name in the fog section, an IR entry under moonlight.
        {"gamecol.dat", "\"Fog Colour\"\n", "\"Fog Colour\"\n\"COLOMBIA\"\n", "Found <COLOMBIA> not <DAY> when reading file <gamecol.dat>"},
        {"gamecol.dat", "\"Background IR Colour\"", "\"IR\" 255 1 2 3\n\"Background IR Colour\"", "Found <IR> not <Background IR Colour>"},
    };
    for (const LabelCase& c : cases) {
        std::string text = std::string(c.file) == "skytex.dat" ? skytext::sky_params_text() : skytext::sky_colours_text();
        const size_t at = text.find(c.from);
        // Without this stop, a label gone from the sample text would make replace throw
        // out_of_range on npos.
        ASSERT_NE(at, std::string::npos) << c.from;
        // Changes the first occurrence only; later sets in the text keep the good label.
        text.replace(at, std::strlen(c.from), c.to);
        write(c.file, text);
        // The file name also picks the reader, since each file has its own function and label
        // order.
        if (std::string(c.file) == "skytex.dat") {
            EXPECT_EXIT(read_sky_params(c.file, data_), fatal_exit, c.message) << c.to;
        } else {
            EXPECT_EXIT(read_sky_colours(c.file, data_), fatal_exit, c.message) << c.to;
        }
    }
}

TEST_F(SkyData, MissingFilesNamesAndMalformedValuesAreFatal) {
    EXPECT_EXIT(read_sky_params("nosky.dat", data_), fatal_exit, "cannot open file <nosky.dat>");
    std::string text = skytext::sky_params_text();
    // 9 is the length of the quoted name with both quotes; the counts 15 and 21 below likewise
    // cover the whole searched string, and must change with it.
    text.replace(text.find("\"sun.sur\""), 9, "\"a-name-far-longer-than-thirty-one-characters.sur\"");
    write("long.dat", text);
    EXPECT_EXIT(read_sky_params("long.dat", data_), fatal_exit, "Bad texture name after <Sun> in file <long.dat>");
    write("cut.dat", skytext::sky_colours_text().substr(0, 200));
    // Only the file name is matched, because the label at which a cut after 200 characters is
    // noticed depends on the sample text.
    EXPECT_EXIT(read_sky_colours("cut.dat", data_), fatal_exit, "in file <cut.dat>");
    text = skytext::sky_params_text();
    text.replace(text.find("\"Tile factor\" 2"), 15, "\"Tile factor\" x");
    write("nan.dat", text);
    EXPECT_EXIT(read_sky_params("nan.dat", data_), fatal_exit, "Bad number after <Tile factor> in file <nan.dat>");
    text = skytext::sky_params_text();
    // 3000000 m x 1024 is 3072000000, above the int32_t limit of 2147483647, so the number is well
    // formed but its scaled value does not fit.
    text.replace(text.find("\"Sun_size (in m)\" 300"), 21, "\"Sun_size (in m)\" 3000000");
    write("big.dat", text);
    // The parentheses are escaped because the message is a regular expression.
    EXPECT_EXIT(read_sky_params("big.dat", data_), fatal_exit, "Value out of range after <Sun_size \\(in m\\)> in file <big.dat>");
}

// The draw's range of 65536 is split into four equal parts of 16384: 16383 still gives phase 0,
// 16384 gives 1, and 49151 is the last value for 2.
TEST_F(SkyData, MoonPhaseFromTheRandomTableAndByHand) {
    struct Draw {
        int32_t value;
        int phase;
    };
    for (const Draw d : {Draw{0, 0}, Draw{16383, 0}, Draw{16384, 1}, Draw{49151, 2}, Draw{65534, 3}, Draw{65535, 3}}) {
        // Writes at the current table index, so it has to run before the draw it prepares.
        next_draws(d.value, 1);
        const int32_t before = random_table_index;
        select_random_moon();
        EXPECT_EQ(get_moon(), d.phase) << d.value;
        // Exactly one draw per choice; a second would shift the values every later user of the
        // shared table gets.
        EXPECT_EQ(random_table_index, before + 1);
    }
    select_this_moon(1);
    EXPECT_EQ(get_moon(), 1);
    EXPECT_EXIT(select_this_moon(4), fatal_exit, "select_this_moon: Incorrect moon value <4>");
    EXPECT_EXIT(select_this_moon(-1), fatal_exit, "Incorrect moon value <-1>");
}

TEST_F(SkyData, OnlyAreasOneThreeAndFourHaveASky) {
    EXPECT_EXIT(vk_setup_sky(2, 0), fatal_exit, "Sent incorrect area type <2> to vk_setup_sky");
    EXPECT_EXIT(vk_setup_sky(5, 0), fatal_exit, "Sent incorrect area type <5> to vk_setup_sky");
}

// The argument 1 forces a rebuild; with 0 the function acts only when fog or IR view differs from
// the last set-up.
TEST_F(SkyData, CloudLayerOnlyWithFogTexturesAndNoIrView) {
    struct Case {
        int32_t weather, fog, ir;
        uint32_t flags;
    };
    // FINE names a cloud texture; without fog, in the IR view or with
    // "NONE" there is no layer and the horizon gets 17.
    for (const Case c : {Case{WEATHER_CLEAR, 1, 0, 17}, Case{WEATHER_FOG, 1, 0, 17}, Case{WEATHER_FINE, 0, 0, 17},
                         Case{WEATHER_FINE, 1, 1, 17}}) {
        mission_weather = c.weather;
        active_fog = c.fog;
        ir_view = c.ir;
        setup_sky_layer(1);
        EXPECT_EQ(sky.cloud_layer_on, 0) << c.weather;
        EXPECT_EQ(horizon_state.flags, c.flags);
        // Called with no viewer set up in this test, which is fine while the layer is off; with
        // the layer on, viewer id 0 is fatal.
        check_if_viewer_above_clouds();
        EXPECT_EQ(sky.above_clouds, 0);
    }
    // Unforced, nothing changes while fog and IR view stay as they were.
    horizon_state.flags = 0;
    // The last loop case left fog and IR view at 1, so the cleared flags must survive this call.
    setup_sky_layer(0);
    EXPECT_EQ(horizon_state.flags, 0u);
    // CLEAR keeps the rebuild without a cloud layer, since FINE with fog on and IR view off would
    // ask for one and no textures are installed here.
    mission_weather = WEATHER_CLEAR;
    ir_view = 0;
    setup_sky_layer(0);
    EXPECT_EQ(horizon_state.flags, 17u);
}

TEST_F(SkyData, CloudLayerGivesFlags49AndTheViewerAtTheTopIsNotAbove) {
    // Must come before setup_sky_layer, which loads the cloud textures; it also makes TearDown
    // free the surfaces and put the null driver back.
    install_textures();
    setup_objects();
    setup_world();
    mission_weather = WEATHER_OVERCAST;
    active_fog = 1;
    setup_sky_layer(1);
    EXPECT_EQ(sky.cloud_layer_on, 1);
    EXPECT_EQ(horizon_state.flags, 49u);
    EXPECT_EQ(sky_settings.cloud_bottom, 1200 * 1024);
    EXPECT_EQ(sky_settings.cloud_top, 1800 * 1024);
    EXPECT_NE(sky_state.skytop_texture, nullptr);
    set_viewer_object(0);
    EXPECT_EXIT(check_if_viewer_above_clouds(), fatal_exit, "Cannot access viewer id <0> in check_if_viewer_above_clouds");
    const int32_t id = new_object(class_base);
    set_viewer_object(id);
    // The comparison with cloud_top is strict: at 1843200 the viewer is not yet above, at 1843201
    // it is.
    for (const auto& [height, above] : {std::pair{1800 * 1024 - 1, 0}, std::pair{1800 * 1024, 0}, std::pair{1800 * 1024 + 1, 1}}) {
        base_data(id)->y = height;
        check_if_viewer_above_clouds();
        EXPECT_EQ(sky.above_clouds, above) << height;
    }
}

TEST_F(SkyData, FogOffLeavesViewAndSkyFogOff) {
    active_fog = 0;
    // Set beforehand so that the test proves the flag is cleared, not merely never set.
    graphics_state.wanted_render_flags |= RENDER_FLAG_FOG;
    vortak_setup_fog();
    EXPECT_EQ(graphics_state.wanted_render_flags & RENDER_FLAG_FOG, 0);
    EXPECT_FALSE(sky_state.sky_fog.on);
}

// Bit 0x80000 gives kind 1 and wins when 0x40000 is set too; 0x40000 alone gives kind 2. In the IR
// view the near distance is 51200 whatever sky.fog_near says, and the expected colour is
// fog_colour with red and blue at zero.
TEST_F(SkyData, FogKindFollowsTheRendererAndIrUsesFixedDistances) {
    active_fog = 1;
    mission_weather = WEATHER_CLEAR;
    sky.fog_near = 1000;
    sky.fog_far = 2000;
    sky.fog_density = 7;
    tod.fog_colour = 0xFF112233u;
    tod.sky_fog_colour = 0xFF445566u;
    struct Case {
        int32_t caps, ir, kind;
        uint32_t colour;
        int32_t near_distance;
    };
    for (const Case c : {Case{0xC0000, 0, 1, 0xFF112233u, 1000}, Case{0x40000, 0, 2, 0xFF112233u, 1000},
                         Case{0x80000, 1, 1, 0xFF002200u, 51200}}) {
        graphics_state.capability_flags = c.caps;
        ir_view = c.ir;
        vortak_setup_fog();
        EXPECT_EQ(fog_state.kind, c.kind) << c.caps;
        EXPECT_EQ(fog_state.colour, c.colour);
        EXPECT_EQ(fog_state.near_distance, c.near_distance);
    }
    // With fog on and neither capability bit set there is no kind to choose, which is fatal.
    graphics_state.capability_flags = 0;
    ir_view = 0;
    EXPECT_EXIT(vortak_setup_fog(), fatal_exit, "Problem in vortak_setup_fog");
}

}  // namespace
