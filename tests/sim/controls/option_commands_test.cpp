// Option commands and the options summary file.
#include <sys/resource.h>

#include <csignal>

#include "controls_fixture.h"
#include "sim/common/game_settings.h"

namespace {

using controls_test::ControlsFixture;

// Checks that option commands change the right entries of user_settings, that the weapon commands
// also reach game_settings, and that write_ini_options puts the current values into Vortak.Ini.
// The tests send command numbers through options_menu_command or ctrl_option_key, then read the
// globals or the file back. Many commands toggle, so a result depends on the value left by earlier
// presses. A separate test at the end covers the menu bar calls, which fit the window to the
// configured screen size.
class OptionCommandsTest : public ControlsFixture {};

// Sends each command once per entry of after_each and compares the value after every press.
// Toggles list two values and plain settings one. The cases share their state: 12001 goes to 3 and
// back to 0, so the last row, which is the same command again, can start from 0.
TEST_F(OptionCommandsTest, CommandsSwitchSingleOptions) {
    struct Case {
        int32_t command;
        int32_t* value;
        std::vector<int32_t> after_each;
    };
    auto& s = user_settings;
    const Case cases[] = {
        {11001, &terrain_detail, {0}},
        {11002, &terrain_detail, {1}},
        {11003, &terrain_detail, {2}},
        {12001, &s[CFG_UNLIMITED_AMMO], {3, 0}},
        {12002, &s[CFG_WEAPON_ACCURACY], {7}},
        {12003, &s[CFG_WEAPON_ACCURACY], {6}},
        {12004, &s[CFG_WEAPON_ACCURACY], {0}},
        {12006, &s[CFG_RADAR_JAMMING], {6, 0}},
        {12007, &s[CFG_HUD_RADAR], {1, 0}},
        {12008, &s[CFG_TARGET_INFO], {1, 0}},
        {12009, &s[CFG_REVERSE_THROTTLE], {1, 0}},
        {13001, &s[CFG_EXTRA_STABILITY], {0, 1}},
        {13002, &s[CFG_GROUND_EFFECT], {0, 1}},
        {13003, &s[CFG_WIND_EFFECTS], {1, 0}},
        {13004, &s[CFG_BLAST_EFFECTS], {1, 0}},
        {12001 + 0x10000, &s[CFG_UNLIMITED_AMMO], {3, 0}},  // taken as 16 bits
    };
    for (const Case& c : cases) {
        std::vector<int32_t> seen;
        for (size_t i = 0; i < c.after_each.size(); ++i) {
            options_menu_command(c.command);
            seen.push_back(*c.value);
        }
        EXPECT_EQ(seen, c.after_each) << c.command;
    }
    const auto before = user_settings;
    const int32_t terrain = terrain_detail;
    // None of these is a known command; 12005, for one, lies between 12004 and 12006. The whole
    // settings array was copied before, so a change to any entry would show.
    for (int32_t other : {0, 12005, 13005, 11004, -1}) options_menu_command(other);
    EXPECT_EQ(user_settings, before);
    EXPECT_EQ(terrain_detail, terrain);
    EXPECT_EQ(abort_question, 0);
    mission_result = 0;
    options_menu_command(101);  // Escape: in flight the abort question
    EXPECT_EQ(abort_question, 1);
    abort_question = 0;
}

// The flight model and the weapons read these from the realism settings.
TEST_F(OptionCommandsTest, WeaponCommandsReachTheRealismSettings) {
    const struct {
        int32_t command;
        GameSetting slot;
        int32_t value;
    } cases[] = {
        {12001, GS_UNLIMITED_AMMO, 3}, {12001, GS_UNLIMITED_AMMO, 0},   {12002, GS_WEAPON_ACCURACY, 7},
        {12003, GS_WEAPON_ACCURACY, 6}, {12004, GS_WEAPON_ACCURACY, 0}, {12006, GS_RADAR_JAMMING, 6},
        {12006, GS_RADAR_JAMMING, 0},
    };
    // 12001 and 12006 toggle, so both have to start from 0 for the first press to give 3 or 6 and
    // the second 0.
    user_settings[CFG_UNLIMITED_AMMO] = 0;
    user_settings[CFG_RADAR_JAMMING] = 0;
    for (const auto& c : cases) {
        // None of the commands stores -1, so one that leaves the slot alone cannot pass on the
        // value written by the case before.
        game_settings[c.slot] = -1;
        options_menu_command(c.command);
        EXPECT_EQ(game_settings[c.slot], c.value) << c.command;
    }
}

TEST_F(OptionCommandsTest, CtrlKeysDoNothingInNetworkFlight) {
    for (int32_t mode : {1, 2, 3}) {
        game_update = mode;
        // 12007 toggles, so without this the second round would end at 0.
        user_settings[CFG_HUD_RADAR] = 0;
        ctrl_option_key(12007, 1);
        EXPECT_EQ(user_settings[CFG_HUD_RADAR], 1) << mode;
    }
    game_update = 5;
    ctrl_option_key(12007, 1);
    ctrl_option_key(12001, 1);
    // Still 1 from the last round of the loop. In mode 5 a toggle that got through would have made
    // it 0, and 12001 would have set the ammunition to 3.
    EXPECT_EQ(user_settings[CFG_HUD_RADAR], 1);
    EXPECT_EQ(user_settings[CFG_UNLIMITED_AMMO], 0);
}

// The whole file as written when none existed. Values have three digits with leading zeros. 003,
// 007, 006 and the 001 of the target info come from the commands the test sends first.
const char* const SUMMARY_DEFAULTS =
    "[Terrain]\n"
    "Detail=000\n"
    "[Options]\n"
    "Unlimited Ammo=003\n"
    "Weapon Accuracy=007\n"
    "Radar Jamming=006\n"
    "Hud Radar=000\n"
    "Display Target Info=001\n"
    "Reverse Throttle=000\n"
    "[Flight Model]\n"
    "Wind Effects=000\n"
    "Blast Effects=000\n"
    "Extra Stability=001\n"
    "Extra Ground Effect=001\n"
    "Building Collisions=001\n"
    "Rotor Strikes=001\n";

TEST_F(OptionCommandsTest, SummaryFileByteForByte) {
    terrain_detail = 0;
    options_menu_command(12001);
    options_menu_command(12002);
    options_menu_command(12006);
    options_menu_command(12008);
    ASSERT_EQ(write_ini_options(), 1);
    EXPECT_EQ(test_files::read_file(user_file("Vortak.Ini")), SUMMARY_DEFAULTS);
    // Two presses of the unlimited-ammunition key: back to 000.
    options_menu_command(12001);
    ASSERT_EQ(write_ini_options(), 1);
    const std::string again = test_files::read_file(user_file("Vortak.Ini"));
    EXPECT_NE(again.find("Unlimited Ammo=000\n"), std::string::npos);
    // Every value takes three digits, so an equal size shows that the line was replaced and none
    // was added.
    EXPECT_EQ(again.size(), std::string(SUMMARY_DEFAULTS).size());
}

// Sections and keys are matched without regard to case or to spaces round the equals sign: "hud
// radar = 1" becomes "Hud Radar=000" in its old place. Missing keys go in after the last key of
// their section, ahead of the blank line, and a missing section goes to the end of the file.
TEST_F(OptionCommandsTest, SummaryKeepsOtherSectionsAndKeys) {
    std::filesystem::create_directories(temp_.path() / "user");
    test_files::write_file(user_file("Vortak.Ini"),
                           "; written by hand\n[Player]\nName=Ace\n\n[options]\nhud radar = 1\nColour=blue\n\n"
                           "[Terrain]\nDetail=2\nFar=9");
    terrain_detail = 1;
    ASSERT_EQ(write_ini_options(), 1);
    EXPECT_EQ(test_files::read_file(user_file("Vortak.Ini")),
              "; written by hand\n[Player]\nName=Ace\n\n"
              "[options]\nHud Radar=000\nColour=blue\nUnlimited Ammo=000\nWeapon Accuracy=000\n"
              "Radar Jamming=000\nDisplay Target Info=000\nReverse Throttle=000\n\n"
              "[Terrain]\nDetail=001\nFar=9\n"
              "[Flight Model]\nWind Effects=000\nBlast Effects=000\nExtra Stability=001\n"
              "Extra Ground Effect=001\nBuilding Collisions=001\nRotor Strikes=001\n");
}

TEST_F(OptionCommandsTest, InterruptedSummaryWriteLeavesTheOldFile) {
    ASSERT_EQ(write_ini_options(), 1);
    const std::string before = test_files::read_file(user_file("Vortak.Ini"));
    options_menu_command(12007);
    // By default this signal ends the process when a write passes the size limit. Ignored, it lets
    // the write fail with an error that write_ini_options can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 40;  // the new file cannot be written whole
    setrlimit(RLIMIT_FSIZE, &small);
    const int written = write_ini_options();
    // Restored before the checks, since the limit applies to every file the process writes. Only
    // the soft limit was lowered, so raising it again needs no privilege.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(test_files::read_file(user_file("Vortak.Ini")), before);
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(temp_.path() / "user")) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);  // no temporary file left behind
}

}  // namespace

