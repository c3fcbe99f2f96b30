// The mission set-up over the demo data: directories per game type and
// area, the fatal texts, the area-changed mark, the terrain made once, the
// ground textures kept or freed, the ground tiling per area and the effect
// shapes. Needs the demo_data target.
#include "sim/weapons/weapon.h"
#include "sim/shell/mission_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "platform/double.h"
#include "sim/environment/moon.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/view_detail.h"
#include "sim/common/game_settings.h"
#include "sim/common/game_setup.h"
#include "sim/missions/mission_placeholder.h"
#include "sim/network/network_placeholder.h"
#include "sim/shell/shell_fixture.h"
#include "sim/common/user_config.h"
#include "sim/environment/time_of_day.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_textures.h"
#include "sim/terrain/terrain.h"
#include "support/graphics.h"
#include "support/gui_classes.h"
#include "tools/imagekit/memory_driver.h"

namespace {

namespace fs = std::filesystem;
using shell_test::fatal_exit;

// Runs setup_game and its helpers over a temporary copy of the demo data. The first three tests
// call lookup helpers directly and need no fixture; the others use MissionSetup, which builds the
// tree, makes it the working directory and then starts the layers that setup_game relies on. Much
// of the state lives in globals such as mission_area, last_setup_area and ground_texture_area,
// which carry over from one setup_game call to the next. Tests therefore set them before a call
// and put back what could reach a later test.
const fs::path DATA = fs::path(VORTAK_SOURCE_DIR) / "data";

TEST(MissionDirectory, PerGameTypeAndArea) {
    struct Case {
        int32_t type, area, network_kind;
        const char* name;
    };
    // Type 16 also depends on the network kind: in area 1, kind 1 gives network\co and kind 2
    // gives mission\co. A type or area without a directory gives an empty name here; it is
    // setup_game that makes such values fatal.
    const Case cases[] = {
        {4, 1, 0, "instact\\co"},     {8, 2, 0, "mission\\me"},      {12, 3, 0, "camp\\ru\\mis"},
        {12, 4, 0, "camp\\utah\\mis"}, {16, 1, 1, "network\\co"},     {16, 1, 2, "mission\\co"},
        {16, 4, 0, "mission\\utah"},   {20, 4, 0, "mission\\utah"},   {25, 2, 0, "mission\\me"},
        {29, 3, 0, "creator\\ru"},     {5, 1, 0, ""},                {0, 4, 0, ""},
        {8, 0, 0, ""},                 {8, 5, 0, ""},                 {-1, -1, 0, ""},
    };
    for (const Case& c : cases) {
        network_game_kind = c.network_kind;
        EXPECT_EQ(mission_directory_name(c.type, c.area), c.name) << c.type << " " << c.area;
    }
    // The kind is a global shared with the other tests, so it goes back to 0.
    network_game_kind = 0;
}

TEST(EffectShapes, SlotsAndSoftwareVariants) {
    struct Case {
        int slot, software;
        const char* name;
    };
    // The second figure asks for the software variant: slot 1 gives hydra2.fsd with 0 and
    // shydra2.fsd with 1. Slots without a shape, and the negative slot, give null.
    const Case cases[] = {{0, 0, "stinger.fsd"}, {1, 0, "hydra2.fsd"}, {1, 1, "shydra2.fsd"}, {2, 0, nullptr},
                          {3, 1, "shel00.fsd"},  {7, 0, "hel04.fsd"},  {11, 0, "FLAME.FSD"},  {18, 1, nullptr},
                          {25, 0, "trail.fsd"},  {28, 0, "BANG.FSD"},  {33, 0, "chaff.FSD"},  {34, 0, nullptr},
                          {-1, 0, nullptr}};
    for (const Case& c : cases) {
        const char* name = effect_shape_name(c.slot, c.software);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr) << c.slot;
        } else {
            ASSERT_NE(name, nullptr) << c.slot;
            EXPECT_STREQ(name, c.name) << c.slot;
        }
    }
}

