// The HUD drawn through the recording 2D driver over a real helicopter.
#include "sim/heli/hud.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "dunmoss/scene/projection.h"
#include "sim/ai/threat.h"
#include "sim/common/text_helpers.h"
#include "sim/common/user_config.h"
#include "sim/controls/controls.h"
#include "sim/heli/vortak_placeholder.h"
#include "support/recording_driver.h"
#include "vortak_fixture.h"

namespace {

using recording_driver::Call;
using namespace vortak_test;

// The middle of a 640 by 480 picture. SetUp hands it to set_view_centre, and nearly every expected
// position below is an offset from it.
constexpr int32_t CX = 320, CY = 240;
// World units to a metre, so a route point 4096 * 64 = 262144 units away is 256 m off.
constexpr int32_t METRE = 1024;
constexpr int32_t AT = 5000 * METRE;  // inside area 4's grid

// Puts one helicopter in view as both player and viewer, with a driver that records draw calls
// instead of showing them. A test sets globals, calls frame() and looks through the returned calls
// with the static helpers.
class HudTest : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        reset_controls_state();
        recording_driver::install();
        set_view_centre(CX, CY);
        init_hud();
        player_ = make_vortak("Vortak1", ":Type VORTAK 2", AT, AT);
        attach_object(player_);
        set_viewer_object(player_);
        autopilot_state = 0;
        user_settings[CFG_HUD_RADAR] = 0;
        tutorial_running = 0;
        set_heading(0);
    }
    // The radar and tutorial switches are globals that some tests leave set: the dots test ends
    // with the radar on, the brightness test with the tutorial on. Clearing them here also covers
    // a test that stops early at a failed ASSERT.
    void TearDown() override {
        install_null_driver();
        current_font = nullptr;
        user_settings[CFG_HUD_RADAR] = 0;
        tutorial_running = 0;
        VortakFixture::TearDown();
    }
    // Overwrites the player's whole matrix with a pure turn about the vertical axis, where 4096
    // stands for 1.0 and 16384 is a quarter turn to the east. Any pitch or roll set before is
    // lost.
    void set_heading(int32_t h) {
        Matrix& m = *world_data(player_)->orientation;
        m.m = {cos_angle(h), 0, -sin_angle(h), 0, 4096, 0, sin_angle(h), 0, cos_angle(h), 0, 0, 0};
    }
    // Clears the record first, so the result holds the calls of this one frame. It is returned by
    // value and stays valid when a later frame clears the record again.
    std::vector<Call> frame() {
        recording_driver::calls().clear();
        draw_hud();
        return recording_driver::calls();
    }
    // The texts drawn, by position.
    static std::map<std::pair<int32_t, int32_t>, std::string> texts(const std::vector<Call>& calls) {
        // Two texts at the same position share a key, so the later one drawn is the one kept.
        std::map<std::pair<int32_t, int32_t>, std::string> out;
        for (const Call& c : calls)
            if (c.kind == Call::TEXT) out[{c.x, c.y}] = c.text;
        return out;
    }
    // The recorded vertices are in quarter pixels, hence the factor of 4. The ends must match in
    // drawing order: the same line drawn from its other end is not found.
    static bool has_line(const std::vector<Call>& calls, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        for (const Call& c : calls)
            if (c.kind == Call::LINE && c.vertices[0].x == x0 * 4 && c.vertices[0].y == y0 * 4 &&
                c.vertices[1].x == x1 * 4 && c.vertices[1].y == y1 * 4)
                return true;
        return false;
    }
    // Packs a colour as alpha, red, green, blue from the top byte down, the layout of the
    // 0xAARRGGBB constants the tests compare with.
    static uint32_t word_of(const sColour& k) {
        return uint32_t{k.alpha} << 24 | uint32_t{k.red} << 16 | uint32_t{k.green} << 8 | k.blue;
    }
    // The fills drawn in a colour: their first corners, in pixels.
    static std::vector<std::pair<int32_t, int32_t>> fills(const std::vector<Call>& calls, uint32_t colour) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const Call& c : calls)
            if (c.kind == Call::POLYGON && word_of(c.vertices[0].colour) == colour)
                out.emplace_back(c.vertices[0].x / 4, c.vertices[0].y / 4);
        return out;
    }
    // The same fills' top and bottom rows.
    static std::vector<std::pair<int32_t, int32_t>> ys_of_fill(const std::vector<Call>& calls, uint32_t colour) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const Call& c : calls) {
            if (c.kind != Call::POLYGON || word_of(c.vertices[0].colour) != colour) continue;
            // Starting from the opposite extremes lets the first vertex set both rows, whatever
            // order the corners come in.
            int32_t top = INT32_MAX, bottom = INT32_MIN;
            for (const DriverVertex& v : c.vertices) {
                top = std::min(top, v.y / 4);
                bottom = std::max(bottom, v.y / 4);
            }
            out.emplace_back(top, bottom);
        }
        return out;
    }

    int32_t player_ = 0;
};

