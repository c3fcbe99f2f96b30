// The options screen: opening, setup's widget messages, option changes,
// leaving by done, apply and cancel, and the demo page's widgets.
#include <stdlib.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "../shell/shell_fixture.h"
#define WIDGET_TEST_WITH_GAME  // the game supplies its drivers and main window
#include "dunmoss/gui/widget_fixture.h"
#include "dunmoss/scene/graphics_setup.h"
#include "sim/controls/controls.h"
#include "sim/controls/options_screen.h"
#include "sim/controls/optscr_local.h"
#include "sim/common/mode_state.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/common/user_config.h"
#include "sim/common/game_settings.h"

namespace {

using shell_test::fatal_exit;

// What the screen asked the manager to send, "<widget> <message> [arg]".
std::vector<std::string>& sends() {
    // Never deleted, so no destructor runs on it at exit. The static pointer hands every caller
    // the same list.
    static auto* log = new std::vector<std::string>;
    return *log;
}

// Takes the place of the manager's GUI_send method. Method arguments arrive as intptr_t, so the
// widget name and the message symbol are cast back before they are logged. Nothing is passed on,
// so the named widgets need not exist.
intptr_t log_send(int32_t, intptr_t name, intptr_t message, intptr_t, intptr_t) {
    sends().push_back(std::string(reinterpret_cast<const char*>(name)) + " " +
                      reinterpret_cast<const Symbol*>(message)->name);
    return 1;
}

// The form with one argument, which is logged as a decimal number, as in "high_res GUI_grayed 0".
intptr_t log_send2(int32_t, intptr_t name, intptr_t message, intptr_t argument, intptr_t) {
    sends().push_back(std::string(reinterpret_cast<const char*>(name)) + " " +
                      reinterpret_cast<const Symbol*>(message)->name + " " + std::to_string(argument));
    return 1;
}

// What the fake driver answers when asked to configure a screen: 1 accepts it and 0 refuses it.
// The apply test sets 0 to force the way back to the old resolution, and SetUp sets it to 1 again.
int config_result = 1;
int fake_config(ScreenConfig*) { return config_result; }

// Gives each test an options screen object whose manager is of the class SendLog, so that what the
// screen tells its widgets ends up in sends(). SetUp also puts the settings, the renderer choice,
// the game mode and the user folder into a known state, because nearly all of these are globals.
class OptscrTest : public gui_test::WidgetTest {
protected:
    void SetUp() override {
        // class_optscr is a global that an earlier test may have set, so it is retired before
        // init_Optscr_class makes the class again.
        gui_classes::retire({class_optscr});
        WidgetTest::SetUp();
        // Sends the user's files into this test's temporary folder, where configs_file looks for
        // them. It is set before init_user_configs runs below.
        setenv("VORTAK_USER_DIR", (dir.path() / "user").c_str(), 1);
        init_Optscr_class();
        reset_placeholders();
        reset_controls_state();
        sends().clear();
        soft_.driver.config = fake_config;
        config_result = 1;
        // Emptied first, so that the fake driver registered next is the only one in the list.
        graphics_driver_list = nullptr;
        register_graphics_driver(&soft_.driver);
        renderer_type = RENDERER_OWN_SOFTWARE;
        selected_driver = RENDERER_NONE;
        renderer_drivers.fill(nullptr);
        user_settings = USER_SETTINGS_START;
        // Pending and active switches start out equal, so any difference at apply comes from the
        // test itself.
        render_switches = pending_render_switches = RENDER_SWITCHES_START;
        ScreenConfig framework{};
        framework.width = 640;
        init_user_configs(&framework);
        graphics_state.config.screen_type = SCREEN_TYPE_SOFTWARE;
        game_update = 1;
        mode_change_flag = 0;
        cockpit_panel_shown = 0;

        ClassRecord* c = create_class(sizeof(ClassRecord), "SendLog", 16, nullptr);
        declare_method(c, "GUI_send", 3, log_send);
        declare_method(c, "GUI_send2", 4, log_send2);
        log_manager = new_object(c);
        screen = new_object(class_optscr);
        // The screen finds its manager through its base data, so this line is what routes its
        // messages into the log.
        gui_base_data(screen)->manager = log_manager;
    }
    void TearDown() override {
        // The driver is part of the fixture object and goes away with it, so the global list must
        // not keep a pointer to it.
        unregister_graphics_driver(&soft_.driver);
        unsetenv("VORTAK_USER_DIR");
        WidgetTest::TearDown();
    }
    std::string configs_file() const { return test_files::read_file(dir.path() / "user" / "vrtkcfgs.dat"); }

