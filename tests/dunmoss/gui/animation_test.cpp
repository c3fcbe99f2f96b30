// Animations and bitmaps: strip sizes from every SUR layout, frames and
// cells, playing ranges, bouncing, the callback, GUI frame timing, shared
// files, transparent hits, and the files refused at load.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dunmoss/runtime/fatal.h"
#include "widget_fixture.h"

namespace {

using gui_test::received;
using gui_test::WidgetTest;

// Drives animations and bitmaps through the messages a GUI would send and checks which cell is on
// show. Most playback tests write a strip file, load a small GUI definition with load_strip,
// choose a range and then call step, which advances the game clock and sends one update. Whether
// an update changes the frame depends on gui_frame_ms against the animation's delay. Pictures are
// loaded when a region showing them gets GUI_enter and freed when the last such region leaves, so
// tests enter a region before looking at a surface. Refused definitions end the process and are
// run as exit tests.
const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

// Adds one animation, named a, to the widget fixture, together with region r that shows it and
// region p that serves as a target for callbacks.
class AnimationTest : public WidgetTest {
protected:
    // An 8-frame strip (4 x 2 cells of 8 pixels) shown by region r.
    void load_strip(const std::string& keys) {
        // The file has to exist before load, because the animation reads the strip's size from its
        // header while being defined.
        save_sur("strip.sur", strip(4, 2, 8));
        load("Animation a (:area 0 0 8 8 :file strip.sur :delay 100 " + keys +
             ")\nProbe r (:area 0 0 8 8 :graphic a)\nProbe p (:area 0 0 1 1)");
        anim = named("a");
        // Showing the region is what loads the picture; the playing messages answer 0 to an
        // animation without one.
        send1(named("r"), gui_msg.GUI_enter);
    }
    AnimationData* data() const { return instance_as<AnimationData>(anim); }
    // Turns the cell position back into a frame number. The 4 is the number of columns in
    // load_strip's strip, so this does not fit strips of another width.
    int32_t shown() const { return data()->row * 4 + data()->column; }
    // One GUI frame's update of the animation; the frame on show after it.
    int32_t step() {
        // Without a new tick the update would be ignored, since an animation moves at most once
        // per game-clock tick.
        ++game_time;
        send2(anim, gui_msg.GUI_graphic_update, named("r"));
        return shown();
    }
    std::vector<int32_t> steps(int n) {
        std::vector<int32_t> out;
        for (int i = 0; i < n; ++i) out.push_back(step());
        return out;
    }
    // The first update after this shows the first frame of the range itself; moving on starts with
    // the second.
    void play(int32_t first, int32_t last) { send3(anim, getsym("GUI_graphic_play"), first, last); }

    // Object id of animation a, 0 until load_strip has run.
    int32_t anim = 0;
};

// No region enters here, so the sizes can only come from the header read at load, not from a
// loaded picture. 4 x 2 cells of 8 pixels make 32 x 16, with frames 0 to 7.
TEST_F(AnimationTest, StripSizeComesFromTheHeaderOfEveryLayout) {
    for (const int version : {0, 1, 2, 3}) {
        const std::string file = "v" + std::to_string(version) + ".sur";
        const std::string name = "s" + std::to_string(version);
        save_sur(file, strip(4, 2, 8), version);
        load("Animation " + name + " (:area 0 0 8 8 :file " + file + " :delay 10)", (name + ".gui").c_str());
        const AnimationData* a = instance_as<AnimationData>(named(name.c_str()));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->source.width, 32) << "version " << version;
        EXPECT_EQ(a->source.height, 16) << "version " << version;
        EXPECT_EQ(a->count, 8) << "version " << version;
        EXPECT_EQ(a->last, 7) << "version " << version;
    }
}

