// The widget fixture with helpers for the scroller, list box, text entry,
// video and display-settings tests.
#pragma once

#include "dunmoss/gui/gui_video.h"
#include "dunmoss/gui/mouse_query.h"
#include "dunmoss/gui/scroller.h"
#include "dunmoss/gui/sim_config.h"
#include "dunmoss/gui/slistbox.h"
#include "dunmoss/gui/text_entry.h"
#include "widget_fixture.h"

namespace gui_test {

class MoreWidgetsTest : public WidgetTest {
protected:
    void SetUp() override {
        // Retired before the base SetUp, the order GuiTest keeps too: old class records are handed
        // over before objects and classes are set up again.
        gui_classes::retire({class_scroller, class_text_entry, class_gui_video, class_slistbox, class_sim_config,
                             class_video_player});
        WidgetTest::SetUp();
    }
    // The event is a local, so the pointer passed on is valid only until send2 returns.
    static intptr_t event(int32_t target, int32_t number, int32_t x, int32_t y) {
        GuiEvent e{number, x, y, 0};
        return send2(target, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&e));
    }
    // Counts since the last clear; ping1 and ping3 are not included.
    static size_t pings(int32_t target) {
        size_t n = 0;
        for (const Received& r : received()) n += r.target == target && r.message == "ping" ? 1 : 0;
        return n;
    }
};

}  // namespace gui_test
