// GUI composition on the software renderer's 16-bit screen in both display
// layouts, compared pixel for pixel with pictures written here: overlapping
// opaque and transparent regions, a tool tip at layer -1 and the mouse's
// cursor over everything, drawn straight after a screen change and then
// composed off screen for one region's redraw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_local.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/graphics_setup.h"
#include "dunmoss/scene/view_window.h"
#include "platform/display.h"
#include "platform/window.h"
#include "support/files.h"
#include "support/gui_classes.h"
#include "support/gui_swatch.h"
#include "support/soft_screen.h"

void register_program_drivers() { soft_register_driver(); }

namespace {

// The size is repeated in the screen region's area and in the expected pictures, 24 strings of 32
// letters, so these change together.
constexpr int W = 32, H = 24;
using Picture = std::vector<std::string>;

// Letters of the pictures and the swatch colour each stands for.
const std::vector<std::pair<char, int>> letters = {{'.', 6}, {'g', 1}, {'b', 0}, {'w', 3}, {'y', 4}};

// SetUp opens a window in the layout given by the parameter, writes a small GUI file and loads it
// into a manager with a mouse attached. A test sends messages, runs frame() to have them drawn,
// and compares picture(), the screen turned into letters, with a picture passed through shown().
class Compose : public ::testing::TestWithParam<PlatPixelLayout> {
protected:
    static void SetUpTestSuite() {
        soft_screen::go_headless();
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
    }
    void SetUp() override {
        window = soft_screen::open_window("gui", W, H);
        ASSERT_NE(window, nullptr);
        // The layout is chosen before the screen is set up, since picture() packs its colours with
        // the format of that screen surface.
        plat_display_set_layout(GetParam());
        ASSERT_EQ(soft_screen::set_up(W, H), 1);
        screen = swr_kept.render_target;
        set_clip_window(0, W - 1, 0, H - 1);
        FilePath* path = test_files::set_up_file_path(dir.path(), "gui");
        ASSERT_NE(path, nullptr);
        // The class record is static, so it still holds the one made for the previous layout, or
        // null on the first run; it is retired before setup_objects and replaced below.
        gui_classes::retire({swatch});
        setup_objects();
        setup_world();
        init_GUI_core_classes();
        swatch = gui_swatch::make_swatch_class();
        gui_files_dir = path;
        gui_front_buffer_mode = 0;
        // The first number in a Swatch's area picks its colour: 6 for the screen ('.'), 1 for a
        // ('g'), 0 for b ('b'), 3 for the tip ('w') and 4 for the cursor ('y'). The regions a and
        // b overlap in columns 8 to 11 and rows 4 to 9. The tip and the cursor have no parent and
        // are handed over by message in the test.
        test_files::write_file(
            dir.path() / "gui" / "screen.gui",
            "KVRPC 5\n"
            "sRegion screen (:area 0 0 32 24 :graphic Swatch s0 (:area 6 0 32 24))\n"
            "sRegion a (:parent screen :area 2 2 10 8 :graphic Swatch s1 (:area 1 0 10 8))\n"
            "sRegion b (:parent screen :area 8 4 10 8 :trans :graphic Swatch s2 (:area 0 0 10 8))\n"
            "sRegion tip (:area 14 10 8 4 :graphic Swatch s3 (:area 3 0 8 4))\n"
            "sRegion cursor (:area 0 0 4 4 :graphic Swatch s4 (:area 4 0 4 4))\n"
            "Paths 0 1\n");
        manager = new_object(class_gui_manager);
        mouse = new_object(class_mouse);
        send2(manager, gui_msg.dbattach, mouse);
        send3(manager, getsym("GUI_load"), reinterpret_cast<intptr_t>("screen.gui"), 0);
    }
    void TearDown() override {
        send1(mouse, gui_msg.kill);
        delete_object(manager);
        tidyup_graphics();
        // Keeps an rgb555 run from leaving its layout to whatever runs next.
        plat_display_set_layout(PlatPixelLayout::rgb565);
        plat_destroy_window(window);
        fileio_tidyup();
    }

    // Sends the manager one frame's messages in their fixed order, with the drawing between lock
    // and unlock. A change such as GUI_disable has to be followed by this call before picture() is
    // read.
    void frame() const {
        for (const char* m : {"lock", "update", "GUI_construction", "draw", "GUI_tidy", "unlock"}) {
            send1(manager, getsym(m));
        }
    }

