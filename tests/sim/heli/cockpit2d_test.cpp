// The 2D panel: the view window of every presentation with a failing
// sensor's collapse and its flags, the panel's own screen mode through the
// engine's mode change (the configurations asked for recorded), the
// background pass's blits in order through the recording 2D driver, and the
// pictures it cannot do without.
#include "sim/heli/cockpit2d.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/scene/projection.h"
#include "sim/common/game_setup.h"
#include "sim/heli/cockpit2d_local.h"
#include "sim/heli/dials.h"
#include "sim/heli/overlays.h"
#include "sim/heli/pradar.h"
#include "sim/heli/sensor.h"
#include "sim/heli/warning_lights.h"
#include "support/recording_driver.h"
#include "tools/imagekit/sur_write.h"
#include "vortak_fixture.h"

namespace {

using namespace vortak_test;
using recording_driver::Call;

class Cockpit2dTest : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        player_ = make_vortak();
        set_viewer_object(player_);
        screen(640, 480);
        // -1 stands for no cockpit layout. The layout and the panel flag are globals, so TearDown
        // puts them back as well.
        cockpit_layout_index = -1;
        cockpit_panel_shown = 0;
    }
    void TearDown() override {
        reset_panel_sensor_display();
        cockpit_panel_shown = 0;
        cockpit_layout_index = -1;
        set_viewer_object(0);
        VortakFixture::TearDown();
    }
    static void screen(int32_t width, int32_t height) {
        graphics_state.config.width = width;
        graphics_state.config.height = height;
    }
    // The sensor is an object of its own, and its id also serves the tests as a viewer that is not
    // the player.
    SensorData& sensor() { return *sensor_data(data(player_).sensor); }

    int32_t player_ = 0;
};