TEST_F(HudTest, HeadingTapeLettersAndNorthMark) {
    struct Case {
        int32_t heading;
        std::map<int32_t, std::string> letters;  // x -> letter on the tape's row
        bool north_mark;
    };
    // The tape shows 108 pixels for 90 degrees, or 1.2 a degree. At heading 200, S (180) lies 20
    // degrees left, so 24 pixels; W (270) lies 70 degrees right, so 84. N and E are more than 90
    // degrees away and must be missing.
    const Case cases[] = {
        {0, {{CX - 108, "W"}, {CX, "N"}, {CX + 108, "E"}}, true},
        // 200 degrees (and a little): S just left of the centre, W to its right.
        {36468, {{CX - 24, "S"}, {CX + 84, "W"}}, false},
    };
    for (const Case& c : cases) {
        set_heading(c.heading);
        const auto calls = frame();
        std::map<int32_t, std::string> letters;
        // Texts on the row that do not start with a letter are passed over. The cast is needed
        // because isalpha is undefined for negative char values.
        for (const auto& [at, text] : texts(calls))
            if (at.second == CY - 111 && std::isalpha(static_cast<unsigned char>(text[0]))) letters[at.first] = text;
        EXPECT_EQ(letters, c.letters) << c.heading;
        // The north mark is three pixels thick, drawn as three neighbouring upright lines; at the
        // other heading none of the three may appear.
        for (int32_t x : {CX, CX - 1, CX - 2})
            EXPECT_EQ(has_line(calls, x, CY - 93, x, CY - 87), c.north_mark) << c.heading << " x " << x;
    }
}

TEST_F(HudTest, WaypointCaretWrapsTheBearingBy65520) {
    // A bearing difference of +40000 is -25520 after the wrap: the caret
    // sits at the tape's left end, not its right.
    const int32_t bearing = 40000;
    // The player faces heading 0, so the bearing is also the difference. -25520 is about -140
    // degrees, which at the tape's scale would be 168 pixels left; the caret is held at 108. Sine
    // goes to x and cosine to z, so bearing 0 points along +z.
    placeholder_world.route_number = 3;
    placeholder_world.route_point[0] = AT + sin_angle(bearing) * 64;  // 256 m away
    placeholder_world.route_point[1] = 0;
    placeholder_world.route_point[2] = AT + cos_angle(bearing) * 64;
    const auto calls = frame();
    EXPECT_TRUE(has_line(calls, CX - 108, CY - 93, CX - 111, CY - 87));
    EXPECT_TRUE(has_line(calls, CX - 108, CY - 93, CX - 105, CY - 87));
    // Slot 2 is empty, so the waypoint text takes its place.
    EXPECT_EQ((texts(calls)[{CX - 123, CY + 105}].rfind("WPT 3 ", 0)), 0u);
}