TEST_F(AnimationTest, FramesAreCellsRowByRow) {
    struct Case {
        const char* keys;
        int32_t count;
    };
    // The count is whole columns times whole rows. 130 x 70 over 32 x 32 cells gives 4 * 2 = 8,
    // the same as 128 x 64, and 3 x 5 over single pixels gives 15.
    const std::vector<Case> cases = {
        {":area 0 0 32 32 :anim_area 0 0 128 64", 8},
        {":area 0 0 32 32 :anim_area 0 0 130 70", 8},  // partial cells do not count
        {":area 0 0 10 20 :anim_area 0 0 10 20", 1},
        {":area 0 0 1 1 :anim_area 0 0 3 5", 15},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "f" + std::to_string(n++);
        load("Animation " + name + " (" + c.keys + " :delay 10)", (name + ".gui").c_str());
        EXPECT_EQ(instance_as<AnimationData>(named(name.c_str()))->count, c.count) << c.keys;
    }
    load_strip(":pause");
    play(5, 5);
    step();
    // Frame 5 of a strip four cells wide is 1 * 4 + 1, so row 1, column 1, counting from 0.
    EXPECT_EQ(data()->column, 1);
    EXPECT_EQ(data()->row, 1);
}

TEST_F(AnimationTest, RangesPlayForwardsThenBackwardsAndStop) {
    gui_frame_ms = 100;  // one frame per update
    load_strip("");
    play(0, ANIM_LAST_FRAME);
    // Eight frames fill the first eight updates; the last two find the range ended and keep frame
    // 7.
    EXPECT_EQ(steps(10), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 7, 7}));
    EXPECT_EQ(data()->stopped, 1);
    // Negative frames count from the end, so -1 is frame 7. A first frame above the last plays
    // backwards.
    play(-1, 0);
    EXPECT_EQ(steps(10), (std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1, 0, 0, 0}));
    // -3 is frame 5. -9999 is not reduced modulo 8, which would give 1 and a backward run, but
    // means the last frame.
    play(-3, -9999);  // 5 .. 7
    EXPECT_EQ(steps(4), (std::vector<int32_t>{5, 6, 7, 7}));
    // -9 + 16 = 7 and 10 - 8 = 2.
    play(-9, 10);  // 7 .. 2 backwards, both taken modulo the count
    EXPECT_EQ(steps(7), (std::vector<int32_t>{7, 6, 5, 4, 3, 2, 2}));
}

TEST_F(AnimationTest, LoopingWithReverseBouncesWithoutRepeatingAnEnd) {
    gui_frame_ms = 100;
    load_strip(":loop :reverse");
    // Frames 7 and 0 appear once at each turn, so a full bounce takes 14 updates, not 16.
    EXPECT_EQ(steps(18), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3}));
    // Turned off on the way up, at frame 3: the run carries on to 7 and then wraps to 0.
    send2(anim, getsym("GUI_graphic_reverse"), 0);
    EXPECT_EQ(steps(7), (std::vector<int32_t>{4, 5, 6, 7, 0, 1, 2}));  // restarts at the first
}

TEST_F(AnimationTest, AnEndedRangeRunsTheCallbackOnceAndKeepsItsLastFrame) {
    gui_frame_ms = 100;
    load_strip(":pause");
    // The callback is an object and the message to send it, here ping to p.
    send3(anim, getsym("GUI_graphic_callback"), named("p"), reinterpret_cast<intptr_t>(getsym("ping")));
    play(2, 4);
    // The range needs three updates; the other nine would expose a callback sent again while the
    // animation stands still.
    steps(12);
    EXPECT_EQ(messages(), (std::vector<std::string>{"p:ping"}));
    EXPECT_EQ(shown(), 4);
    // Drops the first ping so that the looping run is judged on its own.
    received().clear();
    send2(anim, getsym("GUI_graphic_loop"), 1);
    play(0, 1);  // a looping range never ends
    steps(12);
    EXPECT_TRUE(received().empty());
}

