// The GUI fixture with the widget classes and the shared animation list,
// pictures kept by the memory driver, and picture files made in the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/app/app_window.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/image/image.h"
#include "gui_fixture.h"
#include "support/gui_swatch.h"
#include "tools/imagekit/bytes.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/imagekit/sur_write.h"

// What a program supplies and the widget classes reach: no renderer (unless
// the test names its own) and a main window that is never made. Tests linked
// with the game have the game's own.
#ifndef WIDGET_TEST_WITH_GAME
#ifndef WIDGET_TEST_OWN_DRIVERS
void register_program_drivers() {}
#endif
MainWindowState main_window = {};
#endif

namespace gui_test {

class WidgetTest : public GuiTest {
protected:
    void SetUp() override {
        gui_classes::retire({class_bitmap, class_animation, class_group, class_scursor, class_screen, class_sbutton,
                             class_onoff, class_state3, class_popup});
        GuiTest::SetUp();
        imagekit::install_memory_driver();
        imagekit::memory_driver() = {};
        if (surface_list == nullptr) init_surface_list();
        ASSERT_EQ(init_GUI_widget_classes(), 1);
        init_guianim_list();
        gui_bitmaps_dir = gui_animations_dir = path;
        swatch_class = gui_swatch::make_swatch_class();
        gui_frame_ms = 10;
    }
    void TearDown() override {
        delete_object(manager);
        tidy_guianim_list();
        free_all_surfaces();
        free_image_buffers();
        install_null_driver();
        fileio_tidyup();
    }

    // A SUR file in the GUI directory holding the picture.
    void save_sur(const std::string& name, const imagekit::Picture& picture, int version = 3, uint32_t flags = 0) {
        imagekit::SurSpec spec = imagekit::sur_spec(version, std::vector<imagekit::Picture>{picture});
        spec.flags = flags;
        ASSERT_TRUE(imagekit::save_bytes((dir.path() / "gui" / name).string(), imagekit::write_sur(spec)));
    }

    // A strip of columns x rows cells of size x size pixels; cell n is
    // coloured n + 1 in its blue byte.
    static imagekit::Picture strip(int columns, int rows, int size) {
        imagekit::Picture p(columns * size, rows * size);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                p.at(x, y) = {static_cast<uint8_t>((y / size) * columns + x / size + 1), 0, 0, 255};
            }
        }
        return p;
    }

    static void event(int32_t target, int32_t number, int32_t x = 1, int32_t y = 1) {
        GuiEvent e{number, x, y, 0};
        send2(target, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&e));
    }

    static std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const Received& r : received()) out.push_back(gui_object_name(r.target) + std::string(":") + r.message);
        return out;
    }
};

}  // namespace gui_test
