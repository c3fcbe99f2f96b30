// Click regions and drag and drop on the GUI toolkit alone: the drag's start
// threshold, drops into slots and areas, eviction, refusals, drags ended by
// the click, dragging out of a slot, the slot's refill on entry, the click
// region's record and the fatal names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/gui/mouse_query.h"
#include "dunmoss/gui/widget_fixture.h"
#include "sim/dragdrop/dragdrop.h"
#include "dunmoss/runtime/fatal.h"

namespace {

using gui_test::WidgetTest;

// Exit predicate for the death tests: it holds only when the process exits normally with
// FATAL_EXIT_CODE, so a crash by signal or another exit code fails the expectation.
const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

// One log shared by the handlers below, in call order, so a test can check sequence as well as
// content. The vector is allocated once and never freed, which keeps it valid even while other
// statics are being destroyed.
std::vector<std::string>& log_lines() {
    static auto* lines = new std::vector<std::string>;
    return *lines;
}

// Handlers receive ids as intptr_t arguments, while the name lookup takes the 32-bit id, hence the
// narrowing.
std::string name_of(intptr_t id) { return gui_object_name(static_cast<int32_t>(id)); }

// The screen's answers, kept by the test: the item of each (position, type).
int32_t screen_table[4][4] = {};

// The question is logged before the range check, so a query outside the 4 by 4 table still shows
// up in the log; it is answered with 0, which stands for no item.
intptr_t sc_get(int32_t, intptr_t position, intptr_t type, intptr_t, intptr_t) {
    log_lines().push_back("get_drag_object " + std::to_string(position) + " " + std::to_string(type));
    return position >= 0 && position < 4 && type >= 0 && type < 4 ? screen_table[position][type] : 0;
}
// In the logs expected below, flag 1 goes with an item put into a slot and flag 0 with one taken
// out of it; position is the slot's pos_id.
intptr_t sc_change(int32_t id, intptr_t flag, intptr_t position, intptr_t item, intptr_t) {
    log_lines().push_back("change_drag_object " + std::to_string(flag) + " " + std::to_string(position) + " " +
                          name_of(item));
    return id;
}
intptr_t sc_lost(int32_t id, intptr_t item, intptr_t type, intptr_t, intptr_t) {
    log_lines().push_back("im_lost " + name_of(item) + " " + std::to_string(type));
    return id;
}
intptr_t sc_drop(int32_t id, intptr_t item, intptr_t, intptr_t, intptr_t) {
    log_lines().push_back("drop " + name_of(item));
    return id;
}

// Items that log what their slots tell them before doing it.
intptr_t item_lost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    log_lines().push_back(name_of(id) + " lost");
    // Passes the message on to the Drag class's own handling. Without this the logging handler
    // would replace the inherited behaviour instead of merely observing it.
    return class_chain_send1(class_drag, id);
}
intptr_t item_evicted(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    log_lines().push_back(name_of(id) + " evicted");
    return class_chain_send1(class_drag, id);
}

// A click region's receiver.
intptr_t target_hit(int32_t id, intptr_t record_arg, intptr_t, intptr_t, intptr_t) {
    const auto* r = reinterpret_cast<const ClickRecord*>(record_arg);
    // The two unused fields are logged as well, so the expected text "clicked 20 30 0 0" also pins
    // them to zero.
    log_lines().push_back("clicked " + std::to_string(r->x) + " " + std::to_string(r->y) + " " +
                          std::to_string(r->unused1) + " " + std::to_string(r->unused2));
    return id;
}
// Exists to prove that it is not called: a line from it in the log means that a click region sent
// its record to a handler not declared for one.
intptr_t target_area(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    log_lines().push_back("GUI_get_area");
    return id;
}

// Message numbers for queue(), which goes through the mouse object; the tests that call event()
// hand GUI_EV_ numbers straight to an object instead.
constexpr int32_t MOVE = 512, LDOWN = 513, LUP = 514;

