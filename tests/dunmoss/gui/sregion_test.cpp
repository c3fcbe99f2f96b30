// Regions: hit tests, event handling, greyed and disabled behaviour,
// timeouts, texts and children.
#include <gtest/gtest.h>

#include "gui_fixture.h"

namespace {

using gui_test::GuiTest;
using gui_test::received;

// A graphic that hits only in the left half of its region.
intptr_t half_hit(int32_t, intptr_t event, intptr_t, intptr_t, intptr_t) {
    // The event arrives in the region's own coordinates: for a region at x 10 the mouse at 12
    // comes in as 2 and hits, at 17 as 7 and misses.
    return reinterpret_cast<const GuiEvent*>(event)->x < 5 ? 1 : 0;
}

// One row of the hit table: the keys added to a region covering 10 to 19 both ways, a screen point
// and the expected answer.
struct HitCase {
    const char* keys;
    int32_t x, y;
    intptr_t hit;
};

TEST_F(GuiTest, HitTestTable) {
    ClassRecord* half = swatch_class =
        create_class(sizeof(ClassRecord), "HalfGraphic", sizeof(GraphicData), class_graphic);
    // Overrides the hit test for this class alone, before the table below loads graphics of it.
    declare_method(half, "GUI_hit_test", 2, half_hit);
    // The right and bottom edges lie outside: 10 + 10 = 20 misses, 19 hits. Without ":trans" the
    // graphic has no say, so 18 hits although half_hit would refuse it; with ":trans" the graphic
    // decides. Grayed, disabled and inactive regions miss even at a point inside.
    const std::vector<HitCase> cases = {
        {":active_area", 10, 10, 1},
        {":active_area", 19, 19, 1},
        {":active_area", 20, 15, 0},  // right edge
        {":active_area", 15, 20, 0},  // bottom edge
        {"", 12, 12, 0},              // no graphic, no active area
        {":graphic HalfGraphic g0 (:area 0 0 10 10)", 18, 12, 1},          // opaque graphic
        {":trans :graphic HalfGraphic g1 (:area 0 0 10 10)", 12, 12, 1},   // left half
        {":trans :graphic HalfGraphic g2 (:area 0 0 10 10)", 17, 12, 0},   // right half
        {":active_area :grayed", 12, 12, 0},
        {":active_area :disabled", 12, 12, 0},
        {":active_area :inactive_area", 12, 12, 0},
    };
    int n = 0;
    for (const HitCase& c : cases) {
        const std::string name = "h" + std::to_string(n++);
        load("Probe " + name + " (:area 10 10 10 10 " + c.keys + ")", (name + ".gui").c_str());
        GuiEvent e{GUI_EV_MOVE, c.x, c.y, 0};
        EXPECT_EQ(send2(named(name.c_str()), gui_msg.GUI_hit_test, reinterpret_cast<intptr_t>(&e)), c.hit) << c.keys;
    }
}

TEST_F(GuiTest, EventsGoToTheDeepestNewestChildAndRunItsList) {
    load("Probe screen (:area 0 0 100 100 :active_area :MLButtonDown 1 0 ping screen)\n"
         "Probe a (:area 0 0 50 50 :active_area :parent screen :MLButtonDown 1 1 ping1 a 1)\n"
         "Probe b (:area 0 0 50 50 :active_area :parent screen :MLButtonDown 1 1 ping1 b 2)");
    // a and b cover the same area, and b was loaded later, so it gets the press. It takes it
    // alone: one ping with b's argument 2, none from a or the parent.
    GuiEvent down{GUI_EV_LBUTTON_DOWN, 5, 5, 0};
    EXPECT_EQ(send2(named("screen"), gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&down)), named("b"));
    ASSERT_EQ(received().size(), 1U);
    EXPECT_EQ(received()[0].args[0], 2);
    received().clear();
    GuiEvent tick{GUI_EV_TICK, 5, 5, 0};
    EXPECT_EQ(send2(named("screen"), gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&tick)), named("b"));
    EXPECT_TRUE(received().empty());  // ticks run no lists
    // 70 is past the children's 50, so the parent takes the press itself.
    GuiEvent outside{GUI_EV_LBUTTON_DOWN, 70, 70, 0};
    EXPECT_EQ(send2(named("screen"), gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&outside)), named("screen"));
    GuiEvent enter{GUI_EV_ENTER, 5, 5, 0};
    EXPECT_EQ(send2(named("screen"), gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&enter)), 0);
}

