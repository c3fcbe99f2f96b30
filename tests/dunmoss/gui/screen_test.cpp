// Screens and their one-step history, widgets files loaded once or on every
// entry, pop-ups over an inert screen, tool tips and cursors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/graphics.h"
#include "tools/fontbuild/ufn_writer.h"
#include "widget_fixture.h"

namespace {

using gui_test::received;
using gui_test::WidgetTest;

// False for a name without an object as well as for a clear flag, so EXPECT_FALSE alone does not
// prove that the region exists.
bool has(const char* name, uint32_t flag) {
    const RegionData* r = region_data(gui_named_object(name));
    return r != nullptr && (r->gui.gui_flags & flag) != 0;
}

class ScreenTest : public WidgetTest {
protected:
    int32_t current() const { return static_cast<int32_t>(send1(manager, getsym("GUI_get_current_screen"))); }
    // Writes the file without loading it. A screen or pop-up that names it under :widgets loads it
    // on entry, or at once with :load_widgets, so the file must be written before that.
    void widgets_file(const std::string& file, const std::string& records) {
        test_files::write_file(dir.path() / "gui" / file, "KVRPC 5\n" + records + "\nPaths 0 1\n");
    }
};

TEST_F(ScreenTest, OneStepHistory) {
    load("Screen a (:area 0 0 640 480 :Enter 1 1 ping1 p 1 :Exit 1 1 ping1 p 2)\n"
         "Screen b (:area 0 0 640 480 :screen_type 3 :Enter 1 1 ping1 p 3 :Exit 1 1 ping1 p 4)\n"
         "Probe p (:area 0 0 1 1)");
    const int32_t a = named("a"), b = named("b");
    send2(manager, getsym("GUI_start"), reinterpret_cast<intptr_t>("a"));
    EXPECT_EQ(current(), a);
    // The refused entry also runs no action: the recorded sequence below has a single 1 before the
    // 3.
    EXPECT_EQ(send1(a, gui_msg.GUI_enter), 0);  // already entered: nothing changes
    EXPECT_EQ(send1(b, gui_msg.GUI_enter), b);
    EXPECT_EQ(current(), b);
    EXPECT_TRUE(has("b", GUI_ENTERED));
    EXPECT_FALSE(has("a", GUI_ENTERED));
    EXPECT_EQ(instance_as<ScreenData>(b)->previous, a);
    EXPECT_EQ(send1(b, getsym("GUI_previous")), b);
    EXPECT_EQ(current(), a);
    EXPECT_FALSE(has("b", GUI_ENTERED));
    // Going back swaps the pair, so a now points to b. The history is one link per screen and not
    // a stack.
    EXPECT_EQ(instance_as<ScreenData>(a)->previous, b);
    std::vector<intptr_t> seen;
    for (const auto& r : received()) seen.push_back(r.args[0]);
    // 1 is a entered by GUI_start. Entering b gives 3 and then 2, and going back gives 1 and then
    // 4, so the new screen's Enter actions run before the old screen's Exit actions.
    EXPECT_EQ(seen, (std::vector<intptr_t>{1, 3, 2, 1, 4}));
    EXPECT_EQ(send1(b, getsym("GUI_get_type")), 3);
    EXPECT_EQ(send1(a, getsym("GUI_get_type")), 0);
}

TEST_F(ScreenTest, WidgetsLoadOnEveryEntryOrOnce) {
    widgets_file("fresh.gui", "Probe w1 (:area 0 0 10 10 :parent fresh)");
    widgets_file("kept.gui", "Probe w2 (:area 0 0 10 10 :parent kept)");
    load("Screen fresh (:area 0 0 640 480 :widgets fresh.gui)\n"
         "Screen kept (:area 0 0 640 480 :widgets kept.gui :load_widgets)");
    EXPECT_EQ(named("w1"), 0);
    EXPECT_NE(named("w2"), 0);  // loaded with the manager
    // The second round shows that fresh.gui is read again after its widgets were killed, and that
    // the names are free to be used again.
    for (int round = 0; round < 2; ++round) {
        send1(named("fresh"), gui_msg.GUI_enter);
        ASSERT_NE(named("w1"), 0) << round;
        EXPECT_TRUE(has("w1", GUI_ENTERED));
        send1(named("kept"), gui_msg.GUI_enter);  // leaves fresh: its widgets are killed
        EXPECT_EQ(named("w1"), 0) << round;
        // Killing the widgets also has to unlink them from the screen, or the next entry would
        // start with dead children.
        EXPECT_EQ(region_data(named("fresh"))->children, nullptr);
        EXPECT_TRUE(has("w2", GUI_ENTERED));
        frame();
    }
    const int32_t w2 = named("w2");
    send1(named("fresh"), gui_msg.GUI_enter);
    // The unchanged id proves that w2 is the same object and was not made again; leaving the
    // screen only takes its entered flag away.
    EXPECT_EQ(named("w2"), w2);  // kept across exits
    EXPECT_FALSE(has("w2", GUI_ENTERED));
}

// A page made afresh on entry frees its widgets' ids on exit and the next
// entry hands them out again in another order: an action resolved to a
// widget follows its name, never the old id.
TEST_F(ScreenTest, ActionsFollowWidgetsMadeAgain) {
    // Two widgets are needed: with just one, a freed id could come back to the same name, and an
    // action that held on to the old id would still pass.
    widgets_file("fresh.gui", "Probe w1 (:area 0 0 10 10 :parent fresh)\nProbe w2 (:area 0 0 10 10 :parent fresh)");
    load("Screen fresh (:area 0 0 640 480 :widgets fresh.gui :Enter 1 0 ping w1)\n"
         "Screen other (:area 0 0 640 480)");
    for (int round = 0; round < 3; ++round) {
        received().clear();
        // The Enter action names w1, which exists only once fresh.gui is loaded, so the load has
        // to come before the actions run.
        send1(named("fresh"), gui_msg.GUI_enter);
        ASSERT_EQ(received().size(), 1U) << round;
        EXPECT_EQ(received()[0].target, named("w1")) << round;
        send1(named("other"), gui_msg.GUI_enter);
        frame();
    }
}

TEST_F(ScreenTest, FreshWidgetsNamingPicturesCanBeEnteredAgain) {
    save_sur("face.sur", imagekit::Picture(4, 4));
    widgets_file("faces.gui", "Probe w1 (:area 0 0 4 4 :parent faces :graphic Bitmap w1_face (:area 0 0 4 4 :file face.sur))");
    load("Screen faces (:area 0 0 640 480 :widgets faces.gui)\nScreen other (:area 0 0 640 480)");
    int32_t face = 0;
    for (int round = 0; round < 3; ++round) {
        send1(named("faces"), gui_msg.GUI_enter);
        ASSERT_NE(named("w1"), 0) << round;
        // The first entry makes the picture. Later ones meet the same name in faces.gui again and
        // must find this object, not a second one.
        if (round == 0) face = named("w1_face");
        EXPECT_EQ(named("w1_face"), face) << round;  // the picture outlives the page and is used again
        send1(named("other"), gui_msg.GUI_enter);
        frame();
    }
}

TEST_F(ScreenTest, ShowFocusesEveryChild) {
    load("Screen s (:area 0 0 640 480)\nProbe c1 (:area 0 0 5 5 :parent s)\nProbe c2 (:area 5 5 5 5 :parent s)\n"
         "Screen empty (:area 0 0 640 480)");
    send2(named("s"), getsym("GUI_show"), 1);
    EXPECT_TRUE(has("c1", GUI_FOCUSED) && has("c2", GUI_FOCUSED));
    send2(named("s"), getsym("GUI_show"), 0);
    EXPECT_FALSE(has("c1", GUI_FOCUSED) || has("c2", GUI_FOCUSED));
    // A screen without children has nothing to focus and answers 0.
    EXPECT_EQ(send2(named("empty"), getsym("GUI_show"), 1), 0);
}

TEST_F(ScreenTest, PopUpOverAnInertScreen) {
    widgets_file("menu.gui", "Probe item (:area 110 110 10 10 :active_area :parent pop :MLButtonUp 1 1 ping1 p 7)");
    // The point (10, 10) used below lies on under but outside the pop-up's area, while (112, 112)
    // lies on item, which spans 110 to 119 both ways.
    load("Probe p (:area 0 0 1 1)\nScreen s (:area 0 0 640 480)\n"
         "Probe under (:area 0 0 50 50 :active_area :parent s :MLButtonUp 1 1 ping1 p 1)\n"
         "PopUp pop (:area 100 100 50 50 :widgets menu.gui :easy_close)");
    const int32_t s = named("s"), pop = named("pop");
    send1(s, gui_msg.GUI_enter);
    EXPECT_EQ(send1(pop, gui_msg.GUI_enter), pop);
    // As with a screen, a second entry answers 0 and changes nothing.
    EXPECT_EQ(send1(pop, gui_msg.GUI_enter), 0);
    EXPECT_EQ(current(), pop);
    EXPECT_TRUE(has("s", GUI_INACTIVE));
    EXPECT_EQ(region_data(pop)->layer, 10);
    event(s, GUI_EV_LBUTTON_UP, 10, 10);  // the screen under takes nothing
    frame();
    EXPECT_EQ(sregion_layer(named("item")), 10);  // the first child shares the fixed layer
    event(pop, GUI_EV_LBUTTON_UP, 112, 112);  // on the pop-up's button: stays up
    EXPECT_EQ(current(), pop);
    event(pop, GUI_EV_RBUTTON_DOWN, 10, 10);  // only releases close it
    EXPECT_EQ(current(), pop);
    event(pop, GUI_EV_LBUTTON_UP, 10, 10);  // on the dimmed screen around it
    EXPECT_EQ(current(), s);
    EXPECT_FALSE(has("s", GUI_INACTIVE));
    EXPECT_FALSE(has("pop", GUI_ENTERED));
    // The button came from menu.gui on entry and goes with the pop-up, so each opening loads it
    // afresh.
    EXPECT_EQ(named("item"), 0);
    event(s, GUI_EV_LBUTTON_UP, 10, 10);
    std::vector<intptr_t> seen;
    for (const auto& r : received()) seen.push_back(r.args[0]);
    // 7 comes from item while the pop-up was open and 1 from under after it closed. Had the inert
    // screen taken the first release, a 1 would stand in front.
    EXPECT_EQ(seen, (std::vector<intptr_t>{7, 1}));
    send1(pop, gui_msg.GUI_exit);  // a second exit leaves the current screen alone
    EXPECT_EQ(current(), s);
}

TEST_F(ScreenTest, LongWidgetsNamesAreKeptWhole) {
    // Longer than any path the file layer opens: kept whole, and refused by
    // the loader by its whole name.
    const std::string file = std::string(150, 'd') + "/" + std::string(150, 'e') + "/w.gui";
    load("PopUp pop (:area 0 0 50 50 :widgets " + file + ")\nScreen ss (:area 0 0 50 50 :widgets " + file + ")");
    EXPECT_EQ(*instance_as<PopUpData>(named("pop"))->widgets.file, file);
    EXPECT_EQ(*instance_as<ScreenData>(named("ss"))->widgets.file, file);
    // The pattern is searched for within the output, so a prefix is enough. Its 150 d's, slash and
    // 90 e's show that the reported name was not cut short before that.
    EXPECT_EXIT(send1(named("pop"), gui_msg.GUI_enter), ::testing::ExitedWithCode(1), "World file " + std::string(150, 'd') + "/" + std::string(90, 'e'));
}

class TipTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ufn::Font font;
        // Covers the printable ASCII codes 32 to 126. Each glyph is 8 pixels wide with 48 bytes
        // for 8 by 6 pixels, so the width of a tip follows from its character count.
        for (int code = 32; code < 127; ++code) {
            font.glyphs.push_back(ufn::glyph_1bit(static_cast<uint16_t>(code), 8, 6, 0, std::vector<uint8_t>(48, 1)));
        }
        ASSERT_TRUE(ufn::write_file((dir.path() / "gui" / "tipfont.ufn").string(), font));
        gui_fonts_dir = path;
        // Each update takes 5 off the countdown. A :delay of 10 goes to 5, 0 and -5, and the tip
        // shows once it is below 0, on the third update.
        frame_delta = 5;
    }
    // Runs tip updates; the tip's area afterwards.
    GuiRect run(int updates) {
        for (int i = 0; i < updates; ++i) send1(named("tip"), gui_msg.update);
        return region_data(named("tip"))->area;
    }
};