// Sets up the four classes under test, a screen and items that log what they are told, and a mouse
// attached to the manager. Tests either send events directly to an object or queue them on the
// mouse and run frames.
class DragDropTest : public WidgetTest {
protected:
    void SetUp() override {
        gui_classes::retire({class_drag, class_drop, class_droparea, class_clickregion});
        WidgetTest::SetUp();
        // These come before the test classes because LogDrag below names class_drag as its parent.
        // An ASSERT here ends SetUp at once if a class cannot be initialised.
        ASSERT_EQ(init_drag_class(), 1);
        ASSERT_EQ(init_drop_class(), 1);
        ASSERT_EQ(init_droparea_class(), 1);
        ASSERT_EQ(init_clickregion_class(), 1);
        ClassRecord* s = create_class(sizeof(ClassRecord), "DDScreen", sizeof(ScreenData), class_screen);
        // The declared count includes the receiver: get_drag_object carries position and type,
        // which with the object's id makes 3. A message with no further arguments, such as lost,
        // is declared with 1.
        declare_method(s, "get_drag_object", 3, sc_get);
        declare_method(s, "change_drag_object", 4, sc_change);
        declare_method(s, "im_lost", 3, sc_lost);
        declare_method(s, "drop", 2, sc_drop);
        // Adds no data of its own: the instance size is that of DragData, so drag_data() reads a
        // LogDrag like a plain Drag.
        ClassRecord* item = create_class(sizeof(ClassRecord), "LogDrag", sizeof(DragData), class_drag);
        declare_method(item, "lost", 1, item_lost);
        declare_method(item, "evicted", 1, item_evicted);
        ClassRecord* target = create_class(sizeof(ClassRecord), "Target", 16, nullptr);
        // Declared through declare_click_handler, unlike GUI_get_area on the next line, which is
        // an ordinary method. The click region tests depend on this difference.
        declare_click_handler(target, "clicked", target_hit);
        declare_method(target, "GUI_get_area", 2, target_area);
        gui_classes::retire({s, item, target});
        // The table and the log are globals that outlive a fixture object, so each test has to
        // start by clearing them.
        for (auto& row : screen_table)
            for (int32_t& cell : row) cell = 0;
        log_lines().clear();
        // The pictures have the 40 by 20 size of the items and slots, and must be written before
        // load_screen() names them in its Bitmap records.
        save_sur("a.sur", imagekit::Picture(40, 20, {200, 0, 0, 255}));
        save_sur("b.sur", imagekit::Picture(40, 20, {0, 200, 0, 255}));
        mouse = new_object(class_mouse);
        send2(manager, gui_msg.dbattach, mouse);
    }

    // The screen: the drag region, a pool for type 1, a slot for type 1 at
    // position 0 and one for type 2 at position 1, items a and b of type 1.
    void load_screen() {
        // Both items start inside the pool, which spans x 0 to 299 and y 200 to 249: a covers 10
        // to 49 and b 60 to 99 across. Their centres, (30, 220) and (80, 220), are the points
        // where the tests press. The cursor's hot spot (20, 10) is likewise the centre of a 40 by
        // 20 picture.
        load("DDScreen screen (:area 0 0 640 480)\n"
             "sCursor arrow (:area 0 0 4 4 :default)\n"
             "sCursor dragcur (:area 0 0 40 20 :hotx 20 :hoty 10)\n"
             "droparea pool (:parent screen :area 0 200 300 50 :active_area :type_id 1)\n"
             "drop slot0 (:parent screen :area 100 20 40 20 :active_area :drag dragcur :pos_id 0 :type_id 1)\n"
             "drop slot2 (:parent screen :area 200 20 40 20 :active_area :drag dragcur :pos_id 1 :type_id 2)\n"
             "LogDrag a (:parent screen :area 10 210 40 20 :drag dragcur :drop screen :type_id 1 :pos_id 0\n"
             " :on Bitmap a_on (:area 0 0 40 20 :file a.sur) :off Bitmap a_off (:area 0 0 40 20 :file a.sur))\n"
             "LogDrag b (:parent screen :area 60 210 40 20 :drag dragcur :drop screen :type_id 1 :pos_id 1\n"
             " :on Bitmap b_on (:area 0 0 40 20 :file b.sur) :off Bitmap b_off (:area 0 0 40 20 :file b.sur))\n");
        send2(manager, gui_msg.activate, named("screen"));
        send1(named("screen"), gui_msg.GUI_enter);
        send2(manager, gui_msg.GUI_set_current_screen, named("screen"));
        frame();
        frame();
        // Drops whatever loading and entering logged, so that a test sees only the messages it
        // causes itself.
        log_lines().clear();
    }