TEST_F(GuiTest, GreyedRegionsIgnoreTheMouseButRunEnterAndExit) {
    load("Probe g (:area 0 0 10 10 :active_area :grayed :MLButtonDown 1 0 ping g :Enter 1 0 ping g "
         ":Exit 1 0 ping g)");
    GuiEvent down{GUI_EV_LBUTTON_DOWN, 5, 5, 0};
    EXPECT_EQ(send2(named("g"), gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&down)), 0);
    EXPECT_TRUE(received().empty());
    send1(named("g"), gui_msg.GUI_enter);
    send1(named("g"), gui_msg.GUI_exit);
    EXPECT_EQ(received().size(), 2U);
}

TEST_F(GuiTest, DisableRunsItsListWhileStillEnabledAndPostsEverything) {
    load("Probe d (:area 5 6 7 8 :Disable 1 0 ping d :Enable 1 0 ping d)");
    const int32_t d = named("d");
    send2(manager, gui_msg.activate, d);
    send1(d, gui_msg.GUI_disable);
    EXPECT_EQ(received().size(), 1U);  // sent while still enabled
    // A second disable answers 0 and runs nothing, or the count after enabling would be 3.
    EXPECT_EQ(send1(d, gui_msg.GUI_disable), 0);
    send1(d, gui_msg.update);
    auto* s = reinterpret_cast<UpdateStruct*>(list_first(mgr()->updates));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->all_layers, 1);
    EXPECT_EQ(s->source, 0);
    send1(d, gui_msg.GUI_enable);
    EXPECT_EQ(received().size(), 2U);  // runs once enabled again
    send1(manager, getsym("GUI_tidy"));
}

TEST_F(GuiTest, TimeoutRunsOnceAfterItsTime) {
    load("Probe t (:area 0 0 10 10 :Timeout 300 1 0 ping t)");
    const int32_t t = named("t");
    EXPECT_EQ(region("t")->timeout, 300);
    // The clock is set before the enter, as the wait counts from there: 100 + 300 = 400. The loop
    // runs on past 700, where a timeout that started over would fire again.
    game_time = 100;
    send1(t, gui_msg.GUI_enter);
    // The tick lies outside the 10 x 10 region: the timeout does not need the mouse over it.
    GuiEvent tick{GUI_EV_TICK, 50, 50, 0};
    for (int32_t now = 100; now <= 800; now += 50) {
        game_time = now;
        send2(t, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&tick));
        EXPECT_EQ(received().size(), now >= 400 ? 1U : 0U) << now;
    }
}

TEST_F(GuiTest, TextKeys) {
    load("Font f ()\n"
         "Probe a (:area 10 20 100 20 :font f :text 4 2 hello_big_world)\n"
         "Probe b (:area 0 0 1 1 :text_buf 40 :text_colour 1 2 259 4)\n"
         "Probe c (:area 0 0 1 1 :tip f " + std::string(70, 'w') + "_tip)");
    const RegionData* a = region("a");
    EXPECT_STREQ(a->text, "hello big world");
    EXPECT_EQ(a->text_record->x, 4);
    EXPECT_EQ(a->text_record->y, 2);
    EXPECT_EQ(a->text_record->colour.red, 255);
    const RegionData* b = region("b");
    EXPECT_EQ(b->text_capacity, 40);
    EXPECT_EQ(b->text_record->colour.alpha, 1);  // c1 last in memory
    EXPECT_EQ(b->text_record->colour.green, 3);  // 259 modulo 256
    EXPECT_EQ(*region("c")->tip_text, std::string(70, 'w') + " tip");
    // 46 characters for a buffer of 40: the text is kept whole, not cut at the capacity given in
    // the file.
    send2(named("b"), gui_msg.GUI_set_text, reinterpret_cast<intptr_t>("a text longer than the forty characters it had"));
    EXPECT_STREQ(region("b")->text, "a text longer than the forty characters it had");
    EXPECT_EXIT(load("Probe m (:text 0 0 x)", "noarea.gui"), ::testing::ExitedWithCode(1), "sRegion m MUST have ':area'");
}