TEST_F(TipTest, TipsShowAfterTheirDelayInsideTheScreen) {
    load("Font f (:file tipfont)\nsToolTip tip (:area 0 0 1 1 :font f :delay 10 :tip_colour 10 20 30 40)\n"
         "Probe right (:area 600 100 20 20 :active_area :tip tip twelve_chars)\n"
         "Probe low (:area 10 470 20 5 :active_area :tip tip twelve_chars)\n"
         "Probe mid (:area 100 100 20 20 :active_area :tip tip twelve_chars)");
    GuiRect size{};
    // Measured with a space, because the underscore in the :tip text stands for one. Twelve
    // characters of 8 pixels make 96, and the box adds 4.
    send3(named("f"), getsym("GUI_get_size"), reinterpret_cast<intptr_t>("twelve chars"), reinterpret_cast<intptr_t>(&size));
    ASSERT_EQ(size.width + 4, 100);  // a 100-pixel box
    EXPECT_FALSE(has("tip", GUI_ENABLED));  // starts hidden
    struct Case {
        const char* region;
        GuiRect box;
    };
    const int32_t h = size.height + 4;
    // At x = 600 a 100-pixel box would end at 700, so it moves left to 640 - 100 = 540. Under low
    // it would start at 475 and run past 480, so it goes above at 470 - h. Under mid there is
    // room, at 100 + 20 = 120.
    const std::vector<Case> cases = {
        {"right", {540, 120, 100, h}},       // kept inside the right edge
        {"low", {10, 470 - h, 100, h}},      // above the region near the bottom
        {"mid", {100, 120, 100, h}},         // below it
    };
    for (const Case& c : cases) {
        send1(named(c.region), gui_msg.GUI_focus);
        // Still 1 for the second and third region, so focusing another region does not add the
        // same tip again.
        EXPECT_EQ(list_count(mgr()->tips), 1);
        run(2);  // 10 cs: not yet below 0
        EXPECT_FALSE(has("tip", GUI_ENABLED)) << c.region;
        const GuiRect box = run(1);
        EXPECT_TRUE(gui_same_rect(box, c.box)) << c.region << ": " << box.x << "," << box.y << " " << box.width << "x"
                                               << box.height;
        EXPECT_TRUE(has("tip", GUI_ENABLED));
        send1(named(c.region), gui_msg.GUI_unfocus);
        EXPECT_FALSE(has("tip", GUI_ENABLED));
        // Losing focus clears the target as well as hiding the box, which lets the next region
        // start its own countdown.
        EXPECT_EQ(instance_as<ToolTipData>(named("tip"))->target, 0);
    }
    // The four numbers after :tip_colour are read as alpha, red, green, blue.
    const sColour colour = instance_as<ToolTipData>(named("tip"))->colour;
    EXPECT_EQ((std::vector<int>{colour.alpha, colour.red, colour.green, colour.blue}), (std::vector<int>{10, 20, 30, 40}));
}