TEST_F(HudTest, RadarRangeFollowsTheZoomLevel) {
    user_settings[CFG_HUD_RADAR] = 1;
    // The label's row is 2 pixels below the circle: 70 + 60 + 2 = 132. The range it names doubles
    // with each zoom level.
    const int32_t under = 70 + 60 + 2;  // the circle's centre y and radius at 640 wide
    for (const auto& [zoom, label] : {std::pair{0, "Range 500 M"}, std::pair{1, "Range 1000 M"},
                                      std::pair{2, "Range 2000 M"}, std::pair{3, "Range 4000 M"}}) {
        cockpit_view.zoom_level = zoom;
        std::string found;
        for (const auto& [at, text] : texts(frame()))
            if (at.second == under) found = text;
        EXPECT_EQ(found, label);
    }
    user_settings[CFG_HUD_RADAR] = 0;
    // rfind with position 0 tests only the start of the text, so this says that no text begins
    // with "Range" once the radar is off.
    for (const auto& [at, text] : texts(frame())) EXPECT_EQ(text.rfind("Range", 0), std::string::npos);
}

TEST_F(HudTest, RadarDotsBySideAndPrimaryFlagFromTheGrid) {
    ASSERT_EQ(init_Threat_class(), 1);
    setup_world_blocks(4);
    const int32_t threater = new_threater();
    ASSERT_NE(threater, 0);
    attach_object(threater);  // as a mission attaches it: the helicopters find it
    user_settings[CFG_HUD_RADAR] = 1;
    cockpit_view.zoom_level = 0;  // 500 m
    const int32_t offset = 250 * METRE;  // half the range: half the radius (30 px)
    // Sets the side and enters the object in the grid block under its position, so the object must
    // already stand where it belongs. The side is given both in the record and to the grid.
    auto file = [](int32_t id, int32_t side) {
        common_record(id)->side = side;
        const BaseData* b = base_data(id);
        add_obj_to_block(id, get_block_index(b->x, b->z), side);
    };
    const int32_t wingman = make_vortak("Vortak2", ":Type VORTAK 2", AT + offset, AT);  // east
    attach_object(wingman);
    file(wingman, 2);
    const int32_t friendly = make(stander_, AT - offset, 0, AT);  // west
    file(friendly, 2);
    const int32_t primary = make(stander_, AT, 0, AT + offset);  // north
    file(primary, 1);
    common_record(primary)->primary = 1;
    const int32_t enemy = make(stander_, AT, 0, AT - offset);  // south
    file(enemy, 1);
    const auto calls = frame();
    const int32_t cx = 560, cy = 70;
    // Comparing whole lists also proves that there is exactly one dot of each colour. East is to
    // the right and north is up, which is a smaller y. The primary target and the enemy are both
    // on side 1, so the flag alone accounts for their different colours.
    EXPECT_EQ(fills(calls, 0x00008000u), (std::vector<std::pair<int32_t, int32_t>>{{cx + 30, cy}}));
    EXPECT_EQ(fills(calls, 0xFF0000FFu), (std::vector<std::pair<int32_t, int32_t>>{{cx - 30, cy}}));
    EXPECT_EQ(fills(calls, 0x00FFFF80u), (std::vector<std::pair<int32_t, int32_t>>{{cx, cy - 30}}));
    EXPECT_EQ(fills(calls, 0xFFFF0000u), (std::vector<std::pair<int32_t, int32_t>>{{cx, cy + 30}}));
    // Turned to face east, the wingman is dead ahead.
    set_heading(16384);
    // The wingman's dot moves from the right of the centre to above it: the radar turns with the
    // player's heading.
    EXPECT_EQ(fills(frame(), 0x00008000u), (std::vector<std::pair<int32_t, int32_t>>{{cx, cy - 30}}));
    retired().push_back(class_threat);
}

TEST_F(HudTest, BrightnessKeysStepTheGreenByte) {
    struct Case {
        int32_t green, brighter, tutorial, expected;
    };
    // The step is 5 and stops at the ends of the byte: 252 + 5 gives 255 instead of 257, which
    // would carry into red, and 4 - 5 gives 0. While the tutorial runs, the key changes nothing.
    const Case cases[] = {{252, 1, 0, 255}, {4, 0, 0, 0}, {100, 1, 0, 105}, {100, 0, 0, 95}, {100, 1, 1, 100}};
    for (const Case& c : cases) {
        hud_state.hud_colour = 0xFF000000u | (static_cast<uint32_t>(c.green) << 8);
        hud_colour_table.fill(0xFFFF0000u);  // a tutorial highlight
        tutorial_running = c.tutorial;
        change_hud_brightness(c.brighter);
        EXPECT_EQ((hud_state.hud_colour >> 8) & 0xFF, static_cast<uint32_t>(c.expected)) << c.green;
        // Outside the tutorial every table entry takes the new HUD colour; during it the highlight
        // must survive.
        const uint32_t table = c.tutorial ? 0xFFFF0000u : hud_state.hud_colour;
        for (uint32_t entry : hud_colour_table) EXPECT_EQ(entry, table);
    }
}