TEST(GroundTiling, PerArea) {
    struct Case {
        int32_t area;
        bool tiling;
        int page_width, page_height, across, down;
    };
    // The tiles come out 512 square: 2048 / 512 = 4 across and 1024 / 512 = 2 down, while area 4's
    // narrower page holds 2 by 2.
    const Case cases[] = {{1, true, 2048, 1024, 4, 2}, {3, true, 2048, 1024, 4, 2}, {4, true, 1024, 1024, 2, 2}};
    for (const Case& c : cases) {
        // Areas 1 and 3 share one layout, so without this reset a call that did nothing for area 3
        // would still pass.
        set_ground_texture_tiling(0, 0, 0, 0, 0);
        set_area_ground_tiling(c.area);
        EXPECT_EQ(ground_textures.tiling, c.tiling) << c.area;
        EXPECT_EQ(ground_textures.page_width, c.page_width) << c.area;
        EXPECT_EQ(ground_textures.page_height, c.page_height) << c.area;
        EXPECT_EQ(ground_textures.tiles_across, c.across) << c.area;
        EXPECT_EQ(ground_textures.tiles_down, c.down) << c.area;
    }
    // Area 2 keeps the layout it finds.
    set_ground_texture_tiling(1, 512, 512, 256, 256);
    set_area_ground_tiling(2);
    EXPECT_TRUE(ground_textures.tiling);
    EXPECT_EQ(ground_textures.page_width, 512);
    // A 512 page with 256 tiles gives 512 / 256 = 2 across, the layout set just before.
    EXPECT_EQ(ground_textures.tiles_across, 2);
}

// The game's start-up as far as the set-up needs it, in a tree made of the
// demo data: the shapes, the sky and view detail texts, the sky textures
// beside the ground of areas 1, 3 and 4, and the whole demo ground in
// area 4.
class MissionSetup : public ::testing::Test {
protected:
    // The order matters: the tree must be complete and current before the file layer starts, and
    // the file layer must be up before the shapes and data texts are read. The globals that
    // setup_game compares against are reset last.
    void SetUp() override {
        // A failed assertion here leaves SetUp, and the test body is then not run.
        ASSERT_TRUE(fs::exists(DATA / "data" / "t_lev_s.dat")) << "build the demo_data target first";
        const fs::path& t = temp_.path();
        for (const char* dir : {"data", "shapes/co", "terrain/co", "terrain/ru", "terrain/utah", "mission/utah",
                                "mission/co", "mission/ru"})
            fs::create_directories(t / dir);
        // The shapes directory also holds the co subdirectory, which copy_file cannot copy, so
        // only regular files are taken.
        for (const auto& e : fs::directory_iterator(DATA / "shapes"))
            if (e.is_regular_file()) fs::copy_file(e.path(), t / "shapes" / e.path().filename());
        for (const auto& e : fs::directory_iterator(DATA / "shapes/co"))
            if (e.is_regular_file()) fs::copy_file(e.path(), t / "shapes/co" / e.path().filename());
        for (const char* name : {"skytex.dat", "gamecol.dat", "t_lev_s.dat", "weaponry.dat", "wattrib.dat", "wattribh.dat"})
            fs::copy_file(DATA / "data" / name, t / "data" / name);
        for (const auto& e : fs::directory_iterator(DATA / "terrain/utah"))
            fs::copy_file(e.path(), t / "terrain/utah" / e.path().filename());
        // Areas 1 and 3 borrow the sky, sun and moon textures of area 4. This is enough for
        // setup_game to run in them, although their directories hold no ground files.
        for (const char* area : {"co", "ru"})
            for (const char* name : {"cloud.sur", "skytop.sur", "sun.sur", "moon0.sur", "moon1.sur", "moon2.sur",
                                     "moon3.sur"})
                fs::copy_file(DATA / "terrain/utah" / name, t / "terrain" / area / name);
        // Remembered before the change so that TearDown can return to it; the relative names used
        // below resolve inside the temporary tree.
        previous_ = fs::current_path();
        fs::current_path(t);
        // A static local is initialised once per process, so the symbols and trig tables are made
        // for the first test only and stay for the others. The rest of SetUp runs again for each
        // test.
        static const bool ready = (setup_symbols(), setup_symbol_t(), setup_trig_tables(), true);
        (void)ready;
        gui_classes::retire({class_mission});
        double_reset();
        block_alloc_setup();
        ASSERT_EQ(fileio_setup(), 1);
        setup_objects();
        setup_world();
        ASSERT_EQ(init_Mission_class(), 1);  // setup_game makes the mission object
        ASSERT_EQ(setup_data_directories(), 1);
        init_global_lists();
        test_graphics::reset_3d();
        test_graphics::project_640x480();
        init_view();
        imagekit::install_memory_driver();
        imagekit::memory_driver() = {};
        setup_shape("shapes");
        read_sky_params("skytex.dat", data_path);
        read_sky_colours("gamecol.dat", data_path);
        read_view_detail_file("t_lev_s.dat", data_path);
        read_weaponry();  // the rows the ground weapon tables name
        selected_driver = RENDERER_OWN_SOFTWARE;
        network_game_kind = 0;
        difficulty_level = 2;
        mission_area = 0;
        // Minus one means that no area was set up before, so the first setup_game of a test does
        // not count as a change of area.
        last_setup_area = -1;
        area_changed = 0;
        ground_texture_area = 0;
    }
    // Surfaces are freed while the driver of the test is still installed, and the file layer
    // closes after the scene data has gone.
    void TearDown() override {
        weapon_data.clear();
        free_sky(1);
        free_sun(1);
        free_moon(1);
        clear_view();
        free_all_surfaces();
        install_null_driver();
        fileio_tidyup();
        // The file layer freed every path object: none may be kept.
        set_shape_dir(nullptr);
        set_shape_texture_dir(nullptr);
        set_terrain_path(nullptr);
        set_ground_texture_path(nullptr);
        mission_path = nullptr;
        fs::current_path(previous_);
    }
    // Google Test makes a new fixture object for each test, so each gets its own tree. The member
    // outlives TearDown, which has left the directory by the time it is destroyed.
    test_files::TempDir temp_{"mission_setup"};
    fs::path previous_;
};