    shell_test::FakeDriver soft_{SCREEN_TYPE_SOFTWARE, 0x1B25448, 0x84F1, shell_test::usual_modes()};
    int32_t log_manager = 0;
    int32_t screen = 0;
};

// The messages that show a row of level lights.
std::vector<std::string> lights(const std::string& prefix, int count, int lit) {
    // The expected order is one message kind at a time over the whole row, then the lit ones. For
    // tex with 4 lights and 3 lit that is GUI_disable for tex1 to tex4, update for tex1 to tex4,
    // and GUI_enable for tex1 to tex3: 11 entries.
    std::vector<std::string> out;
    for (const char* m : {"GUI_disable", "update"})
        for (int i = 1; i <= count; ++i) out.push_back(prefix + std::to_string(i) + " " + m);
    // With lit at 0 nothing is added, so the row stays dark.
    for (int i = 1; i <= lit; ++i) out.push_back(prefix + std::to_string(i) + " GUI_enable");
    return out;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Compares the whole sequence, order included. ov800 gets GUI_disable in the resolution part and
// GUI_enable in the display part, so swapping the two parts would change what it ends up with. The
// two lev rows light one more than their setting: a level of 2 lights all 3. The no_wind and
// no_blast_effects buttons are on while their setting is 0.
TEST_F(OptscrTest, SetupShowsTheSoftwareRenderersSettings) {
    send1(screen, getsym("setup"));
    const std::vector<std::string> expected = joined({
        {"ov512 GUI_disable", "medium_res GUI_grayed 0", "high_res GUI_grayed 0", "high_res GUI_on",
         "ov800 GUI_disable", "super_res GUI_grayed 0"},
        lights("sfx", 5, 1), lights("sfx_lev", 3, 3),
        {"fogrendvidov GUI_disable", "fogov GUI_disable", "fogonoff GUI_disable", "rendervidmem GUI_on",
         "ov800 GUI_enable", "zbuffering GUI_disable", "zbufferov GUI_enable"},
        lights("tex", 4, 4), lights("world", 5, 1),
        {"realistic_weapons GUI_on", "unlimited_ammo GUI_off", "hud_radar GUI_off", "display_target GUI_off",
         "no_wind GUI_on", "no_blast_effects GUI_on", "extra_stability GUI_on", "extra_ground_effect GUI_on",
         "reverse_collective GUI_off"},
        lights("sound_fx", 5, 5), lights("radio_vol", 5, 5), lights("radio_lev", 3, 3),
        {"engine_noise GUI_on"},
    });
    EXPECT_EQ(sends(), expected);
}

// Checks parts of the list, not the whole: the 800 x 600 entries by position, the display part
// from its first message on, and the weapon and flight options by search.
TEST_F(OptscrTest, SetupOfAHardwareDriver) {
    struct Case {
        int32_t fog_capable, fog, zbuffer;
        std::vector<std::string> display;
    };
    // In the second case fog is asked for but fog_capable is 0, so fogonoff is disabled whatever
    // the pending setting says.
    const Case cases[] = {
        {1, 1, 0, {"rendervidmem GUI_disable", "fogov GUI_enable", "fogonoff GUI_enable", "fogonoff GUI_on",
                   "zbuffering GUI_enable", "zbufferov GUI_disable", "zbuffering GUI_off"}},
        {0, 1, 1, {"rendervidmem GUI_disable", "fogonoff GUI_disable", "fogrendvidov GUI_enable",
                   "zbuffering GUI_enable", "zbufferov GUI_disable", "zbuffering GUI_on"}},
    };
    selected_driver = RENDERER_HW_PRIMARY_NATIVE;
    resolution_table[4] = {};  // no 800 x 600: greyed, covered
    user_settings[CFG_WEAPON_ACCURACY] = 7;
    user_settings[CFG_RADAR_JAMMING] = 6;
    user_settings[CFG_WIND_EFFECTS] = 1;
    for (const Case& c : cases) {
        sends().clear();
        fog_capable = c.fog_capable;
        pending_display_settings.fog = c.fog;
        pending_display_settings.zbuffer = c.zbuffer;
        send1(screen, getsym("setup"));
        const auto& s = sends();
        // Stops the test before the fixed positions below could reach past the end of a short
        // list.
        ASSERT_GE(s.size(), 8u);
        // Entries 4 and 5 follow the four messages for ov512, medium_res and high_res. With the
        // mode missing, super_res is greyed with 1 and its cover ov800 is enabled.
        EXPECT_EQ(std::vector<std::string>(s.begin() + 4, s.begin() + 6),
                  (std::vector<std::string>{"super_res GUI_grayed 1", "ov800 GUI_enable"}));
        const auto display = std::find(s.begin(), s.end(), "rendervidmem GUI_disable");
        ASSERT_NE(display, s.end());
        EXPECT_EQ(std::vector<std::string>(display, display + static_cast<long>(c.display.size())), c.display);
        const auto weapons = std::find(s.begin(), s.end(), "ff_weapons GUI_on");
        ASSERT_NE(weapons, s.end());
        EXPECT_NE(std::find(s.begin(), s.end(), "easy_jamming GUI_on"), s.end());
        // The wind setting is 1, so no_wind must not be switched on. An accuracy of 7 selects
        // ff_weapons, so realistic_weapons has to stay off as well.
        EXPECT_EQ(std::find(s.begin(), s.end(), "no_wind GUI_on"), s.end());
        EXPECT_EQ(std::find(s.begin(), s.end(), "realistic_weapons GUI_on"), s.end());
    }
}

TEST_F(OptscrTest, ChangeOptOverItsTable) {
    auto* data = static_cast<OptscrData*>(object_data(screen));
    struct Case {
        int32_t kind, value;
        UserSetting setting;
        int32_t before, after;
        std::vector<std::string> sent;
    };
    // Kinds 3, 4, 5, 8, 9, 13 and 14 move a setting one step, up for a value of 1 and down for 0.
    // A step past either end changes nothing and sends nothing, while a real step redraws the
    // whole row. Kind 2 takes the value itself as the resolution, and kind 6 turns 4, 5 and 6 into
    // accuracies of 7, 6 and 0.
    const Case cases[] = {
        {3, 1, CFG_EFFECTS_DETAIL, 1, 2, lights("sfx", 5, 2)},
        {3, 1, CFG_EFFECTS_DETAIL, 5, 5, {}},
        {3, 0, CFG_EFFECTS_DETAIL, 1, 1, {}},
        {4, 0, CFG_TEXTURE_DETAIL, 4, 3, lights("tex", 4, 3)},
        {4, 1, CFG_TEXTURE_DETAIL, 4, 4, {}},
        {5, 1, CFG_WORLD_DETAIL, 4, 5, lights("world", 5, 5)},
        {5, 0, CFG_WORLD_DETAIL, 1, 1, {}},
        {6, 4, CFG_WEAPON_ACCURACY, 0, 7, {}},
        {6, 5, CFG_WEAPON_ACCURACY, 0, 6, {}},
        {6, 6, CFG_WEAPON_ACCURACY, 7, 0, {}},
        {6, 9, CFG_WEAPON_ACCURACY, 7, 7, {}},
        {8, 0, CFG_SFX_VOLUME, 1, 0, lights("sound_fx", 5, 0)},
        {8, 0, CFG_SFX_VOLUME, 0, 0, {}},
        {9, 1, CFG_RADIO_VOLUME, 5, 5, {}},
        {9, 0, CFG_RADIO_VOLUME, 5, 4, lights("radio_vol", 5, 4)},
        {13, 0, CFG_SFX_LEVEL, 2, 1, lights("sfx_lev", 3, 2)},
        {13, 1, CFG_SFX_LEVEL, 2, 2, {}},
        {14, 0, CFG_RADIO_LEVEL, 0, 0, {}},
        {14, 1, CFG_RADIO_LEVEL, 0, 1, lights("radio_lev", 3, 2)},
        {2, 3, CFG_RESOLUTION, 3, 3, {}},
        {2, 2, CFG_RESOLUTION, 3, 2, {}},
        {2, 4, CFG_RESOLUTION, 3, 4, {"popup72 GUI_enter"}},
        {2, 7, CFG_RESOLUTION, 3, 3, {}},  // outside the table: nothing
        {2, -1, CFG_RESOLUTION, 3, 3, {}},
        {7, 1, CFG_RESOLUTION, 3, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.value) + " from " + std::to_string(c.before));
        // The setting is written directly and the log cleared afterwards, so what is compared
        // below is the effect of one message.
        user_settings[c.setting] = c.before;
        sends().clear();
        send3(screen, getsym("change_opt"), c.kind, c.value);
        EXPECT_EQ(user_settings[c.setting], c.after);
        // An empty list is a check too: a refused or unknown change must not redraw anything.
        EXPECT_EQ(sends(), c.sent);
    }
    // 800 x 600 is entry 4. The values 7 and -1 that came after it were refused and have left the
    // copy alone.
    EXPECT_EQ(data->sim_copy->width, 800);  // the last resolution taken
    EXPECT_EQ(data->sim_copy->height, 600);
    user_settings[CFG_SFX_VOLUME] = 1;
    send3(screen, getsym("change_opt"), 8, 0);
    // A volume setting of 0 becomes 0.001 and not 0; the first of the five steps gives 0.2.
    EXPECT_FLOAT_EQ(sfx_master_volume, 0.001f);
    send3(screen, getsym("change_opt"), 8, 1);
    EXPECT_FLOAT_EQ(sfx_master_volume, 0.2f);
    user_settings[CFG_SFX_LEVEL] = 0;
    send3(screen, getsym("change_opt"), 13, 1);
    // The step from 0 to 1 takes effect at once, without waiting for opt_done.
    EXPECT_EQ(sound_effects_level, 1);
}

TEST_F(OptscrTest, PendingDisplaySettingsFollowTheDriver) {
    struct Case {
        int32_t driver, zbuffer_capable, kind;
        // A pointer to member, so that one loop can check a different field in each row.
        int32_t PendingDisplaySettings::*field;
        int32_t after;
    };
    // All three fields start at 0 and each message asks for 1, so a 0 here means that the request
    // was not taken. The software renderer gets no z-buffer, and the hardware driver leaves
    // video_memory at 0.
    const Case cases[] = {
        {RENDERER_OWN_SOFTWARE, 0, 11, &PendingDisplaySettings::zbuffer, 0},
        {RENDERER_HW_PRIMARY_D3D, 1, 11, &PendingDisplaySettings::zbuffer, 1},
        {RENDERER_OWN_SOFTWARE, 0, 12, &PendingDisplaySettings::video_memory, 1},
        {RENDERER_HW_PRIMARY_D3D, 1, 12, &PendingDisplaySettings::video_memory, 0},
        {RENDERER_HW_PRIMARY_D3D, 0, 15, &PendingDisplaySettings::fog, 1},
    };
    for (const Case& c : cases) {
        pending_display_settings = {0, 0, 0};
        selected_driver = c.driver;
        zbuffer_capable = c.zbuffer_capable;
        send3(screen, getsym("change_opt"), c.kind, 1);
        EXPECT_EQ(pending_display_settings.*c.field, c.after) << c.kind << " " << c.driver;
    }
}

TEST_F(OptscrTest, ChangeOptOnoffOverItsTable) {
    struct Case {
        int32_t group, item, state;
        UserSetting setting;
        int32_t after;
    };
    // A state of 1 does not store 1 everywhere: unlimited ammunition stores 3 and jamming 6, and
    // the wind and blast buttons are inverted, storing 0 when on. The last two rows name no known
    // item, so the engine noise has to stay at the 0 set by the row before them; the order of the
    // rows matters there.
    const Case cases[] = {
        {6, 0, 1, CFG_UNLIMITED_AMMO, 3},  {6, 0, 0, CFG_UNLIMITED_AMMO, 0},
        {6, 1, 1, CFG_RADAR_JAMMING, 6},   {6, 1, 0, CFG_RADAR_JAMMING, 0},
        {6, 2, 1, CFG_HUD_RADAR, 1},       {6, 3, 1, CFG_TARGET_INFO, 1},
        {7, 0, 0, CFG_EXTRA_STABILITY, 0}, {7, 1, 0, CFG_GROUND_EFFECT, 0},
        {7, 2, 1, CFG_WIND_EFFECTS, 0},    {7, 2, 0, CFG_WIND_EFFECTS, 1},
        {7, 3, 1, CFG_BLAST_EFFECTS, 0},   {7, 3, 0, CFG_BLAST_EFFECTS, 1},
        {7, 4, 1, CFG_REVERSE_THROTTLE, 1}, {10, 0, 0, CFG_ENGINE_NOISE, 0},
        {10, 1, 1, CFG_ENGINE_NOISE, 0},   {8, 0, 1, CFG_ENGINE_NOISE, 0},
    };
    for (const Case& c : cases) {
        send4(screen, getsym("change_opt_onoff"), c.group, c.item, c.state);
        EXPECT_EQ(user_settings[c.setting], c.after) << c.group << " " << c.item << " " << c.state;
    }
    // Unlike the level rows of change_opt, these changes send nothing to the widgets.
    EXPECT_TRUE(sends().empty());
    // Groups 1 to 5 belong to change_opt. They end the program with a message that points to the
    // widget file, where group 8 is just ignored.
    for (int32_t group = 1; group <= 5; ++group) {
        EXPECT_EXIT(send4(screen, getsym("change_opt_onoff"), group, 0, 1), fatal_exit,
                    "Error in Optwidg.dat Button should use optscr_change - not optscr_change_onoff");
    }
}

// The caller passes in the message, so the stop names the function that needed the data. A region
// of another class and object 0 are both refused. For a real options screen the text goes unused.
TEST_F(OptscrTest, OnlyAnOptionsScreenHasItsData) {
    const int32_t plain = new_object(class_sregion);
    EXPECT_EXIT(optscr_data_or_stop(plain, "Optscr_apply_options: bad DATA return"), fatal_exit,
                "Optscr_apply_options: bad DATA return");
    EXPECT_EXIT(optscr_data_or_stop(0, "Optscr_reset: invalid DATA return"), fatal_exit,
                "Optscr_reset: invalid DATA return");
    EXPECT_NE(optscr_data_or_stop(screen, "x"), nullptr);
}

TEST_F(OptscrTest, OpeningByGameMode) {
    const int32_t page = new_object(class_sregion);  // stands for the page
    // Gives the symbol optgui an object as its value, so that there is a page for options_screen
    // to enter.
    getsym("optgui")->value = make_object_value(page);
    struct Case {
        int32_t mode, panel;
        int32_t request, previous;
    };
    // Mode 1 needs no mode switch and mode 2 requests 8; both record themselves as the previous
    // mode. Modes 3 and 5, and any mode while the cockpit panel is shown, record nothing and
    // request nothing.
    const Case cases[] = {{1, 0, 0, 1}, {2, 0, 8, 2}, {3, 0, 0, -1}, {5, 0, 0, -1}, {2, 1, 0, -1}, {1, 1, 0, -1}};
    for (const Case& c : cases) {
        game_update = c.mode;
        cockpit_panel_shown = c.panel;
        mode_change_flag = 0;
        // -1 is not a mode, so it shows whether options_screen recorded one.
        options_snapshot.previous_mode = -1;
        user_settings[CFG_EFFECTS_DETAIL] = 4;
        pending_display_settings.fog = 0;
        options_screen();
        EXPECT_EQ(mode_change_flag, c.request) << c.mode << " " << c.panel;
        EXPECT_EQ(options_snapshot.previous_mode, c.previous);
        EXPECT_EQ(options_snapshot.effects_detail, 4);  // the snapshot is taken in every case
        EXPECT_EQ(pending_display_settings.fog, user_settings[CFG_FOG]);
    }
    // The last case left the panel shown. It is closed so that the unknown mode 7 is the only
    // thing out of order in the call below.
    cockpit_panel_shown = 0;
    game_update = 7;
    EXPECT_EXIT(options_screen(), fatal_exit, "options_screen: dodgy game update <7>");
}

TEST_F(OptscrTest, DoneWithoutChangesOnlyRewritesTheConfiguration) {
    options_screen();
    // Removed first, so that a file with content afterwards must have been written by opt_done.
    std::filesystem::remove(dir.path() / "user" / "vrtkcfgs.dat");
    // The argument says how the page is left: 1 is done, 2 is apply and 3 is cancel.
    send2(screen, getsym("opt_done"), 1);
    EXPECT_FALSE(configs_file().empty());
    EXPECT_EQ(game_update, 1);
    EXPECT_EQ(mode_change_flag, 0);
}

TEST_F(OptscrTest, CancelFromFlightRestoresTheEntryState) {
    game_update = 2;
    options_screen();
    ASSERT_EQ(mode_change_flag, 8);
    // No mode switch runs in the test, so its result is set by hand: mode 1 with the request
    // cleared, while the snapshot still holds 2 as the mode to go back to.
    game_update = 1;  // the mode switch opened the page over flight
    mode_change_flag = 0;
    send3(screen, getsym("change_opt"), 2, 4);
    send3(screen, getsym("change_opt"), 3, 1);
    auto* data = static_cast<OptscrData*>(object_data(screen));
    ASSERT_EQ(data->sim_copy->width, 800);
    send2(screen, getsym("opt_done"), 3);
    // Both records of the resolution have to go back, the setting to 3 and the width in sim_copy
    // to 640; otherwise the two would disagree.
    EXPECT_EQ(user_settings[CFG_RESOLUTION], 3);
    EXPECT_EQ(user_settings[CFG_EFFECTS_DETAIL], 1);
    EXPECT_EQ(data->sim_copy->width, 640);
    EXPECT_EQ(game_update, 2);
    // 9 is the request for returning to flight with the old display. The apply test below expects
    // 10 when the display has changed.
    EXPECT_EQ(mode_change_flag, 9);
}

// Cancel puts back what the detail buttons applied at once, not only their
// numbers: the texture detail's reductions and reload requests and the
// effects detail's ground switch.
TEST_F(OptscrTest, CancelPutsBackWhatTheDetailOptionsApplied) {
    // SetUp leaves every renderer without a driver, so the selected one is given the fake.
    renderer_drivers[RENDERER_OWN_SOFTWARE] = &soft_.driver;
    selected_driver = RENDERER_OWN_SOFTWARE;
    user_settings[CFG_EFFECTS_DETAIL] = 1;
    user_settings[CFG_TEXTURE_DETAIL] = 4;
    const DetailEffects start = {0, 0, 0, 0, 0, 0, 0};
    // Sets all effects to 0 before options_screen records the entry state, so any other value
    // later on comes from the buttons.
    restore_detail_effects(start);
    options_screen();
    // Takes the texture detail from 4 down to 2 and, on the next line, the effects detail from 1
    // up to 4. The ASSERTs below confirm that this really switched something on; otherwise the
    // checks after cancel could pass without any restoring.
    for (int i = 0; i < 2; ++i) send3(screen, getsym("change_opt"), 4, 0);
    for (int i = 0; i < 3; ++i) send3(screen, getsym("change_opt"), 3, 1);
    const DetailEffects changed = current_detail_effects();
    ASSERT_EQ(changed.reduced_ground_textures, 1);
    ASSERT_EQ(changed.ground_texture_reload, 1);
    ASSERT_EQ(changed.load_time_texture_reduction, 1);
    ASSERT_EQ(changed.texture_detail, 1);
    ASSERT_EQ(changed.ground_detail_switch, 1);
    send2(screen, getsym("opt_done"), 3);
    EXPECT_EQ(user_settings[CFG_TEXTURE_DETAIL], 4);
    EXPECT_EQ(user_settings[CFG_EFFECTS_DETAIL], 1);
    const DetailEffects after = current_detail_effects();
    EXPECT_EQ(after.reduced_ground_textures, 0);
    EXPECT_EQ(after.ground_texture_reload, 0) << "no reload is left asked for";
    EXPECT_EQ(after.texture_reduction_mode, 0);
    EXPECT_EQ(after.texture_reload, 0);
    EXPECT_EQ(after.load_time_texture_reduction, 0);
    EXPECT_EQ(after.texture_detail, 0) << "pictures load at full detail again";
    EXPECT_EQ(after.ground_detail_switch, 0);
}

// A page entered without opt_enter (straight from a GUI file) goes back to
// the front end, never to game mode 0.
TEST_F(OptscrTest, LeavingAPageNotOpenedByOptEnterStaysInTheFrontEnd) {
    for (int32_t how : {1, 3}) {
        // Reset in each round, so that leaving by done cannot prepare the ground for cancel.
        reset_controls_state();
        game_update = 1;
        send2(screen, getsym("opt_done"), how);
        EXPECT_EQ(game_update, 1) << how;
        EXPECT_EQ(mode_change_flag, 0) << how;
    }
}

// The options' weapon choices reach the realism settings the game reads.
TEST_F(OptscrTest, WeaponOptionsReachTheRealismSettings) {
    // No opt_done follows: the change has to be in game_settings as soon as the button's message
    // returns.
    send3(screen, getsym("change_opt"), 6, 4);
    EXPECT_EQ(game_settings[GS_WEAPON_ACCURACY], 7);
    send3(screen, getsym("change_opt"), 6, 5);
    EXPECT_EQ(game_settings[GS_WEAPON_ACCURACY], 6);
    send4(screen, getsym("change_opt_onoff"), 6, 0, 1);
    EXPECT_EQ(game_settings[GS_UNLIMITED_AMMO], 3);
    send4(screen, getsym("change_opt_onoff"), 6, 1, 1);
    EXPECT_EQ(game_settings[GS_RADAR_JAMMING], 6);
    send4(screen, getsym("change_opt_onoff"), 6, 1, 0);
    EXPECT_EQ(game_settings[GS_RADAR_JAMMING], 0);
}

// Tries apply and done, each with a driver that accepts the new screen and one that refuses it.
// When it is accepted, 512 x 384 stays and the request is 10. When it is refused, the setting, the
// sim configuration, the screen's copy and the file must all be back at 640 x 480, and the request
// is 9.
TEST_F(OptscrTest, ApplyReportsTheDisplaySwitchToFlight) {
    struct Case {
        int32_t how;  // done with a change goes on as apply
        int config_ok;
        int32_t request, resolution, sim_width;
    };
    const Case cases[] = {{2, 1, 10, 2, 512}, {2, 0, 9, 3, 640}, {1, 1, 10, 2, 512}, {1, 0, 9, 3, 640}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.how) + " " + std::to_string(c.config_ok));
        user_settings[CFG_RESOLUTION] = 3;
        get_sim_config()->width = 640;
        get_sim_config()->height = 480;
        // The case before may have left 512 behind; this brings the screen's own copy in line with
        // the 640 x 480 just set.
        send1(screen, getsym("reset"));
        game_update = 2;
        options_screen();
        game_update = 1;
        mode_change_flag = 0;
        config_result = c.config_ok;
        send3(screen, getsym("change_opt"), 2, 2);
        send2(screen, getsym("opt_done"), c.how);
        EXPECT_EQ(mode_change_flag, c.request);
        EXPECT_EQ(game_update, 2);
        EXPECT_EQ(user_settings[CFG_RESOLUTION], c.resolution);
        EXPECT_EQ(get_sim_config()->width, c.sim_width);
        EXPECT_EQ(static_cast<OptscrData*>(object_data(screen))->sim_copy->width, c.sim_width);
        const std::string file = configs_file();
        // Finds the second line of the file. line2 is the position after the first newline, and
        // the length below runs up to the next newline, which is left out.
        const size_t line2 = file.find('\n') + 1;
        EXPECT_EQ(file.substr(line2, file.find('\n', line2) - line2),
                  c.sim_width == 512 ? "512 384 16 " : "640 480 16 ");
    }
}

