// Containers, the manager's frame, posting and merging of rectangles,
// layer order of the parts, countdowns and screen changes.
#include <gtest/gtest.h>

#include <vector>

#include "gui_fixture.h"
#include "support/graphics.h"

namespace {

using gui_test::GuiTest;
using gui_test::received;

// The list is circular and its header is also a ListNode, so the walk ends on coming back to the
// header, and an empty list gives an empty vector.
std::vector<int32_t> ids(const List* list) {
    std::vector<int32_t> out;
    for (ListNode* n = list->next; n != list; n = n->next) out.push_back(static_cast<int32_t>(n->item));
    return out;
}

// Returns shallow copies in list order, so a test can still read the plain fields after GUI_tidy
// has dropped the entries.
std::vector<UpdateStruct> updates(const GuiManagerData* m) {
    std::vector<UpdateStruct> out;
    for (ListNode* n = m->updates->next; n != m->updates; n = n->next) {
        out.push_back(*reinterpret_cast<UpdateStruct*>(n->item));
    }
    return out;
}

// In the initialisers passed here the first four values are x, y, width and height, the sixth is
// from_layer and the eighth is source.
void post(int32_t manager, UpdateStruct s) {
    send2(manager, gui_msg.GUI_attach_update_struct, reinterpret_cast<intptr_t>(&s));
}

TEST_F(GuiTest, ActivationWhileLockedIsDeferred) {
    const int32_t db = new_object(class_gui_database);
    DataBaseData* d = database_data(db);
    send2(db, gui_msg.activate, 11);
    send2(db, gui_msg.activate, 12);
    send2(db, gui_msg.activate, 11);  // moves to the end, still once
    EXPECT_EQ(ids(d->active), (std::vector<int32_t>{12, 11}));
    send1(db, gui_msg.lock);
    // Nothing here may show in the active list until unlock, so the check after these three sends
    // still finds {12, 11}.
    send2(db, gui_msg.activate, 13);
    send2(db, gui_msg.activate, 13);
    send2(db, gui_msg.deactivate, 12);
    EXPECT_EQ(ids(d->active), (std::vector<int32_t>{12, 11}));
    send1(db, gui_msg.unlock);
    // The queue is applied as it was filled: 12 is taken out and 13 appears twice. A repeat is
    // folded only when the database is not locked, as with 11 above.
    EXPECT_EQ(ids(d->active), (std::vector<int32_t>{11, 13, 13}));
    // unlock without lock: the count stays 0 and the queue still applies.
    d->lock = 0;
    send1(db, gui_msg.unlock);
    EXPECT_EQ(d->lock, 0);
    // A detached non-member is still queued for deletion.
    send2(db, gui_msg.dbdetach, 77);
    EXPECT_EQ(ids(d->detached), (std::vector<int32_t>{77}));
    // 77 is not a real object, so it is removed from the deletion queue before the database itself
    // is deleted.
    list_clear(d->detached);
    EXPECT_EQ(send2(db, gui_msg.GUI_multiple, reinterpret_cast<intptr_t>(getsym("not_a_message"))), db);
    delete_object(db);
}

TEST_F(GuiTest, PostedRectanglesMerge) {
    GuiManagerData* m = mgr();
    post(manager, {10, 10, 100, 100, 0, 3, nullptr, 0, 0});
    post(manager, {20, 20, 10, 10, 0, 0, nullptr, 0, 0});  // inside, same countdown: covered
    EXPECT_EQ(updates(m).size(), 1U);
    // The rectangle equals the first one, and its layer 5 is not below 3, so the single entry now
    // carries from_layer 5 and source 9.
    post(manager, {10, 10, 100, 100, 0, 5, nullptr, 9, 0});  // equal, no lower layer: takes over
    ASSERT_EQ(updates(m).size(), 1U);
    EXPECT_EQ(updates(m)[0].from_layer, 5);
    EXPECT_EQ(updates(m)[0].source, 9);
    // The first rectangle ends at x = 110 and this one starts at 200, so it neither lies inside
    // nor matches and becomes a second entry.
    post(manager, {200, 10, 5, 5, 0, 0, nullptr, 0, 0});
    EXPECT_EQ(updates(m).size(), 2U);
}

// One display setting, with the number of GUI_tidy calls after which a posted rectangle must be
// gone.
struct CountdownCase {
    int32_t page_flipping;
    int32_t front_buffer;
    int frames_drawn;
};

TEST_F(GuiTest, RectanglesLiveForTheExtraBufferCount) {
    // Without page flipping a rectangle lasts one frame. With it, both pages need the drawing, so
    // it lasts two, unless front buffer mode brings it back to one.
    const std::vector<CountdownCase> cases = {{0, 0, 1}, {1, 0, 2}, {1, 1, 1}};
    for (const CountdownCase& c : cases) {
        graphics_state.page_flipping = c.page_flipping;
        gui_front_buffer_mode = c.front_buffer;
        post(manager, {0, 0, 10, 10, 0, 0, nullptr, 0, 0});
        int frames = 0;
        // The limit of 5 stops a rectangle that never expires from hanging the test; the count
        // would then be 5 and match no case.
        while (!updates(mgr()).empty() && frames < 5) {
            send1(manager, getsym("GUI_tidy"));
            ++frames;
        }
        EXPECT_EQ(frames, c.frames_drawn) << c.page_flipping << c.front_buffer;
    }
}

TEST_F(GuiTest, PartsAreSortedByLayerWithNegativeLayersLast) {
    load("Probe screen (:area 0 0 640 480 :active_area)\n"
         "Probe tip (:area 0 0 20 20 :layer -1)\n"
         "Probe low (:area 0 0 50 50 :parent screen)\n"
         "Probe high (:area 10 10 50 50 :parent screen)\n"
         "Probe edge (:area 100 0 10 10 :parent screen)");
    send2(manager, gui_msg.activate, named("screen"));
    send2(manager, gui_msg.GUI_set_current_screen, named("screen"));
    send3(manager, getsym("GUI_tip"), named("tip"), 1);
    // Layers are handed out during update, in the order of the file here: screen 0, low 1, high 2,
    // which leaves the maximum of 3 for edge.
    send1(manager, gui_msg.update);
    EXPECT_EQ(region("screen")->layer, 0);
    EXPECT_EQ(region("low")->layer, 1);
    EXPECT_EQ(region("high")->layer, 2);
    EXPECT_EQ(send1(manager, getsym("GUI_max_layer")), 3);
    const int32_t layer_entries = list_count(mgr()->layers);
    EXPECT_EQ(layer_entries, 4);  // the tip's -1 is not registered
    // Activation and the screen change may have posted rectangles. Without page flipping one tidy
    // drops them, so the rectangle posted next is the first in the list.
    send1(manager, getsym("GUI_tidy"));
    ASSERT_TRUE(updates(mgr()).empty());
    // Covers x 0 to 99 and y 0 to 39, which crosses screen, low, high and tip. The tip's layer of
    // -1 is the lowest number, yet its part has to come last.
    post(manager, {0, 0, 100, 40, 0, 0, nullptr, 0, 0});
    send1(manager, gui_msg.GUI_construction);
    auto* s = reinterpret_cast<UpdateStruct*>(list_first(mgr()->updates));
    std::vector<int32_t> order;
    for (ListNode* n = s->parts->next; n != s->parts; n = n->next) {
        order.push_back(reinterpret_cast<UpdatePart*>(n->item)->region);
    }
    // "edge" starts at x = 100, touching the rectangle's right edge: no part.
    EXPECT_EQ(order, (std::vector<int32_t>{named("screen"), named("low"), named("high"), named("tip")}));
    send1(manager, getsym("GUI_tidy"));
}

TEST_F(GuiTest, ScreenChangeClearsUnlessTheOldScreenStaysActive) {
    load("Probe one (:area 0 0 640 480)\nProbe two (:area 100 100 50 50)");
    const int32_t one = named("one");
    const int32_t two = named("two");
    send2(manager, gui_msg.activate, one);
    send2(manager, gui_msg.GUI_set_current_screen, one);
    frame();
    // A pop-up over a screen that stays active: nothing cleared or posted.
    send2(manager, gui_msg.activate, two);
    send2(manager, gui_msg.GUI_set_current_screen, two);
    send1(manager, gui_msg.update);
    // Region two may post its own 50-pixel rectangle, so the test looks only for the width of the
    // whole screen. The loop also passes when nothing was posted.
    for (const UpdateStruct& s : updates(mgr())) EXPECT_NE(s.width, 640);
    frame();
    // Back to one after two went away: one full-screen rectangle.
    send2(manager, gui_msg.deactivate, two);
    send2(manager, gui_msg.GUI_set_current_screen, one);
    send1(manager, gui_msg.update);
    const auto posted = updates(mgr());
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted[0].width, 640);
    EXPECT_EQ(posted[0].height, 480);
    // update stores the screen it has dealt with here; a difference from the current screen is
    // what marks a change as still to be processed.
    EXPECT_EQ(mgr()->previous_screen, one);
}

