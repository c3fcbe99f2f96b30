// The video region: a movie made by our encoder played by a Video_player on
// the software renderer, GUI frame by GUI frame on the scripted clock: the
// end reported once, a missing clip, loops, keys that end a video, pausing
// while disabled, and the pointer hidden over a direct video.
#define WIDGET_TEST_OWN_DRIVERS
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "dunmoss/input/device_io.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/video/movie.h"
#include "platform/audio_double.h"
#include "platform/double.h"
#include "platform/media.h"
#include "support/soft_screen.h"
#include "more_widgets_fixture.h"

void register_program_drivers() { soft_register_driver(); }

namespace {

using gui_test::received;
using gui_test::MoreWidgetsTest;

constexpr int FRAMES = 5, FPS = 10;

void fill(int frame, int width, int height, uint8_t* rgb, void*) {
    for (int i = 0; i < width * height * 3; ++i) rgb[i] = static_cast<uint8_t>(40 * frame + i % 3);
}

class VideoTest : public MoreWidgetsTest {
protected:
    static void SetUpTestSuite() {
        soft_screen::go_headless();
        window = soft_screen::open_window("video", 640, 480);
    }
    void SetUp() override {
        ASSERT_NE(window, nullptr);
        MoreWidgetsTest::SetUp();
        audio_double_reset();
        ASSERT_EQ(soft_screen::set_up(640, 480), 1);
        gui_videos_dir = path;
        MediaMediaSpec();
        double_set_ticks(1000);
        load("Probe p (:area 0 0 1 1)\nProbe q (:area 0 0 1 1)\nProbe k (:area 0 0 1 1)", "probes.gui");
        p = named("p");
        q = named("q");
        k = named("k");
    }
    void TearDown() override {
        gui_front_buffer_mode = 0;
        MoreWidgetsTest::TearDown();
    }
    void MediaMediaSpec() const {
        MediaMovieSpec spec;
        spec.width = 32;
        spec.height = 24;
        spec.fps = FPS;
        spec.frames = FRAMES;
        spec.fill = fill;
        ASSERT_TRUE(media_write_movie((dir.path() / "gui" / "clip.mkv").c_str(), spec));
    }
    // A player at (100, 100) showing video v with the given keys; the
    // video's own ":Finished" pings p, the player's q, ":Skip" k.
    void make(const std::string& video_keys, const char* file = "clip.mkv") {
        load(std::string("GUI_video v (:area 0 0 32 24 :file ") + file + " :no_sound :Finished 1 0 ping p " +
                 video_keys + ")\n" +
                 "Video_player vp (:area 100 100 32 24 :graphic v :Finished 1 0 ping q)",
             "video.gui");
        v = named("v");
        player = named("vp");
    }
    // One GUI frame: a game-clock tick and a movie frame's time.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            ++game_time;
            double_advance_ticks(1000 / FPS);
            send1(player, gui_msg.update);
        }
    }
    bool playing() const { return send1(v, getsym("GUI_graphic_playing")) != 0; }
    size_t count(int32_t target) const { return pings(target); }

    static inline PlatWindow* window = nullptr;
    int32_t p = 0, q = 0, k = 0, v = 0, player = 0;
};

TEST_F(VideoTest, PlaysToItsEndAndReportsOnce) {
    make("");
    send1(player, gui_msg.GUI_enter);
    EXPECT_TRUE(playing());
    int frames = 0;
    while (count(q) == 0 && frames < 50) {
        tick();
        ++frames;
    }
    EXPECT_EQ(frames, FRAMES + 2);  // output set-up, five frames, the report
    EXPECT_EQ(count(p), 1u);
    tick(10);
    EXPECT_EQ(count(q), 1u);
    EXPECT_EQ(count(p), 1u);
    // Entered again it plays from the start and reports again.
    send1(player, gui_msg.GUI_exit);
    send1(player, gui_msg.GUI_enter);
    EXPECT_TRUE(playing());
    tick(FRAMES + 2);
    EXPECT_EQ(count(q), 2u);
}

TEST_F(VideoTest, MissingClipFinishesAtOnce) {
    make("", "absent.mkv");
    send1(player, gui_msg.GUI_enter);
    EXPECT_EQ(count(p), 1u);  // the video's own list, when the open failed
    EXPECT_FALSE(playing());
    EXPECT_EQ(gui_video_data(v)->target, nullptr);  // nothing to show
    tick();
    EXPECT_EQ(count(q), 1u);
    tick(3);
    EXPECT_EQ(count(q), 1u);
}

// A missing clip whose Finished list replays it reports once per replay
// instead of reopening itself without end.
TEST_F(VideoTest, ReplayFromAMissingClipsOwnFinishedListEnds) {
    load("GUI_video v (:area 0 0 32 24 :file absent.mkv :Finished 1 0 GUI_video_replay vp)\n"
         "Video_player vp (:area 100 100 32 24 :graphic v)",
         "replay.gui");
    v = named("v");
    player = named("vp");
    send1(player, gui_msg.GUI_enter);
    EXPECT_FALSE(playing());
    send1(player, getsym("GUI_video_replay"));
    EXPECT_FALSE(playing());
}