TEST_F(Cockpit2dTest, ViewWindowsOfEachPresentationAndTheFailingSensor) {
    struct Case {
        const char* what;
        int32_t panel, layout, width, height, sensor_view, n;
        bool own;
        int32_t left, right, top, bottom, centre_x, centre_y;
        int32_t blank, dead;
    };
    // Edges are inclusive, so 640 columns end at 639. The panel window of 160 x 120 loses 29 on
    // each side at 50 and 59 at 100, which leaves rows 196 and 197, and stops there. Without the
    // panel the picture first closes in height, to rows 239 and 240 at 250, and then in width. The
    // centre does not move with the edges: the split view ends at row 343 but stays centred on
    // 240.
    const Case cases[] = {
        {"panel", 1, 3, 640, 480, 0, -1, true, 185, 344, 137, 256, 263, 195, 0, 0},
        {"panel, sensor failing at 50", 1, 3, 640, 480, 1, 50, true, 214, 315, 166, 227, 263, 195, 0, 0},
        {"panel, sensor failing at 100", 1, 3, 640, 480, 1, 100, true, 244, 285, 196, 197, 263, 195, 0, 0},
        {"panel, sensor failing at 200", 1, 3, 640, 480, 1, 200, true, 244, 285, 196, 197, 263, 195, 0, 1},
        {"panel, sensor not shown", 1, 3, 640, 480, 0, 300, true, 185, 344, 137, 256, 263, 195, 0, 0},
        {"panel, another viewer", 1, 3, 1024, 768, 0, -1, false, 0, 1023, 0, 767, 512, 384, 0, 0},
        {"split on 640", 0, 1, 640, 480, 0, -1, true, 0, 639, 0, 343, 320, 240, 0, 0},
        {"split on 512", 0, 0, 512, 384, 0, -1, true, 0, 511, 0, 274, 256, 192, 0, 0},
        {"split on 800", 0, 2, 800, 600, 0, -1, true, 0, 799, 0, 429, 400, 300, 0, 0},
        {"plain", 0, -1, 640, 480, 0, -1, true, 0, 639, 0, 479, 320, 240, 0, 0},
        {"plain, closing at 100", 0, -1, 640, 480, 1, 100, true, 0, 639, 119, 360, 320, 240, 1, 0},
        {"plain, one line at 250", 0, -1, 640, 480, 1, 250, true, 0, 639, 239, 240, 320, 240, 1, 0},
        {"plain, line shrinking at 450", 0, -1, 640, 480, 1, 450, true, 159, 480, 239, 240, 320, 240, 1, 0},
        {"plain, gone at 600", 0, -1, 640, 480, 1, 600, true, 319, 320, 239, 240, 320, 240, 1, 1},
        {"split with the sensor view", 0, 1, 640, 480, 1, 100, true, 0, 639, 119, 360, 320, 240, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The display state outlives a case: the fourth leaves the display dead, which the fifth
        // must not inherit.
        reset_panel_sensor_display();
        cockpit_panel_shown = c.panel;
        cockpit_layout_index = c.layout;
        screen(c.width, c.height);
        sensor().view = c.sensor_view;
        sensor_failure_timer = c.n;
        // Another viewer gets the whole screen even with the panel shown, so own picks between the
        // helicopter and its sensor.
        set_viewer_object(c.own ? player_ : data(player_).sensor);
        set_view_window();
        EXPECT_EQ(graphics_state.clip_left, c.left);
        EXPECT_EQ(graphics_state.clip_right, c.right);
        EXPECT_EQ(graphics_state.clip_top, c.top);
        EXPECT_EQ(graphics_state.clip_bottom, c.bottom);
        EXPECT_EQ(view_projection.centre_x, c.centre_x);
        EXPECT_EQ(view_projection.centre_y, c.centre_y);
        // Blanked is expected only where the sensor view fills a screen without the panel; a
        // failing sensor inside the panel leaves it 0.
        EXPECT_EQ(view_window_blanked(), c.blank);
        EXPECT_EQ(sensor_display_dead, c.dead);
    }
    sensor().view = 0;
}

// The split cockpit's own sensor picture closes downwards, then sideways.
TEST_F(Cockpit2dTest, SplitSensorPictureSizesAndTheDamageReset) {
    cockpit_layout_index = 1;  // sensor picture 80 x 60
    // The size is what each edge has moved in, across and down, with -1 for no failure. Half of 80
    // x 60 less one is 39 x 29. At 50 the height has lost 14 of 29, which is 29 x 50 / 100 cut
    // short; at 150 the height is done and the width has lost 19 of 39; at 250 both are full and
    // the display is dead.
    const struct {
        int32_t n;
        std::array<int32_t, 2> size;
        int32_t dead;
    } cases[] = {{-1, {-1, -1}, 0}, {0, {0, 0}, 0}, {50, {0, 14}, 0}, {150, {19, 29}, 0}, {250, {39, 29}, 1}};
    for (const auto& c : cases) {
        reset_panel_sensor_display();
        sensor_failure_timer = c.n;
        set_view_window();
        EXPECT_EQ(split_sensor_collapse, c.size) << c.n;
        EXPECT_EQ(sensor_display_dead, c.dead) << c.n;
    }
    // The damage reset clears both flags and the timer.
    cockpit_layout_index = -1;
    sensor().view = 1;
    // Well past 600, where the table above has the window gone and the display dead, so the reset
    // has both flags to clear.
    sensor_failure_timer = 700;
    set_view_window();
    ASSERT_EQ(view_window_blanked(), 1);
    ASSERT_EQ(sensor_display_dead, 1);
    clear_component_damage(player_);
    EXPECT_EQ(view_window_blanked(), 0);
    EXPECT_EQ(sensor_display_dead, 0);
    EXPECT_EQ(sensor_failure_timer, -1);
    EXPECT_EQ(split_sensor_collapse, (std::array<int32_t, 2>{-1, -1}));
    sensor().view = 0;
}

// ---- the panel's screen mode ----------------------------------------------------

std::vector<std::string> mode_changes;
bool refuse_modes = false;

std::string mode_name(const ScreenConfig& c) {
    return std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.depth);
}

// The driver's mode change: recorded; a refusal falls back to the mode in
// force.
int record_mode_change(ScreenConfig* config) {
    // Recorded before the outcome is decided, so refused requests show up in the list too.
    mode_changes.push_back(mode_name(*config));
    // The return value is 1 either way; a refusal shows only in this flag and in the configuration
    // staying as it was.
    graphics_state.requested_config_ok = refuse_modes ? 0 : 1;
    if (!refuse_modes) graphics_state.config = *config;
    return 1;
}

