// The frame hook, mode-change requests and the debrief routes, against a
// recording manager.
#include "front_end_fixture.h"

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/shell/frame_profile.h"
#include "sim/common/game_setup.h"
#include "sim/shell/movies.h"
#include "sim/common/mode_state.h"
#include "support/files.h"
#include "shell_fixture.h"

namespace {

using front_end_test::FrontEndTest;
using front_end_test::Lines;
using front_end_test::log;
using shell_test::fatal_exit;

using GameModesTest = FrontEndTest;

// The mode is GAME_MODE_GUI from reset_shell_state. The full log is compared, so an extra or
// reordered manager message fails the test.
TEST_F(GameModesTest, GuiFrameTalksToTheManagerInOrder) {
    double_set_ticks(5000);
    do_game_frame();
    EXPECT_EQ(log(), (Lines{"lock", "update", "GUI_construction", "draw", "GUI_tidy", "unlock"}));
    EXPECT_EQ(first_flight_frame, 1);
}

TEST_F(GameModesTest, GuiFramesAreAtLeastTenMillisecondsApart) {
    const struct {
        uint32_t second_after;
        size_t frames;
    } cases[] = {{0, 1}, {9, 1}, {10, 2}, {40, 2}};
    // A frame that runs logs six lines. At 9 ms the second call is skipped and leaves 6; at 10 ms
    // it runs and gives 12, which puts the boundary at exactly ten.
    for (const auto& c : cases) {
        log().clear();
        // Needed because the clock is set back to 5000 for each case: the 10 ms case ends with its
        // last frame at 5010, which would lie ahead of the next case's first frame.
        last_gui_frame_ticks = 0;
        double_set_ticks(5000);
        do_game_frame();
        double_advance_ticks(c.second_after);
        do_game_frame();
        EXPECT_EQ(log().size(), 6 * c.frames) << c.second_after << " ms apart";
    }
    // Left by the last case, whose two frames ran at 5000 and 5040.
    EXPECT_EQ(gui_frame_elapsed_ms, 40);
}

// A request made in a frame runs after it; two in one frame: the later wins,
// and only one change runs.
TEST_F(GameModesTest, LaterRequestWinsAndOneChangeRunsPerFrame) {
    game_update = GAME_MODE_FLIGHT;
    // The flag is a single slot, so the second assignment simply replaces the quit request.
    // quit_flag staying 0 shows that the first one was not carried out as well.
    mode_change_flag = REQUEST_QUIT;
    mode_change_flag = REQUEST_OPTIONS_FROM_FLIGHT;
    // Called directly, with no frame around it, so the log holds only what the mode change itself
    // sends.
    change_game_update();
    EXPECT_EQ(quit_flag, 0);
    EXPECT_EQ(game_update, GAME_MODE_GUI);
    EXPECT_EQ(saved_game_update, GAME_MODE_FLIGHT);
    EXPECT_EQ(mode_change_flag, REQUEST_NONE);
    EXPECT_EQ(front_end_test::FrontEndTest::sends(), (Lines{"optgui GUI_enter"}));
}

TEST_F(GameModesTest, ControllerExitGameQuitsAfterTheFrame) {
    const int32_t controller = new_object(class_gui_controller);
    ASSERT_EQ(gui_controller_object(), controller);
    // Stands for being inside a frame: the message may record the request but must not act on it
    // yet.
    in_frame = 1;
    send1(controller, getsym("exit_game"));
    EXPECT_EQ(quit_flag, 0) << "a request waits for the end of the frame";
    in_frame = 0;
    double_set_ticks(5000);
    // Runs a real GUI frame, at whose end the waiting request is carried out and the flag cleared.
    do_game_frame();
    EXPECT_EQ(quit_flag, 1);
    EXPECT_EQ(mode_change_flag, REQUEST_NONE);
    // Deleting the object must also clear what gui_controller_object() reports; the story video
    // test depends on there being no controller.
    delete_object(controller);
    EXPECT_EQ(gui_controller_object(), 0);
}

// One row: the mode and request going in, then the expected modes, quit flag and messages. The
// simwin field says whether the simwin symbol refers to an object during the case.
struct RequestCase {
    const char* label;
    int32_t mode_before, request;
    int32_t mode_after, saved_after, quit;
    bool simwin;
    Lines sends;
};

TEST_F(GameModesTest, RequestsCarriedOut) {
    // Only the options-from-flight row expects saved_game_update to change, to GAME_MODE_FLIGHT.
    // The other rows expect the GAME_MODE_GUI that reset_shell_state put there.
    const RequestCase cases[] = {
        {"options from flight", GAME_MODE_FLIGHT, REQUEST_OPTIONS_FROM_FLIGHT, GAME_MODE_GUI, GAME_MODE_FLIGHT, 0,
         false, {"optgui GUI_enter"}},
        {"back to flight, display applied", GAME_MODE_FLIGHT, REQUEST_OPTIONS_TO_FLIGHT, GAME_MODE_FLIGHT,
         GAME_MODE_GUI, 0, true, {"screen GUI_enter"}},
        {"back to flight without a simwin", GAME_MODE_FLIGHT, REQUEST_OPTIONS_TO_FLIGHT_APPLIED, GAME_MODE_FLIGHT,
         GAME_MODE_GUI, 0, false, {}},
        {"quit", GAME_MODE_GUI, REQUEST_QUIT, GAME_MODE_GUI, GAME_MODE_GUI, 1, false, {}},
        {"help key: cleared", GAME_MODE_FLIGHT, 13, GAME_MODE_FLIGHT, GAME_MODE_GUI, 0, false, {}},
        {"unused 14: cleared", GAME_MODE_GUI, 14, GAME_MODE_GUI, GAME_MODE_GUI, 0, false, {}},
    };
    for (const RequestCase& c : cases) {
        log().clear();
        reset_shell_state();
        int32_t simwin = 0;
        if (c.simwin) {
            // An instance of the recording screen class, so a GUI_enter sent straight to it logs
            // "screen GUI_enter", unlike messages sent by name through the manager.
            simwin = new_object(screen_class());
            getsym("simwin")->value = make_object_value(simwin);
            ASSERT_NE(simwin, 0);
        }
        game_update = c.mode_before;
        mode_change_flag = c.request;
        change_game_update();
        EXPECT_EQ(game_update, c.mode_after) << c.label;
        EXPECT_EQ(saved_game_update, c.saved_after) << c.label;
        EXPECT_EQ(quit_flag, c.quit) << c.label;
        EXPECT_EQ(mode_change_flag, REQUEST_NONE) << c.label;
        EXPECT_EQ(sends(), c.sends) << c.label;
        if (simwin != 0) {
            delete_object(simwin);
            // The symbols are set up once per process, so the value must be put back or later
            // cases would find the id of a deleted object.
            getsym("simwin")->value = make_int_value(0);
        }
    }
}

TEST_F(GameModesTest, ActivationRefreshesTheCurrentScreenInTheNextGuiFrame) {
    game_activated();
    EXPECT_EQ(gui_refresh_pending, 1);
    double_set_ticks(5000);
    do_game_frame();
    EXPECT_EQ(gui_refresh_pending, 0);
    // The order matters: the manager resets drawing for the current screen first, then the screen
    // is told to redraw.
    EXPECT_EQ(sends(), (Lines{"GUI_reset_draw current", "screen GUI_redraw"}));

    reset_shell_state();
    game_update = GAME_MODE_FLIGHT;
    game_activated();
    EXPECT_EQ(gui_refresh_pending, 0) << "only the front end refreshes";
}

// Without its disc a story video waits, and every GUI frame tries it again.
TEST_F(GameModesTest, AStoryVideoWithoutItsDiscWaitsForTheNextGuiFrame) {
    ASSERT_NE(iom_path, nullptr);
    // Guards the front() call below, which is undefined on an empty container.
    ASSERT_FALSE(iom_path->roots.empty());
    std::filesystem::create_directories(dir.path() / "video");
    // The fixture does not manage video_path, so the old value is kept and restored at the end.
    FilePath* saved = video_path;
    video_path = fileio_new_path("video", iom_path->roots.front());
    ASSERT_NE(video_path, nullptr);
    ASSERT_EQ(gui_controller_object(), 0) << "no controller: no disc can be checked";
    pending_story_video = 3;
    double_set_ticks(5000);
    for (int frame = 0; frame < 3; ++frame) {
        // Ten milliseconds keep each frame due, at 5010, 5020 and 5030. With less, later frames
        // would be skipped and the video would stay pending without having been tried.
        double_advance_ticks(10);
        do_game_frame();
        EXPECT_EQ(pending_story_video, 3) << "after GUI frame " << frame;
    }
    // Not covered by reset_shell_state; left at 3 it would be tried again in later tests' GUI
    // frames.
    pending_story_video = 0;
    fileio_free_path(video_path);
    video_path = saved;
}

// The profile key swaps the frame hook; switching it off writes each stage's
// figures into the user directory.
TEST_F(GameModesTest, ProfileKeySwapsTheFrameHookAndWritesTheFigures) {
    const std::filesystem::path user = dir.path() / "user";
    // The hook is set explicitly because the fixture leaves app_hooks alone, and the swap is
    // checked in both directions from this start.
    app_hooks.frame_hook = do_game_frame;
    toggle_profile();
    EXPECT_EQ(app_hooks.frame_hook, &do_game_frame_profiled);
    double_set_ticks(5000);
    for (int frame = 0; frame < 3; ++frame) {
        double_advance_ticks(10);
        // Called through the hook, as the profile counts only frames that go through the
        // swapped-in function.
        app_hooks.frame_hook();
    }
    EXPECT_EQ(frame_profile_figures(FRAME_STAGE_START).count, 3);
    EXPECT_EQ(frame_profile_figures(FRAME_STAGE_SHOW).count, 3) << "the GUI frame is one stage";
    EXPECT_EQ(frame_profile_figures(FRAME_STAGE_CHANGE).count, 3);
    EXPECT_EQ(frame_profile_figures(FRAME_STAGE_DRAW).count, 0) << "no flight frame ran";
    toggle_profile();
    EXPECT_EQ(app_hooks.frame_hook, &do_game_frame);
    const std::string text = test_files::read_file(user / "frame_profile.txt");
    // rfind with position 0 can match only at the start, so this is a prefix test. It stops after
    // the count because the measured times differ between runs.
    EXPECT_EQ(text.rfind("stage count mean_us worst_us\nstart 3 ", 0), 0u) << text;
    // With no samples the mean and worst are written as 0, so this whole line can be compared.
    EXPECT_NE(text.find("\ndraw 0 0 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nchange 3 "), std::string::npos) << text;

    // Frames run while it is off count nothing.
    app_hooks.frame_hook();
    toggle_profile();
    EXPECT_EQ(frame_profile_figures(FRAME_STAGE_START).count, 0) << "a new profile starts empty";
    // Leaves profiling off, with the plain frame function back in the hook for later tests.
    toggle_profile();
}

TEST_F(GameModesTest, InvalidGameModeIsFatal) {
    game_update = 4;
    // The death test runs the statement in a child process, so the exit does not end the test run.
    EXPECT_EXIT(do_game_frame(), fatal_exit, "do_game_frame: invalid game_update 4");
}

// A mission type and the two campaign flags going in, with the messages expected from the debrief
// route.
struct DebriefCase {
    int32_t mission_type;
    int32_t lost_mark, end_skip;
    Lines sends;
};

TEST_F(GameModesTest, DebriefRoutesByMissionType) {
    // Type 15 appears twice to show the flags at work: with the lost mark alone the campaign ends
    // and no debrief opens, while end_skip set as well gives the ordinary campaign debrief.
    const DebriefCase cases[] = {
        {5, 0, 0, {"instdebrief GUI_enter", "instgui score"}},
        {7, 0, 0, {"instdebrief GUI_enter", "instgui score"}},
        {9, 0, 0, {"debrief GUI_enter", "simgui score"}},
        {11, 0, 0, {"debrief GUI_enter", "simgui score"}},
        {30, 0, 0, {"debrief GUI_enter", "simgui score"}},
        {32, 0, 0, {"debrief GUI_enter", "simgui score"}},
        {13, 0, 0, {"debrief GUI_enter", "campaign score"}},
        {15, 1, 0, {"campaign end_campaign 2"}},
        {15, 1, 1, {"debrief GUI_enter", "campaign score"}},
        {24, 0, 0, {"lessonsgui GUI_enter", "lessonsgui GUI_redraw"}},
        {21, 0, 0, {"lessonsgui GUI_enter", "lessonsgui GUI_redraw"}},  // the range, in the first area
    };
    for (const DebriefCase& c : cases) {
        log().clear();
        reset_shell_state();
        mission_type = c.mission_type;
        campaign_lost_mark = c.lost_mark;
        campaign_end_skip = c.end_skip;
        // Set beforehand so that the clearing expected for types 5 and 7 can be seen.
        instant_action_flag = 1;
        debrief_pending = 1;
        double_set_ticks(5000);
        // Goes through a whole frame rather than calling route_debrief, so it also checks that the
        // pending flag triggers the route and is cleared.
        do_game_frame();
        EXPECT_EQ(sends(), c.sends) << "mission type " << c.mission_type;
        EXPECT_EQ(debrief_pending, 0);
        if (c.mission_type == 5 || c.mission_type == 7) {
            EXPECT_EQ(instant_action_flag, 0);
        }
        // The lost mark is used once, and only when it took effect.
        EXPECT_EQ(campaign_lost_mark, c.lost_mark != 0 && c.end_skip != 0 ? 1 : 0) << c.mission_type;
    }
}

TEST_F(GameModesTest, DebriefOfAnUnknownMissionTypeIsFatal) {
    // Values beside or between the accepted ones: 8 lies between 7 and 9, 12 between 11 and 13, 25
    // follows 24, and 31 lies between 30 and 32.
    for (int32_t type : {0, 8, 12, 25, 31}) {
        reset_shell_state();
        mission_type = type;
        debrief_pending = 1;
        // The expected text is matched as a regular expression against the child's error output,
        // so the final dot matches any character.
        EXPECT_EXIT(route_debrief(), fatal_exit,
                    "Invalid mission type <" + std::to_string(type) + "> don't know where to go from here.");
    }
}

}  // namespace
