// The GUI frame over the real manager: a frame that drew is shown when the
// GUI does not draw into the front buffer, so the front end appears.
#include "../../dunmoss/gui/gui_fixture.h"

#include "platform/double.h"
#include "sim/shell/game_modes.h"
#include "sim/shell/game_startup.h"

namespace {

using gui_test::GuiTest;

using GuiFrame = GuiTest;

TEST_F(GuiFrame, FramesThatDrewAreShownWithoutFrontBufferDrawing) {
    load("sRegion page (:area 0 0 64 48 :graphic Graphic g (:area 0 0 64 48))");
    gui_manager_id = manager;
    const int32_t page = named("page");
    send2(manager, gui_msg.activate, page);
    send1(page, gui_msg.GUI_enter);
    const struct {
        int32_t front_buffer;
        bool redraw;
        int32_t shown;
    } cases[] = {{0, true, 1}, {0, false, 0}, {1, true, 0}, {1, false, 0}};
    for (const auto& c : cases) {
        frame();  // nothing left over from the case before
        gui_front_buffer_mode = c.front_buffer;
        if (c.redraw) send1(page, gui_msg.GUI_redraw);
        const int32_t before = graphics_state.frame_counter;
        gui_frame();
        EXPECT_EQ(graphics_state.frame_counter - before, c.shown)
            << "front buffer " << c.front_buffer << (c.redraw ? ", redrawn" : ", nothing to draw");
    }
    gui_front_buffer_mode = 0;
    gui_manager_id = 0;
}

}  // namespace