// A player reports the end of its video: without a video there is nothing
// to wait for, which the file is told about when it is read.
TEST_F(VideoTest, APlayerWithoutAVideoIsRefused) {
    const char* const files[] = {
        "Video_player np (:area 0 0 8 8 :Finished 1 0 ping q)",
        "Bitmap pic (:area 0 0 8 8)\nVideo_player np (:area 0 0 8 8 :graphic pic :Finished 1 0 ping q)",
    };
    for (const char* records : files) {
        SCOPED_TRACE(records);
        EXPECT_EXIT(load(records, "np.gui"), ::testing::ExitedWithCode(1),
                    "Video_player np has no video as its ':graphic'");
    }
}

// Switching the clip of a video on show reopens it for its player, which
// stays its only user: leaving the screen closes the movie.
TEST_F(VideoTest, ReloadedClipClosesWhenThePlayerLeaves) {
    std::filesystem::copy_file(dir.path() / "gui" / "clip.mkv", dir.path() / "gui" / "again.mkv");
    make("");
    send1(player, gui_msg.GUI_enter);
    EXPECT_EQ(send3(v, gui_msg.GUI_graphic_reload_file, 0, reinterpret_cast<intptr_t>("again.mkv")), 1);
    EXPECT_TRUE(playing());
    EXPECT_EQ(list_count(gui_video_data(v)->graphic.users), 1);
    send1(player, gui_msg.GUI_exit);
    EXPECT_EQ(list_count(gui_video_data(v)->graphic.users), 0);
    EXPECT_EQ(gui_video_data(v)->movie, nullptr);
    EXPECT_EQ(gui_video_data(v)->graphic.loaded, 0);
}

TEST_F(VideoTest, LoopPlaysOn) {
    make(":loop");
    send1(player, gui_msg.GUI_enter);
    tick(4 * FRAMES);
    EXPECT_TRUE(playing());
    EXPECT_EQ(count(p) + count(q), 0u);
    send2(v, getsym("GUI_graphic_loop"), 0);
    tick(FRAMES + 2);
    EXPECT_EQ(count(q), 1u);
}

TEST_F(VideoTest, TypedKeysEndABypassVideo) {
    struct Case {
        const char* keys;
        int32_t ch;
        size_t finished, skipped;
    };
    const Case cases[] = {
        {":bypass_key :Skip 1 0 ping k", 27, 0, 1},
        {":bypass_key :Skip 1 0 ping k", 'a', 1, 0},
        {":bypass_key", 27, 1, 0},
        {":bypass_key :loop", 'a', 1, 0},  // a key ends even a loop
        {"", 27, 0, 0},                    // not a bypass video: plays on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " key " + std::to_string(c.ch));
        make(c.keys);
        received().clear();
        send1(player, gui_msg.GUI_enter);
        tick(2);
        queue_char(c.ch);
        tick(2);
        EXPECT_EQ(count(p), c.finished);
        EXPECT_EQ(count(k), c.skipped);
        EXPECT_EQ(playing(), c.finished + c.skipped == 0);
        EXPECT_EQ(get_queued_char(), c.finished + c.skipped == 0 ? c.ch : -1);  // a bypass takes the key
        send1(player, gui_msg.GUI_exit);
        delete_object(player);
        delete_object(v);
    }
}

TEST_F(VideoTest, DisablingPausesAndEnablingResumes) {
    make("");
    send1(player, gui_msg.GUI_enter);
    tick(3);  // output set-up and the first two frames
    send1(player, gui_msg.GUI_disable);
    tick(10);
    EXPECT_TRUE(playing());
    EXPECT_EQ(count(q), 0u);
    send1(player, gui_msg.GUI_enable);
    int frames = 0;
    while (count(q) == 0 && frames < 50) {
        tick();
        ++frames;
    }
    EXPECT_EQ(frames, FRAMES - 2 + 1);  // the other three frames, then the report
}

TEST_F(VideoTest, PointerHiddenOverADirectVideo) {
    gui_front_buffer_mode = 1;
    const int32_t mouse = new_object(class_mouse);
    send2(manager, gui_msg.dbattach, mouse);
    load("Probe arrow (:area 0 0 16 16 :active_area)\nProbe blank_cursor (:area 0 0 16 16 :active_area)\n"
         "Probe screen (:area 0 0 640 480)",
         "cursors.gui");
    send2(mouse, gui_msg.GUI_set_cursor, named("arrow"));  // the first becomes the default
    send2(manager, gui_msg.activate, named("screen"));
    send2(manager, gui_msg.GUI_set_current_screen, named("screen"));
    frame();
    make("");
    ASSERT_EQ(send1(v, gui_msg.GUI_graphic_direct), 1);
    const auto cursor_at = [&](int32_t x, int32_t y) {
        GuiEvent e{0x200, x, y, 0};  // pointer moved
        send2(mouse, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&e));
        frame();
        tick();
        MousePointer now{};
        mouse_query(mouse, &now);
        return now.cursor;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        send1(player, gui_msg.GUI_enter);
        EXPECT_EQ(cursor_at(10, 10), 0);
        EXPECT_EQ(cursor_at(90, 90), named("blank_cursor"));  // the arrow's picture reaches the video
        EXPECT_EQ(cursor_at(120, 110), named("blank_cursor"));
        EXPECT_EQ(cursor_at(300, 300), 0);
        GuiEvent over{GUI_EV_MOVE, 85, 85, 0};
        EXPECT_EQ(send2(player, gui_msg.GUI_hit_test, reinterpret_cast<intptr_t>(&over)), 1);
        send1(player, gui_msg.GUI_exit);
        EXPECT_EQ(direct_video.count, 0);
        EXPECT_EQ(direct_video.clear_count, 0);
    }
}

}  // namespace