    // The steps of a drag as the mouse delivers them to the focused item:
    // press, a move past the threshold on the item, moves to the end, release.
    void drag_directly(int32_t item, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        // Sends neither a click nor an update after the release. A caller that wants the item
        // moved to its new place must send update itself.
        send1(item, gui_msg.GUI_focus);
        event(item, GUI_EV_LBUTTON_DOWN, x0, y0);
        event(item, GUI_EV_MOVE, x0 + 7, y0);
        event(item, GUI_EV_MOVE, x1, y1);
        event(item, GUI_EV_LBUTTON_UP, x1, y1);
    }
    // Hands the event to the mouse rather than to an item; the tests run frame() before they look
    // for its effect.
    void queue(int32_t message, int32_t x, int32_t y) {
        GuiEvent e{message, x, y, 0};
        send2(mouse, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&e));
    }
    // Reads the pointer's present cursor object; 0 means that no particular cursor is set and the
    // default applies.
    int32_t cursor_now() {
        MousePointer p{};
        mouse_query(mouse, &p);
        return p.cursor;
    }
    GuiRect area(const char* name) { return region(name)->area; }

    int32_t mouse = 0;
};

TEST_F(DragDropTest, ADragStartsOnlyPastFivePixelsInXOrY) {
    load_screen();
    // The limit is strict and taken on each axis by itself: (5, 5) is about 7.07 pixels away in a
    // straight line and still starts nothing, while (6, 0) does. Negative offsets count by their
    // size.
    const struct {
        int dx, dy;
        bool starts;
    } cases[] = {{5, 0, false}, {0, 5, false}, {5, 5, false}, {-5, -5, false},
                 {6, 0, true},  {0, 6, true},  {-6, 0, true}, {0, -6, true}};
    const int32_t a = named("a");
    for (const auto& c : cases) {
        send1(a, gui_msg.GUI_focus);
        event(a, GUI_EV_LBUTTON_DOWN, 30, 220);
        event(a, GUI_EV_MOVE, 30 + c.dx, 220 + c.dy);
        EXPECT_EQ(drag_data(a)->dragging, c.starts ? 1 : 0) << c.dx << "," << c.dy;
        // The drag cursor borrows a picture only while a drag runs, so its graphic is a second
        // witness of the same state.
        EXPECT_EQ(region("dragcur")->graphic != 0, c.starts) << c.dx << "," << c.dy;
        event(a, GUI_EV_LBUTTON_CLK, 30, 220);  // the click ends whatever began
        EXPECT_EQ(drag_data(a)->dragging, 0);
        EXPECT_EQ(region("dragcur")->graphic, 0);
    }
}

TEST_F(DragDropTest, ADropIsFinishedAtTheNextUpdateAndTheScreenTold) {
    load_screen();
    const int32_t a = named("a");
    // The release lands on slot0, which covers (100, 20) to (139, 39). Ownership changes at once,
    // but drop_pending holds back the item's move and the screen's drop message until the next
    // update.
    drag_directly(a, 30, 220, 120, 30);
    EXPECT_EQ(drop_data(named("slot0"))->occupant, a);
    EXPECT_EQ(drag_data(a)->picked, 1);
    EXPECT_EQ(drag_data(a)->dragging, 0);
    EXPECT_EQ(drag_data(a)->drop_pending, 1);
    EXPECT_EQ(area("a").x, 10);  // not moved yet
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"change_drag_object 1 0 a"}));
    send1(a, gui_msg.update);
    EXPECT_EQ(area("a").x, 120);
    EXPECT_EQ(area("a").y, 30);
    EXPECT_EQ(area("a").width, 40);
    EXPECT_EQ(log_lines().back(), "drop a");
    EXPECT_EQ(region("slot0")->graphic, named("a_on"));  // the slot shows the item
    EXPECT_EQ(drag_data(a)->drop_pending, 0);
}