TEST_F(TipTest, CountdownRestartsAndPlacementHappensOncePerArea) {
    load("Font f (:file tipfont)\nsToolTip tip (:area 0 0 1 1 :font f :delay 10)\n"
         "Probe r (:area 100 100 20 20 :active_area :tip tip hello)\nsToolTip bare (:area 0 0 1 1)");
    const int32_t r = named("r");
    send1(r, gui_msg.GUI_focus);
    run(2);
    send1(r, gui_msg.GUI_unfocus);
    // The two updates so far had brought the countdown to 0. Without a restart the next update
    // would show the tip; with it, two more reach 0 again and only the third shows it.
    send1(r, gui_msg.GUI_focus);  // before the delay ran out: starts again
    run(2);
    EXPECT_FALSE(has("tip", GUI_ENABLED));
    run(1);
    EXPECT_TRUE(has("tip", GUI_ENABLED));
    GuiRect elsewhere{0, 0, 5, 5};
    // Moves the tip away by hand. If it were placed on every update, it would be back at x = 100
    // after the next run.
    send2(named("tip"), getsym("GUI_move"), reinterpret_cast<intptr_t>(&elsewhere));
    EXPECT_EQ(run(3).x, 0);  // the region did not move: the tip stays put
    GuiRect moved{200, 100, 20, 20};
    send2(r, getsym("GUI_move"), reinterpret_cast<intptr_t>(&moved));
    EXPECT_EQ(run(1).x, 200);
    // A tip without a font shows nothing.
    send3(named("bare"), gui_msg.GUI_tip, reinterpret_cast<intptr_t>("x"), r);
    EXPECT_EQ(instance_as<ToolTipData>(named("bare"))->target, 0);
}

