// The loading bar, story videos, event messages, text helpers and the small
// services, over the null driver and the platform double.
#include <gtest/gtest.h>

#include "dunmoss/app/app_window.h"
#include "dunmoss/graphics/font.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "platform/double.h"
#include "shell_fixture.h"
#include "sim/common/event_messages.h"
#include "sim/common/game_setup.h"
#include "sim/common/loading_bar.h"
#include "sim/shell/movies.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"
#include "sim/common/mode_state.h"
#include "sim/common/sim_misc.h"
#include "sim/common/text_helpers.h"
#include "sim/common/user_config.h"

namespace {

using shell_test::fatal_exit;

// The services run over a null driver, so results are read from state such as loading_bar,
// pending_story_video and a handler's line list, not from the screen. The fixture gives each test
// a ready renderer, an active window, mission area 1 and no ground textures loaded. The loading
// bar tests then vary these, because they decide how long the bar gets and whether an update
// counts. Calls that end the process run as exit tests in a child.
class SimHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        double_reset();
        block_alloc_setup();
        setup_symbols();
        install_null_driver();
        graphics_state.config.width = 640;
        graphics_state.config.height = 480;
        graphics_ready = 1;
        main_window.active = 1;
        main_window.paused = 0;
        main_window.in_menu_loop = 0;
        mission_area = 1;
        ground_texture_area = 0;
        area_changed = 0;
        load_time_texture_reduction = 0;
    }
    void TearDown() override { graphics_ready = 0; }
};

struct BarCase {
    const char* label;
    int32_t loaded_area, changed;
    int32_t total, calls;
    int32_t width;
};

TEST_F(SimHelpersTest, CountedBarWidths) {
    // The counted part is 564 wide: 5 of 10 steps give 564 * 5 / 10 = 282. It grows by 200 to 764
    // when the textures of mission area 1 are already loaded, and shrinks by 200 to 364 when the
    // area changed. Extra steps stop at the full width, and a total of 0 gives the full width as
    // well.
    const BarCase cases[] = {
        {"half way", 0, 0, 10, 5, 282},
        {"all steps", 0, 0, 10, 10, 564},
        {"more steps than the total", 0, 0, 3, 9, 564},
        {"textures already loaded", 1, 0, 4, 4, 764},
        {"area changed", 0, 1, 4, 4, 364},
        {"no steps to count", 0, 0, 0, 2, 564},
    };
    for (const BarCase& c : cases) {
        ground_texture_area = c.loaded_area;
        area_changed = c.changed;
        start_loading_bar(c.total, "loading.sur", LOADING_BAR_COUNTED);
        for (int i = 0; i < c.calls; ++i) EXPECT_EQ(update_loading_bar(), 0);
        EXPECT_EQ(loading_bar.width, c.width) << c.label;
    }
}

TEST_F(SimHelpersTest, TimedBarEndsAt764) {
    const struct {
        int32_t reduction, changed, calls, width;
    } cases[] = {
        {0, 0, 54, 664}, {0, 0, 108, 764}, {1, 0, 45, 764}, {0, 1, 108, 564}, {0, 0, 500, 764},
    };
    for (const auto& c : cases) {
        load_time_texture_reduction = c.reduction;
        area_changed = c.changed;
        start_loading_bar(10, "loading.sur", LOADING_BAR_COUNTED);
        set_loading_bar_timed();
        for (int i = 0; i < c.calls; ++i) update_loading_bar();
        EXPECT_EQ(loading_bar.width, c.width) << c.calls;
    }
}

TEST_F(SimHelpersTest, InactiveBarOnlyMarksARedraw) {
    start_loading_bar(10, "loading.sur", LOADING_BAR_COUNTED);
    update_loading_bar();
    EXPECT_EQ(loading_bar.redraw, 0);
    const int32_t calls = loading_bar.total_calls;
    main_window.active = 0;
    update_loading_bar();
    EXPECT_EQ(loading_bar.redraw, 1);
    // While the window is inactive the update is not counted at all, unlike the case below where
    // only the renderer is away.
    EXPECT_EQ(loading_bar.total_calls, calls);
    EXPECT_EQ(loading_bar.step, 1);
    main_window.active = 1;
    graphics_ready = 0;  // the renderer is away: counted, not drawn
    update_loading_bar();
    EXPECT_EQ(loading_bar.total_calls, calls + 1);
    EXPECT_EQ(loading_bar.step, 1);
}

