// The Mouse: message sequences into GUI events, focus, capture and clicks,
// ticks, queues dropped at a screen change, and cursor selection.
#include <gtest/gtest.h>

#include <string>

#include "dunmoss/input/device_io.h"
#include "gui_fixture.h"
#include "platform/messages.h"

namespace {

using gui_test::GuiTest;
using gui_test::received;

constexpr int32_t MOVE = 512, LDOWN = 513, LUP = 514, LDBL = 515;

class MouseTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        mouse = new_object(class_mouse);
        send2(manager, gui_msg.dbattach, mouse);
        // Each list records the event by its message argument.
        const char* lists =
            ":MLButtonDown 1 1 ping1 log 2 :MLButtonUp 1 1 ping1 log 1 :MLButtonClk 1 1 ping1 log 13 "
            ":MLButtonDblClk 1 1 ping1 log 4 :Focus 1 1 ping1 log 20 :UnFocus 1 1 ping1 log 21";
        load(std::string("Probe log (:area 0 0 1 1 :inactive_area)\n") +
             "Probe screen (:area 0 0 640 480)\n"
             "Probe a (:area 10 10 50 50 :active_area :parent screen " + lists + ")\n"
             "Probe b (:area 100 10 50 50 :active_area :parent screen " + lists + ")");
        send2(manager, gui_msg.activate, named("screen"));
        send2(manager, gui_msg.GUI_set_current_screen, named("screen"));
        frame();  // processes the screen change, which cleans the mouse
        frame();  // the clean drops nothing yet
        received().clear();
    }
    void queue(int32_t message, int32_t x, int32_t y) {
        GuiEvent e{message, x, y, 0};
        send2(mouse, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&e));
    }
    // "a13" for region a getting event 13.
    std::string log() {
        std::string out;
        for (const auto& r : received()) {
            // The list's owner is where the actions came from: the region
            // names its own number as the first argument.
            out += (out.empty() ? "" : " ") + std::to_string(r.args[0]);
        }
        received().clear();
        return out;
    }
    int32_t mouse = 0;
};

TEST_F(MouseTest, OffAndBackOnAButton) {
    queue(MOVE, 20, 20);
    queue(LDOWN, 20, 20);
    queue(MOVE, 80, 20);   // leaves a: up at the press position
    queue(MOVE, 25, 20);   // back on a: down again
    queue(LUP, 25, 20);
    frame();
    EXPECT_EQ(log(), "20 2 1 2 1 13");
}

TEST_F(MouseTest, ReleaseOnAnotherRegionClicksNothingAndTheTickMovesTheFocus) {
    queue(MOVE, 20, 20);
    queue(LDOWN, 20, 20);
    queue(MOVE, 120, 20);  // over b while held: no focus change
    queue(LUP, 120, 20);
    frame();
    // The release and click at b's position run nothing. The frame's
    // uncaptured messages asked for no tick; the next frame's tick moves the
    // focus to b.
    EXPECT_EQ(log(), "20 2 1");
    frame();
    EXPECT_EQ(log(), "21 20");
}

TEST_F(MouseTest, TickFocusesARegionUnderARestingPointer) {
    queue(MOVE, 300, 300);
    frame();
    EXPECT_EQ(log(), "");
    GuiRect to{290, 290, 20, 20};
    send2(named("b"), getsym("GUI_move"), reinterpret_cast<intptr_t>(&to));
    frame();
    EXPECT_EQ(log(), "20");
}

TEST_F(MouseTest, DoubleClicksMapAndScreenChangesDropTheQueue) {
    queue(LDBL, 20, 20);
    frame();
    EXPECT_EQ(log(), "4 20");
    send2(manager, gui_msg.GUI_set_current_screen, named("screen"));
    mgr()->previous_screen = 0;  // a change the next update processes
    frame();
    queue(LDOWN, 20, 20);  // queued before the change reached the mouse
    frame();
    EXPECT_EQ(log(), "");
}

TEST_F(MouseTest, CursorSelection) {
    load("Probe c1 (:area 0 0 8 8 :active_area)\nProbe c2 (:area 0 0 8 8 :active_area)", "cursors.gui");
    const int32_t c1 = named("c1"), c2 = named("c2");
    const auto set = [&](int32_t c) { send2(mouse, gui_msg.GUI_set_cursor, c); };
    set(c1);  // the first cursor ever set becomes the default
    set(c2);
    set(c1);  // the default again: same as 0
    set(0);
    queue(MOVE, 100, 200);
    frame();
    GuiRect area{};
    send2(c1, gui_msg.GUI_get_area, reinterpret_cast<intptr_t>(&area));
    EXPECT_EQ(area.x, 100);  // the default cursor follows the pointer
    EXPECT_EQ(area.y, 200);
    EXPECT_EQ(region("c1")->layer, -1);
}

}  // namespace

namespace {

// The input module's hook delivers window messages to the Mouse's queue.
TEST_F(MouseTest, WindowMessagesArriveThroughTheInputHook) {
    mouse_window_message(WM_ACTIVATE, 1, 0);
    mouse_window_message(WM_MOUSEMOVE, 0, (12 << 16) | 20);
    mouse_window_message(WM_LBUTTONDOWN, 0, (12 << 16) | 20);
    mouse_window_message(WM_LBUTTONUP, 0, (12 << 16) | 20);
    frame();
    EXPECT_EQ(log(), "20 2 1 13");
    send1(mouse, gui_msg.kill);  // puts the previous hook back
    mouse_window_message(WM_MOUSEMOVE, 0, (100 << 16) | 100);
    frame();
    EXPECT_EQ(log(), "");
}

}  // namespace
