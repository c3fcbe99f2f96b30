// Record body capture, nested definitions, event entries and action lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui_fixture.h"

namespace {

using gui_test::GuiTest;
using gui_test::received;

// A Probe record whose body has exactly n characters between its parentheses.
std::string body_of_length(int n, const char* name) {
    // The fixed part is 14 characters, so n must be at least 14 or the subtraction wraps round to
    // a huge size_t. For 1023 the filler is 1009 times x.
    std::string body = ":area 0 0 1 1 ";
    body += std::string(static_cast<size_t>(n) - body.size(), 'x');
    return std::string("Probe ") + name + " (" + body + ")\n";
}

TEST_F(GuiTest, BodyOfMaximumLengthLoadsAndOneMoreIsFatal) {
    load(body_of_length(1023, "p"));
    EXPECT_EQ(region("p")->area.width, 1);
    EXPECT_EXIT(load(body_of_length(1024, "q"), "long.gui"), ::testing::ExitedWithCode(1),
                "Error during gui file read \\(object id = [0-9]+\\)");
}

TEST_F(GuiTest, FileEndingBeforeTheBodyStillReadsAndFailsInTheClass) {
    test_files::write_file(dir.path() / "gui" / "cut.gui", "KVRPC 5\nProbe p");
    // A missing body gets past the file reader: the complaint comes from the region class, which
    // finds no :area, and not from the reader as in the next test.
    EXPECT_EXIT(send3(manager, getsym("GUI_load"), reinterpret_cast<intptr_t>("cut.gui"), 0),
                ::testing::ExitedWithCode(1), "sRegion p MUST have ':area'");
}

TEST_F(GuiTest, BodyEndingInsideIsFatal) {
    test_files::write_file(dir.path() / "gui" / "open.gui", "KVRPC 5\nProbe p (:area 1 2 3");
    EXPECT_EXIT(send3(manager, getsym("GUI_load"), reinterpret_cast<intptr_t>("open.gui"), 0),
                ::testing::ExitedWithCode(1), "Error during gui file read");
}

TEST_F(GuiTest, LineBreaksAreBlanksAndQuotedTextKeepsItsSpaces) {
    // Carriage return, line feed and blank all separate the values, while the two blanks between
    // the quotes stay two.
    load("Probe p (:area\r\n1\n2\n3\n4 :text 0 0 \"two  words\")");
    const RegionData* r = region("p");
    EXPECT_EQ(r->area.x, 1);
    EXPECT_EQ(r->area.height, 4);
    EXPECT_STREQ(r->text, "two  words");
}

TEST_F(GuiTest, NestedDefinitionNearTheEndOfALongBodyArrivesWhole) {
    // Each "(" stored with a blank before it makes the stored body longer
    // than the 1023 characters read.
    std::string filler;
    while (filler.size() < 700) filler += "() ";
    // The filler is 234 times "() ", or 702 characters, and the padding brings the body to 1021.
    // With a blank stored before each of its 235 opening parentheses it grows to 1256.
    std::string body = ":area 0 0 8 8 " + filler + ":graphic Graphic g1 (:area 1 2 3 4 :file last.pic)";
    body += std::string(1023 - body.size() - 2, ' ');
    load("Probe p (" + body + ")");
    const int32_t g = named("g1");
    ASSERT_NE(g, 0);
    EXPECT_EQ(region("p")->graphic, g);
    GuiRect area{};
    send2(g, gui_msg.GUI_get_area, reinterpret_cast<intptr_t>(&area));
    // 4 is the height in the nested record and the owner's own is 8, so a mix-up of the two would
    // show here.
    EXPECT_EQ(area.height, 4);
    EXPECT_NE(object_record(g), nullptr);
}

TEST_F(GuiTest, NestedNamesResolveForwardReferencesAndUnknownNamesAreFatal) {
    // a may name later before it exists, because an action's target is looked up when the action
    // first runs. A :graphic name is looked up during the load: shared works in c because b
    // defined it earlier, and an unknown name is fatal at once.
    load("Probe a (:area 0 0 1 1 :MLButtonClk 1 0 ping later)\n"
         "Probe b (:area 0 0 1 1 :graphic Graphic shared (:area 0 0 2 2))\n"
         "Probe c (:area 0 0 1 1 :graphic shared)\n"
         "Probe later (:area 0 0 1 1)");
    EXPECT_EQ(region("c")->graphic, named("shared"));
    EXPECT_EXIT(load("Probe d (:area 0 0 1 1 :graphic nothing_here)", "bad.gui"), ::testing::ExitedWithCode(1),
                "Graphic object 'nothing_here' for sregion d unknown");
}

struct ListCase {
    const char* list;
    // A target of 0 marks the case whose target and argument are filled in at run time, since the
    // owner's id is not known before its load.
    std::vector<gui_test::Received> expected;
};

TEST_F(GuiTest, ActionListsFollowTheirGrammar) {
    load("Probe t (:area 0 0 1 1)\nProbe u (:area 0 0 1 1)");
    const int32_t t = named("t");
    const int32_t u = named("u");
    // A list is a count, then per action the number of arguments, the message, the target and the
    // arguments. In the second case 2 announces two actions: "1 ping1 t 7" sends 7 to t, and "3
    // ping3 u 1 2 3" sends three numbers to u. In the third, -6666 arrives as the owner's id.
    const std::vector<ListCase> cases = {
        {"1 0 ping t", {{t, "ping", {}}}},
        {"2 1 ping1 t 7 3 ping3 u 1 2 3", {{t, "ping1", {7}}, {u, "ping3", {1, 2, 3}}}},
        {"1 1 ping1 t -6666", {{0, "ping1", {-1}}}},  // the owner's id, filled below
        {"1 5 ping t", {{t, "ping", {}}}},              // an argument count over 3 loads none
        {"1 -2 ping t", {{t, "ping", {}}}},
        {"1 0 ping1 t", {}},  // one argument declared, none sent: arity mismatch sends nothing
        {"0 0 ping t", {}},
        {"-3 0 ping t", {}},
        {"2000000000 0 ping t", {{t, "ping", {}}}},  // the list ends with the body
        {"T 0 ping t", {{t, "ping", {}}}},
    };
    int n = 0;
    for (const ListCase& c : cases) {
        const std::string name = "o" + std::to_string(n++);
        load("Probe " + name + " (:area 0 0 1 1 :MLButtonClk " + c.list + ")", (name + ".gui").c_str());
        const int32_t owner = named(name.c_str());
        received().clear();
        RegionData* r = region_data(owner);
        EventEntry* entry = find_event_entry(&r->events, GUI_EV_LBUTTON_CLK);
        send2(owner, gui_msg.GUI_do_action, reinterpret_cast<intptr_t>(entry));
        std::vector<gui_test::Received> expected = c.expected;
        for (auto& e : expected) {
            if (e.target == 0) {
                e.target = t;
                e.args = {owner};
            }
        }
        // Stops the test on a wrong count, since the loop below indexes both vectors up to the
        // expected size.
        ASSERT_EQ(received().size(), expected.size()) << c.list;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(received()[i].target, expected[i].target) << c.list;
            EXPECT_EQ(received()[i].message, expected[i].message) << c.list;
            EXPECT_EQ(received()[i].args, expected[i].args) << c.list;
        }
    }
}