TEST_F(SimHelpersTest, StoryVideosWaitWithoutTheController) {
    pending_story_video = 0;
    // Returning 0 means not played; the number is kept in pending_story_video for later. Numbers 0
    // and 8 are fatal instead.
    EXPECT_EQ(play_story_video(3), 0);
    EXPECT_EQ(pending_story_video, 3);
    EXPECT_EXIT(play_story_video(8), fatal_exit, "bad play video id <8>");
    EXPECT_EXIT(play_story_video(0), fatal_exit, "bad play video id <0>");
    video_path = nullptr;
    // A null video path makes play_movie return 0 and does not end the process.
    EXPECT_EQ(play_movie("intro640.smk", PLAY_MOVIE_NATURAL, 1), 0);
}

// Serves as a handler's duration callback: 0 keeps message 0 off the list, and other numbers stay
// for 100 units of game time.
int32_t show_for_number(int32_t number, const char*, int32_t) { return number == 0 ? 0 : 100; }

TEST_F(SimHelpersTest, EventMessagesKeepBelowTheMaximum) {
    event_messages_on = 1;
    Event_message_handler* one = new_event_message_handler(1, nullptr);
    // With a maximum of 1 the new line itself brings the count to the maximum and is dropped, yet
    // the call still returns its duration. The null callback selects the default one.
    EXPECT_EQ(add_event_message(one, 1, "gone at once", 0), EVENT_MESSAGE_DEFAULT_DURATION);
    EXPECT_EQ(one->count, 0);
    EXPECT_EQ(list_count(one->lines), 0);

    Event_message_handler* three = new_event_message_handler(3, show_for_number);
    EXPECT_EQ(add_event_message(three, 0, "never shown", 0), 0);
    for (int n = 1; n <= 4; ++n) add_event_message(three, n, "line", 0);
    // The oldest line goes as soon as the count reaches 3, so of messages 1 to 4 only 3 and 4
    // remain.
    ASSERT_EQ(three->count, 2);
    EXPECT_EQ(reinterpret_cast<Event_message*>(list_first(three->lines))->number, 3);
    // The result is the y below the last line: 100 + 2 lines * 12 = 124.
    EXPECT_EQ(draw_event_messages(three, 10, 100), 124);

    const std::string long_text(300, 'x');
    add_event_message(three, 5, long_text.c_str(), 0);
    // Longer text is cut to 127 characters.
    EXPECT_EQ(std::string(reinterpret_cast<Event_message*>(list_last(three->lines))->text).size(), 127u);

    // The lines last 100, so a jump of 1000 passes them all. Drawing removes them and returns the
    // starting y unchanged.
    game_time += 1000;  // every line expired
    EXPECT_EQ(draw_event_messages(three, 10, 100), 100);
    EXPECT_EQ(three->count, 0);
    event_messages_on = 0;
    EXPECT_EQ(add_event_message(three, 1, "off", 0), 0);
    free_event_message_handler(one);
    free_event_message_handler(three);
}

TEST_F(SimHelpersTest, TextHelpers) {
    const sColour white = {255, 255, 255, 255};
    EXPECT_EXIT(draw_K_string(100, 100, "", &white), fatal_exit, "blank string draw_K_string");
    sFont* before = current_font;
    sFont other{};
    // push_font keeps the address of this local, so it must be popped before the test ends.
    push_font(&other);
    EXPECT_EQ(current_font, &other);
    pop_font();
    EXPECT_EQ(current_font, before);
    pop_font();  // nothing remembered: stays
    EXPECT_EQ(current_font, before);
}

TEST_F(SimHelpersTest, SmallServices) {
    // A nonzero argument gives exactly 1, not its own value.
    EXPECT_EQ(is_true(5, 0, 0, 0, 0), 1);
    // The child process keeps the changed environment and the exit away from the other tests. The
    // pattern is matched against stderr, and a null label leaves out the label column.
    EXPECT_EXIT(
        {
            setenv("VORTAK_TRACE", "1", 1);
            print_heap_report("start");
            print_heap_report(nullptr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^MEMORY:                start Used +[0-9]+  Free +[0-9]+\nMEMORY: Used +[0-9]+  Free +[0-9]+\n$");
    test_files::TempDir temp{"sim_misc"};
    fileio_setup();
    FileRoot* root = fileio_new_root(temp.dir_name().c_str(), nullptr);
    std::filesystem::create_directories(temp.path() / "Video");
    // The path says video while the directory is Video, so the check must find it whatever the
    // case.
    FilePath* video = fileio_new_path("video", root);
    EXPECT_EQ(directory_exists(video), 1);
    std::filesystem::remove(temp.path() / "Video");
    // The directory is looked up anew on each call, so its removal shows at once.
    EXPECT_EQ(directory_exists(video), 0);
    EXPECT_EQ(directory_exists(nullptr), 0);
    fileio_tidyup();
}

}  // namespace