TEST_F(HudTest, RadarAltitudeBarFromGroundTo60Metres) {
    data(player_).pilot = 1;
    constexpr uint32_t BAR = 0xFF102030u;
    struct Case {
        int32_t height;
        std::optional<int32_t> top;  // offset from the centre
    };
    // 61440 is 60 * 1024, and both ends of the range are included: one unit above or below and the
    // bar is gone. The scale is not linear: 15 m, a quarter of the range, already fills 38 of the
    // 75 rows.
    const Case cases[] = {{0, 66}, {15360, 28}, {61440, -9}, {61441, std::nullopt}, {-1, std::nullopt}};
    for (const Case& c : cases) {
        // A colour of its own lets the bar be picked out from the frame's other fills.
        hud_colour_table[HUDC_RADAR_ALTITUDE] = BAR;
        base_data(player_)->y = c.height;
        const auto bars = ys_of_fill(frame(), BAR);
        if (!c.top) {
            EXPECT_TRUE(bars.empty()) << c.height;
            continue;
        }
        ASSERT_EQ(bars.size(), 1u) << c.height;
        EXPECT_EQ(bars[0], std::make_pair(CY + *c.top, CY + 66)) << c.height;
    }
}

TEST_F(HudTest, GunBoxCentredWhenTheSightIsBroken) {
    constexpr uint32_t BOX = 0xFF203040u;
    hud_colour_table[HUDC_GUN_BOX] = BOX;
    // Without a weapon system the box has no angles to show.
    auto box_lines = [&] {
        int n = 0;
        // Each call draws a new frame. The lines are recognised by the red and green bytes of BOX
        // alone.
        for (const Call& c : frame())
            n += c.kind == Call::LINE && c.vertices[0].colour.red == 0x20 && c.vertices[0].colour.green == 0x30;
        return n;
    };
    EXPECT_EQ(box_lines(), 0);
    data(player_).components[6].level = 3;
    const auto calls = frame();
    // The product is taken before the integer division: 47520 / 479 gives 99, so the box is
    // centred on row 339 and its edges lie on 333 and 345.
    const int32_t y = CY + 132 * 360 / 479;
    EXPECT_TRUE(has_line(calls, CX - 14, y - 6, CX + 14, y - 6));
    EXPECT_TRUE(has_line(calls, CX + 14, y + 6, CX - 14, y + 6));
    EXPECT_EQ(box_lines(), 4);
}

TEST_F(HudTest, ShakeOnlyWithTheEnginesRunningOutsideTheSensorView) {
    cockpit_view.virtual_flag = 1;  // the virtual cockpit
    struct Case {
        int32_t engines, sensor, vibration;
        bool shaken;
    };
    // Three conditions must hold together; the rows after the first each break one of them.
    const Case cases[] = {{ENGINES_RUNNING, 0, 1, true},  {ENGINES_OFF, 0, 1, false}, {ENGINES_STARTING, 0, 1, false},
                          {ENGINES_RUNNING, 1, 1, false}, {ENGINES_RUNNING, 0, 0, false}};
    for (const Case& c : cases) {
        data(player_).engine_state = c.engines;
        sensor_data(data(player_).sensor)->view = c.sensor;
        key_switches.hud_vibration = c.vibration;
        const auto calls = frame();
        if (c.shaken) {
            // Either offset is accepted on each axis, but never 0. A shaken frame therefore cannot
            // have the line at its resting place, which is what the has_line check relies on.
            EXPECT_TRUE(hud_state.shake_x == -1 || hud_state.shake_x == -2);
            EXPECT_TRUE(hud_state.shake_y == -1 || hud_state.shake_y == -2);
            EXPECT_FALSE(has_line(calls, CX, CY - 11, CX, CY - 33));
        } else {
            EXPECT_EQ(hud_state.shake_x, 0) << c.engines << c.sensor;
            EXPECT_EQ(hud_state.shake_y, 0) << c.engines << c.sensor;
            EXPECT_TRUE(has_line(calls, CX, CY - 11, CX, CY - 33));
        }
    }
}

