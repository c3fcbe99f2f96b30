/*
 * Runs the game's start-up steps inside a temporary current directory: finding the data
 * directories, making the global lists and loading the fonts for the screen width. Directories and
 * fonts must be on disk before make_dirs() runs the setup, because paths are given only to what
 * exists at that moment. The paths, lists and loaded fonts are global and outlive a test.
 */
#include "sim/common/game_setup.h"

#include <unistd.h>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/font.h"
#include "dunmoss/runtime/alloc.h"
#include "sim/shell/shell_fixture.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"

namespace {

using shell_test::fatal_exit;
namespace fs = std::filesystem;

// The game's fonts, made by our font builder.
const fs::path repo_fonts = fs::path(VORTAK_SOURCE_DIR) / "data/fonts";

class GameSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp_.path().empty());
        // TearDown returns here before temp_ is destroyed, so the directory being removed is no
        // longer the current one.
        old_dir_ = fs::current_path();
        fs::current_path(temp_.path());
        block_alloc_setup();
    }
    void TearDown() override {
        fileio_tidyup();
        fs::current_path(old_dir_);
    }
    // An empty list creates nothing and just runs the setup, for tests that have already filled
    // the fonts directory.
    void make_dirs(std::initializer_list<const char*> names) {
        for (const char* n : names) fs::create_directories(temp_.path() / n);
        fileio_setup();
        setup_data_directories();
    }
    void copy_fonts(std::initializer_list<const char*> names) {
        fs::create_directories(temp_.path() / "fonts");
        for (const char* n : names)
            fs::copy_file(repo_fonts / (std::string(n) + ".ufn"),
                          temp_.path() / "fonts" / (std::string(n) + ".ufn"),
                          fs::copy_options::overwrite_existing);
    }

    test_files::TempDir temp_{"game_setup"};
    fs::path old_dir_;
};

TEST_F(GameSetupTest, DirectoriesThatExistGetPaths) {
    make_dirs({"gui", "data", "iom", "Video"});
    EXPECT_NE(gui_path, nullptr);
    EXPECT_NE(data_path, nullptr);
    EXPECT_NE(iom_path, nullptr);
    EXPECT_NE(video_path, nullptr);  // names match without regard to case
    EXPECT_EQ(wavs_path, nullptr);
    EXPECT_EQ(runway_path, nullptr);
}

TEST_F(GameSetupTest, NoVideoDirectoryMeansNoVideos) {
    make_dirs({"gui"});
    EXPECT_EQ(video_path, nullptr);
}

TEST_F(GameSetupTest, GlobalListsAndSelection) {
    EXPECT_EQ(init_global_lists(), 1);
    // List 1 is the current one straight after init.
    EXPECT_EQ(world_list(), global_lists[1]);
    for (int n : {2, 3, 4}) {
        EXPECT_EQ(select_global_list(n), 1);
        EXPECT_EQ(world_list(), global_lists[static_cast<size_t>(n)]);
    }
    // These calls also answer 1, so the return value does not tell whether the selection changed.
    // List 4 is still current from the loop above.
    for (int n : {0, 5, -1}) {
        EXPECT_EQ(select_global_list(n), 1);
        EXPECT_EQ(world_list(), global_lists[4]);  // other values do nothing
    }
    for (int n = 1; n <= 4; ++n) EXPECT_NE(global_lists[static_cast<size_t>(n)], nullptr);
}

TEST_F(GameSetupTest, FontsByScreenWidth) {
    ASSERT_TRUE(fs::is_directory(repo_fonts));
    fs::create_directories(temp_.path() / "fonts");
    for (const auto& entry : fs::directory_iterator(repo_fonts))
        fs::copy_file(entry.path(), temp_.path() / "fonts" / entry.path().filename());
    // This comes after the copying, so that the setup finds the fonts directory.
    make_dirs({});
    graphics_state.config.width = 640;
    EXPECT_EQ(load_fonts(), 1);
    EXPECT_STREQ(main_font_name, "hudfont");
    EXPECT_STREQ(blue_font_name, "fontn");
    for (const char* name : {"hudfont", "fontm", "vkf12y", "vkf12g", "fonts", "fontn", "pradar",
                             "vkfred16", "vkf6", "vkf6r"})
        EXPECT_EQ(font_loaded(name), 1) << name;
    EXPECT_EQ(current_font, find_font("hudfont")->font);
    // The narrower screen takes the smaller set, and the current font follows the new main font.
    graphics_state.config.width = 320;
    EXPECT_EQ(load_fonts(), 1);
    EXPECT_STREQ(main_font_name, "vkf6");
    EXPECT_STREQ(white_font_name, "vkf6w");
    EXPECT_EQ(current_font, find_font("vkf6")->font);
}

// Fonts an earlier test loaded are found by name: forget them.
void forget_fonts() {
    for (const char* name : {"hudfont", "fontm", "vkf12y", "vkf12g", "fonts", "fontn", "pradar",
                             "vkfred16", "vkf6", "vkf6r"})
        free_font(name);
}

TEST_F(GameSetupTest, MissingFontsAreFatal) {
    graphics_state.config.width = 640;
    // Done before the death tests so that each child starts without these fonts. A font still in
    // memory would be found by name, and its missing file would go unnoticed.
    forget_fonts();
    EXPECT_EXIT(
        {
            make_dirs({"fonts"});
            load_fonts();
        },
        fatal_exit, "Unable to load font from .*/fonts/");
    // Each child loses its memory changes on exit, but its files stay in the shared temporary
    // directory. The third case therefore meets the fonts copied here, which is why copy_fonts()
    // overwrites. The first font not copied, vkf12g, is the one named.
    EXPECT_EXIT(
        {
            copy_fonts({"hudfont", "fontm", "vkf12y"});
            make_dirs({});
            load_fonts();
        },
        fatal_exit, "Unable to load font vkf12g.ufn from .*/fonts/");
    // Everything up to pradar is there, so loading gets as far as that font, which has a message
    // of its own.
    EXPECT_EXIT(
        {
            copy_fonts({"hudfont", "fontm", "vkf12y", "vkf12g", "fonts", "fontn"});
            make_dirs({});
            load_fonts();
        },
        fatal_exit, "Unable to load pradar font from");
}

}  // namespace