TEST_F(GuiTest, SendingByName) {
    load("Probe a (:area 0 0 1 1)");
    // With 0 as the message the call only looks the name up: it returns the id and the probe
    // records nothing.
    EXPECT_EQ(send3(manager, getsym("GUI_send"), reinterpret_cast<intptr_t>("a"), 0), named("a"));
    EXPECT_TRUE(received().empty());
    send3(manager, getsym("GUI_send"), reinterpret_cast<intptr_t>("a"), reinterpret_cast<intptr_t>(getsym("ping")));
    EXPECT_EQ(received().size(), 1U);
    // EXPECT_EXIT runs the statement in a child process, so the exit on an unknown name does not
    // end this test.
    EXPECT_EXIT(send3(manager, getsym("GUI_send"), reinterpret_cast<intptr_t>("nobody"), 0),
                ::testing::ExitedWithCode(1), "A call to an object 'nobody' was made - this object does not exist");
    // A negative layer is not registered, and the call answers 0.
    EXPECT_EQ(send3(manager, getsym("GUI_register_layer"), named("a"), -1), 0);
    send3(manager, getsym("GUI_set_click_sound"), reinterpret_cast<intptr_t>("a"), 1);
    EXPECT_EQ(send2(manager, getsym("GUI_get_click_sound"), 1), named("a"));
    // Slot 2 was never set and reads as 0. Setting slot 5 below is turned down, also with 0.
    EXPECT_EQ(send2(manager, getsym("GUI_get_click_sound"), 2), 0);
    EXPECT_EQ(send3(manager, getsym("GUI_set_click_sound"), reinterpret_cast<intptr_t>("a"), 5), 0);
}