    // Reads the screen back under a lock of its own, after releasing the renderer's. Swatch
    // colours are packed in the surface's format before comparing, so one set of letters serves
    // both layouts. An unknown colour gives '?', and a failed lock gives a text that equals no
    // expected picture.
    std::string picture() const {
        swr_release_screen_lock();
        sSurfaceLock lock{};
        lock.flags = LOCK_READ | LOCK_WHOLE_LEVEL;
        if (!swr_lock_surface_store(screen, &lock)) return "unreadable";
        std::string text = "\n";
        for (int y = 0; y < lock.height; ++y) {
            // The pitch counts bytes, so the row is found on the byte pointer before the cast to
            // 16-bit pixels.
            const auto* row = reinterpret_cast<const uint16_t*>(lock.pixels + y * lock.pitch);
            for (int x = 0; x < lock.width; ++x) {
                char shown = '?';
                for (const auto& [letter, index] : letters) {
                    // The search does not stop at a match: if two swatch colours packed to the
                    // same 16 bits, the later letter would win, so they must stay distinct in both
                    // layouts.
                    if (row[x] == static_cast<uint16_t>(screen->format.pack(screen, gui_swatch::colours[index]))) {
                        shown = letter;
                    }
                }
                text += shown;
            }
            text += "\n";
        }
        swr_unlock_surface_store(&lock);
        return text;
    }
    // Adds the same newlines as picture(), so the strings can be equal and a failure prints both
    // pictures row under row.
    static std::string shown(const Picture& p) {
        std::string text = "\n";
        for (const std::string& row : p) text += row + "\n";
        return text;
    }

    test_files::TempDir dir{"gui_compose"};
    PlatWindow* window = nullptr;
    sSurface* screen = nullptr;
    int32_t manager = 0;
    int32_t mouse = 0;
    static inline ClassRecord* swatch = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Layouts, Compose, ::testing::Values(PlatPixelLayout::rgb565, PlatPixelLayout::rgb555),
                         [](const auto& info) {
                             return info.param == PlatPixelLayout::rgb555 ? std::string("rgb555")
                                                                          : std::string("rgb565");
                         });

// b (columns 8 to 17, rows 4 to 11) covers part of a, the tip (columns 14 to 21, rows 10 to 13)
// covers b's lower right corner, and the cursor covers the tip from (16, 12).
const Picture first = {
    "................................",
    "................................",
    "..gggggggggg....................",
    "..gggggggggg....................",
    "..ggggggbbbbbbbbbb..............",
    "..ggggggbbbbbbbbbb..............",
    "..ggggggbbbbbbbbbb..............",
    "..ggggggbbbbbbbbbb..............",
    "..ggggggbbbbbbbbbb..............",
    "..ggggggbbbbbbbbbb..............",
    "........bbbbbbwwwwwwww..........",
    "........bbbbbbwwwwwwww..........",
    "..............wwyyyyww..........",
    "..............wwyyyyww..........",
    "................yyyy............",
    "................yyyy............",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};

// b disabled: its area is composed again off screen from every layer.
const Picture second = {
    "................................",
    "................................",
    "..gggggggggg....................",
    "..gggggggggg....................",
    "..gggggggggg....................",
    "..gggggggggg....................",
    "..gggggggggg....................",
    "..gggggggggg....................",
    "..gggggggggg....................",
    "..gggggggggg....................",
    "..............wwwwwwww..........",
    "..............wwwwwwww..........",
    "..............wwyyyyww..........",
    "..............wwyyyyww..........",
    "................yyyy............",
    "................yyyy............",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};

TEST_P(Compose, LayersTipAndCursor) {
    const int32_t scr = gui_named_object("screen");
    send2(manager, gui_msg.activate, scr);
    send1(scr, gui_msg.GUI_enter);
    send2(manager, gui_msg.GUI_set_current_screen, scr);
    send3(manager, getsym("GUI_tip"), gui_named_object("tip"), 1);
    send2(mouse, getsym("GUI_set_def_cursor"), gui_named_object("cursor"));
    frame();  // the screen change, which cleans the mouse
    frame();  // the clean drops nothing yet
    // The cursor's top left corner lands on this point, half on the tip and half below it, so both
    // overlaps can be seen.
    GuiEvent move{512, 16, 12, 0};
    send2(mouse, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&move));
    frame();  // the pointer moves: the cursor follows and is drawn over the tip
    send1(manager, gui_msg.GUI_redraw);
    frame();
    EXPECT_EQ(picture(), shown(first));
    // Where b was, a must reappear in columns 8 to 11 and the screen's colour beside it, while the
    // tip and cursor, which did not change, must still lie on top.
    send1(gui_named_object("b"), gui_msg.GUI_disable);
    frame();
    EXPECT_EQ(picture(), shown(second));
}

}  // namespace