class PanelModeTest : public Cockpit2dTest {
protected:
    void SetUp() override {
        Cockpit2dTest::SetUp();
        driver_.screen_type = SCREEN_TYPE_SOFTWARE;
        driver_.name = "recording";
        driver_.display_modes = list_new();
        driver_.config = record_mode_change;
        register_graphics_driver(&driver_);
        graphics_state.driver = &driver_;
        // The user's mode differs from the panel's 640x480, so each switch there and back can be
        // told apart in the record.
        graphics_state.config = {};
        graphics_state.config.screen_type = SCREEN_TYPE_SOFTWARE;
        graphics_state.config.width = 1024;
        graphics_state.config.height = 768;
        graphics_state.config.depth = 16;
        mode_changes.clear();
        refuse_modes = false;
        init_panel_config();
    }
    void TearDown() override {
        // Comes before the driver goes, since leaving may still ask it for the user's mode.
        leave_cockpit_screen_mode();
        unregister_graphics_driver(&driver_);
        if (graphics_driver_list != nullptr && list_count(graphics_driver_list) == 0) {
            list_free(graphics_driver_list);
            graphics_driver_list = nullptr;
        }
        list_free(driver_.display_modes);
        graphics_state.driver = nullptr;
        free_cockpit();
        Cockpit2dTest::TearDown();
    }
    void offer(std::vector<DisplayMode> modes) {
        // The list takes the addresses of these elements, so they must be in their final place
        // before the loop, and a second offer needs a fresh list.
        modes_ = std::move(modes);
        for (DisplayMode& m : modes_) list_append(reinterpret_cast<ListItem>(&m), driver_.display_modes);
    }
    // init_cockpit without its pictures: only the panel's configuration.
    static void init_panel_config();

    GraphicsDriver driver_{};
    std::vector<DisplayMode> modes_;
};

void PanelModeTest::init_panel_config() {
    free_cockpit();
    panel_pictures.screen_config = new ScreenConfig{};
}

TEST_F(PanelModeTest, SwitchesWhileThePlayerViewsAndBackWhenLeft) {
    offer({{512, 384, 16}, {640, 480, 16}, {1024, 768, 16}});
    const int32_t other = data(player_).sensor;
    struct Step {
        const char* what;
        void (*action)();
        int32_t viewer;  // 0 the player, 1 another object
        std::vector<std::string> changes;
        int32_t in_use;
    };
    // The steps build on each other and must keep their order. A change is expected only when the
    // viewer switches between the player and another object, or on entering and leaving; a plain
    // frame or a second leave asks for nothing.
    const Step steps[] = {
        {"entered", enter_cockpit_screen_mode, 0, {"640x480x16"}, 1},
        {"a frame", update_cockpit_screen_mode, 0, {}, 1},
        {"another viewer", update_cockpit_screen_mode, 1, {"1024x768x16"}, 0},
        {"still another", update_cockpit_screen_mode, 1, {}, 0},
        {"the player again", update_cockpit_screen_mode, 0, {"640x480x16"}, 1},
        {"left", leave_cockpit_screen_mode, 0, {"1024x768x16"}, 0},
        {"left again", leave_cockpit_screen_mode, 0, {}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        mode_changes.clear();
        set_viewer_object(s.viewer == 0 ? player_ : other);
        s.action();
        EXPECT_EQ(mode_changes, s.changes);
        EXPECT_EQ(cockpit_screen_mode_in_use(), s.in_use);
    }
}

TEST_F(PanelModeTest, EnteredUnderAnotherViewerSwitchesWhenThePlayerViews) {
    offer({{640, 480, 16}});
    set_viewer_object(data(player_).sensor);
    // The entry is remembered although no switch is made; the first update with the player as
    // viewer carries it out.
    enter_cockpit_screen_mode();
    EXPECT_TRUE(mode_changes.empty());
    set_viewer_object(player_);
    update_cockpit_screen_mode();
    EXPECT_EQ(mode_changes, (std::vector<std::string>{"640x480x16"}));
}

// A mode the driver does not offer, or one it falls back from, leaves the
// panel in the user's mode for good: no further mode changes.
TEST_F(PanelModeTest, AnInvalidOrRefusedModeKeepsTheUsersMode) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "not offered");
        // The first pass offers the right size at depth 32, so it is the depth alone that rules it
        // out.
        offer(refused ? std::vector<DisplayMode>{{640, 480, 16}} : std::vector<DisplayMode>{{640, 480, 32}});
        refuse_modes = refused;
        mode_changes.clear();
        enter_cockpit_screen_mode();
        // A mode that is not offered never reaches the driver, while a refused one is asked for
        // once.
        EXPECT_EQ(mode_changes, refused ? std::vector<std::string>{"640x480x16"} : std::vector<std::string>{});
        mode_changes.clear();
        // Viewer changes away and back, which would each switch the mode if the panel had its own,
        // must now do nothing.
        update_cockpit_screen_mode();
        set_viewer_object(data(player_).sensor);
        update_cockpit_screen_mode();
        set_viewer_object(player_);
        update_cockpit_screen_mode();
        leave_cockpit_screen_mode();
        EXPECT_TRUE(mode_changes.empty());
        EXPECT_EQ(cockpit_screen_mode_in_use(), 0);
        EXPECT_EQ(graphics_state.config.width, 1024);
        list_free(driver_.display_modes);
        driver_.display_modes = list_new();
    }
}