TEST_F(AnimationTest, FramesChangeOnTheDelayInGuiFrameMilliseconds) {
    gui_frame_ms = 30;
    load_strip(":loop");
    std::vector<int32_t> changes;
    // No frame has this number, so the first update counts as a change.
    int32_t before = -1;
    for (int frame = 1; frame <= 13; ++frame) {
        const int32_t now = step();
        if (now != before) changes.push_back(frame);
        before = now;
    }
    // Three updates make 90 ms, short of the 100 ms delay, and the fourth makes 120. The extra 20
    // ms are not carried over; if they were, the second change would come at update 8, not 9.
    EXPECT_EQ(changes, (std::vector<int32_t>{1, 5, 9, 13}));  // every fourth frame: 120 ms
    // A second owner in the same game-clock tick does not advance it again.
    const int32_t at = shown();
    // The clock is not advanced here. Eight updates of 30 ms would otherwise be enough for two
    // more frames.
    for (int i = 0; i < 8; ++i) send2(anim, gui_msg.GUI_graphic_update, named("r"));
    EXPECT_EQ(shown(), at);
}

TEST_F(AnimationTest, PausedAnimationsShowTheirFirstCellUntilPlayed) {
    gui_frame_ms = 100;
    load_strip(":pause");
    EXPECT_EQ(steps(3), (std::vector<int32_t>{0, 0, 0}));
    // Playing a range overrides :pause.
    play(3, 5);
    EXPECT_EQ(steps(4), (std::vector<int32_t>{3, 4, 5, 5}));
    // Plays on by two frames from the one on show, 5 + 2 = 7, and shows 5 once more first.
    send2(anim, getsym("GUI_graphic_next"), 2);  // 5 .. 7
    EXPECT_EQ(steps(3), (std::vector<int32_t>{5, 6, 7}));
}

TEST_F(AnimationTest, ForwardAndBackTurnAroundWhereTheyAre) {
    gui_frame_ms = 100;
    load_strip(":pause");
    const Symbol* forward = getsym("GUI_graphic_forward");
    send2(anim, forward, 1);
    EXPECT_EQ(steps(3), (std::vector<int32_t>{0, 1, 2}));
    // Frame 2 is on show, but the run had 3 due next, so 3 appears before the frames count down to
    // 0.
    send2(anim, forward, 0);  // half way: back from where it is
    EXPECT_EQ(steps(5), (std::vector<int32_t>{3, 2, 1, 0, 0}));
    send2(anim, forward, 1);
    EXPECT_EQ(steps(9), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 7}));
    // At a finished range nothing is due, so the backward run begins with the frame on show.
    send2(anim, forward, 0);  // from the end
    EXPECT_EQ(steps(2), (std::vector<int32_t>{7, 6}));
}

TEST_F(AnimationTest, WithoutAFileEveryPlayingMessageAnswersZero) {
    // The :anim_area gives the animation a frame count, so it is a valid definition that merely
    // has no picture.
    load("Animation a (:area 0 0 8 8 :anim_area 0 0 64 8 :delay 10)");
    const int32_t a = named("a");
    EXPECT_EQ(send3(a, getsym("GUI_graphic_play"), 0, 3), 0);
    EXPECT_EQ(send2(a, getsym("GUI_graphic_loop"), 1), 0);
    EXPECT_EQ(send2(a, gui_msg.GUI_graphic_load, 0), 0);
    EXPECT_EQ(send2(a, gui_msg.GUI_graphic_update, 0), 0);
    // The refused loop message must not have changed the flag either.
    EXPECT_EQ(instance_as<AnimationData>(a)->loop, 0);
}