TEST_F(DragDropTest, ADropOnAHeldSlotEvictsTheOldItem) {
    load_screen();
    const int32_t a = named("a"), b = named("b");
    drag_directly(a, 30, 220, 120, 30);
    log_lines().clear();
    drag_directly(b, 80, 220, 120, 30);
    // The order matters: the old item is let go and evicted, the screen hears of the loss with the
    // item's type, and only then is the new occupant reported.
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"a lost", "a evicted", "im_lost a 1", "change_drag_object 1 0 b"}));
    EXPECT_EQ(drag_data(a)->picked, 0);
    EXPECT_EQ(drag_data(b)->picked, 1);
    EXPECT_EQ(drop_data(named("slot0"))->occupant, b);
}

TEST_F(DragDropTest, AnItemOfAnotherTypeChangesNeitherSide) {
    load_screen();
    const int32_t a = named("a"), slot = named("slot2");
    // A direct send shows the slot's answer: 0 for a refusal, against 1 from the pool further
    // down, whose type_id matches the item's.
    EXPECT_EQ(send2(slot, getsym("drop"), a), 0);
    drag_directly(a, 30, 220, 220, 30);  // released over the type-2 slot
    EXPECT_EQ(drop_data(slot)->occupant, 0);
    EXPECT_EQ(region("slot2")->graphic, 0);
    EXPECT_EQ(drag_data(a)->picked, 0);
    EXPECT_EQ(drag_data(a)->drop_pending, 0);
    // A refused drop still ends the drag at the release, unlike a release over nothing, which
    // leaves it running until the click.
    EXPECT_EQ(drag_data(a)->dragging, 0);
    EXPECT_TRUE(log_lines().empty());
    EXPECT_EQ(send2(named("pool"), getsym("drop"), a), 1);
    EXPECT_EQ(send2(named("pool"), getsym("drop"), named("slot2")), 0);  // no item type
}

TEST_F(DragDropTest, AReleaseOverNothingOrTheItemLeavesTheDragToTheClick) {
    load_screen();
    const int32_t a = named("a"), dragcur = named("dragcur");
    // The first point lies on none of the screen's children. The second is inside both a and the
    // pool beneath it, and yet no drop into the pool takes place.
    for (const GuiEvent release : {GuiEvent{GUI_EV_LBUTTON_UP, 600, 100, 0}, GuiEvent{GUI_EV_LBUTTON_UP, 30, 220, 0}}) {
        send1(a, gui_msg.GUI_focus);
        event(a, GUI_EV_LBUTTON_DOWN, 30, 220);
        event(a, GUI_EV_MOVE, 40, 220);
        EXPECT_EQ(cursor_now(), dragcur);
        event(a, release.number, release.x, release.y);
        EXPECT_EQ(drag_data(a)->dragging, 1) << release.x;
        EXPECT_EQ(cursor_now(), dragcur) << release.x;
        event(a, GUI_EV_LBUTTON_CLK, release.x, release.y);
        EXPECT_EQ(drag_data(a)->dragging, 0) << release.x;
        EXPECT_EQ(cursor_now(), 0) << release.x;  // the item's own (none: the default)
        EXPECT_EQ(region("dragcur")->graphic, 0);
    }
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(DragDropTest, AHeldItemMovesOnlyThroughItsSlot) {
    load_screen();
    const int32_t a = named("a"), slot = named("slot0");
    drag_directly(a, 30, 220, 120, 30);
    send1(a, gui_msg.update);
    log_lines().clear();
    // Pressed itself, the held item does not start.
    send1(a, gui_msg.GUI_focus);
    event(a, GUI_EV_LBUTTON_DOWN, 125, 35);
    // Fifteen pixels is well past the threshold, so it is the item's being held in a slot that
    // stops the drag here.
    event(a, GUI_EV_MOVE, 140, 35);
    EXPECT_EQ(drag_data(a)->dragging, 0);
    event(a, GUI_EV_LBUTTON_CLK, 140, 35);
    // Through the slot, into the pool.
    send1(slot, gui_msg.GUI_focus);
    // The point is in slot0 but left of a, which now starts at x 120. Dragging out begins with the
    // press itself; no move is needed.
    event(slot, GUI_EV_LBUTTON_DOWN, 110, 25);
    EXPECT_EQ(drop_data(slot)->dragging_out, 1);
    EXPECT_EQ(region("dragcur")->graphic, named("a_on"));
    EXPECT_EQ(cursor_now(), named("dragcur"));
    event(slot, GUI_EV_LBUTTON_UP, 150, 230);
    EXPECT_EQ(drop_data(slot)->occupant, 0);
    EXPECT_EQ(drop_data(slot)->dragging_out, 0);
    EXPECT_EQ(region("slot0")->graphic, 0);
    EXPECT_EQ(region("slot0")->dummy, -1);
    EXPECT_EQ(drag_data(a)->picked, 0);
    EXPECT_EQ(region("dragcur")->graphic, 0);
    // The item is told first, then the screen gets flag 0 with the slot's position 0, meaning that
    // the slot has given the item up.
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"a lost", "change_drag_object 0 0 a"}));
}