#include "dunmoss/app/app_window.h"
#include "dunmoss/app/framework.h"
#include "platform/double.h"
#include "platform/window.h"

namespace {

// The platform double logs the window calls, so each case compares an exact list of calls. The
// window starts at 300 by 200 and has to end at the configured 640 by 480.
TEST(MenuBar, WindowedGameFitsTheClientAreaToTheScreen) {
    double_reset();
    PlatWindowDesc desc{};
    desc.title = "Vortak";
    desc.style = PlatWindowStyle::main;
    desc.client_width = 300;
    desc.client_height = 200;
    main_window.window = plat_create_window(desc);
    ASSERT_NE(main_window.window, nullptr);
    app_hooks.screen_config.width = 640;
    app_hooks.screen_config.height = 480;
    struct Case {
        int32_t flags;
        void (*call)();
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {0, hide_menu_bar, {"set_client_size Vortak 640 480", "set_topmost Vortak 0"}},
        {0, show_menu_bar, {"set_client_size Vortak 640 480", "set_topmost Vortak 0"}},
        {0x2, hide_menu_bar, {}},  // full screen: nothing to fit
        {0x2, show_menu_bar, {}},
    };
    for (const Case& c : cases) {
        app_hooks.screen_config.screen_flags = c.flags;
        // Drops the entries left by the case before, so that the log holds this call alone.
        double_clear_log();
        c.call();
        EXPECT_EQ(double_log(), c.log);
    }
    const PlatRect client = plat_client_rect(main_window.window);
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
    plat_destroy_window(main_window.window);
    // The pointer is global and would otherwise still refer to the destroyed window.
    main_window.window = nullptr;
    double_reset();
}

}  // namespace