TEST_F(GuiTest, TargetsResolveAtFirstRunAndMissingOnesAreFatal) {
    load("Probe a (:area 0 0 1 1 :MLButtonClk 1 0 ping b)");
    EventEntry* entry = find_event_entry(&region("a")->events, GUI_EV_LBUTTON_CLK);
    const int32_t a = named("a");
    // The failing run happens in a child process, so here the action is still unresolved, and the
    // run after b is loaded can find its target.
    EXPECT_EXIT(send2(a, gui_msg.GUI_do_action, reinterpret_cast<intptr_t>(entry)), ::testing::ExitedWithCode(1),
                "No 'b' object exists in call from a");
    load("Probe b (:area 0 0 1 1)", "b.gui");
    send2(a, gui_msg.GUI_do_action, reinterpret_cast<intptr_t>(entry));
    ASSERT_EQ(received().size(), 1U);
    EXPECT_EQ(received()[0].target, named("b"));
}

TEST_F(GuiTest, LongTargetNamesAreKeptWhole) {
    const std::string longer(80, 'q');
    // No object has this name. The load accepts that, because the target is kept as text until the
    // action runs, and this one is not run.
    load("Probe a (:area 0 0 1 1 :MLButtonClk 1 0 ping " + longer + ")");
    auto* entry = find_event_entry(&region("a")->events, GUI_EV_LBUTTON_CLK);
    auto* action = reinterpret_cast<GuiAction*>(list_first(entry->actions));
    EXPECT_EQ(action->target_name, longer);
}

