// Buttons: auto-repeat on a scripted clock, switches and their pictures,
// radio groups, the group's selection messages, and three-state buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/runtime/fatal.h"
#include "widget_fixture.h"

namespace {

using gui_test::received;
using gui_test::WidgetTest;

const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

int32_t is_on(int32_t id) { return static_cast<int32_t>(send1(id, getsym("GUI_is_on"))); }

// A switch with on, off and high pictures (Swatch graphics) and On, Off
// and High actions that ping p with 1, 2 and 3.
std::string switch_record(const std::string& name, const std::string& keys) {
    // Body shared by the three nested Swatch definitions. Their names come from the switch's name
    // (a gives a_on, a_off and a_high), so switches loaded in one test need different names.
    const std::string pic = " (:area 0 0 10 10)";
    return "OnOff " + name + " (:area 0 0 10 10 " + keys + " :on Swatch " + name + "_on" + pic + " :off Swatch " +
           name + "_off" + pic + " :high Swatch " + name + "_high" + pic +
           " :On_action 1 1 ping1 p 1 :Off_action 1 1 ping1 p 2 :High_action 1 1 ping1 p 3)\n";
}

// Reduces the log to the first argument of each message, in order of arrival. A message without
// arguments counts as 0, and the receiver is dropped.
std::vector<intptr_t> pings() {
    std::vector<intptr_t> out;
    for (const auto& r : received()) out.push_back(r.args.empty() ? 0 : r.args[0]);
    return out;
}

TEST_F(WidgetTest, HeldButtonRepeatsOnTheGameClock) {
    load("Probe p (:area 0 0 1 1)\n"
         "sButton b (:area 0 0 10 10 :active_area :repeat_delay 10 :MLButtonDown_Repeat 1 0 ping p)\n"
         "sButton d (:area 0 0 10 10 :active_area :repeat_delay 0)");
    const int32_t b = named("b");
    EXPECT_EQ(button_data(named("d"))->repeat_delay, 5);
    send1(b, gui_msg.GUI_enter);
    game_time = 100;
    event(b, GUI_EV_LBUTTON_DOWN);
    // The press loads 30, three times the delay of 10, so the first repeat waits longer than the
    // later ones.
    EXPECT_EQ(button_data(b)->repeat_countdown, 30);
    // (game time, event) -> repeats so far.
    struct Step {
        int32_t time;
        int32_t event;
        size_t repeats;
    };
    // Pressed at 100, the button has 1 left at 129 and fires at 130. The next repeat is due 10
    // later, at 140, and 149 is one short. The tick at 175 comes 35 after the last repeat and
    // still adds one, not three.
    const std::vector<Step> script = {
        {110, GUI_EV_TICK, 0}, {129, GUI_EV_TICK, 0}, {130, GUI_EV_TICK, 1},  // 30 cs, then every 10
        {135, GUI_EV_MOVE, 1}, {140, GUI_EV_TICK, 2}, {149, GUI_EV_TICK, 2},
        {175, GUI_EV_TICK, 3},  // a late event repeats once
        {185, GUI_EV_LBUTTON_UP, 3}, {300, GUI_EV_TICK, 3},  // released: disarmed
    };
    for (const Step& s : script) {
        game_time = s.time;
        event(b, s.event);
        // The log is not cleared between steps, so the expected numbers are running totals.
        EXPECT_EQ(received().size(), s.repeats) << "at " << s.time;
    }
    // Events off the button do not reach it: the countdown pauses there.
    game_time = 400;
    event(b, GUI_EV_LBUTTON_DOWN);
    game_time = 500;
    // The point 50, 50 lies outside the 10 by 10 area. 100 has passed since the press, far more
    // than the 30 needed, yet the countdown keeps its full value.
    event(b, GUI_EV_TICK, 50, 50);
    EXPECT_EQ(button_data(b)->repeat_countdown, 30);
}

TEST_F(WidgetTest, RadioGroupClickedThrough) {
    // The group gets no :max here, and the clicks below expect one member on at a time. a starts
    // on, b carries :radio and c has neither key.
    load("Probe p (:area 0 0 1 1)\nGroup g (:area 0 0 100 100)\n" + switch_record("a", ":parent g :on_state") +
         switch_record("b", ":parent g :radio") + switch_record("c", ":parent g"));
    const int32_t g = named("g"), a = named("a"), b = named("b"), c = named("c");
    send1(g, gui_msg.GUI_enter);
    EXPECT_EQ(send1(g, getsym("GUI_num_on")), 1);
    EXPECT_EQ(is_on(a), 1);
    struct Click {
        int32_t target;
        std::vector<int32_t> on;  // a, b, c afterwards
    };
    const std::vector<Click> clicks = {
        {b, {0, 1, 0}},  // B on switches A off
        {b, {0, 1, 0}},  // B is a radio switch: stays on
        {c, {0, 0, 1}},
        {c, {0, 0, 0}},  // not radio: clicked off
        {a, {1, 0, 0}},
    };
    for (const Click& k : clicks) {
        event(k.target, GUI_EV_LBUTTON_CLK);
        EXPECT_EQ((std::vector<int32_t>{is_on(a), is_on(b), is_on(c)}), k.on) << gui_object_name(k.target);
        // At most one rather than exactly one, because clicking c a second time leaves nothing on.
        EXPECT_LE(send1(g, getsym("GUI_num_on")), 1);
    }
    EXPECT_EQ(region_data(a)->graphic, named("a_on"));
    EXPECT_EQ(region_data(b)->graphic, named("b_off"));
}

TEST_F(WidgetTest, SwitchPicturesFollowStateAndFocus) {
    load("Probe p (:area 0 0 1 1)\n" + switch_record("s", "") + switch_record("f", ":free"));
    for (const char* name : {"s", "f"}) {
        // Both rounds share one log; without this the second would also hold the pings of the
        // first.
        received().clear();
        const int32_t s = named(name);
        const std::string prefix = std::string(name) + "_";
        const auto showing = [&] { return gui_object_name(region_data(s)->graphic); };
        send1(s, gui_msg.GUI_enter);
        EXPECT_EQ(showing(), prefix + "off");
        send1(s, gui_msg.GUI_focus);
        EXPECT_EQ(showing(), prefix + "high");
        send1(s, getsym("GUI_on"));
        EXPECT_EQ(showing(), prefix + "on");
        EXPECT_EQ(send1(s, getsym("GUI_on")), 0);  // already on
        send1(s, getsym("GUI_off"));
        EXPECT_EQ(showing(), prefix + "high");  // off while the pointer is on it
        send1(s, gui_msg.GUI_unfocus);
        EXPECT_EQ(showing(), prefix + "off");
        // In order: enter, focus, GUI_on, GUI_off, unfocus. The repeated GUI_on adds nothing.
        // GUI_off pings 2 and not 3 although the high picture is showing, so there the action
        // follows the state and not the picture.
        EXPECT_EQ(pings(), (std::vector<intptr_t>{2, 3, 1, 2, 2})) << name;
        send1(s, gui_msg.GUI_exit);
        EXPECT_EQ(region_data(s)->graphic, 0);
        // Every picture let go: nobody uses them any more.
        for (const char* kind : {"on", "off", "high"}) {
            EXPECT_EQ(list_count(graphic_data(named((prefix + kind).c_str()))->users), 0) << prefix << kind;
        }
    }
}

TEST_F(WidgetTest, SwitchWithoutAnOnPictureDisablesItself) {
    // The % marks where record puts the switch's name, so that the three switches get separate off
    // pictures. There is no :on picture, which is the condition under test.
    const std::string off = " :off Swatch %_off (:area 0 0 10 10) :Off_action 1 1 ping1 p 2";
    const auto record = [&](const std::string& name, const std::string& keys) {
        std::string o = off;
        o.replace(o.find('%'), 1, name);
        return "OnOff " + name + " (:area 0 0 10 10 :parent g " + keys + o + ")\n";
    };
    load("Probe p (:area 0 0 1 1)\nProbe g (:area 0 0 100 100 :GUI_im_off 0)\n" + record("s", "") +
         record("k", ":active_area :no_disable_active") + record("h", ":active_area"));
    ClassRecord* reports = probe;
    // g is a Probe in place of a Group, so that the off report can be logged. It shares the
    // handler of ping1 and therefore appears in the log as g:ping1.
    declare_method(reports, "GUI_im_off", 2, gui_test::probe_ping1);
    for (const char* name : {"s", "k", "h"}) send1(named(name), gui_msg.GUI_enter);
    received().clear();
    const auto enabled = [](const char* name) { return (region_data(named(name))->gui.gui_flags & GUI_ENABLED) != 0; };
    // The click turns all three on. s has neither key and h has :active_area alone, and both get
    // disabled; adding :no_disable_active, as in k, prevents it.
    for (const char* name : {"s", "k", "h"}) event(named(name), GUI_EV_LBUTTON_CLK);
    EXPECT_FALSE(enabled("s"));
    EXPECT_TRUE(enabled("k"));  // keeps its active area on purpose
    EXPECT_FALSE(enabled("h"));
    event(named("s"), GUI_EV_LBUTTON_CLK);  // a disabled switch takes no clicks
    // Had the second click been taken, it would have switched s off.
    EXPECT_EQ(is_on(named("s")), 1);
    received().clear();
    // Switching the disabled switch off runs its Off actions once and
    // reports once.
    send1(named("s"), getsym("GUI_off"));
    // Going off by message works on a disabled switch and also enables it again.
    EXPECT_TRUE(enabled("s"));
    std::vector<std::string> seen;
    for (const auto& r : received()) seen.push_back(gui_object_name(r.target) + std::string(":") + r.message);
    EXPECT_EQ(seen, (std::vector<std::string>{"p:ping1", "g:ping1"}));
}

TEST_F(WidgetTest, StateSurvivesExitAndReentry) {
    load("Probe p (:area 0 0 1 1)\nGroup g (:area 0 0 100 100 :max 2)\n" + switch_record("a", ":parent g :on_state") +
         switch_record("b", ":parent g"));
    const int32_t g = named("g");
    EXPECT_EQ(send1(g, getsym("GUI_num_on")), 0);  // learns its members only from their reports
    send1(g, gui_msg.GUI_enter);
    EXPECT_EQ(send1(g, getsym("GUI_num_on")), 1);
    event(named("b"), GUI_EV_LBUTTON_CLK);
    EXPECT_EQ(send1(g, getsym("GUI_num_on")), 2);  // ":max" 2
    send1(g, gui_msg.GUI_exit);
    received().clear();
    send1(g, gui_msg.GUI_enter);
    EXPECT_EQ(is_on(named("a")), 1);
    EXPECT_EQ(is_on(named("b")), 1);
    EXPECT_EQ(pings(), (std::vector<intptr_t>{1, 1}));  // the On actions run again
}

TEST_F(WidgetTest, GroupMaximumAndSelectionMessages) {
    std::string records = "Probe p (:area 0 0 1 1)\nGroup g (:area 0 0 100 100 :max 3)\n";
    for (const char* name : {"a", "b", "c", "d"}) records += switch_record(name, ":parent g");
    load(records);
    const int32_t g = named("g");
    // The reply is 0 before the group is entered, but the limit is kept, as the query on the next
    // line shows. Once the group is entered, setting a limit replies with the group's id.
    EXPECT_EQ(send2(g, getsym("GUI_max_on"), 2), 0);  // no lists yet
    EXPECT_EQ(send2(g, getsym("GUI_max_on"), -1), 2);
    send2(g, getsym("GUI_max_on"), 3);
    send1(g, gui_msg.GUI_enter);
    for (const char* name : {"a", "b", "c"}) send1(named(name), getsym("GUI_on"));
    EXPECT_EQ(send1(g, getsym("GUI_num_on")), 3);
    EXPECT_EQ(send2(g, getsym("GUI_max_on"), -1), 3);  // -1 only asks
    EXPECT_EQ(send1(g, getsym("GUI_num_on")), 3);
    // Lowering the limit below the number on switches the surplus off: of a, b and c, turned on in
    // that order, c and b go and a stays.
    EXPECT_EQ(send2(g, getsym("GUI_max_on"), 1), g);
    EXPECT_EQ(send1(g, getsym("GUI_num_on")), 1);
    EXPECT_EQ(is_on(named("a")), 1);  // the newest went off first
    send2(g, getsym("GUI_max_on"), 0);
    EXPECT_EQ(send1(g, getsym("GUI_num_on")), 0);
    EXPECT_EQ(send1(g, getsym("GUI_off")), 0);  // nothing on
    EXPECT_EQ(send1(g, getsym("GUI_on")), 1);
    EXPECT_EQ(list_count(reinterpret_cast<List*>(send1(g, getsym("GUI_get_on")))), 1);
    EXPECT_EQ(list_count(reinterpret_cast<List*>(send1(g, getsym("GUI_get_off")))), 3);
}

TEST_F(WidgetTest, NextAndPreviousCycleThroughTheMembers) {
    std::string records = "Probe p (:area 0 0 1 1)\nGroup g (:area 0 0 100 100)\n";
    records += switch_record("a", ":parent g :on_state");
    for (const char* name : {"b", "c"}) records += switch_record(name, ":parent g");
    load(records);
    const int32_t g = named("g");
    EXPECT_EQ(send1(g, getsym("GUI_next_on")), 0);  // no lists yet
    // Entered in order a, b, c: a is on, the off-list is c, b.
    send1(g, gui_msg.GUI_enter);
    // Sends the message six times and writes down which members are on after each step. Six
    // letters in the result therefore also mean that one member was on per step.
    const auto walk = [&](const char* message) {
        std::string seen;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(send1(g, getsym(message)), 1);
            for (const char* name : {"a", "b", "c"}) {
                if (is_on(named(name))) seen += name;
            }
        }
        return seen;
    };
    // Next treats the off-list as a queue: its head goes on and the member that goes off joins the
    // tail. Starting with a on and c, b off, this gives c (b, a off), b (a, c off), then a (c, b
    // off) again.
    EXPECT_EQ(walk("GUI_next_on"), "cbacba");
    // Six steps are two full rounds, so a is on again with c, b off. Previous takes the tail
    // instead: b, then c, then a.
    EXPECT_EQ(walk("GUI_prev_on"), "bcabca");  // the same cycle backwards
    EXPECT_EQ(send1(g, getsym("GUI_num_on")), 1);
}