TEST_F(DragDropTest, ARefusedDropOutOfASlotPutsTheItemBack) {
    load_screen();
    const int32_t a = named("a"), slot = named("slot0");
    drag_directly(a, 30, 220, 120, 30);
    log_lines().clear();
    send1(slot, gui_msg.GUI_focus);
    event(slot, GUI_EV_LBUTTON_DOWN, 110, 25);
    event(slot, GUI_EV_LBUTTON_UP, 210, 25);  // the type-2 slot refuses
    EXPECT_EQ(drop_data(slot)->occupant, a);
    EXPECT_EQ(drag_data(a)->picked, 1);
    EXPECT_EQ(drop_data(named("slot2"))->occupant, 0);
    // The item is let go before the other slot is tried, so putting it back counts as a fresh
    // placement: "a lost" is followed by flag 1 for position 0, and no flag 0 is ever reported.
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"a lost", "change_drag_object 1 0 a"}));
}

TEST_F(DragDropTest, SlotsAskTheScreenOnEveryEntryAndCountTheirItemOnce) {
    load_screen();
    const int32_t a = named("a"), slot = named("slot0");
    // Row 0 and column 1 are slot0's pos_id and type_id, the pair it sends when it asks the
    // screen.
    screen_table[0][1] = a;
    bool first = true;
    for (const char* message : {"GUI_enter", "re_enter", "GUI_enter", "re_enter"}) {
        log_lines().clear();
        send1(slot, getsym(message));
        EXPECT_EQ(drop_data(slot)->occupant, a) << message;
        // Stays at 1 over all four entries because the slot releases its item before taking it
        // again; otherwise the count would climb with each entry.
        EXPECT_EQ(drag_data(a)->picked, 1) << message;
        EXPECT_EQ(region("slot0")->graphic, named("a_on")) << message;
        // The slot lets go of what it held before asking again.
        std::vector<std::string> expected{"get_drag_object 0 1", "change_drag_object 1 0 a"};
        // On the first pass the slot is still empty, so there is nothing to let go of and no "a
        // lost" line.
        if (!first) expected.insert(expected.begin(), "a lost");
        EXPECT_EQ(log_lines(), expected) << message;
        first = false;
    }
    EXPECT_EQ(send1(slot, getsym("is_free")), 0);
    EXPECT_EQ(send1(named("slot2"), getsym("is_free")), 1);
    // An answer of 0 on the next entry empties the slot: the old item is released and nothing
    // takes its place.
    screen_table[0][1] = 0;
    send1(slot, getsym("re_enter"));
    EXPECT_EQ(drag_data(a)->picked, 0);
    EXPECT_EQ(region("slot0")->graphic, 0);
}