TEST_F(GuiTest, DisabledOrInactiveOwnersSendNothing) {
    load("Probe a (:area 0 0 1 1 :MLButtonClk 1 0 ping a)");
    const int32_t a = named("a");
    auto* entry = find_event_entry(&region("a")->events, GUI_EV_LBUTTON_CLK);
    const auto run = [&] { return send2(a, gui_msg.GUI_do_action, reinterpret_cast<intptr_t>(entry)); };
    region("a")->gui.gui_flags &= ~GUI_ENABLED;
    EXPECT_EQ(run(), 0);
    // Enabled again but inactive, to show that this flag is enough by itself to stop the action.
    region("a")->gui.gui_flags |= GUI_ENABLED | GUI_INACTIVE;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(send2(a, gui_msg.GUI_do_action, 0), 0);
}

TEST_F(GuiTest, EventEntriesAreUniqueAndNewestFirst) {
    // The list starts as null and add_unique_id creates it through the pointer. Adding an id that
    // is already there returns the existing entry.
    List* events = nullptr;
    EventEntry* first = add_unique_id(&events, 5);
    EXPECT_EQ(add_unique_id(&events, 5), first);
    EventEntry* second = add_unique_id(&events, 9);
    EXPECT_EQ(reinterpret_cast<EventEntry*>(list_first(events)), second);
    EXPECT_EQ(find_event_entry(&events, 9), second);
    EXPECT_EQ(find_event_entry(&events, 1), nullptr);
    List* none = nullptr;
    EXPECT_EQ(find_event_entry(&none, 1), nullptr);
    // Actions added by hand: a target of 0 never runs.
    load("Probe a (:area 0 0 1 1)");
    const int32_t a = named("a");
    send4(a, getsym("GUI_add_action"), reinterpret_cast<intptr_t>(first), a, reinterpret_cast<intptr_t>(getsym("ping")));
    send4(a, getsym("GUI_add_action"), reinterpret_cast<intptr_t>(first), 0, reinterpret_cast<intptr_t>(getsym("ping")));
    // Of the two actions the one with target 0 is skipped without an error; the reply is still 1
    // and one ping arrives.
    EXPECT_EQ(send2(a, gui_msg.GUI_do_action, reinterpret_cast<intptr_t>(first)), 1);
    EXPECT_EQ(received().size(), 1U);
    // The entries sit in the test's own list, so it has to release them: GUI_remove_event while
    // the entry still exists, then delete, and the list last.
    for (EventEntry* e : {first, second}) {
        send2(a, gui_msg.GUI_remove_event, reinterpret_cast<intptr_t>(e));
        delete e;
    }
    list_free(events);
}

TEST_F(GuiTest, KillUnbindsTheNameAndDetaches) {
    load("Probe a (:area 0 0 1 1)");
    const int32_t a = named("a");
    send1(a, gui_msg.kill);
    // The name is gone at once, but the object waits in the detached list and is deleted at the
    // manager's next update.
    EXPECT_EQ(named("a"), 0);
    EXPECT_TRUE(list_contains(a, mgr()->db.detached));
    send1(manager, gui_msg.update);
    EXPECT_EQ(object_record(a), nullptr);
}

}  // namespace

namespace {

using gui_test::GuiTest;
using gui_test::received;

TEST_F(GuiTest, NestedObjectsOfAnAttachedOwnerJoinItsManagerAndLoadRuns) {
    load("Probe a (:area 0 0 1 1 :Load 1 0 ping a)");
    EXPECT_EQ(received().size(), 1U);  // ":Load" when the manager attached it
    // A nested definition read by an owner that has a manager joins it.
    RecordBody body{};
    const char text[] = "Graphic inner (:area 1 2 3 4) ";
    std::memcpy(body.text, text, sizeof text);
    // sizeof counts the closing zero byte, which is copied but does not belong to the size.
    body.size = static_cast<int32_t>(sizeof text - 1);
    const auto inner = static_cast<int32_t>(send2(named("a"), gui_msg.GUI_internal_object, reinterpret_cast<intptr_t>(&body)));
    EXPECT_EQ(inner, named("inner"));
    EXPECT_TRUE(list_contains(inner, mgr()->db.members));
}

}  // namespace