TEST_F(WidgetTest, ThreeStateButtonPicturesAndActions) {
    const std::string pic = " (:area 0 0 10 10)";
    load("Probe p (:area 0 0 1 1)\nState3 t (:area 0 0 10 10 :graphic Swatch junk" + pic + " :up Swatch t_up" + pic +
         " :down Swatch t_down" + pic + " :high Swatch t_high" + pic +
         " :Up_action 1 1 ping1 p 1 :Down_action 1 1 ping1 p 2 :High_action 1 1 ping1 p 3)");
    const int32_t t = named("t");
    const auto showing = [&] { return std::string(gui_object_name(region_data(t)->graphic)); };
    EXPECT_EQ(region_data(t)->graphic, 0);  // its own pictures only
    send1(t, gui_msg.GUI_enter);
    EXPECT_EQ(showing(), "t_up");
    send1(t, gui_msg.GUI_focus);
    EXPECT_EQ(showing(), "t_high");
    event(t, GUI_EV_LBUTTON_DOWN);
    EXPECT_EQ(showing(), "t_down");
    event(t, GUI_EV_LBUTTON_UP);
    EXPECT_EQ(showing(), "t_high");  // released under the pointer
    send1(t, gui_msg.GUI_unfocus);
    event(t, GUI_EV_LBUTTON_UP);
    EXPECT_EQ(showing(), "t_up");
    // In order: enter, focus, press, release under the pointer, unfocus, release. The last release
    // finds the button already up and still runs the Up action again.
    EXPECT_EQ(pings(), (std::vector<intptr_t>{1, 3, 2, 3, 1, 1}));
}

TEST_F(WidgetTest, ThreeStateButtonsNeedAllThreePictures) {
    const std::string pic = " (:area 0 0 10 10)";
    struct Case {
        std::string keys;
        const char* message;
    };
    const std::vector<Case> cases = {
        {":down Swatch d1" + pic + " :high Swatch h1" + pic, "state3_fd_read: <t> must have an up surface"},
        {":up Swatch u2" + pic + " :high Swatch h2" + pic, "state3_fd_read: <t> must have a down surface"},
        {":up Swatch u3" + pic + " :down Swatch d3" + pic, "state3_fd_read: <t> must have a high surface"},
    };
    for (const Case& c : cases) {
        // EXPECT_EXIT runs the load in a child process, so nothing it creates is left behind and
        // the name t can serve for all cases.
        EXPECT_EXIT(load("State3 t (:area 0 0 10 10 " + c.keys + ")"), fatal_exit, c.message);
    }
}

}  // namespace
