/*
 * Checks how the user's screen modes and settings are read, corrected, written and turned into
 * renderer state. A start goes from a renderer type to a matching registered driver, then to the
 * settings file, or to defaults written on a first run, and from there to the GUI and simulation
 * configurations and the derived globals. Nearly all of this state is global, so the fixture
 * resets it before each test and registers a fake software driver. Tests of one step, such as
 * effects or texture detail, set the globals directly and skip the start.
 */
#include "sim/common/user_config.h"

#include <sys/resource.h>

#include <csignal>
#include <tuple>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/shell/shell_fixture.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/game_settings.h"
#include "sim/shell/game_startup.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/video/movie.h"
#include "sim/common/mode_state.h"

namespace {

using shell_test::fatal_exit;
using shell_test::FakeDriver;

// What the fake software driver reports. It includes 0x470, 0x80 and 0x01 but not 0x08, which the
// effects detail test relies on.
constexpr int32_t SOFT_RENDER_FLAGS = 0x84F1;

class UserConfigTest : public shell_test::UserDirFixture {
protected:
    void SetUp() override {
        UserDirFixture::SetUp();
        block_alloc_setup();
        setup_symbols();
        // These globals outlive a test, so without the reset a renderer or setting chosen by one
        // test would carry over into the next.
        renderer_type = RENDERER_NONE;
        selected_driver = RENDERER_NONE;
        renderer_drivers.fill(nullptr);
        user_settings = USER_SETTINGS_START;
        render_switches = pending_render_switches = RENDER_SWITCHES_START;
        texture_reduction_mode = 0;
        in_flight = 0;
        // The list is emptied before registering, so the fake is the one driver that a search can
        // find.
        graphics_driver_list = nullptr;
        register_graphics_driver(&soft_.driver);
    }
    void TearDown() override {
        // The driver is a member of the fixture; it must leave the global list before its memory
        // goes.
        unregister_graphics_driver(&soft_.driver);
        UserDirFixture::TearDown();
    }
    // The state a start finds, for tables that start several times.
    void SetUp_state() {
        // Unlike SetUp, this leaves a renderer type chosen, since a start with none is fatal.
        renderer_type = RENDERER_OWN_SOFTWARE;
        selected_driver = RENDERER_NONE;
        user_settings = USER_SETTINGS_START;
    }
    ScreenConfig start_config() {
        ScreenConfig c{};
        c.screen_flags = 0x02;  // full screen, kept through set_config
        // Differs from the 640 of the defaults, so a width of 640 afterwards shows that the
        // configuration was really set.
        c.width = 1024;
        return c;
    }
    // The caller sets renderer_type first. The user directory holds no settings file yet, which is
    // what makes this a first run.
    std::string run_first_start() {
        ScreenConfig framework = start_config();
        init_user_configs(&framework);
        framework_ = framework;
        return test_files::read_file(user_file("vrtkcfgs.dat"));
    }