TEST_F(GuiTest, UpdateAllPostsTheWholeScreenToEveryManager) {
    EXPECT_EQ(GUI_update_all(), 1);
    ASSERT_EQ(updates(mgr()).size(), 1U);
    EXPECT_EQ(updates(mgr())[0].width, 640);
}

}  // namespace

namespace {

using gui_test::GuiTest;

// The editor's manager: the cursor region's rectangles are composed in one
// kept surface, re-made only when the size changes.
TEST_F(GuiTest, EditorManagerKeepsTheCursorSurface) {
    // The flag has to be set before the manager is made, so the fixture is taken down and set up
    // again around it. It is then cleared for the tests that follow, and gtest calls TearDown once
    // more at the end.
    gui_editor_manager = 1;
    gui_test::GuiTest::TearDown();
    gui_test::GuiTest::SetUp();
    gui_editor_manager = 0;
    // Comes after SetUp, which installs the null driver and would otherwise replace this screen.
    test_graphics::setup_memory_screen(640, 480);
    load("Probe cur (:area 10 10 8 8 :active_area)");
    const int32_t cur = named("cur");
    EXPECT_EQ(send2(manager, gui_msg.GUI_set_cursor, cur), 1);
    EXPECT_EQ(mgr()->cursor_region, cur);
    // Posts a rectangle equal to the cursor's area with the cursor as its source, then checks,
    // draws and tidies. The tidy drops the rectangle, so the second call starts from the same
    // state as the first.
    const auto draw_once = [&] {
        UpdateStruct s{10, 10, 8, 8, 0, 0, nullptr, cur, 0};
        send2(manager, gui_msg.GUI_attach_update_struct, reinterpret_cast<intptr_t>(&s));
        send2(manager, gui_msg.GUI_check_update, cur);
        send1(manager, gui_msg.draw);
        send1(manager, getsym("GUI_tidy"));
    };
    draw_once();
    sSurface* kept = mgr()->kept_surface;
    ASSERT_NE(kept, nullptr);
    draw_once();
    // Both passes are 8 by 8, so the very same surface pointer must come back.
    EXPECT_EQ(mgr()->kept_surface, kept);
    EXPECT_EQ(kept->width, 8);
}

}  // namespace

namespace {

using gui_test::GuiTest;

TEST_F(GuiTest, FrontBufferModeFollowsTheDriver) {
    // Static because the driver entry is filled from a lambda without captures, which cannot reach
    // a local variable. The value -1 means the driver was not called.
    static int asked = -1;
    graphics_ops.set_front_buffer_mode = [](int on) {
        asked = on;
        return on;
    };
    graphics_state.capability_flags = GFX_CAP_FRONT_BUFFER;
    gui_front_buffer_mode = 1;
    EXPECT_EQ(GUI_front_buffer_on(), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(GUI_front_buffer_off(), 0);
    EXPECT_EQ(asked, 0);
    // Turning the front buffer off tells the driver 0 but leaves the mode at 1, so a later
    // GUI_front_buffer_on still works.
    EXPECT_EQ(gui_front_buffer_mode, 1);
    graphics_state.capability_flags = 0;  // a driver without it clears the mode for good
    GUI_front_buffer_on();
    EXPECT_EQ(gui_front_buffer_mode, 0);
    graphics_state.capability_flags = GFX_CAP_FRONT_BUFFER;
    asked = -1;
    // The capability is back but the mode was cleared above, so the driver is not asked and asked
    // stays at -1.
    GUI_front_buffer_on();
    EXPECT_EQ(asked, -1);
    graphics_state.capability_flags = 0;
}

}  // namespace