// ---- the background pass and the pictures ----------------------------------------

void write_picture(const std::filesystem::path& file, int width, int height) {
    const imagekit::Bytes bytes =
        imagekit::write_sur(imagekit::sur_spec(3, {imagekit::Picture(width, height, {10, 20, 30, 255})}, SUR_RAW));
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before anything reads it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class PanelPicturesTest : public Cockpit2dTest {
protected:
    void SetUp() override {
        Cockpit2dTest::SetUp();
        dir_ = temp_.path() / "cockpit";
        std::filesystem::create_directories(dir_);
        write_picture(dir_ / "cockpit.sur", 64, 48);
        write_picture(dir_ / "cock2.sur", 8, 8);
        // The drum holds ten digits of 16 rows and the compass strip ten of 10 rows, so the source
        // row of a blit tells which digit was taken.
        write_picture(dir_ / "alt.sur", 16, 160);
        write_picture(dir_ / "comp.sur", 8, 100);
        write_picture(dir_ / "cockdead.sur", 16, 12);
        for (int32_t light = 0; light < WARNING_LIGHTS; ++light)
            for (int layout = 0; layout < WARNING_LIGHT_LAYOUTS; ++layout)
                write_picture(dir_ / warning_light_file(light, layout), 4, 4);
        cockpit_path = fileio_new_path("cockpit", root_);
        recording_driver::install();
        screen_ = recording_driver::record_blits();
        clear_warning_lights();
    }
    void TearDown() override {
        free_cockpit();
        clear_warning_lights();
        destroy_surface(screen_);
        install_null_driver();
        current_font = nullptr;
        fileio_free_path(cockpit_path);
        cockpit_path = nullptr;
        Cockpit2dTest::TearDown();
    }
    // The blits and texts of one pass, as "picture@x,y" (with the source
    // row for the drum and digits) and "text@x,y".
    std::vector<std::string> drawn(const std::vector<std::pair<sSurface*, std::string>>& names) {
        std::vector<std::string> out;
        for (const Call& c : recording_driver::calls()) {
            if (c.kind == Call::TEXT) out.push_back(c.text + "@" + std::to_string(c.x) + "," + std::to_string(c.y));
            if (c.kind != Call::BLIT) continue;
            // A picture missing from names comes out as a question mark, so an unexpected blit
            // still breaks the comparison. Source row 0 gets no suffix.
            std::string name = "?";
            for (const auto& [s, n] : names)
                if (s == c.texture) name = n;
            if (c.source.y != 0) name += "+" + std::to_string(c.source.y);
            out.push_back(name + "@" + std::to_string(c.x) + "," + std::to_string(c.y) + (c.flags & 1 ? " keyed" : ""));
        }
        return out;
    }
    std::filesystem::path dir_;
    sSurface* screen_ = nullptr;
};

TEST_F(PanelPicturesTest, TheBackgroundPassInOrder) {
    init_cockpit();
    const PanelPictures& p = panel_pictures;
    const std::vector<std::pair<sSurface*, std::string>> names = {
        {p.panel, "panel"},
        {p.altimeter_drum, "drum"},
        {p.compass_digits, "digit"},
        {warning_light_picture(0, PANEL_LAYOUT), "l01"},
        {warning_light_picture(5, PANEL_LAYOUT), "l06"},
        {warning_light_picture(12, PANEL_LAYOUT), "l13"},
        {p.ball_bezel, "bezel"},
        {p.dead, "dead"}};
    // Switched on in the order 12, 5 but drawn as l06, l13: the pass goes by light number, and the
    // picture names count from 1.
    toggle_warning_light(12, 1);
    toggle_warning_light(5, 1);
    altimeter_thousands = 12;      // 12,000 ft: the drum's 2
    // 182 units make a degree and the sign is reversed, so 1274 is 7 degrees and the 5 is a
    // remainder that must not count. The digits are 0, 0 and 7, the last from row 70, each 8
    // columns on.
    compass_value = -7 * 182 - 5;  // heading 7 degrees
    cockpit_layout_index = 3;
    PradarRecord& radar = data(player_).radar_display;
    radar.alert = 1;
    list_append(reinterpret_cast<ListItem>(new PradarContact{9, 0, 69, 0, 550, 250, 1, 0, 0, 0, 3}), radar.contacts);
    // This contact leaves nothing in the expected list; the one before gives a letter placed 4
    // left of and 5 above its 550, 250.
    list_append(reinterpret_cast<ListItem>(new PradarContact{9, 0, 67, 0, 100, 100, 1, 0, 0, 0, 1}), radar.contacts);
    frame_delta = 25;  // the master caution still dark
    recording_driver::calls().clear();
    draw_blits();
    // 12 thousand leaves the digit 2, and 2 x 16 = 32 is the drum's row.
    EXPECT_EQ(drawn(names), (std::vector<std::string>{"panel@0,0", "l06@263,18", "l13@603,359", "drum+32@401,261",
                                                      "digit@303,340", "digit@311,340", "digit+70@319,340",
                                                      "F@546,245"}));
    frame_delta = 5;  // now lit
    recording_driver::calls().clear();
    draw_blits();
    const std::vector<std::string> second = drawn(names);
    ASSERT_GE(second.size(), 2u);
    // Light 0 comes straight after the panel, again by number, though the test never toggled it.
    EXPECT_EQ(second[1], "l01@69,18");
    recording_driver::calls().clear();
    draw_horizon_bezel();
    draw_cockpit_dead_picture();
    // The dead picture lands on 185,137, the top left corner of the panel's view window.
    EXPECT_EQ(drawn(names), (std::vector<std::string>{"bezel@31,281 keyed", "dead@185,137"}));
    radar.alert = 0;
}

TEST_F(PanelPicturesTest, BelowZeroFeetTheDrumShowsNought) {
    init_cockpit();
    const std::vector<std::pair<sSurface*, std::string>> names = {{panel_pictures.altimeter_drum, "drum"}};
    // A plain remainder of -1 would give row -16, above the picture; the digit is held at 0, which
    // drawn() names without a suffix.
    altimeter_thousands = -1;
    recording_driver::calls().clear();
    draw_blits();
    const std::vector<std::string> all = drawn(names);
    EXPECT_NE(std::find(all.begin(), all.end(), "drum@401,261"), all.end());
}

TEST_F(PanelPicturesTest, AMissingPictureIsFatalNamingIt) {
    std::filesystem::remove(dir_ / "cock2.sur");
    EXPECT_EXIT(init_cockpit(), fatal_exit, "Unable to load \"cock2.sur\"");
    // Put back, or the second run could stop at it again before reaching the lights.
    write_picture(dir_ / "cock2.sur", 8, 8);
    std::filesystem::remove(dir_ / "l05.sur");
    EXPECT_EXIT(init_cockpit(), fatal_exit, "Could not load \"l05.sur\" for cockpit");
}

TEST_F(PanelPicturesTest, WithoutThePlayersRecordTheBackgroundPassStops) {
    set_viewer_object(0);
    // Both ways to the player are closed: the viewer and the symbol.
    getsym("Vortak1")->value = sym_nil->value;
    EXPECT_EXIT(draw_blits(), fatal_exit, "error in draw_blits: cannot access Player1");
}

}  // namespace