// The page is opened from mode 1, so apply takes over the pending switches but requests no mode
// change.
TEST_F(OptscrTest, ApplyFromTheFrontEndTakesThePendingSwitches) {
    options_screen();
    pending_render_switches.rain = 0;
    pending_display_settings.video_memory = 0;
    pending_display_settings.fog = 0;
    send2(screen, getsym("opt_done"), 2);
    EXPECT_EQ(render_switches.rain, 0);
    EXPECT_EQ(user_settings[CFG_VIDEO_MEMORY], 0);
    EXPECT_EQ(user_settings[CFG_FOG], 0);
    EXPECT_EQ(active_fog, 0);
    // Looks at two bits of the flags and wants 0x40 set and 0x80 clear once video memory is off;
    // the other flags do not matter here.
    EXPECT_EQ(get_sim_config()->screen_flags & 0xC0, 0x40);
    EXPECT_EQ(game_update, 1);
    EXPECT_EQ(mode_change_flag, 0);
}

// The demo page as the front end loads it: every widget setup names exists,
// and every button of the page works.
class DemoOptionsPage : public OptscrTest {
protected:
    static std::string source(const char* name) {
        return test_files::read_file(std::filesystem::path(VORTAK_SOURCE_DIR) / "tools/frontend/gui" / name);
    }
    // Each picture a definition names, as a plain SUR of its area's size.
    void save_pictures(const std::string& text) {
        // The groups are width, height and file name. The area has to start at 0 0 to match, so a
        // record with any other origin would get no picture.
        const std::regex bitmap(R"(Bitmap \S+ \(:area 0 0 (\d+) (\d+) :file ([^\s)]+)\))");
        for (std::sregex_iterator it(text.begin(), text.end(), bitmap), end; it != end; ++it) {
            const imagekit::Picture picture(std::stoi((*it)[1]), std::stoi((*it)[2]), {90, 90, 90, 255});
            save_sur((*it)[3], picture);
        }
    }
    // A mouse event on the widget of that name, inside its area.
    static void press(const std::string& name, int32_t number) {
        const int32_t id = gui_named_object(name.c_str());
        // In a helper, ASSERT returns from press alone. The test is marked as failed but goes on
        // with the next button.
        ASSERT_NE(id, 0) << name;
        const GuiRect& area = region_data(id)->area;
        event(id, number, area.x + 1, area.y + 1);
    }
    // A full mouse press as three events. The OnOff switches below are sent the click event alone.
    static void click(const std::string& name) {
        press(name, GUI_EV_LBUTTON_DOWN);
        press(name, GUI_EV_LBUTTON_UP);
        press(name, GUI_EV_LBUTTON_CLK);
    }
    // The names of the records of a class in a definition text.
    static std::vector<std::string> records_of(const std::string& text, const std::string& class_name) {
        std::vector<std::string> names;
        // The class name must stand at the start of a line, so the same word inside another record
        // is not taken. That start is group 1, which makes the record's name group 2.
        const std::regex record("(^|\n)" + class_name + " (\\S+) \\(");
        for (std::sregex_iterator it(text.begin(), text.end(), record), end; it != end; ++it)
            names.push_back((*it)[2]);
        return names;
    }
};