// A recorded fill. Both corners belong to the rectangle, and the colour is stored by value because
// the driver entry receives only a pointer.
struct Filled {
    int x0, y0, x1, y1;
    sColour colour;
};
// Static storage, because record_rect is installed as a plain function and has no test object to
// write to. The test clears it before use.
std::vector<Filled>& filled() {
    static std::vector<Filled> log;
    return log;
}
void record_rect(int x0, int y0, int x1, int y1, const sColour* colour) { filled().push_back({x0, y0, x1, y1, *colour}); }

TEST_F(TipTest, TheBoxIsFilledWithTheTipColour) {
    test_graphics::setup_memory_screen(640, 480);
    graphics_ops.put_rect = record_rect;
    filled().clear();
    load("sToolTip tip (:area 20 20 10 10 :tip_colour 255 1 2 3)");
    // The part is 4 by 3 pixels at (20, 20), smaller than the tip's 10 by 10 area. The fill has to
    // follow the part, so the last pixel is 20 + 4 - 1 = 23 across and 20 + 3 - 1 = 22 down.
    UpdatePart part{named("tip"), 0, 0, 4, 3, 20, 20, 0, 0};
    for (int pass = 0; pass <= 6; ++pass) {
        send3(named("tip"), gui_msg.GUI_draw_gui, reinterpret_cast<intptr_t>(&part), pass);
    }
    ASSERT_EQ(filled().size(), 1U);  // pass 2 only
    const Filled& f = filled()[0];
    EXPECT_EQ((std::vector<int>{f.x0, f.y0, f.x1, f.y1}), (std::vector<int>{20, 20, 23, 22}));
    EXPECT_EQ((std::vector<int>{f.colour.alpha, f.colour.red, f.colour.green, f.colour.blue}),
              (std::vector<int>{255, 1, 2, 3}));
}