// A GUI file is outside input: sizes and coordinates it gives are bounded
// before anything is allocated or added up.
TEST_F(GuiTest, OutsizedTextBuffersAndAreasAreGuiErrors) {
    struct Case {
        const char* records;
        const char* error;
    };
    // The bounds are tried at their first bad value: 65537 for a buffer, 32768 and -32768 for an
    // area. The limit is the same on both sides, so -32768 is refused although 16 bits could hold
    // it. The expected errors are regular expressions, hence the escaped brackets in the first
    // row.
    const Case cases[] = {
        {"Probe n (:area 0 0 1 1 :text_buf 2000000000)", "sRegion n has a ':text_buf' of 2000000000 \\(0 to 65536\\)"},
        {"Probe n (:area 0 0 1 1 :text_buf 2147483647)", "sRegion n has a ':text_buf' of 2147483647"},
        {"Probe n (:area 0 0 1 1 :text_buf 65537)", "sRegion n has a ':text_buf' of 65537"},
        {"Probe n (:area 0 0 1 1 :text_buf -5)", "sRegion n has a ':text_buf' of -5"},
        {"Probe n (:area 2147483647 10 100 20)", "n has a value beyond 32767 in ':area': 2147483647"},
        {"Probe n (:area 0 0 32768 1)", "n has a value beyond 32767 in ':area': 32768"},
        {"Probe n (:area 0 -32768 1 1)", "n has a value beyond 32767 in ':area': -32768"},
        {"Graphic n (:area 10 10 1 -2147483647)", "n has a value beyond 32767 in ':area'"},
        {"Probe n (:area 0 0 1 1 :graphic Graphic inner (:area 0 0 99999 1))", "inner has a value beyond 32767"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        const std::string file = "n" + std::to_string(n++) + ".gui";
        EXPECT_EXIT(load(c.records, file.c_str()), ::testing::ExitedWithCode(1), c.error);
    }
    // The bounds themselves load, and a hit test at the far edge adds up
    // without overflowing.
    load("Probe big (:area 32767 32767 32767 32767 :active_area :text_buf 65536)\n"
         "Probe low (:area -32767 -32767 32767 32767 :active_area)", "bounds.gui");
    EXPECT_EQ(region("big")->text_capacity, 65536);
    const auto hits = [&](const char* name, int32_t x, int32_t y) {
        GuiEvent e{GUI_EV_MOVE, x, y, 0};
        return send2(named(name), gui_msg.GUI_hit_test, reinterpret_cast<intptr_t>(&e));
    };
    // The far edge is 32767 + 32767 = 65534, itself outside, so 65533 is the last hit.
    EXPECT_EQ(hits("big", 65533, 65533), 1);
    EXPECT_EQ(hits("big", 65534, 32767), 0);
    // Here the far edge is -32767 + 32767 = 0, so -1 still hits and 0 does not.
    EXPECT_EQ(hits("low", -32767, -1), 1);
    EXPECT_EQ(hits("low", 0, 0), 0);
}

TEST_F(GuiTest, ChildRemovedDuringUpdateLeavesAtTheNextUpdate) {
    load("Probe p (:area 0 0 10 10)\nProbe c1 (:area 0 0 1 1 :parent p)\nProbe c2 (:area 0 0 1 1 :parent p)");
    const int32_t p = named("p");
    // The removal is only noted here: the child stays in the list, still counted, until the
    // parent's update takes it out.
    send2(p, gui_msg.GUI_remove_child, named("c1"));
    EXPECT_EQ(list_count(region("p")->children), 2);
    send1(p, gui_msg.update);
    EXPECT_EQ(list_count(region("p")->children), 1);
    // A copy of the present area: a move to where the region already is answers 0.
    GuiRect same = region("p")->area;
    EXPECT_EQ(send2(p, getsym("GUI_move"), reinterpret_cast<intptr_t>(&same)), 0);
}

}  // namespace

namespace {

using gui_test::GuiTest;

TEST_F(GuiTest, CyclesInTheRegionTreeAreRefused) {
    // A walk up the parents of such a region would not end, so the load stops instead.
    EXPECT_EXIT(load("Probe a (:area 0 0 1 1 :parent a)"), ::testing::ExitedWithCode(1),
                "sregion a is its own ':parent'");
    // The object a exists here, but as a region, and ":graphic" refuses those, so a region cannot
    // be tied into the tree a second way. The first load ran in a child process, so the name a is
    // free again.
    EXPECT_EXIT(load("Probe a (:area 0 0 1 1)\nProbe b (:area 0 0 1 1 :graphic a)"), ::testing::ExitedWithCode(1),
                "Graphic object 'a' for sregion b is a region");
}

}  // namespace
