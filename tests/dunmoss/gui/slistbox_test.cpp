// sListBox: lines added and flushed, the selection and its events, layout
// under an attached scroller, and the keys it insists on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/gui/slistbox.h"
#include "more_widgets_fixture.h"

namespace {

using gui_test::MoreWidgetsTest;
using gui_test::received;

// Fills a list box by messages and checks which line is selected, which are visible and how often
// the box reports a change. `make` loads the box with its scroller and stores them in the members
// the helpers use, so it runs before them. Box and scroller act on each other: added lines set the
// scroller's maximum and switch it on, and the scroller's position decides, at the next update,
// which line is shown first. Line positions count from the box's corner, not the screen's.
class ListBoxTest : public MoreWidgetsTest {
protected:
    // A box at (10, 10) with lines 20 high in an inner area 70 high, its
    // ":Modified" pinging p, with a scroller `s`.
    int32_t make(const std::string& keys = "") {
        load("Probe p (:area 0 0 1 1)\n"
             "Graphic sel (:area 0 0 10 10)\n"
             "Scroller s (:area 0 0 10 100 :active_area :start 0 0 :finish 0 90 :max_pos 1)\n"
             "sListBox box (:area 10 10 200 80 :active_area :selected_graphic sel :internal_area 5 5 150 70 "
             ":item_height 20 :scroller s :Modified 1 0 ping p " +
             keys + ")");
        box = named("box");
        p = named("p");
        s = named("s");
        send1(box, gui_msg.GUI_enter);
        return box;
    }
    intptr_t add(const char* text) const { return send2(box, getsym("GUI_add_item"), reinterpret_cast<intptr_t>(text)); }
    void fill(int n) const {
        for (int i = 0; i < n; ++i) add(("line " + std::to_string(i)).c_str());
    }
    // Needs a box that has a list: the head is read without a check, and a flushed box has none.
    std::vector<int32_t> visible() const {
        std::vector<int32_t> out;
        const ListBoxData* b = listbox_data(box);
        for (ListNode* n = b->lines->next; n != b->lines; n = n->next) {
            const auto* line = reinterpret_cast<const ListBoxLine*>(n->item);
            if (line->visible) out.push_back(line->y);
        }
        return out;
    }
    int32_t pos() const { return static_cast<int32_t>(send1(box, getsym("GUI_get_pos"))); }
    std::string text() const { return reinterpret_cast<const char*>(send1(box, getsym("GUI_get_text"))); }
    int32_t box = 0, p = 0, s = 0;
};

TEST_F(ListBoxTest, LinesAndTheSelection) {
    make();
    EXPECT_EQ(text(), "");
    EXPECT_EQ(add(""), -1);
    EXPECT_EQ(add(nullptr), -1);
    // The first line becomes the selection by itself. The answer is the index of the new line, or
    // -1 for an empty or null text.
    EXPECT_EQ(add("alpha"), 0);
    EXPECT_EQ(pos(), 0);
    EXPECT_EQ(text(), "alpha");
    EXPECT_EQ(add("beta"), 1);
    received().clear();
    struct Case {
        int32_t n, flag;
        int32_t pos;
        size_t pings;
    };
    // The rows run on from each other. The flag decides whether a change is reported: row two goes
    // back to 0 in silence. 2 and -1 lie outside the two lines and leave the selection at 0.
    const Case cases[] = {{1, 1, 1, 1}, {0, 0, 0, 0}, {2, 1, 0, 0}, {-1, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        received().clear();
        send3(box, getsym("GUI_set_pos_event"), c.n, c.flag);
        EXPECT_EQ(pos(), c.pos);
        EXPECT_EQ(pings(p), c.pings);
    }
    send2(box, gui_msg.GUI_set_text, reinterpret_cast<intptr_t>("gamma"));
    EXPECT_EQ(text(), "gamma");
    send2(box, gui_msg.GUI_set_text, reinterpret_cast<intptr_t>(""));
    EXPECT_EQ(text(), "gamma");
    EXPECT_EQ(send1(box, getsym("GUI_flush")), 1);
    EXPECT_EQ(pos(), -1);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(send2(box, getsym("GUI_set_pos"), 0), 0);  // no list
}

TEST_F(ListBoxTest, TheScrollerFollowsTheLines) {
    make();
    const auto enabled = [&] { return (region_data(s)->gui.gui_flags & GUI_ENABLED) != 0; };
    add("a");
    EXPECT_FALSE(enabled());
    add("b");
    EXPECT_FALSE(enabled());
    // The third line switches the scroller on, and its maximum is the last index, 3 - 1 = 2.
    add("c");
    EXPECT_TRUE(enabled());
    EXPECT_EQ(scroller_data(s)->max_pos, 2);
    send1(box, getsym("GUI_flush"));
    EXPECT_EQ(scroller_data(s)->max_pos, 2);  // a flush leaves the scroller alone
}

TEST_F(ListBoxTest, LayoutFromTheFirstShownLine) {
    make();
    fill(8);
    send1(box, gui_msg.update);
    // The inner area runs from 5 to 75, so the row at 65 shows 10 of its 20 pixels and a fifth at
    // 85 none.
    EXPECT_EQ(visible(), (std::vector<int32_t>{5, 25, 45, 65}));  // the fourth is clipped
    send2(s, getsym("GUI_set_pos"), 5);
    send1(box, gui_msg.update);
    EXPECT_EQ(listbox_data(box)->first_shown, 3);  // three whole rows: line 5 is the last of them
    send2(s, getsym("GUI_set_pos"), 1);
    send1(box, gui_msg.update);
    EXPECT_EQ(listbox_data(box)->first_shown, 1);
    EXPECT_EQ(visible().size(), 4u);
}

TEST_F(ListBoxTest, ClickingTheSelectedLine) {
    for (const bool always : {false, true}) {
        SCOPED_TRACE(always);
        make(always ? ":always_modify" : "");
        fill(3);
        send1(box, gui_msg.update);
        received().clear();
        event(box, GUI_EV_LBUTTON_CLK, 10 + 20, 10 + 5 + 25);  // line 1
        EXPECT_EQ(pos(), 1);
        EXPECT_EQ(pings(p), 1u);
        event(box, GUI_EV_LBUTTON_CLK, 10 + 20, 10 + 5 + 25);
        EXPECT_EQ(pings(p), always ? 2u : 1u);
        // 190 is within the box's 200 but past the inner area, which ends at 155.
        event(box, GUI_EV_LBUTTON_CLK, 10 + 190, 10 + 5 + 25);  // beside the lines
        EXPECT_EQ(pos(), 1);
        for (const char* name : {"box", "s", "sel", "p"}) delete_object(named(name));
    }
}

TEST_F(ListBoxTest, KeysItInsistsOn) {
    struct Case {
        const char* keys;
        const char* message;
    };
    const Case cases[] = {
        {":selected_graphic g", "sListBox needs a item_height"},
        {":selected_graphic g :item_height 0", "sListBox needs a item_height"},
        {":selected_graphic g :item_height -3", "sListBox needs a item_height"},
        {":item_height 10", "A listbox needs a selected graphic"},
        {":selected_graphic g :item_height 10 :scroller nothing", "No ':scroller' nothing for sListBox b"},
        {":selected_graphic g :item_height 10 :font_selected none", "No ':font_selected' none for sListBox b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The load exits, so it runs in a child process, and the names g and b stay free for the
        // next row.
        EXPECT_EXIT(load(std::string("Graphic g (:area 0 0 1 1)\nsListBox b (:area 0 0 10 10 ") + c.keys + ")",
                         "bad.gui"),
                    ::testing::ExitedWithCode(1), c.message);
    }
}

}  // namespace