TEST_F(MissionSetup, FatalWeatherTypeAndArea) {
    struct Case {
        int32_t area, weather, type;
        const char* message;
    };
    // Each row has one bad figure and two good ones, so the message can only come from the check
    // for that figure. Weather is refused at both ends, at -1 and at 8.
    const Case cases[] = {
        {4, 8, 20, "Incorrect weather type <8> in setup_game"},
        {4, -1, 20, "Incorrect weather type <-1> in setup_game"},
        {4, 0, 5, "Incorrect game_type <5> in setup_game"},
        {4, 0, 0, "Incorrect game_type <0> in setup_game"},
        {0, 0, 20, "Incorrect area <0> in setup_game"},
        {5, 0, 8, "Incorrect area <5> in setup_game"},
    };
    // Each call runs in a child process, so nothing a failed set-up changed reaches the next row.
    for (const Case& c : cases)
        EXPECT_EXIT(setup_game(c.area, c.weather, nullptr, c.type, 1200), fatal_exit, c.message) << c.message;
}

TEST_F(MissionSetup, StateOfOneMission) {
    setup_game(4, 1, nullptr, 20, 1230);
    EXPECT_EQ(mission_weather, 1);
    // The start time is given as hours and minutes, 1230 for half past twelve, and kept at 6000
    // units a minute: 750 minutes * 6000 = 4500000.
    EXPECT_EQ(mission_start_time, (30 + 60 * 12) * 6000);
    EXPECT_EQ(mission_area, 4);
    EXPECT_EQ(game_type, 20);
    EXPECT_EQ(mission_type, 24);
    EXPECT_STREQ(world_file_name, "DA2.dat");
    ASSERT_NE(mission_path, nullptr);
    // The path keeps the backslash of the directory name and gains a closing slash.
    EXPECT_EQ(mission_path->dir, "mission\\utah/");
    ASSERT_NE(terrain_path(), nullptr);
    EXPECT_EQ(terrain_path()->dir, "terrain\\utah/");
    EXPECT_EQ(world_list(), global_lists[2]);
    EXPECT_EQ(terrain_set_up, 1);
    EXPECT_EQ(terrain_area, 4);
    // The software names are asked for because SetUp selects the software renderer. A slot without
    // a name must stay empty, and every named slot must have its shape loaded.
    for (int slot = 0; slot < EFFECT_SHAPE_SLOTS; ++slot)
        EXPECT_EQ(effect_shapes[static_cast<size_t>(slot)] != nullptr, effect_shape_name(slot, 1) != nullptr) << slot;
    EXPECT_NE(get_shape("invis.fsd"), nullptr);
}