TEST_F(DemoOptionsPage, EveryNameResolvesAndEveryButtonWorks) {
    // optgui.txt gets its header and closing Paths line here, while optw.dat is used as it stands.
    const std::string screens = "KVRPC 5\n" + source("screens/optgui.txt") + "Paths 0 1\n";
    const std::string widgets = source("optw.dat");
    test_files::write_file(dir.path() / "gui" / "screens.dat", screens);
    test_files::write_file(dir.path() / "gui" / "optw.dat", widgets);
    // The pictures are written before GUI_load reads the definitions that name them.
    save_pictures(screens);
    save_pictures(widgets);
    // The tip and the click the page's regions name (no font, no sample here).
    test_files::write_file(dir.path() / "gui" / "extras.dat",
                           "KVRPC 5\nsToolTip tips (:area 0 0 200 14 :text_buf 80 :delay 40)\n"
                           "Sound click (:file click.wav)\nPaths 0 1\n");
    // Loaded ahead of the page, whose regions refer to the tip and the sound by name.
    send3(manager, getsym("GUI_load"), reinterpret_cast<intptr_t>("extras.dat"), 0);
    send3(manager, getsym("GUI_load"), reinterpret_cast<intptr_t>("screens.dat"), 0);
    const int32_t page = gui_named_object("optgui");
    ASSERT_NE(page, 0);
    ASSERT_NE(gui_named_object("popup72"), 0);

    game_update = 1;
    options_screen();  // enters the page, whose entry runs setup
    EXPECT_EQ(options_snapshot.previous_mode, 1);
    for (const char* name : {"ov512", "medium_res", "high_res", "ov800", "super_res", "rendervidmem", "fogonoff",
                             "fogov", "fogrendvidov", "zbuffering", "zbufferov", "realistic_weapons",
                             "easy_weapons", "ff_weapons", "unlimited_ammo", "easy_jamming", "hud_radar",
                             "display_target", "extra_stability", "extra_ground_effect", "no_wind",
                             "no_blast_effects", "reverse_collective", "engine_noise"})
        EXPECT_NE(gui_named_object(name), 0) << name;
    for (const char* row : {"sfx", "tex", "world", "sound_fx", "radio_vol", "sfx_lev", "radio_lev"}) {
        // Rows with "lev" in their name have 3 lights, tex has 4 and the others 5, the same counts
        // as in the setup test.
        const int count = std::string(row).find("lev") != std::string::npos ? 3 : std::string(row) == "tex" ? 4 : 5;
        for (int i = 1; i <= count; ++i)
            EXPECT_NE(gui_named_object((row + std::to_string(i)).c_str()), 0) << row << i;
    }
    // The page is itself the options screen object, so the messages from its buttons reach the
    // code that the tests above call directly.
    EXPECT_EQ(class_optscr, object_record(page)->object_class);

    // Every switch clicked on and off, every step pressed; the detail steps move the settings.
    const auto before = user_settings;
    for (const std::string& name : records_of(widgets, "OnOff")) {
        press(name, GUI_EV_LBUTTON_CLK);
        press(name, GUI_EV_LBUTTON_CLK);
    }
    for (const std::string& name : records_of(widgets, "State3"))
        if (name.rfind("opt_", 0) != 0) click(name);  // leaving comes last
    EXPECT_NE(user_settings, before);
    click("popup72");  // closes the pop-up
    for (const char* leave : {"opt_apply", "opt_ok", "opt_cancel"}) {
        // Each of the three buttons leaves the page, so it has to be opened anew in every round.
        options_screen();
        click(leave);
        EXPECT_EQ(game_update, 1) << leave;
    }
    EXPECT_FALSE(configs_file().empty());
}

}  // namespace