TEST_F(DragDropTest, TheMouseCarriesAnItemIntoASlot) {
    load_screen();
    // Brings the pointer onto a and lets a frame pass before the press, so that the item is
    // already under the mouse when the button goes down.
    queue(MOVE, 30, 220);
    frame();
    queue(LDOWN, 30, 220);
    queue(MOVE, 37, 220);
    queue(MOVE, 80, 100);
    queue(MOVE, 120, 30);
    frame();
    EXPECT_EQ(drag_data(named("a"))->dragging, 1);
    queue(LUP, 120, 30);
    // Two frames, so that both the release and the update that completes the drop have run before
    // the position is checked.
    frame();
    frame();
    EXPECT_EQ(drop_data(named("slot0"))->occupant, named("a"));
    EXPECT_EQ(area("a").x, 120);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"change_drag_object 1 0 a", "drop a"}));
    EXPECT_EQ(cursor_now(), 0);
}

TEST_F(DragDropTest, AClickRegionSendsItsRecordForALeftClickOnly) {
    const std::string object(40, 'o');  // longer than the old fields: kept whole
    load("Screen screen (:area 0 0 640 480)\n"
         "clickregion c (:parent screen :area 10 10 50 50 :active_area :object " + object + " :event clicked)\n");
    // Bound only after the records are loaded, which works because the region looks up the
    // object's value when it is clicked.
    getsym(object.c_str())->value = make_object_value(new_object(class_by_name("Target")));
    const struct {
        int32_t event;
        std::vector<std::string> sent;
    } cases[] = {{GUI_EV_LBUTTON_CLK, {"clicked 20 30 0 0"}}, {GUI_EV_RBUTTON_CLK, {}}, {GUI_EV_MBUTTON_CLK, {}},
                 {GUI_EV_LBUTTON_UP, {}},                  {GUI_EV_LBUTTON_DOWN, {}}};
    for (const auto& c : cases) {
        log_lines().clear();
        // The record carries the event's own coordinates: the region starts at (10, 10), yet the
        // handler sees 20 30 and not 10 20.
        event(named("c"), c.event, 20, 30);
        EXPECT_EQ(log_lines(), c.sent) << c.event;
    }
    log_lines().clear();
    event(named("c"), GUI_EV_LBUTTON_CLK, 100, 100);  // not on it
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(DragDropTest, AClickRegionSendsNoRecordToAHandlerOfAnotherRecord) {
    load("Screen screen (:area 0 0 640 480)\n"
         "clickregion c (:parent screen :area 10 10 50 50 :active_area :object t :event GUI_get_area)\n");
    getsym("t")->value = make_object_value(new_object(class_by_name("Target")));
    // The point is on the region and the target does have the method, so the empty log shows that
    // the way the handler was declared decides.
    event(named("c"), GUI_EV_LBUTTON_CLK, 20, 30);
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(DragDropTest, NamesBoundToNothingAreFatal) {
    const struct {
        const char* records;
        const char* message;
    } cases[] = {
        {"Drag d (:area 0 0 10 10 :drag nothing)", "No ':drag' nothing for drag d"},
        {"sCursor dc (:area 0 0 4 4)\nDrag d (:area 0 0 10 10 :drag dc :drop nothing)",
         "No ':drop' nothing for drag d"},
        {"drop s (:area 0 0 10 10 :drag nothing)", "No ':drag' nothing for drop s"},
    };
    // EXPECT_EXIT runs its statement in a child process, so the loop survives each fatal exit. The
    // second case defines a valid dc so that the :drag name resolves and the :drop name is the one
    // that fails.
    for (const auto& c : cases) EXPECT_EXIT(load(c.records), fatal_exit, c.message) << c.records;
    load("Screen screen (:area 0 0 640 480)\n"
         "clickregion c (:parent screen :area 10 10 50 50 :active_area :object nobody :event clicked)\n");
    // Unlike the names above, a click region's unbound object gets through loading and is fatal
    // only once a click needs it.
    EXPECT_EXIT(event(named("c"), GUI_EV_LBUTTON_CLK, 20, 30), fatal_exit,
                "A call to an object 'nobody' was made");
}

}  // namespace