TEST_F(MissionSetup, CloudShadowsNeedTheirSwitchAndFog) {
    struct Case {
        int32_t switch_on, fog, pending;
    };
    // Both the switch and fog are needed; either one alone leaves the shadows pending at 0 and
    // asks for no rebuild of the ground mesh.
    const Case cases[] = {{1, 1, 1}, {0, 1, 0}, {1, 0, 0}};
    // The whole set of switches is saved, since the loop changes a global that other tests read.
    const RenderSwitches kept = render_switches;
    for (const Case& c : cases) {
        render_switches.cloud_shadows = c.switch_on;
        active_fog = c.fog;
        // Cleared for each row, or the request raised by the first row would still stand in the
        // second.
        tod.pending_cloud_shadows = 0;
        ground_mesh.rebuild_request = false;
        setup_game(4, 1, nullptr, 20, 1200);
        EXPECT_EQ(tod.pending_cloud_shadows, c.pending) << c.switch_on << c.fog;
        EXPECT_EQ(ground_mesh.rebuild_request, c.pending != 0) << c.switch_on << c.fog;
    }
    render_switches = kept;
    active_fog = 0;
    tod.pending_cloud_shadows = 0;
}

TEST_F(MissionSetup, AreaMarkTerrainOnceAndTexturesKeptForTheSameArea) {
    struct Step {
        int32_t area;
        int32_t loaded_before;  // ground textures standing loaded before the set-up
        int32_t mark;           // area-changed mark afterwards (cleared before each)
        int32_t loaded_after;
    };
    // Going from area 4 to 3 sets the mark and drops the loaded textures to 0; repeating area 3
    // leaves the mark clear and keeps them at 3. The very first step has no area before it and
    // sets no mark.
    const Step steps[] = {{4, 0, 0, 0}, {4, 4, 0, 4}, {3, 4, 1, 0}, {3, 3, 0, 3}, {1, 3, 1, 0}, {1, 0, 0, 0}};
    const int16_t* heights = nullptr;
    for (const Step& s : steps) {
        area_changed = 0;
        // Planted by hand, because setup_game only keeps or drops ground textures and loads none
        // itself: the first step ends at 0.
        ground_texture_area = s.loaded_before;
        setup_game(s.area, 0, nullptr, 8, 1200);
        EXPECT_EQ(area_changed, s.mark) << s.area;
        EXPECT_EQ(ground_texture_area, s.loaded_after) << s.area;
        EXPECT_EQ(last_setup_area, s.area);
        // The terrain buffers are made at the first set-up only.
        if (heights == nullptr) heights = terrain.window.heights;
        // The pointer is compared, not the heights, since the buffer must be the same one after a
        // change of area.
        EXPECT_EQ(terrain.window.heights, heights) << s.area;
    }
    // No textures were really loaded, so the planted value must not outlast the test.
    ground_texture_area = 0;
}

TEST_F(MissionSetup, StartupGroundLoadsTheAreaOnce) {
    // This must come before setup_game, while mission_area is still the 0 that SetUp stored.
    EXPECT_EXIT(vortak_startup_ground(0), fatal_exit, "no mission area in vortak_startup_ground");
    setup_game(4, 0, nullptr, 20, 1200);
    const int32_t camera = new_object(class_base);
    // The camera stands 64 grid steps in on both axes, and the viewer position checked below must
    // follow it.
    base_data(camera)->x = base_data(camera)->z = 64 * terrain.spacing;
    // Raised so that finding it at 0 afterwards shows that a load took place.
    ground_texture_reload = 1;
    EXPECT_EQ(vortak_startup_ground(camera), 4);
    EXPECT_EQ(ground_texture_reload, 0);
    EXPECT_EQ(ground_textures.page_width, 1024);
    EXPECT_EQ(terrain.viewer_x, 64 * terrain.spacing);
    // Loaded: a second call sets nothing up.
    ground_texture_reload = 1;
    EXPECT_EQ(vortak_startup_ground(camera), 4);
    // The request is still standing, which shows that the second call returned the area without
    // loading again.
    EXPECT_EQ(ground_texture_reload, 1);
    ground_texture_reload = 0;
    free_terrain();
    ground_texture_area = 0;
}

}  // namespace