TEST_F(GuiTest, ActionListsCallingEachOtherInARingAreFatal) {
    // Loading the ring succeeds, as targets are looked up when an action runs. The one message
    // sent below then goes from ring_a to ring_b and back until the fatal error stops it.
    load("sRegion ring_a (:area 0 0 1 1 :Message 1 0 GUI_message ring_b)\n"
         "sRegion ring_b (:area 0 0 1 1 :Message 1 0 GUI_message ring_a)",
         "ring.gui");
    EXPECT_EXIT(send1(named("ring_a"), gui_msg.GUI_message), ::testing::ExitedWithCode(1),
                "Action lists call each other without end");
}

namespace {

using gui_test::GuiTest;
using gui_test::received;

// A GUI file chooses the receiver and the integers of an action, so a
// message whose handler reads or writes through an argument must never be
// sent from one. Today's pointer-taking messages, and names nothing declares.
TEST_F(GuiTest, ActionsFromAFileReachOnlyActionMessages) {
    struct Case {
        const char* list;
        const char* error;
    };
    // The error strings are patterns, hence the escaped parentheses. The last two cases pass no
    // argument at all: the refusal depends on the message and not on what is sent with it.
    const Case cases[] = {
        {"1 1 GUI_get_area fl_u 4096", "fl_u cannot be sent 'GUI_get_area' from an action list \\(in a\\)"},
        {"1 1 GUI_get_area maingui 4096", "maingui cannot be sent 'GUI_get_area'"},
        {"1 1 GUI_do_action maingui 4096", "maingui cannot be sent 'GUI_do_action'"},
        {"1 1 fd_read maingui 4096", "maingui cannot be sent 'fd_read'"},
        {"1 1 GUI_set_text maingui 4096", "maingui cannot be sent 'GUI_set_text'"},
        {"1 2 GUI_load_event maingui 4096 4096", "maingui cannot be sent 'GUI_load_event'"},
        {"1 1 GUI_move fl_u 4096", "fl_u cannot be sent 'GUI_move'"},
        {"1 1 GUI_graphic_load fl_u 4096", "fl_u cannot be sent 'GUI_graphic_load'"},
        {"1 0 kill maingui", "maingui cannot be sent 'kill'"},
        {"1 0 no_such_message maingui", "maingui cannot be sent 'no_such_message'"},
    };
    load("Graphic fl_u (:area 0 0 4 4)\nProbe maingui (:area 0 0 4 4)");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const std::string file = "a" + std::to_string(n++) + ".gui";
        load(std::string("Probe a (:area 0 0 1 1 :Message ") + c.list + ")", file.c_str());
        // All of these lists load; the refusal comes when the action is run.
        EXPECT_EXIT(send1(named("a"), gui_msg.GUI_message), ::testing::ExitedWithCode(1), c.error);
        // The refusal ended just the child process, so a still exists here. The kill frees its
        // name for the next round, and the update deletes the object.
        send1(named("a"), gui_msg.kill);
        send1(manager, gui_msg.update);
    }
    // The action messages themselves still run, and code may add any action.
    load("Probe b (:area 0 0 1 1 :Message 2 0 ping maingui 1 GUI_grayed maingui 1)", "b.gui");
    send1(named("b"), gui_msg.GUI_message);
    ASSERT_EQ(received().size(), 1U);
    EXPECT_NE(region("maingui")->gui.gui_flags & GUI_GRAYED, 0U);
}

// A resolved target stays the object it named while that object lives, even
// when the name is bound to another one later.
TEST_F(GuiTest, ResolvedTargetsKeepTheirObjectWhileItLives) {
    load("Probe a (:area 0 0 1 1 :Message 1 0 ping t)\nProbe t (:area 0 0 1 1)");
    const int32_t first = named("t");
    send1(named("a"), gui_msg.GUI_message);
    load("Probe t2 (:area 0 0 1 1)", "t2.gui");
    // Binds the symbol t straight to t2's object while the old one still lives, so the name and
    // the target found at the first run now disagree.
    getsym("t")->value = make_object_value(named("t2"));
    send1(named("a"), gui_msg.GUI_message);
    ASSERT_EQ(received().size(), 2U);
    EXPECT_EQ(received()[0].target, first);
    EXPECT_EQ(received()[1].target, first);
}

}  // namespace