TEST_F(AnimationTest, SharedFilesLoadOnceAndStayWhileUsed) {
    save_sur("strip.sur", strip(4, 2, 8));
    // The second definition spells the name in capitals; sharing matches the two without regard to
    // case.
    load("Animation a1 (:area 0 0 8 8 :file strip.sur :delay 10 :share_anim)\n"
         "Animation a2 (:area 0 0 8 8 :file STRIP.SUR :delay 10 :share_anim)\n"
         "Probe r1 (:area 0 0 8 8 :graphic a1)\nProbe r2 (:area 0 0 8 8 :graphic a2)");
    send1(named("r1"), gui_msg.GUI_enter);
    send1(named("r2"), gui_msg.GUI_enter);
    const AnimationData* a2 = instance_as<AnimationData>(named("a2"));
    EXPECT_EQ(instance_as<AnimationData>(named("a1"))->surface, a2->surface);
    EXPECT_EQ(imagekit::memory_driver().stores_created, 1);
    delete_object(named("a1"));
    // a1 is gone, but r2 still shows the same surface through a2, so the store must survive until
    // r2 leaves.
    EXPECT_EQ(imagekit::memory_driver().stores_destroyed, 0);
    send1(named("r2"), gui_msg.GUI_exit);
    EXPECT_EQ(imagekit::memory_driver().stores_destroyed, 1);
    EXPECT_EQ(a2->surface, nullptr);
}

TEST_F(AnimationTest, TransparentPixelsLetTheRegionUnderTakeTheClick) {
    imagekit::Picture picture(4, 4, {9, 9, 9, 255});
    // Columns 0 and 1 become transparent and 2 and 3 stay opaque. With the regions at x = 10, a
    // click at 10 or 11 falls through and one at 12 or 13 does not.
    for (int y = 0; y < 4; ++y) picture.at(0, y) = picture.at(1, y) = {0, 0, 0, 0};
    save_sur("hole.sur", picture, 3, SURFACE_ALPHA);
    save_sur("strip.sur", strip(2, 1, 4), 3, SURFACE_ALPHA);
    load("Probe screen (:area 0 0 100 100)\n"
         "Probe under (:area 10 10 4 4 :parent screen :active_area)\n"
         "Probe over (:area 10 10 4 4 :parent screen :trans :graphic Bitmap b (:area 0 0 4 4 :file hole.sur))\n"
         "Probe cell (:area 50 50 4 4 :parent screen :trans "
         ":graphic Animation c (:area 0 0 4 4 :file strip.sur :delay 10 :pause))");
    // The hit test looks at pixels, so the pictures must be loaded before any event is sent.
    send1(named("screen"), gui_msg.GUI_enter);
    struct Case {
        int32_t x, y;
        const char* taker;
    };
    const std::vector<Case> cases = {{10, 11, "under"}, {11, 12, "under"}, {12, 11, "over"},
                                     {13, 13, "over"},  {50, 50, "cell"},  {53, 53, "cell"}};
    for (const Case& c : cases) {
        GuiEvent e{GUI_EV_MOVE, c.x, c.y, 0};
        // The answer is the id of the region that takes the event.
        EXPECT_EQ(send2(named("screen"), gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&e)), named(c.taker))
            << c.x << "," << c.y;
    }
}

TEST_F(AnimationTest, DrawingCopiesTheCellOnShow) {
    gui_frame_ms = 100;
    sSurface* target = create_surface(0, 16, 16, 0, 0, nullptr, nullptr);
    load_strip(":pause");
    play(6, 6);
    step();
    // A 4 x 4 part placed at 5,6 of the target, which covers x 5 to 8 and y 6 to 9. The checks
    // below take two opposite corners and the first pixel beyond.
    UpdatePart part{named("r"), 2, 3, 4, 4, 5, 6, 0, 0};
    EXPECT_EQ(send3(anim, gui_msg.GUI_set_surface, reinterpret_cast<intptr_t>(target), reinterpret_cast<intptr_t>(&part)),
              1);
    EXPECT_EQ(imagekit::memory_pixel(target, 0, 5, 6).colour.blue, 7);  // cell 6
    EXPECT_EQ(imagekit::memory_pixel(target, 0, 8, 9).colour.blue, 7);
    EXPECT_EQ(imagekit::memory_pixel(target, 0, 9, 9).colour.blue, 0);  // past the part
    EXPECT_EQ(send3(anim, gui_msg.GUI_set_surface, reinterpret_cast<intptr_t>(target), 0), 0);
}

