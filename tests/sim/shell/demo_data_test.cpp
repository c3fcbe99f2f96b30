// Every file of the front end's demo data through the readers the game uses:
// settings, language, strings, input maps, the splash, and the seven GUI
// files (with their pictures and the click) up to the main screen. Needs the demo_data target.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/input/input_map.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "platform/double.h"
#include "dunmoss/graphics/surface.h"
#include "sim/controls/options_screen.h"
#include "sim/controls/optscr_local.h"
#include "sim/screens/gui_controller.h"
#include "sim/common/game_settings.h"
#include "sim/common/game_setup.h"
#include "sim/shell/game_startup.h"
#include "sim/common/gui_text.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/video/movie.h"
#include "sim/common/mode_state.h"
#include "sim/campaign/dutygui_placeholder.h"
#include "sim/dragdrop/dragdrop.h"
#include "sim/missions/mplangui_placeholder.h"
#include "sim/screens/scrollbmp.h"
#include "sim/screens/textwin.h"
#include "sim/shell/splash.h"
#include "sim/screens/utahgui_placeholder.h"
#include "support/gui_classes.h"
#include "tools/imagekit/memory_driver.h"

namespace {

namespace fs = std::filesystem;

// Used both before and after SetUp makes this directory the current one, so it has to be an
// absolute path. A relative one would be looked up inside data itself when the splash picture is
// opened.
const fs::path DATA = fs::path(VORTAK_SOURCE_DIR) / "data";

// Runs each test with data as the working directory and a newly set up file layer, object table
// and world. The tests then call the game's readers through the global paths that
// setup_data_directories fills in, and TearDown closes the file layer again.
class DemoData : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(DATA / "gui" / "screens.dat")) << "build the demo_data target first";
        previous_ = fs::current_path();
        // Comes before fileio_setup and setup_data_directories, which are given no path of their
        // own.
        fs::current_path(DATA);
        // The comma expression runs the symbol and trig setup once per process, at the first test;
        // later tests reuse those tables.
        static const bool ready = (setup_symbols(), setup_symbol_t(), setup_trig_tables(), true);
        (void)ready;
        gui_classes::retire({class_bitmap, class_animation, class_group, class_scursor, class_screen, class_sbutton,
                             class_onoff, class_state3, class_popup, class_gui_controller, class_optscr,
                             class_utahgui});
        double_reset();
        ASSERT_EQ(fileio_setup(), 1);
        setup_objects();
        setup_world();
        ASSERT_EQ(setup_data_directories(), 1);
        init_global_lists();
        install_null_driver();
        // The size is written straight into the configuration, because no window is opened that
        // could supply it.
        graphics_state.config.width = 640;
        graphics_state.config.height = 480;
    }
    void TearDown() override {
        // The file layer is shut down while data is still the current directory, the reverse of
        // the order in SetUp.
        fileio_tidyup();
        fs::current_path(previous_);
    }
    // The directory the process was in before SetUp, put back so that other tests in the same
    // program are not left in data.
    fs::path previous_;
};

TEST_F(DemoData, SettingsLanguageStringsMapsAndSplash) {
    EXPECT_EQ(read_game_settings(), 1);
    // No valid language, so the check below passes only if the reader has stored one; a value left
    // by another test cannot stand in for it.
    game_language = -1;
    read_language_file(data_path);
    EXPECT_EQ(game_language, LANGUAGE_ENGLISH);

    FileHandle* strings = sfopen(gui_path, "gui_strs.dat", "rb");
    // Fatal on purpose: the reader on the next line needs an open handle.
    ASSERT_NE(strings, nullptr);
    read_gui_strings(strings);
    sfclose(strings);
    EXPECT_STREQ(gui_strings[0], "Single Mission");
    free_gui_strings();

    for (const char* map : {"default.iom", "gui.iom"}) EXPECT_EQ(load_map(iom_path, map), 1) << map;

    std::ifstream bmp(DATA / "tirel.bmp", std::ios::binary);
    // The whole file is taken into memory because decode_bmp works on bytes and a size, not on a
    // path. The extra parentheses round the first iterator keep the line from being parsed as a
    // function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(bmp)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> pixels;
    // Zero is not an expected size, so a decoder that leaves these alone fails the checks below.
    int width = 0, height = 0;
    EXPECT_TRUE(decode_bmp(bytes.data(), bytes.size(), &pixels, &width, &height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);

}

// The seven GUI files load in order and the main screen opens with its
// widgets; the second screen goes back on Escape (type 2).
TEST_F(DemoData, GuiFilesUpToTheMainScreen) {
    imagekit::install_memory_driver();
    // Assigning a fresh value drops whatever an earlier test left in the driver's state.
    imagekit::memory_driver() = {};
    // A list that already exists in this process is kept; only a missing one is made.
    if (surface_list == nullptr) init_surface_list();
    load_fonts();
    sstage_init();
    sstage_open();
    init_GUI_core_classes();
    init_GUI_widget_classes();
    init_GUI_Controller_class();
    init_Optscr_class();  // the options page is among the screens
    init_UtahGUI_class();  // and the training screen
    // and the planner's and duty pages with their pieces
    for (int (*init)() : {init_MplanGUI_class, init_DutyGUI_class, init_drag_class, init_drop_class,
                          init_droparea_class, init_clickregion_class, init_TextWin_class, init_Scrollbmp_class}) {
        init();
    }
    init_guianim_list();
    // Fonts, sound stage, classes and the animation list are all in place by now, because loading
    // the GUI files makes objects that draw on them.
    ASSERT_EQ(init_gui(), 1);
    const int32_t manager = gui_manager_object();
    ASSERT_NE(manager, 0);
    EXPECT_EQ(send1(manager, getsym("GUI_get_current_screen")), gui_named_object("maingui"));
    // A lookup gives 0 for a name without an object. The check is not fatal, so one run reports
    // all the missing names.
    for (const char* name : {"controller", "guifont", "tipfont", "tips", "pointer", "blank_cursor", "click",
                             "maingui", "second", "to_second", "quit", "back", "to_lessons", "lessonsgui", "fly",
                             "lesson3", "lesson5", "lesson6", "range", "to_planner", "devmap", "mismap", "brief", "devduty",
                             "crew_p1", "seat_g2", "pool_g"}) {
        EXPECT_NE(gui_named_object(name), 0) << name;
    }
    EXPECT_EQ(gui_controller_object(), gui_named_object("controller"));
    // These numbers decide what gui_back does: type 2 enters maingui, type 0 has no way back.
    EXPECT_EQ(send1(gui_named_object("second"), getsym("GUI_get_type")), 2);
    EXPECT_EQ(send1(gui_named_object("lessonsgui"), getsym("GUI_get_type")), 2);
    EXPECT_NE(utahgui_data(gui_named_object("lessonsgui")), nullptr);
    EXPECT_EQ(send1(gui_named_object("maingui"), getsym("GUI_get_type")), 0);
    // The controller goes while the animation list, the sound stage and the surfaces still exist;
    // the surfaces are freed last.
    delete_object(gui_controller_object());
    tidy_guianim_list();
    sstage_close();
    free_all_surfaces();
}

}  // namespace
