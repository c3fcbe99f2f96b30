// Scroller: steps and their bounds, the maximum and its key, slider
// placement along its path, dragging, and clicks beside the slider.
#include <gtest/gtest.h>

#include "more_widgets_fixture.h"

namespace {

using gui_test::received;
using gui_test::MoreWidgetsTest;

// Loads one scroller from GUI text, drives it with messages and mouse events, then reads back its
// position, the slider graphic and the pings. `make` stores the two objects in s and p, which the
// helpers read, so it has to run before them. The ":Changed" list pings p, so counting p's pings
// tells how often a change was reported. Mouse events carry screen coordinates while the slider
// moves in the scroller's own, which is why its left edge of 10 turns up in the event positions.
class ScrollerTest : public MoreWidgetsTest {
protected:
    // A horizontal scroller over 0..100 at (10, 20) with a 10 x 10 slider.
    int32_t make(const std::string& keys) {
        load("Probe p (:area 0 0 1 1)\n"
             "Graphic knob (:area 0 0 10 10)\n"
             "Scroller s (:area 10 20 120 10 :active_area :slider knob :start 0 0 :finish 100 0 :Changed 1 0 ping p " +
             keys + ")");
        s = named("s");
        p = named("p");
        return s;
    }
    int32_t pos() const { return static_cast<int32_t>(send1(s, getsym("GUI_get_pos"))); }
    int32_t max_pos() const { return scroller_data(s)->max_pos; }
    int32_t slider_x() const { return graphic_data(named("knob"))->area.x; }
    int32_t s = 0, p = 0;
};

TEST_F(ScrollerTest, StepsStayWithinTheRange) {
    struct Case {
        const char* message;
        int32_t max, start, argument;
        int32_t result_pos;
        bool changed;
    };
    // A step past an end stops there: 9 + 5 is 14 and gives 10. A percentage is taken of the
    // maximum, so 5 % of 200 moves 100 to 110. A share that comes to 0 still moves one step, but
    // an argument of 0 moves nothing.
    const Case cases[] = {
        {"GUI_change", 10, 9, 5, 10, true},
        {"GUI_change", 10, 1, -5, 0, true},
        {"GUI_change", 10, 10, 3, 10, false},  // already at the maximum
        {"GUI_change", 10, 4, 0, 4, false},
        {"GUI_change_percent", 10, 10, -5, 9, true},  // 5 % of 10 is 0: one step
        {"GUI_change_percent", 200, 100, 5, 110, true},
        {"GUI_change_percent", 200, 100, -50, 0, true},
        {"GUI_change_percent", 10, 3, 0, 3, false},
    };
    make(":max_pos 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " " + std::to_string(c.argument));
        // One scroller serves all rows, so the maximum goes first: a start of 100 needs the
        // maximum of 200 in place.
        send2(s, getsym("GUI_set_max_pos"), c.max);
        send2(s, getsym("GUI_set_pos"), c.start);
        received().clear();
        const intptr_t answer = send2(s, getsym(c.message), c.argument);
        EXPECT_EQ(pos(), c.result_pos);
        EXPECT_EQ(answer, c.changed ? s : 0);
        EXPECT_EQ(pings(p), c.changed ? 1u : 0u);
    }
}

TEST_F(ScrollerTest, MaximumFromTheFileAndLater) {
    struct Case {
        const char* keys;
        int32_t max, position;
    };
    // A maximum below 1 is replaced by 1, yet the position from the file is not cut down to it: -4
    // with position 2 gives 1 and 2.
    const Case cases[] = {
        {"", 1, 0},
        {":max_pos 7", 7, 0},  // kept although the first position is 0
        {":max_pos 7 :current_pos 3", 7, 3},
        {":max_pos 0", 1, 0},
        {":max_pos -4 :current_pos 2", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        make(c.keys);
        EXPECT_EQ(max_pos(), c.max);
        EXPECT_EQ(pos(), c.position);
        for (const char* name : {"s", "p", "knob"}) delete_object(named(name));
    }
    make(":max_pos 10 :current_pos 7");
    EXPECT_EQ(send2(s, getsym("GUI_set_max_pos"), 0), 0);
    EXPECT_EQ(max_pos(), 10);
    EXPECT_EQ(send2(s, getsym("GUI_set_max_pos"), 4), s);
    EXPECT_EQ(pos(), 0);  // above the new maximum: back to the start, not to 4
    send2(s, getsym("GUI_set_pos"), 3);
    send2(s, getsym("GUI_set_max_pos"), 5);
    EXPECT_EQ(pos(), 3);
}

TEST_F(ScrollerTest, SliderSitsAtItsShareOfThePath) {
    make(":max_pos 4");
    send1(s, gui_msg.GUI_enter);
    for (int32_t i = 0; i <= 4; ++i) {
        send2(s, getsym("GUI_set_pos"), i);
        send1(s, gui_msg.update);
        EXPECT_EQ(slider_x(), 25 * i) << "position " << i;
    }
}

TEST_F(ScrollerTest, DraggingSetsThePositionOnRelease) {
    make(":max_pos 4");
    send1(s, gui_msg.GUI_enter);
    // Grab the slider at 5 pixels into it and release at x 60 of the path.
    event(s, GUI_EV_LBUTTON_DOWN, 10 + 5, 25);
    ASSERT_NE(scroller_data(s)->region.gui.gui_flags & SCROLLER_DRAGGING, 0u);
    event(s, GUI_EV_MOVE, 10 + 65, 25);
    EXPECT_EQ(slider_x(), 60);
    EXPECT_EQ(pings(p), 0u);  // no ":active_change"
    event(s, GUI_EV_LBUTTON_UP, 10 + 65, 25);
    // 60 on a path of 100 with 4 steps is 2.4, so the nearest position is 2.
    EXPECT_EQ(pos(), 2);
    EXPECT_EQ(pings(p), 1u);
    // The next press, 55 into the scroller, needs this update: the slider has to be back at 50 to
    // lie under it.
    send1(s, gui_msg.update);
    EXPECT_EQ(slider_x(), 50);  // placed again at its position
    // Dragged past either end the slider stops there.
    event(s, GUI_EV_LBUTTON_DOWN, 10 + 55, 25);
    // The places asked for are 495 and then -15, cut to the path's 100 and 0.
    event(s, GUI_EV_MOVE, 10 + 500, 25);
    EXPECT_EQ(scroller_data(s)->slider_x, 100);
    event(s, GUI_EV_MOVE, 0, 25);
    EXPECT_EQ(scroller_data(s)->slider_x, 0);
    event(s, GUI_EV_LBUTTON_UP, 0, 25);
    EXPECT_EQ(pos(), 0);
}

TEST_F(ScrollerTest, ActiveChangeReportsWhileDragging) {
    make(":max_pos 4 :active_change");
    send1(s, gui_msg.GUI_enter);
    event(s, GUI_EV_LBUTTON_DOWN, 12, 25);
    // The grip is 2 pixels into the slider here, so the slider goes to 10, which is 0.4 of a step.
    event(s, GUI_EV_MOVE, 12 + 10, 25);  // still nearest to 0
    EXPECT_EQ(pings(p), 0u);
    event(s, GUI_EV_MOVE, 12 + 76, 25);
    EXPECT_EQ(pos(), 3);
    EXPECT_EQ(pings(p), 1u);
}

TEST_F(ScrollerTest, ClicksBesideTheSliderPage) {
    make(":max_pos 100 :current_pos 50");
    send1(s, gui_msg.GUI_enter);
    event(s, GUI_EV_LBUTTON_CLK, 10 + 10, 25);  // left of the slider at 50
    // A click moves the position 5 towards the click, not to it.
    EXPECT_EQ(pos(), 45);
    send1(s, gui_msg.update);
    event(s, GUI_EV_LBUTTON_CLK, 10 + 110, 25);
    EXPECT_EQ(pos(), 50);
}

TEST_F(ScrollerTest, WithoutASliderClicksDoNothing) {
    load("Probe p (:area 0 0 1 1)\n"
         "Scroller s (:area 10 20 120 10 :active_area :start 0 0 :finish 100 0 :max_pos 10 :current_pos 5 "
         ":Changed 1 0 ping p)");
    const int32_t bare = named("s");
    send1(bare, gui_msg.GUI_enter);
    // The point lies inside the region, so it is the lack of a slider, not a missed region, that
    // leaves the position at 5.
    for (const int32_t number : {GUI_EV_LBUTTON_DOWN, GUI_EV_MOVE, GUI_EV_LBUTTON_UP, GUI_EV_LBUTTON_CLK}) {
        event(bare, number, 20, 25);
    }
    EXPECT_EQ(send1(bare, getsym("GUI_get_pos")), 5);
    EXPECT_EQ(pings(named("p")), 0u);
    EXPECT_EQ(send2(bare, getsym("GUI_change"), 2), bare);  // messages still step it
    EXPECT_EQ(send1(bare, getsym("GUI_get_pos")), 7);
}

}  // namespace