TEST_F(ScreenTest, DefaultCursorGoesToTheMouse) {
    // Gives the probe class the message a mouse would receive, recorded as ping1, so a plain probe
    // can stand in for the mouse. It is registered before the cursors load, since the default is
    // announced during that load.
    declare_method(probe, "GUI_set_def_cursor", 2, gui_test::probe_ping1);
    load("Probe fake_mouse (:area 0 0 1 1)");
    send2(manager, gui_msg.GUI_set_mouse, named("fake_mouse"));
    load("sCursor arrow (:area 0 0 8 8 :hotx 3 :hoty 4 :default :graphic Swatch pic (:area 0 0 8 8))\n"
         "sCursor other (:area 0 0 8 8 :graphic Swatch pic2 (:area 0 0 8 8))",
         "cursors.gui");
    // Two cursors are loaded but only arrow carries :default, so exactly one message arrives.
    ASSERT_EQ(received().size(), 1U);
    EXPECT_EQ(received()[0].args[0], named("arrow"));
    // Filled with 9 so that the zeros expected in the last two places prove that the call wrote
    // all four values.
    int32_t hot[4] = {9, 9, 9, 9};
    EXPECT_EQ(send2(named("arrow"), getsym("GUI_get_hot_area"), reinterpret_cast<intptr_t>(hot)), named("arrow"));
    EXPECT_EQ((std::vector<int32_t>(hot, hot + 4)), (std::vector<int32_t>{3, 4, 0, 0}));
    EXPECT_EQ(list_count(graphic_data(named("pic"))->users), 1);  // loaded at once and kept
}

}  // namespace