    FakeDriver soft_{SCREEN_TYPE_SOFTWARE, 0x1B25448, SOFT_RENDER_FLAGS, shell_test::usual_modes()};
    ScreenConfig framework_{};
};

// The GUI mode, the simulation mode, then the 22 settings in index order, with a space after each
// number.
const char* const FIRST_RUN_FILE =
    "640 480 16 \n640 480 16 \n3 1 4 1 0 1 1 5 2 5 2 1 0 0 0 0 0 1 1 0 0 0 ";

struct OptionCase {
    const char* letters;
    int32_t type;
    int32_t video_memory;
};

// Letters count in either case, and a V after SS turns video memory on. Unknown first letters
// leave the type at none without an error.
TEST_F(UserConfigTest, RendererLettersChooseTheType) {
    const OptionCase cases[] = {
        {"ss", RENDERER_OWN_SOFTWARE, 0}, {"SSV", RENDERER_OWN_SOFTWARE, 1},
        {"sm", RENDERER_SW_MMX, 0},       {"sr", RENDERER_SW_16BIT, 0},
        {"hpn", RENDERER_HW_PRIMARY_NATIVE, 0}, {"hsn", RENDERER_HW_SECONDARY_NATIVE, 0},
        {"hpd", RENDERER_HW_PRIMARY_D3D, 0},    {"Hsd", RENDERER_HW_SECONDARY_D3D, 0},
        {"zdx", RENDERER_NONE, 0},        {"x", RENDERER_NONE, 0},
        {"", RENDERER_NONE, 0},
    };
    for (const OptionCase& c : cases) {
        // Both outputs are reset for each case, or a string that sets nothing would pass or fail
        // on the values of the one before.
        renderer_type = RENDERER_NONE;
        user_settings[CFG_VIDEO_MEMORY] = 0;
        parse_renderer_option(c.letters);
        EXPECT_EQ(renderer_type, c.type) << c.letters;
        EXPECT_EQ(user_settings[CFG_VIDEO_MEMORY], c.video_memory) << c.letters;
    }
}

// The messages are regular expressions, so their brackets are escaped. A missing letter is treated
// like a wrong one.
TEST_F(UserConfigTest, WrongRendererLettersAreFatal) {
    const std::pair<const char*, const char*> cases[] = {
        {"hx", "Expecting S \\(Secondary\\) or P \\(Primary\\) after -aoh on command line"},
        {"h", "Expecting S \\(Secondary\\) or P \\(Primary\\) after -aoh on command line"},
        {"hpx", "Expecting N \\(Native\\) or D \\(D3D\\) after -aohp on command line"},
        {"hs", "Expecting N \\(Native\\) or D \\(D3D\\) after -aohs on command line"},
        {"sx", "Expecting M \\(MMX\\) or R \\(16 bit software\\) or S \\(Tirel Renderer\\)"},
        {"zq", "Expecting S \\(static\\) or G \\(ground\\) or D \\(dynamic\\)"},
    };
    for (const auto& [letters, message] : cases)
        EXPECT_EXIT(parse_renderer_option(letters), fatal_exit, message) << letters;
}

// With just the software driver registered, the other types tried here end in a message naming the
// option; no type and the 16 bit renderer share the "ramp" text.
TEST_F(UserConfigTest, OnlyTheOwnSoftwareRendererFindsADriver) {
    const std::pair<int32_t, const char*> cases[] = {
        {RENDERER_NONE, "Couldn't find Drivers for ramp graphic option"},
        {RENDERER_SW_16BIT, "Couldn't find Drivers for ramp graphic option"},
        {RENDERER_SW_MMX, "Couldn't find Drivers for MMX graphic option"},
        {RENDERER_HW_PRIMARY_D3D, "Couldn't find Drivers for primary d3d graphic option"},
        {RENDERER_HW_SECONDARY_NATIVE, "Couldn't find Drivers for secondary native graphic option"},
    };
    for (const auto& [type, message] : cases) {
        renderer_type = type;
        EXPECT_EXIT(find_renderer_driver(), fatal_exit, message) << type;
    }
    renderer_type = RENDERER_OWN_SOFTWARE;
    EXPECT_EQ(find_renderer_driver(), &soft_.driver);
    // A successful search also records its result: the chosen type, and the driver in that type's
    // slot.
    EXPECT_EQ(selected_driver, RENDERER_OWN_SOFTWARE);
    EXPECT_EQ(renderer_drivers[RENDERER_OWN_SOFTWARE], &soft_.driver);
}

TEST_F(UserConfigTest, HardwareDriverBelowTheMinimumIsFatal) {
    // The flags add up to 0x70. Adding 0x400 below gives 0x470, which is enough to be accepted.
    FakeDriver weak(1, 0x24, 0x10 | 0x20 | 0x40, shell_test::usual_modes());
    register_graphics_driver(&weak.driver);
    renderer_type = RENDERER_HW_PRIMARY_NATIVE;
    EXPECT_EXIT(find_renderer_driver(), fatal_exit,
                "Driver for primary native graphic option reports less than our minimum");
    weak.driver.render_flags |= 0x400;
    EXPECT_EQ(find_renderer_driver(), &weak.driver);
    // The driver is a local variable, and the global list would keep a pointer to it after the
    // test.
    unregister_graphics_driver(&weak.driver);
}

TEST_F(UserConfigTest, FirstRunWritesTheDefaults) {
    renderer_type = RENDERER_OWN_SOFTWARE;
    EXPECT_EQ(run_first_start(), FIRST_RUN_FILE);
    const ScreenConfig* sim = get_sim_config();
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->width, 640);
    EXPECT_EQ(sim->screen_type, SCREEN_TYPE_SOFTWARE);
    // Full screen kept; 0x90 for this renderer, video memory on: 0x80 not 0x40.
    EXPECT_EQ(framework_.screen_flags, 0x02 | 0x90 | 0x2000 | 0x01);
    EXPECT_EQ(sim->screen_flags, framework_.screen_flags);
    EXPECT_EQ(get_gui_config()->render_flags, framework_.render_flags);
    // Type 2 compares with the GUI configuration; on a first run both modes are 640 x 480 x 16, so
    // the simulation record matches it.
    EXPECT_EQ(is_new_config(sim, 2), 0);
    EXPECT_EQ(resolution_table[2].width, 512);
    EXPECT_EQ(resolution_table[4].width, 800);
    EXPECT_EQ(resolution_table[0].width, 0);
    // The defaults belong in the user directory; the data directory must stay untouched.
    EXPECT_FALSE(std::filesystem::exists(data_file("vrtkcfgs.dat")));
}