TEST_F(AnimationTest, BitmapsLoadWhileShownAndNameTheirFileWhenMissing) {
    save_sur("pic.sur", imagekit::Picture(4, 4));
    load("Probe r (:area 0 0 4 4 :graphic Bitmap b (:area 0 0 4 4 :file pic.sur))\n"
         "Probe s (:area 0 0 4 4 :graphic Bitmap m (:area 0 0 4 4 :file gone.sur))");
    send1(named("r"), gui_msg.GUI_enter);
    EXPECT_NE(instance_as<BitmapData>(named("b"))->surface, nullptr);
    send1(named("r"), gui_msg.GUI_exit);
    EXPECT_EQ(instance_as<BitmapData>(named("b"))->surface, nullptr);
    // The missing file did not stop the definition from loading above; it becomes fatal once a
    // region has to show the picture.
    EXPECT_EXIT(send1(named("s"), gui_msg.GUI_enter), fatal_exit, "Cannot create/load or find surface file gone.sur");
}

// A reload switches the file or directory of a picture on show, loads it
// again for the regions showing it, and leaves them listed as they were:
// the last one to leave still frees it.
TEST_F(AnimationTest, ReloadSwitchesThePictureAndKeepsItsUsers) {
    save_sur("pic.sur", imagekit::Picture(4, 4));
    save_sur("other.sur", imagekit::Picture(4, 4));
    std::filesystem::create_directories(dir.path() / "pics");
    // save_sur writes relative to the gui directory, so this lands in the pics directory beside
    // it. The same file name must exist there for the later change of directory to find it.
    save_sur("../pics/other.sur", imagekit::Picture(4, 4));
    load("Probe r (:area 0 0 4 4 :graphic Bitmap b (:area 0 0 4 4 :file pic.sur))\n"
         "Probe s (:area 0 0 4 4 :graphic b)");
    const int32_t b = named("b");
    // Reads the pointer afresh on each call, since a reload replaces the surface.
    const auto picture = [&] { return instance_as<BitmapData>(b)->surface; };
    const auto users = [&] { return list_count(graphic_data(b)->users); };
    const Symbol* reload = gui_msg.GUI_graphic_reload_file;
    send1(named("r"), gui_msg.GUI_enter);
    send1(named("s"), gui_msg.GUI_enter);
    const sSurface* first = picture();
    ASSERT_NE(first, nullptr);
    // The arguments are a directory and a file name, with 0 for leaving that one as it is. The
    // answer is 1 only if something changed, and an unchanged picture is not loaded again.
    EXPECT_EQ(send3(b, reload, 0, reinterpret_cast<intptr_t>("pic.sur")), 0);  // nothing changed
    EXPECT_EQ(send3(b, reload, 0, 0), 0);
    EXPECT_EQ(picture(), first);
    EXPECT_EQ(send3(b, reload, 0, reinterpret_cast<intptr_t>("other.sur")), 1);
    EXPECT_EQ(*graphic_data(b)->file, "other.sur");
    EXPECT_NE(picture(), nullptr);
    // Reloading must not drop or duplicate r and s in the list, or the exits below would free the
    // picture too early or not at all.
    EXPECT_EQ(users(), 2);
    FilePath* pictures = fileio_new_path("pics", path->roots[0]);
    EXPECT_EQ(send3(b, reload, reinterpret_cast<intptr_t>(pictures), 0), 1);
    // The second request names the directory already in use, so it counts as no change.
    EXPECT_EQ(send3(b, reload, reinterpret_cast<intptr_t>(pictures), 0), 0);
    fileio_free_path(pictures);
    EXPECT_NE(picture(), nullptr);
    EXPECT_EQ(users(), 2);
    send1(named("r"), gui_msg.GUI_exit);
    EXPECT_NE(picture(), nullptr);  // s still shows it
    send1(named("s"), gui_msg.GUI_exit);
    EXPECT_EQ(users(), 0);
    EXPECT_EQ(picture(), nullptr);
    // Without users a reload only switches the name.
    EXPECT_EQ(send3(b, reload, 0, reinterpret_cast<intptr_t>("pic.sur")), 1);
    EXPECT_EQ(picture(), nullptr);
}