TEST_F(HudTest, FlatHudSwitchAndHelmetFlagHideTheSymbols) {
    EXPECT_EQ(key_switches.hud_vibration, 1) << "the shake starts on";
    EXPECT_FALSE(frame().empty());
    key_switches.flat_hud = 1;
    EXPECT_TRUE(frame().empty());
    key_switches.flat_hud = 0;
    set_ihadss(0);
    // Unlike the flat HUD switch, which leaves the frame empty, the helmet flag is checked only
    // for lines; other calls may remain.
    for (const Call& c : frame()) EXPECT_NE(c.kind, Call::LINE);
    set_ihadss(1);
}

TEST_F(HudTest, ATextWithoutItsOwnColourIsDrawnInTheHudColour) {
    // draw_hud_text is called directly here, without frame(), so the record has to be cleared by
    // hand.
    recording_driver::calls().clear();
    draw_hud_text(20, 60, "curjob: 0", nullptr);
    const sColour red{0, 0, 255, 255};
    draw_hud_text(20, 72, "nextjob: 1", &red);
    const std::vector<Call>& calls = recording_driver::calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "curjob: 0");
    EXPECT_EQ(word_of(calls[0].colour), hud_state.hud_colour) << "the glyphs would be skipped without a colour";
    EXPECT_EQ(calls[1].colour.red, 255);
    EXPECT_EQ(calls[1].colour.green, 0);
}

TEST_F(HudTest, TextSlotsAreCutAndCheckedAndDrawnInPlace) {
    // The 26 letters are cut to 19, ending at S. hud_num joins its label and number with a space.
    hud_text(3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    hud_num(4, "RNDS", 1200);
    hud_text(6, "MSL FAIL");
    auto t = texts(frame());
    EXPECT_EQ((t[{CX + 75, CY + 90}]), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ((t[{CX + 75, CY + 105}]), "RNDS 1200");
    EXPECT_EQ((t[{CX - 24, CY + 71}]), "MSL FAIL");
    autopilot_state = 2;
    t = texts(frame());
    EXPECT_EQ((t[{CX - 123, CY + 90}]), "AUTOPILOT");
    autopilot_state = 0;
    // The exit checks run in a child process, so the fatal exit does not end the test. The message
    // names hud_num even when hud_text refuses the slot.
    EXPECT_EXIT(hud_text(7, "x"), fatal_exit, "hud_num: invalid string type 7");
    EXPECT_EXIT(hud_text(0, "x"), fatal_exit, "hud_num: invalid string type 0");
    EXPECT_EXIT(hud_num(5, "RNDS", 1), fatal_exit, "hud_num: invalid string type 5");
}

TEST_F(HudTest, FrameLogAppendsTheRateAndTheGroundRebuildToTheUserFile) {
    std::filesystem::create_directories(temp_.path() / "user");
    setenv("VORTAK_USER_DIR", (temp_.path() / "user").c_str(), 1);
    key_switches.frame_log = 1;
    frames_per_second = 50;
    // Set for the first frame only: the second entry's 0 shows that drawing a frame clears it. The
    // third frame, with the log off, adds nothing to the file.
    hud_state.ground_rebuilt = 1;
    frame();
    frames_per_second = 48;
    frame();
    key_switches.frame_log = 0;
    frame();
    EXPECT_EQ(test_files::read_file(temp_.path() / "user" / "fr_out.dat"), "50 1 48 0 ");
    unsetenv("VORTAK_USER_DIR");
}

}  // namespace
