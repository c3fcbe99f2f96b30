// The GUI test fixture with the widget classes of this half made as well.
#pragma once

#include "dunmoss/app/app_window.h"
#include "dunmoss/gui/gui_video.h"
#include "dunmoss/gui/mouse_query.h"
#include "dunmoss/gui/scroller.h"
#include "dunmoss/gui/sim_config.h"
#include "gui_fixture.h"

// What a program supplies: no renderer (the widgets run on the null driver)
// and a main window that is never made.
#ifndef WIDGET_TEST_OWN_DRIVERS
void register_program_drivers() {}
#endif
MainWindowState main_window = {};

namespace gui_test {

class MoreWidgetsTest : public GuiTest {
protected:
    void SetUp() override {
        gui_classes::retire({class_scroller, class_sim_config, class_gui_video, class_video_player});
        GuiTest::SetUp();
        init_Scroller_class();
        init_GUI_video_class();
        init_Sim_config_class();
        init_Video_player_class();
    }
    static intptr_t event(int32_t target, int32_t number, int32_t x, int32_t y) {
        GuiEvent e{number, x, y, 0};
        return send2(target, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&e));
    }
    static size_t pings(int32_t target) {
        size_t n = 0;
        for (const Received& r : received()) n += r.target == target && r.message == "ping" ? 1 : 0;
        return n;
    }
};

}  // namespace gui_test