// ":sub_path" names a directory inside the slot's own directory.
TEST_F(AnimationTest, SubPathsLieInsideTheSlotDirectory) {
    // The slot's own directory is gui, so :sub_path maps leads to gui/maps.
    std::filesystem::create_directories(dir.path() / "gui" / "maps");
    save_sur("maps/pic.sur", imagekit::Picture(4, 4));
    save_sur("maps/strip.sur", strip(2, 1, 4));
    load("Probe r (:area 0 0 4 4 :graphic Bitmap b (:area 0 0 4 4 :sub_path maps :file pic.sur))\n"
         "Probe s (:area 0 0 4 4 :graphic Animation a (:area 0 0 4 4 :delay 100 :sub_path maps :file strip.sur))");
    send1(named("r"), gui_msg.GUI_enter);
    send1(named("s"), gui_msg.GUI_enter);
    EXPECT_NE(instance_as<BitmapData>(named("b"))->surface, nullptr);
    EXPECT_NE(instance_as<AnimationData>(named("a"))->surface, nullptr);
    // The count shows that the header was found through the sub path too: a strip of 2 x 1 cells.
    EXPECT_EQ(instance_as<AnimationData>(named("a"))->count, 2);
}

TEST_F(AnimationTest, RefusedDefinitionsNameTheAnimation) {
    save_sur("strip.sur", strip(4, 2, 8));
    save_sur("bad.sur", imagekit::Picture(4, 4));
    // Eight bytes and nothing after them, too short for a header.
    test_files::write_file(dir.path() / "gui" / "short.sur", "SSURFACE");
    struct Case {
        const char* body;
        const char* message;
    };
    // The areas with 0 and -1 must be caught before the cells are counted, as that divides by the
    // area. The height case uses a width of 4 that fits, so the width check lets it through.
    // 2000000000 squared is 4 * 10^18 frames, far beyond 32 bits.
    const std::vector<Case> cases = {
        {":area 0 0 8 8 :file strip.sur", "Animation x MUST have ':delay'"},
        {":area 0 0 8 8 :delay 10", "Animation x MUST have ':anim_area' or ':file'"},
        {":area 0 0 8 8 :delay 10 :file none.sur", "Couldn't open file for Animation x"},
        {":area 0 0 8 8 :delay 10 :file short.sur", "Couldn't read header of SUR file for Animation x"},
        {":area 0 0 0 8 :delay 10 :file strip.sur", "Animation x has an ':area' of 0 x 8"},
        {":area 0 0 8 -1 :delay 10 :anim_area 0 0 8 8", "Animation x has an ':area' of 8 x -1"},
        {":area 0 0 8 8 :delay 10 :file bad.sur", "Width of Animation x's SUR is less than area.w"},
        {":area 0 0 4 8 :delay 10 :anim_area 0 0 4 4", "Height of Animation x's SUR is less than area.h"},
        {":area 0 0 1 1 :delay 10 :anim_area 0 0 2000000000 2000000000", "Animation x has too many frames"},
    };
    for (const Case& c : cases) {
        // Each load runs in a child process, so the name x can be defined afresh in each case.
        EXPECT_EXIT(load(std::string("Animation x (") + c.body + ")"), fatal_exit, c.message) << c.body;
    }
}

TEST_F(AnimationTest, SharedFileNamesAreKeptWhole) {
    // Parentheses matter: they give forty letters, where braces would make a string of two
    // characters.
    const std::string name(40, 'n');
    EXPECT_EXIT(remove_anim(name.c_str()), fatal_exit, "remove_anim failed to match <" + name + ">");
    // Takes the shared list away, so the next call has to fail with a message about the list, not
    // about the name.
    tidy_guianim_list();
    EXPECT_EXIT(remove_anim("x"), fatal_exit, "initialise the guianim shared file list BEFORE");
    // Puts the list back, so that the fixture's cleanup finds it as it was before the test.
    init_guianim_list();
}

}  // namespace
