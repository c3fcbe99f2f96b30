// TextEntry: what a field accepts, backspace, Enter in one-line and
// multi-line fields, fields capturing together, commits during a hand-out,
// and full buffers edited in bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dunmoss/gui/text_entry.h"
#include "dunmoss/input/device_io.h"
#include "more_widgets_fixture.h"

namespace {

using gui_test::MoreWidgetsTest;
using gui_test::received;

// The tests load a field from GUI text, click it to start editing and push characters with
// queue_char. While a field captures, characters go to it and leave the ring; afterwards
// get_queued_char finds them there again. A '*' at the end of the text is the cursor of a field
// being edited, so a text without it has been committed, and the ping at the field's probe counts
// the commit.
class TextEntryTest : public MoreWidgetsTest {
protected:
    // Field `name` at (0, y) whose ":Modified" pings the probe `name`_log.
    int32_t field(const std::string& name, const std::string& keys, int32_t y = 0) {
        load("Probe " + name + "_log (:area 0 0 1 1)\nTextEntry " + name + " (:area 0 " + std::to_string(y) +
                 " 100 20 :active_area :Modified 1 0 ping " + name + "_log " + keys + ")",
             (name + ".gui").c_str());
        const int32_t id = named(name.c_str());
        send1(id, gui_msg.GUI_enter);
        return id;
    }
    static void click(int32_t id) {
        const RegionData* r = region_data(id);
        event(id, GUI_EV_LBUTTON_CLK, r->area.x + 1, r->area.y + 1);
    }
    static void type(const std::string& text) {
        for (const char c : text) queue_char(static_cast<uint8_t>(c));
    }
    static std::string text(int32_t id) { return region_data(id)->text; }
    size_t modified(const std::string& name) const { return pings(named((name + "_log").c_str())); }
};

// Capacity 20 takes 16 letters and 5 takes one. Capacities 4 and 1 take none: the limit stops at
// zero instead of wrapping for the smaller one, and the cursor still shows.
TEST_F(TextEntryTest, AcceptsItsCapacityLessFour) {
    struct Case {
        int32_t buffer;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {20, "abcdefghijklmnopq", "abcdefghijklmnop*"},  // the 17th is ignored
        {5, "xyz", "x*"},
        {4, "xyz", "*"},
        {1, "xyz", "*"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffer);
        // Fields of earlier cases are still loaded, so a new name keeps the lookup by name on this
        // one.
        const std::string name = "f" + std::to_string(n++);
        const int32_t f = field(name, ":single_line :text_buf " + std::to_string(c.buffer));
        click(f);
        type(c.typed);
        EXPECT_EQ(text(f), c.shown);
        // Enter ends this capture; otherwise the next case's letters would go to this field too.
        type("\r");
        EXPECT_EQ(text_entry_capture_count(), 0);
    }
}

TEST_F(TextEntryTest, BackspaceTakesTheLastLetter) {
    const int32_t f = field("f", ":single_line :text_buf 20");
    click(f);
    EXPECT_EQ(text(f), "*");
    type("\b");
    EXPECT_EQ(text(f), "*");
    type("abc\b");
    EXPECT_EQ(text(f), "ab*");
    queue_char(127);
    EXPECT_EQ(text(f), "a*");
    type("\x1b");  // Escape is ignored
    EXPECT_EQ(text(f), "a*");
}

TEST_F(TextEntryTest, EnterCommitsOneLineFieldsAndBreaksOthers) {
    const int32_t one = field("one", ":single_line :text_buf 20");
    click(one);
    EXPECT_EQ(text_entry_active, 1);
    type("hi\r");
    EXPECT_EQ(text(one), "hi");
    EXPECT_EQ(modified("one"), 1u);
    EXPECT_EQ(text_entry_active, 0);
    type("x");  // no longer editing
    EXPECT_EQ(text(one), "hi");

    const int32_t multi = field("multi", ":text_buf 20", 30);
    click(multi);
    // Enter stays in the text as '\r' here, so the commit has to come from losing the focus.
    type("a\rb");
    EXPECT_EQ(text(multi), "a\rb*");
    EXPECT_EQ(modified("multi"), 0u);
    send1(multi, gui_msg.GUI_unfocus);  // the pointer leaves: commit
    EXPECT_EQ(text(multi), "a\rb");
    EXPECT_EQ(modified("multi"), 1u);
    EXPECT_EQ(text_entry_capture_count(), 0);
}

// With :non_empty an empty text is refused on Enter and on loss of focus. The two counters then
// differ: the field still captures, so 'z' reaches it without another click, while
// text_entry_active is already 0.
TEST_F(TextEntryTest, EmptyNonEmptyFieldKeepsEditing) {
    const int32_t f = field("f", ":single_line :non_empty :text_buf 20");
    click(f);
    type("\r");
    send1(f, gui_msg.GUI_unfocus);
    EXPECT_EQ(modified("f"), 0u);
    EXPECT_EQ(text_entry_capture_count(), 1);  // still capturing
    EXPECT_EQ(text_entry_active, 0);           // but Escape works again
    type("z\r");
    EXPECT_EQ(text(f), "z");
    EXPECT_EQ(modified("f"), 1u);
}

TEST_F(TextEntryTest, FieldsCaptureInTheOrderTheyStarted) {
    const int32_t b = field("b", ":single_line :text_buf 20", 30);
    const int32_t a = field("a", ":single_line :text_buf 20");
    // b starts first although it lies lower, so the pings below follow the start of capture and
    // not the position.
    click(b);
    click(a);
    EXPECT_EQ(text_entry_capture_count(), 2);
    type("k");
    EXPECT_EQ(text(a), "k*");
    EXPECT_EQ(text(b), "k*");
    received().clear();
    type("\r");  // both commit while the character is handed out
    ASSERT_EQ(received().size(), 2u);
    EXPECT_EQ(received()[0].target, named("b_log"));
    EXPECT_EQ(received()[1].target, named("a_log"));
    EXPECT_EQ(text_entry_capture_count(), 0);  // both left after the hand-out
    type("q");
    EXPECT_EQ(text(a), "k");
    EXPECT_EQ(get_queued_char(), 'q');  // the hook is gone: the ring keeps it
}

TEST_F(TextEntryTest, ACommitDuringTheHandOutLeavesAfterIt) {
    const int32_t one = field("one", ":single_line :text_buf 20");
    const int32_t multi = field("multi", ":text_buf 20", 30);
    click(one);
    click(multi);
    // The field one started first and commits on this character; multi must still be given the
    // same '\r'.
    type("\r");
    EXPECT_EQ(modified("one"), 1u);
    EXPECT_EQ(text(multi), "\r*");
    EXPECT_EQ(text_entry_capture_count(), 1);
    type("x");
    EXPECT_EQ(text(one), "");  // committed once, given nothing more
    EXPECT_EQ(text(multi), "\rx*");
    EXPECT_EQ(get_queued_char(), -1);  // captured characters leave the ring
}

TEST_F(TextEntryTest, FullBuffersKeepRoomForTheCursor) {
    // ":text" as long as ":text_buf", and a text set longer than the block.
    const int32_t f = field("f", ":single_line :text_buf 5 :text 0 0 hello");
    click(f);
    EXPECT_EQ(text(f), "hello*");
    type("!");  // nothing accepted beyond capacity - 4
    EXPECT_EQ(text(f), "hello*");
    type("\b\r");
    EXPECT_EQ(text(f), "hell");

    const int32_t g = field("g", ":single_line :text_buf 8", 30);
    const std::string long_text(40, 'w');
    // 40 letters need 42 bytes with cursor and terminator, against a :text_buf of 8, so the click
    // must find room for the '*'.
    send2(g, gui_msg.GUI_set_text, reinterpret_cast<intptr_t>(long_text.c_str()));
    click(g);
    EXPECT_EQ(text(g), long_text + "*");
    type("\r");
    EXPECT_EQ(text(g), long_text);
}

// With no :text_buf there is nothing to edit in, so the typed letter stays in the ring for other
// readers.
TEST_F(TextEntryTest, WithoutABufferAClickStartsNothing) {
    const int32_t f = field("f", ":single_line");
    click(f);
    EXPECT_EQ(text_entry_active, 0);
    EXPECT_EQ(text_entry_capture_count(), 0);
    type("a");
    EXPECT_EQ(get_queued_char(), 'a');
}

TEST_F(TextEntryTest, HoldFocusSwitchesTheMouseOffWhileEditing) {
    const int32_t mouse = new_object(class_mouse);
    send2(manager, gui_msg.dbattach, mouse);
    load("Probe arrow (:area 0 0 8 8 :active_area)", "arrow.gui");
    // The mouse needs a cursor before the click, because the checks below read the mouse's state
    // from that region's GUI_ENABLED flag.
    send2(mouse, gui_msg.GUI_set_cursor, named("arrow"));
    const int32_t f = field("f", ":single_line :hold_focus :text_buf 20");
    click(f);
    EXPECT_EQ(region_data(named("arrow"))->gui.gui_flags & GUI_ENABLED, 0u);
    type("a\r");
    EXPECT_NE(region_data(named("arrow"))->gui.gui_flags & GUI_ENABLED, 0u);
}

}  // namespace