struct FileCase {
    const char* label;
    const char* contents;
    DisplayMode gui, sim;
    std::array<int32_t, CFG_SETTING_COUNT> settings;
};

// A refused value falls back to its first-run default by itself, but a bad mode is replaced whole:
// 640 480 32 becomes 640 480 16. Numbers after the end or after a garbled word come out as 0
// would. So the first four settings, where 0 is out of range, get 3 1 4 1 and the rest stay 0.
TEST_F(UserConfigTest, FileValuesAreCheckedAsTheyAreRead) {
    const FileCase cases[] = {
        {"as written", "512 384 16\n800 600 16\n4 3 2 5 1 0 0 3 1 4 0 0 7 3 6 1 1 0 0 1 1 1",
         {512, 384, 16}, {800, 600, 16},
         {4, 3, 2, 5, 0, 0, 0, 3, 1, 4, 0, 0, 7, 3, 6, 1, 1, 0, 0, 1, 1, 1}},
        {"out of range", "1280 1024 16\n640 480 32\n9 0 0 6 2 2 5 6 3 9 3 2 5 1 2 2 2 2 2 2 2 2",
         {640, 480, 16}, {640, 480, 16},
         {3, 1, 4, 1, 0, 1, 1, 5, 2, 5, 2, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0}},
        {"truncated", "640 480", {640, 480, 16}, {640, 480, 16},
         {3, 1, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"garbled", "640 480 16\n640 480 16\n3 x 4", {640, 480, 16}, {640, 480, 16},
         {3, 1, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"empty", "", {640, 480, 16}, {640, 480, 16},
         {3, 1, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    renderer_type = RENDERER_OWN_SOFTWARE;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp_state();
        // Written before the start, so that the values are read and no first run takes place.
        test_files::write_file(user_file("vrtkcfgs.dat"), c.contents);
        ScreenConfig framework = start_config();
        init_user_configs(&framework);
        const ScreenConfig* gui = get_gui_config();
        const ScreenConfig* sim = get_sim_config();
        EXPECT_EQ(std::tie(gui->width, gui->height, gui->depth),
                  std::tie(c.gui.width, c.gui.height, c.gui.depth));
        EXPECT_EQ(std::tie(sim->width, sim->height, sim->depth),
                  std::tie(c.sim.width, c.sim.height, c.sim.depth));
        auto expected = c.settings;
        expected[CFG_ZBUFFER] = 0;  // software renderers never z-buffer
        EXPECT_EQ(user_settings, expected);
        // The file is left as it was: only the options rewrite it.
        EXPECT_EQ(test_files::read_file(user_file("vrtkcfgs.dat")), c.contents);
    }
}

// Terrain detail is the world detail less 3, but not below 0: 3 gives 0 and 5 gives 2. A volume
// step is a fifth of full volume, so 3 gives 0.6, while step 0 gives 0.001 and not zero.
TEST_F(UserConfigTest, DerivedValuesFollowTheSettings) {
    renderer_type = RENDERER_OWN_SOFTWARE;
    const struct {
        int32_t world, terrain, volume;
        float master;
    } cases[] = {{1, 0, 0, 0.001f}, {3, 0, 1, 0.2f}, {4, 1, 3, 0.6f}, {5, 2, 5, 1.0f}};
    for (const auto& c : cases) {
        SetUp_state();
        // The volume goes in twice, as the eighth and tenth settings, for effects and radio. The 1
        // and 0 that follow them are the two levels checked below. Both modes stand on one line
        // here, as any white space separates the numbers.
        test_files::write_file(user_file("vrtkcfgs.dat"),
                               "640 480 16 640 480 16 3 1 4 " + std::to_string(c.world) +
                                   " 0 1 1 " + std::to_string(c.volume) + " 1 " +
                                   std::to_string(c.volume) + " 0 1 6 3 6 0 0 1 1 0 0 0");
        ScreenConfig framework = start_config();
        init_user_configs(&framework);
        EXPECT_EQ(terrain_detail, c.terrain);
        EXPECT_FLOAT_EQ(sfx_master_volume, c.master);
        EXPECT_FLOAT_EQ(radio_master_volume, c.master);
        EXPECT_EQ(sound_effects_level, 1);
        EXPECT_EQ(radio_speech_level, 0);
        EXPECT_EQ(game_settings[GS_WEAPON_ACCURACY], GS_EASY);
        EXPECT_EQ(game_settings[GS_UNLIMITED_AMMO], GS_UNLIMITED);
        EXPECT_EQ(game_settings[GS_RADAR_JAMMING], GS_EASY);
    }
    // The getter reads the setting at the time of the call and holds it within 1 to 4, whatever is
    // stored.
    user_settings[CFG_WORLD_DETAIL] = 5;
    EXPECT_EQ(get_world_detail(), 4);
    user_settings[CFG_WORLD_DETAIL] = 0;
    EXPECT_EQ(get_world_detail(), 1);
}

TEST_F(UserConfigTest, FailedRewriteLeavesThePreviousFile) {
    renderer_type = RENDERER_OWN_SOFTWARE;
    const std::string before = run_first_start();
    // Changes a setting, so that a successful save can be told from the old file.
    user_settings[CFG_HUD_RADAR] = 1;
    // Going over the size limit raises this signal, which would end the process by default.
    // Ignored, it lets the write fail with an error that save_user_configs can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered; with the hard limit unchanged, the old value can be put back
    // without special rights.
    small.rlim_cur = 20;  // the new file cannot grow past its first line
    setrlimit(RLIMIT_FSIZE, &small);
    const int saved_ok = save_user_configs();
    // Restored before any check, because the limit holds for every file the process writes, and
    // the second save needs room.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(saved_ok, 0);
    EXPECT_EQ(test_files::read_file(user_file("vrtkcfgs.dat")), before);
    EXPECT_EQ(save_user_configs(), 1);
    EXPECT_NE(test_files::read_file(user_file("vrtkcfgs.dat")), before);
}

TEST_F(UserConfigTest, UnwritableUserDirectoryIsFatal) {
    renderer_type = RENDERER_OWN_SOFTWARE;
    test_files::write_file(temp_.path() / "plain", "x");
    // The user directory now names a plain file, so nothing can be opened beneath it. Unlike
    // permission bits, this also stops a process that runs as root.
    setenv("VORTAK_USER_DIR", (temp_.path() / "plain").c_str(), 1);
    ScreenConfig framework = start_config();
    EXPECT_EXIT(init_user_configs(&framework), fatal_exit,
                "init_user_configs: unable to open vrtkcfgs.dat to write");
}

// The two masks need not cover all bits: a flag in neither of them is not checked.
struct DetailCase {
    int32_t detail;
    int32_t render_on, render_off;  // bits that must be set / clear
    int32_t filter, mipmap, ground;
};

// Details 1 to 3 keep mipmap mode 1 and the ground switch off; 4 and 5 raise the mode to the
// detail's own number and turn the switch on.
TEST_F(UserConfigTest, SoftwareEffectsDetail) {
    selected_driver = RENDERER_OWN_SOFTWARE;
    const DetailCase cases[] = {
        {1, 0x470 | 0x80 | 0x10, 0x01 | 0x08, 1, 1, 0},
        {2, 0x470 | 0x80 | 0x01, 0x08, 1, 1, 0},
        {3, 0x470 | 0x81, 0x08, 1, 1, 0},
        {4, 0x470 | 0x81, 0, 1, 4, 1},  // the driver has no 0x08 to add
        {5, 0x470 | 0x81, 0, 1, 5, 1},
    };
    for (const DetailCase& c : cases) {
        ScreenConfig config{};
        // Both bits are set beforehand, so that a detail which should clear one has something to
        // clear.
        config.render_flags = 0x08 | 0x01;
        // Detail 5 starts from another mipmap mode than the rest and must still end at 5.
        config.mipmap_mode = c.detail == 5 ? 1 : 0;
        user_settings[CFG_EFFECTS_DETAIL] = c.detail;
        pending_render_switches = RENDER_SWITCHES_START;
        apply_render_detail(&soft_.driver, &config);
        EXPECT_EQ(config.render_flags & c.render_on, c.render_on) << c.detail;
        // Bits the driver does not report are left out of the check: for detail 1, 0x09 & 0x84F1
        // leaves 0x01.
        EXPECT_EQ(config.render_flags & c.render_off & SOFT_RENDER_FLAGS, 0) << c.detail;
        EXPECT_EQ(config.filter_mode, c.filter) << c.detail;
        EXPECT_EQ(config.mipmap_mode, c.mipmap) << c.detail;
        EXPECT_EQ(ground_detail_switch, c.ground) << c.detail;
        RenderSwitches expected = RENDER_SWITCHES_START;
        // At each of the five details this driver loses runway lights and cloud shadows; the other
        // switches must keep their start values.
        expected.runway_lights = expected.cloud_shadows = 0;
        EXPECT_EQ(pending_render_switches, expected) << c.detail;
    }
}

TEST_F(UserConfigTest, HardwareEffectsDetail) {
    selected_driver = RENDERER_HW_PRIMARY_D3D;
    // This driver does not report 0x470, yet the results below must contain it: those flags are
    // set whatever the driver says.
    FakeDriver hw(1, 0x04, 0x2000 | 0x08 | 0x4000 | 0x800 | 0x02, shell_test::usual_modes());
    // Detail 1 drops both 0x2000 and 0x08, detail 2 just 0x08, and from 3 on both stay. The mipmap
    // mode grows from 1 through 4 and 8 to 32.
    const DetailCase cases[] = {
        {1, 0x470 | 0x4000 | 0x800 | 0x02, 0x2000 | 0x08, 1, 1, 0},
        {2, 0x470 | 0x6000, 0x08, 2, 4, 0},
        {3, 0x470 | 0x6008, 0, 2, 8, 1},
        {5, 0x470 | 0x6008, 0, 2, 32, 1},
    };
    for (const DetailCase& c : cases) {
        ScreenConfig config{};
        config.render_flags = 0x2000 | 0x08;
        user_settings[CFG_EFFECTS_DETAIL] = c.detail;
        apply_render_detail(&hw.driver, &config);
        EXPECT_EQ(config.render_flags & c.render_on, c.render_on) << c.detail;
        EXPECT_EQ(config.render_flags & c.render_off, 0) << c.detail;
        EXPECT_EQ(config.filter_mode, c.filter) << c.detail;
        EXPECT_EQ(config.mipmap_mode, c.mipmap) << c.detail;
        EXPECT_EQ(ground_detail_switch, c.ground) << c.detail;
    }
    // Checked once after the loop, so these are the switches as detail 5 left them.
    EXPECT_EQ(pending_render_switches,
              (RenderSwitches{1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 5, 1, 1}));
    // An effects detail outside 1..5 leaves flags and switches alone.
    ScreenConfig config{};
    user_settings[CFG_EFFECTS_DETAIL] = 0;
    // Everything is zero beforehand, so any switch that got written would show.
    pending_render_switches = {};
    apply_render_detail(&hw.driver, &config);
    EXPECT_EQ(pending_render_switches, RenderSwitches{});
    EXPECT_EQ(config.filter_mode, 0);
}

// Fog is active when the user wants it and the driver can do it; either one alone gives 0.
TEST_F(UserConfigTest, FogNeedsTheSettingAndTheDriver) {
    selected_driver = 9;  // no renderer: only the fog is worked out
    ScreenConfig config{};
    const int32_t cases[][3] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}};
    for (const auto& c : cases) {
        user_settings[CFG_FOG] = c[0];
        fog_capable = c[1];
        apply_render_detail(&soft_.driver, &config);
        EXPECT_EQ(active_fog, c[2]);
    }
}

// The load_time field is both set before the call and expected after it, since set_texture_detail
// reads that flag but must not change it.
struct TextureCase {
    int32_t detail, mode_before, flight;
    int32_t mode_after, reload, load_time, reduced_ground;
};

// A reload is asked for exactly when the reduction mode changes: 1 to 0 and 2 to 1 need one, 1 to
// 1 does not. In flight, details 1 and 2 give mode 1 and detail 4 gives mode 0. Ground textures
// are reduced at each detail below 4.
TEST_F(UserConfigTest, TextureDetailSwitches) {
    const TextureCase cases[] = {
        {4, 0, 0, 0, 0, 0, 0}, {4, 1, 0, 1, 0, 0, 0}, {4, 1, 1, 0, 1, 0, 0},
        {3, 1, 0, 0, 1, 1, 1}, {2, 0, 0, 0, 0, 1, 1}, {2, 0, 1, 1, 1, 0, 1},
        {1, 2, 1, 1, 1, 0, 1}, {1, 1, 1, 1, 0, 0, 1},
    };
    for (const TextureCase& c : cases) {
        user_settings[CFG_TEXTURE_DETAIL] = c.detail;
        texture_reduction_mode = c.mode_before;
        in_flight = c.flight;
        // Cleared for each case, or a reload asked for earlier would still be seen.
        texture_reload = 0;
        load_time_texture_reduction = c.load_time;
        set_texture_detail();
        EXPECT_EQ(texture_reduction_mode, c.mode_after) << c.detail << c.mode_before << c.flight;
        EXPECT_EQ(texture_reload, c.reload) << c.detail << c.mode_before << c.flight;
        EXPECT_EQ(load_time_texture_reduction, c.load_time);
        EXPECT_EQ(reduced_ground_textures, c.reduced_ground);
    }
    // Ground textures have a reload flag of their own: going from full to reduced at detail 2 must
    // set it.
    reduced_ground_textures = 0;
    ground_texture_reload = 0;
    user_settings[CFG_TEXTURE_DETAIL] = 2;
    set_texture_detail();
    EXPECT_EQ(ground_texture_reload, 1);
    user_settings[CFG_TEXTURE_DETAIL] = 0;
    EXPECT_EXIT(set_texture_detail(), fatal_exit, "set_texture_detail: invalid level <0>");
}

// Type 1 compares with the simulation record and also looks at pending switches and display
// settings; type 2 compares with the GUI record. Other types are fatal.
TEST_F(UserConfigTest, NewConfigComparesWithTheRightRecord) {
    renderer_type = RENDERER_OWN_SOFTWARE;
    run_first_start();
    ScreenConfig other = *get_sim_config();
    EXPECT_EQ(is_new_config(&other, 1), 0);
    EXPECT_EQ(config_differs(&other), 0);
    // One byte far into the description is enough to make a record count as new.
    other.description[63] = 'x';
    EXPECT_EQ(is_new_config(&other, 1), 1);
    EXPECT_EQ(is_new_config(&other, 2), 1);
    other = *get_sim_config();
    pending_render_switches.rain = render_switches.rain ^ 1;
    EXPECT_EQ(is_new_config(&other, 1), 1);
    EXPECT_EQ(is_new_config(&other, 2), 0);  // the GUI ignores pending switches
    // Put back, so that the fog setting is the one remaining difference in the next check.
    pending_render_switches.rain = render_switches.rain;
    pending_display_settings.fog ^= 1;
    EXPECT_EQ(is_new_config(&other, 1), 1);
    EXPECT_EXIT(is_new_config(&other, 3), fatal_exit, "is_new_config: incorrect config type switch <3>");
}

// The vector is allocated once and not destroyed, so it outlives the tests and has to be cleared
// before use.
std::vector<std::string>& manager_log() {
    static auto* lines = new std::vector<std::string>;
    return *lines;
}

// Stands in as the manager's GUI_send method. Arguments arrive as plain integers: the name is a C
// string and the message a symbol, so passing an object id as the name would not give the expected
// text.
intptr_t log_gui_send(int32_t id, intptr_t name, intptr_t message, intptr_t, intptr_t) {
    manager_log().push_back(std::string(reinterpret_cast<const char*>(name)) + " " +
                            reinterpret_cast<const Symbol*>(message)->name);
    return id;
}

// The 800 x 600 overlay is named to the GUI manager by its text name, as
// every send through the manager is.
TEST_F(UserConfigTest, TheOverlayIsNamedToTheManagerByText) {
    // The fixture sets up the allocator and symbols but no objects or world, which the class and
    // the two objects below need.
    setup_objects();
    setup_world();
    ClassRecord* recorder = create_class(sizeof(ClassRecord), "OverlayRecorder", sizeof(BaseData), class_base);
    declare_method(recorder, "GUI_send", 3, log_gui_send);
    // The manager and the overlay must both exist before the start, or there would be nobody to
    // send to and nothing to name.
    gui_manager_id = new_object(recorder);
    getsym("ov800")->value = make_object_value(new_object(recorder));
    manager_log().clear();
    renderer_type = RENDERER_OWN_SOFTWARE;
    ASSERT_NE(gui_manager_object(), 0);
    run_first_start();  // the first run sets the configuration from the driver
    EXPECT_EQ(manager_log(), (std::vector<std::string>{"ov800 GUI_disable"}));  // no texture memory to tell
    // SetUp does not reset this id, so it is cleared here to keep later tests from sending to the
    // recorder.
    gui_manager_id = 0;
}

}  // namespace
