// The flight frame and the flight's mode changes, against the recording
// manager of the front-end tests and the stand-ins' call log: a player
// helicopter (an A_mobile bound to "Vortak1") that is also the viewer, the
// null driver at 640 x 480.
#include "front_end_fixture.h"

#include "dunmoss/input/device_io.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/sound/sstage.h"
#include "platform/input.h"
#include "platform/input_double.h"
#include "shell_fixture.h"
#include "sim/ai/eniheli.h"
#include "sim/ai/radar_mix.h"
#include "sim/ai/voice_messages.h"
#include "sim/controls/controls.h"
#include "sim/controls/key_handlers.h"
#include "sim/common/placeholder_log.h"
#include "sim/objects/a_mobile.h"
#include "sim/heli/sensor.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/heli/chasecam.h"
#include "sim/network/network_placeholder.h"
#include "sim/shell/flight_frame.h"
#include "sim/common/gui_text.h"
#include "sim/controls/pointer_placeholder.h"
#include "sim/common/user_config.h"
#include "sim/scenery/cluster.h"
#include "sim/scenery/repeat.h"
#include "dunmoss/scene/horizon.h"
#include "support/graphics.h"

namespace {

using front_end_test::FrontEndTest;
using front_end_test::Lines;
using front_end_test::log;
using shell_test::fatal_exit;

// What the viewer's class records: head moves from the hat.
std::vector<intptr_t>& head_moves() {
    // Made at first use and not destroyed, so it does not depend on the order in which static
    // objects go at exit.
    static auto* moves = new std::vector<intptr_t>;
    return *moves;
}
// Bound to the player's class as its "move_head_symbol" method. It notes the direction and ignores
// the other arguments, so a test can compare the whole sequence of moves of a frame.
intptr_t record_head_move(int32_t, intptr_t direction, intptr_t, intptr_t, intptr_t) {
    head_moves().push_back(direction);
    return 0;
}
// Objects that make a mode-change request when they get "special_update".
intptr_t request_single_mission(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    // This handler and the next write different requests to the same flag, so the test that uses
    // them can tell which one came last.
    mode_change_flag = REQUEST_SINGLE_MISSION;
    return 0;
}
intptr_t request_training(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    mode_change_flag = REQUEST_TRAINING;
    return 0;
}

class FlightFrameTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        test_graphics::reset_3d();
        test_graphics::project_640x480();
        init_view();
        set_view_range(8192000);
        set_ground_enabled(0);  // no terrain is set up here
        input_double_reset();
        reset_placeholders();
        reset_controls_state();
        // The object tables every COMMON class reads when it is made.
        test_files::write_file(dir.path() / "data" / "obj_list.dat", "\"OBJECT_LIST\" 0\n");
        test_files::write_file(dir.path() / "data" / "grthreat.dat", "\"GR_THREAT_LIST\" 0\n");
        FileRoot* root = test_files::set_up_file_root(dir.path());
        ASSERT_NE(root, nullptr);
        // Both paths lead into this test's temporary directory, so the frame reads the two lists
        // written above and not the demo data.
        data_path = fileio_new_path("data", root);
        iom_path = fileio_new_path("iom", root);
        ASSERT_NE(data_path, nullptr);
        setup_repeat_blocks(4);  // the frame hands out repeated scenery
        setup_cluster();
        ASSERT_EQ(init_a_mobile_class(), 1);
        // A class of its own lets the player record head moves without adding the method to
        // class_a_mobile, which the other test objects use directly.
        heli_class_ = derive_class(class_a_mobile, "TestHeli");
        declare_method(heli_class_, "move_head_symbol", 2, record_head_move);
        head_moves().clear();
        gui_classes::retire({class_a_mobile, heli_class_});
        // Has to stand between the base SetUp, which makes the GUI objects, and the player.
        // Objects made after the mark are the ones deleted on the return to the GUI.
        mark_object_ids();  // the GUI stays below the mark
        player_ = new_object(heli_class_);
        ASSERT_NE(object_data(player_), nullptr);
        // The frame finds the player through this name, also when no viewer is set.
        getsym("Vortak1")->value = make_object_value(player_);
        set_viewer_object(player_);
        game_update = GAME_MODE_FLIGHT;
        // The first frame is built but not shown and adds no time to the clock. A test about
        // ordinary frames runs one frame beforehand or clears this flag.
        first_flight_frame = 1;
        mission_started = 0;
        mission_clock = 0;
        flight_frame_counter = 0;
        // The counter starts at 0, so -2 is neither the coming frame nor the one before it, and no
        // glance seems to be under way.
        last_glance_frame = -2;
        game_paused = pause_changed = 0;
        // 5 and 50 lie inside the limits of the frame time clamp, so a plain frame leaves them
        // alone and adds 5 to the mission clock.
        frame_delta = 5;
        frame_ms = 50;
        game_language = LANGUAGE_ENGLISH;
        // A training mission, which is why the return to the GUI opens lessonsgui in the tests
        // below.
        mission_type = 24;
        instant_action_flag = 0;
        user_settings[CFG_REVERSE_THROTTLE] = 0;
        hat_glance_option = 0;
        // The hat at rest: no head move is sent.
        POV = -1;
        // A character left in the queue could answer an abort question.
        flush_char_queue();
    }
    void TearDown() override {
        set_viewer_object(0);
        // The objects behind these names end with the test. A symbol that kept its id could lead
        // the next test to some other object with the same number.
        for (const char* name : {"Vortak1", "Threater", "Stale", "Ghost", "Mission"})
            getsym(name)->value = make_int_value(0);
        graphics_state.config.screen_flags = 0;
        pointer_placeholder = {};
        clear_view();
        free_repeat_blocks();
        // Its file root belongs to this test's directory, so the pointer must not outlive it.
        data_path = nullptr;
        FrontEndTest::TearDown();
    }
    // The stand-ins' calls of one whole game frame.
    Lines frame() {
        // Cleared first, so the result holds the calls of this one frame; it is returned as a
        // copy, which the next frame does not change.
        placeholder_calls().clear();
        do_game_frame();
        return placeholder_calls();
    }
    // This counter goes up by one for a frame that is shown and stands still for one that is only
    // built or is paused, so tests compare it before and after.
    int32_t shown() const { return graphics_state.frame_counter; }

    ClassRecord* heli_class_ = nullptr;
    int32_t player_ = 0;
};

TEST_F(FlightFrameTest, FirstFrameIsBuiltNotShownAndStartsTheMission) {
    const int32_t before = shown();
    radio_speech_level = 2;
    reset_pilot_messages(0);
    // Every cockpit step of these frames is built: no stand-in is called.
    EXPECT_EQ(frame(), (Lines{}));
    // The tower's call waits in the radio queue.
    ASSERT_EQ(voice_queue_length(), 1);
    EXPECT_EQ(voice_queue_entry(0)->type, 3);
    EXPECT_EQ(voice_queue_entry(0)->message, 0);
    // Empties the queue so that the start call is not still waiting in the second frame.
    flush_voice_messages();
    EXPECT_EQ(shown(), before) << "the first frame is not shown";
    EXPECT_EQ(first_flight_frame, 0);
    EXPECT_EQ(mission_started, 1);
    EXPECT_EQ(mission_clock, 0) << "the first frame adds no time";
    // Counts built frames, shown or not, unlike shown().
    EXPECT_EQ(flight_frame_counter, 1);
    EXPECT_EQ(flight_flag, 1);
    EXPECT_EQ(cockpit_view.zoom_level, 2);

    // The second frame is an ordinary one: it is shown, the clock goes from 0 to 5 by frame_delta,
    // and the counter from 1 to 2.
    EXPECT_EQ(frame(), (Lines{}));
    EXPECT_EQ(shown(), before + 1);
    EXPECT_EQ(mission_clock, 5);
    EXPECT_EQ(flight_frame_counter, 2);
}

// After the options screen the first frame does not replay the start
// call-out.
TEST_F(FlightFrameTest, FirstFrameAfterTheGuiKeepsTheMissionGoing) {
    // The only difference in the mission's state from the test above. first_flight_frame is still
    // 1, so it is this flag that holds back the call.
    mission_started = 1;
    radio_speech_level = 2;
    reset_pilot_messages(0);
    frame();
    // Waiting and already played messages are added up, so a call that has left the queue within
    // the frame would still be noticed.
    EXPECT_EQ(voice_queue_length() + voice_played_length(), 0);
    free_voice_messages();
}

TEST_F(FlightFrameTest, FrameTimeIsClampedOutsideTheGui) {
    // Outside the GUI the delta is held to 2 to 15 and the milliseconds to 20 to 150: 1 becomes 2,
    // 16 becomes 15, and 2 and 15 themselves stay. The flight map is clamped like the flight,
    // while a GUI frame keeps even a delta of 50.
    const struct {
        int32_t mode, delta, ms;
        int32_t delta_after, ms_after;
    } cases[] = {
        {GAME_MODE_FLIGHT, 1, 10, 2, 20},   {GAME_MODE_FLIGHT, 2, 20, 2, 20},
        {GAME_MODE_FLIGHT, 9, 90, 9, 90},   {GAME_MODE_FLIGHT, 15, 150, 15, 150},
        {GAME_MODE_FLIGHT, 16, 160, 15, 150}, {GAME_MODE_FLIGHT, 100, 1000, 15, 150},
        {GAME_MODE_FLIGHT_MAP, 1, 10, 2, 20}, {GAME_MODE_GUI, 1, 10, 1, 10},
        {GAME_MODE_GUI, 50, 500, 50, 500},
    };
    for (const auto& c : cases) {
        game_update = c.mode;
        // A first frame adds nothing to the mission clock, which would spoil the clock check at
        // the end of the loop.
        first_flight_frame = 0;
        last_gui_frame_ticks = 0;
        // Puts 5000 ticks between the last GUI frame and this one, for the rows in GUI mode.
        double_set_ticks(5000);
        frame_delta = c.delta;
        frame_ms = c.ms;
        mission_clock = 0;
        do_game_frame();
        EXPECT_EQ(frame_delta, c.delta_after) << c.mode << " " << c.delta;
        EXPECT_EQ(frame_ms, c.ms_after) << c.mode << " " << c.delta;
        // The clock must get the clamped value: a delta of 100 adds 15.
        if (c.mode == GAME_MODE_FLIGHT) {
            EXPECT_EQ(mission_clock, c.delta_after);
        }
    }
}

TEST_F(FlightFrameTest, PauseSilencesReturnsBeforeTheClampAndUnpauseRebinds) {
    game_paused = 1;
    // The frame acts on the change flag and clears it. This is why the sound is switched in the
    // frame of the change, and that frame still runs to its end.
    pause_changed = 1;
    frame();
    EXPECT_EQ(pause_changed, 0);
    // Called with -1 for the sake of its return value, the volume in force: 0 after pausing, 1
    // after going on.
    EXPECT_EQ(sstage_set_master_volume(-1.0f), 0.0f);
    EXPECT_EQ(flight_frame_counter, 1) << "the frame of the change goes on";

    const int32_t before = shown();
    // Below the lower limit of 2, so a frame that got as far as the clamp would turn it into 2.
    frame_delta = 1;
    EXPECT_EQ(frame(), Lines{}) << "a paused frame simulates and draws nothing";
    EXPECT_EQ(frame_delta, 1) << "returned before the clamp";
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(flight_frame_counter, 1);
    // The early return must leave the matrix stack balanced, or each paused frame would add to it.
    EXPECT_EQ(matrix_stack_depth(), 0);

    game_paused = 0;
    pause_changed = 1;
    // Emptied so that a binding found afterwards can only come from the frame that ends the pause.
    placeholder_world.bindings.clear();
    frame();
    EXPECT_EQ(sstage_set_master_volume(-1.0f), 1.0f);
    EXPECT_FALSE(placeholder_world.bindings.empty()) << "the flight controls are bound again";
    EXPECT_EQ(flight_frame_counter, 2);
}

TEST_F(FlightFrameTest, ReverseThrottleNegatesWhatTheFrameReadsNotTheChannel) {
    // Keys write the collective only when pressed or held; a joystick
    // rewrites it at every poll. Either way the stored channel keeps what the
    // input wrote and each frame reads the negated copy.
    enum Input { NONE, THROTTLE0, THROTTLE_UP_HELD, STICK_AT_5000 };
    // The first row stores 32767 and the frame reads -32767. The two rows without input must give
    // the same again; negating the channel itself would flip the sign at every frame. The held key
    // then takes 1000 off the stored value per frame, 32767 to 31767 to 30767 to 29767, which
    // works only if it starts from the value that was not negated. The stick writes 5000 each time
    // and is read as -5000.
    const struct {
        Input input;
        int32_t stored, read;
    } frames[] = {
        {THROTTLE0, 32767, -32767},       {NONE, 32767, -32767},
        {NONE, 32767, -32767},            {THROTTLE_UP_HELD, 31767, -31767},
        {THROTTLE_UP_HELD, 30767, -30767}, {THROTTLE_UP_HELD, 29767, -29767},
        {STICK_AT_5000, 5000, -5000},     {STICK_AT_5000, 5000, -5000},
    };
    user_settings[CFG_REVERSE_THROTTLE] = 1;
    int n = 0;
    for (const auto& f : frames) {
        if (f.input == THROTTLE0) key_throttle_set(32767, 1);
        if (f.input == THROTTLE_UP_HELD) key_throttle_step(-1, 1);
        if (f.input == STICK_AT_5000) ControlT = 5000;
        // Set again for each frame, so that the zero checked below is the frame's doing.
        ControlY = 900;
        frame();
        EXPECT_EQ(ControlT, f.stored) << "frame " << n;
        EXPECT_EQ(frame_collective, f.read) << "frame " << n;
        EXPECT_EQ(ControlY, 0) << "the yaw axis is cleared after every frame";
        ++n;
    }
    // No new input follows, so the channel still holds the stick's 5000 and the frame now reads it
    // with its own sign.
    user_settings[CFG_REVERSE_THROTTLE] = 0;
    frame();
    EXPECT_EQ(frame_collective, 5000) << "with the option off the frame reads the channel";
}

TEST_F(FlightFrameTest, AbortAnswers) {
    // The accepted letters depend on the language: 'J' is no answer in English and 'Y' none in
    // French, and both leave the question open. Upper and lower case count alike in the English
    // rows.
    const struct {
        int32_t language;
        int32_t key;
        int still_open, aborted;
    } cases[] = {
        {LANGUAGE_ENGLISH, 'N', 0, 0}, {LANGUAGE_ENGLISH, 'n', 0, 0}, {LANGUAGE_ENGLISH, 'J', 1, 0},
        {LANGUAGE_ENGLISH, 'Y', 0, 1}, {LANGUAGE_ENGLISH, 'y', 0, 1}, {LANGUAGE_ENGLISH, -1, 1, 0},
        {LANGUAGE_FRENCH, 'O', 0, 1},  {LANGUAGE_FRENCH, 'Y', 1, 0},  {LANGUAGE_GERMAN, 'j', 0, 1},
        {LANGUAGE_GERMAN, 'N', 0, 0},
    };
    for (const auto& c : cases) {
        game_language = c.language;
        abort_question = 1;
        // A "yes" row leaves an end value here, and the next frame would then return to the GUI
        // and delete the player.
        mission_result = 0;
        flush_char_queue();
        // The row with -1 queues nothing: without a key the question has to stay open.
        if (c.key >= 0) queue_char(c.key);
        const Lines calls = frame();
        EXPECT_EQ(abort_question, c.still_open) << c.language << " " << c.key;
        (void)calls;
        EXPECT_EQ(mission_result != 0, c.aborted != 0) << c.language << " " << c.key;
    }
}

// "Y" ends the mission: the next frame returns to the GUI, whose next frame
// opens the training screen again.
TEST_F(FlightFrameTest, AbortedMissionReturnsToTheGui) {
    abort_question = 1;
    queue_char('Y');
    frame();
    EXPECT_EQ(mission_result, 1);  // no mission object: the end value is 1
    log().clear();
    // The frame that takes the answer only sets mission_result. This next one sees the value,
    // leaves the flight and clears it again.
    frame();
    EXPECT_EQ(game_update, GAME_MODE_GUI);
    EXPECT_EQ(debrief_pending, 1);
    EXPECT_EQ(mission_result, 0);
    // The player was made after the mark, so it goes with the mission.
    EXPECT_EQ(object_record(player_), nullptr);
    // The last GUI frame is put 5000 ticks back before the GUI frame below is run.
    last_gui_frame_ticks = 0;
    double_set_ticks(5000);
    log().clear();
    do_game_frame();
    EXPECT_EQ(sends(), (Lines{"lessonsgui GUI_enter", "lessonsgui GUI_redraw"}));
}

TEST_F(FlightFrameTest, HatMovesTheHeadOrGlances) {
    // The hat angle takes 16 bits for a full turn. The quarter positions 0x0000, 0x4000, 0x8000
    // and 0xC000 give the directions 0, 3, 1 and 2. Halfway between two of them both are sent, as
    // 0 and 3 for 0x2000, but 0xF000 is close enough to straight up to give 0 alone. A hat at rest
    // is -1 and sends nothing, and with the glance option on no head move is sent at all.
    const struct {
        int option;
        int32_t hat;
        std::vector<intptr_t> moves;
    } cases[] = {
        {0, 0x0000, {0}},    {0, 0x2000, {0, 3}}, {0, 0x4000, {3}}, {0, 0x8000, {1}},
        {0, 0xA000, {1, 2}}, {0, 0xC000, {2}},    {0, 0xE000, {0, 2}}, {0, 0xF000, {0}},
        {0, -1, {}},         {1, 0x4000, {}},     {1, 0xC000, {}},  {1, 0x8000, {}},
    };
    for (const auto& c : cases) {
        hat_glance_option = c.option;
        POV = c.hat;
        head_moves().clear();
        // The frame counter is not negative here, so the check below cannot be met by this start
        // value.
        last_glance_frame = -5;
        frame();
        EXPECT_EQ(head_moves(), c.moves) << std::hex << c.hat;
        // With the option the hat glances (the helicopter's seat turns) and
        // remembers the frame, so that the next frame looks ahead again.
        if (c.option != 0) {
            // The counter has already moved on by the end of the frame, so the frame just run is
            // one less.
            EXPECT_EQ(last_glance_frame, flight_frame_counter - 1) << std::hex << c.hat;
        }
    }
}

TEST_F(FlightFrameTest, CockpitLayoutIndexByViewAndScreen) {
    // A shown panel gives 3, also when the split view is on. Without it the virtual view gives 4,
    // and the split view goes by the screen width: 512, 640 and 800 give 0, 1 and 2. A width with
    // no layout, such as 1024, and the plain view give -1.
    const struct {
        int32_t panel, view_state, width, index;
    } cases[] = {
        {0, 0, 640, -1}, {1, 0, 640, 3}, {1, 2, 640, 3}, {0, 1, 640, 4}, {0, 2, 512, 0},
        {0, 2, 640, 1},  {0, 2, 800, 2}, {0, 2, 1024, -1},
    };
    for (const auto& c : cases) {
        // The toggle keys set the flags alone, the state number stays 0.
        cockpit_panel_shown = c.panel;
        cockpit_view.virtual_flag = c.view_state == 1;
        cockpit_view.split_flag = c.view_state == 2;
        graphics_state.config.width = c.width;
        frame();
        EXPECT_EQ(cockpit_layout_index, c.index) << c.panel << " " << c.view_state << " " << c.width;
    }
    cockpit_panel_shown = 0;
    cockpit_view.virtual_flag = cockpit_view.split_flag = 0;
    graphics_state.config.width = 640;
}

// With the sensor picture blanked only the instruments are drawn: the 3D
// view is skipped. (This frame's player has no sensor turret; the sensor
// view's own cases are in the sensor tests.)
TEST_F(FlightFrameTest, HiddenWorldDrawsOnlyTheInstruments) {
    const struct {
        int32_t panel;
        Lines drawing;
    } cases[] = {
        {0, {}},
        {1, {}},
    };
    sensor_picture_flag = 0;
    for (const auto& c : cases) {
        cockpit_panel_shown = c.panel;
        Lines drawing;
        // Keeps only the calls that draw and ignores the rest of the frame. rfind with position 0
        // tests whether the line starts with the given text, so calls logged with arguments are
        // caught too.
        for (const std::string& line : frame()) {
            if (line == "set_view_window" || line == "draw_view_background" || line.rfind("draw_blits", 0) == 0 ||
                line.rfind("draw_artificial", 0) == 0 || line.rfind("draw_cockpit", 0) == 0)
                drawing.push_back(line);
        }
        EXPECT_EQ(drawing, c.drawing) << c.panel;
        // Leaving out the 3D view must not leave a matrix on the stack.
        EXPECT_EQ(matrix_stack_depth(), 0);
        // The call list is empty in both rows, so this flag is what tells a frame with the panel
        // from one without.
        EXPECT_EQ(panel_drawn, c.panel);
    }
    sensor_picture_flag = 1;
    cockpit_panel_shown = 0;
}

TEST_F(FlightFrameTest, ViewerIsTakenFromThePlayer) {
    set_viewer_object(0);
    // With no viewer set, the frame has to take the object bound to "Vortak1".
    frame();
    EXPECT_EQ(viewer_object(), player_);
}

TEST_F(FlightFrameTest, NoViewerAndNoPlayerIsFatal) {
    // Both sources are taken away: the viewer itself and the name the frame would fall back on.
    // The frame runs in a child process, so its exit does not end the test program.
    set_viewer_object(0);
    getsym("Vortak1")->value = make_int_value(0);
    // The view detail, which reads the viewer's height first, stops first.
    EXPECT_EXIT(do_game_frame(), fatal_exit, "no viewer and no player|cannot access view id <viewer>");
}

TEST_F(FlightFrameTest, MouseIsHeldInsideTheEdgesWithScreenFlag4) {
    // The pointer is held 5 pixels inside a 640 x 480 screen, so x stops at 635 and y at 475. Only
    // the coordinate that is too large changes: (700, 100) goes to (635, 100). A pointer exactly
    // on the limit is not moved, and without the flag even x = 700 is left alone.
    const struct {
        int32_t flags, x, y;
        size_t moves;
        int32_t to_x, to_y;
    } cases[] = {
        {4, 700, 100, 1, 635, 100}, {4, 10, 479, 1, 10, 475}, {4, 635, 475, 0, 0, 0}, {0, 700, 470, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Drops the mouse events of the row before, so the count below belongs to this row.
        input_double_reset();
        graphics_state.config.screen_flags = c.flags;
        pointer_placeholder = {1, c.x, c.y};
        frame();
        const auto& events = input_double_mouse_events();
        // Fatal because events[0] is read below, which needs at least one entry.
        ASSERT_EQ(events.size(), c.moves) << c.x << "," << c.y;
        if (c.moves == 0) continue;
        EXPECT_EQ(events[0].flags, PLAT_MOUSE_MOVE | PLAT_MOUSE_ABSOLUTE);
        EXPECT_EQ(events[0].x, c.to_x);
        EXPECT_EQ(events[0].y, c.to_y);
    }
}

// Two requests in one frame: the later one is carried out, once.
TEST_F(FlightFrameTest, LaterRequestOfAFrameWins) {
    ASSERT_EQ(init_Mission_class(), 1);
    declare_method(class_mission, "special_update", 1, request_single_mission);  // step 12
    ClassRecord* second = derive_class(class_a_mobile, "LateRequest");
    declare_method(second, "special_update", 1, request_training);
    gui_classes::retire({class_mission, second});
    ASSERT_NE(new_mission(), 0);
    // get_chasecam makes its object from this class, so the handler that asks for training runs
    // later in the frame than the mission's. It overwrites the single mission request, and the
    // expected message therefore goes to lessonsgui and not to simgui.
    class_chasecam = second;  // the chase camera made for step 21
    ASSERT_NE(get_chasecam(), 0);
    frame();
    // Reset before the checks, because the class was made for this test alone.
    class_chasecam = nullptr;
    EXPECT_EQ(sends(), (Lines{"lessonsgui fly_mission"}));
    // The request is cleared once it is carried out, or the next frame would start the mission
    // again.
    EXPECT_EQ(mode_change_flag, REQUEST_NONE);
}

struct FlightRequestCase {
    const char* label;
    int32_t mode, request, mission;
    int32_t mode_after;
    Lines calls;
    Lines sends;
};

TEST_F(FlightFrameTest, FlightRequestsCarriedOut) {
    // The requests that start a mission or a network game leave the mode at GUI when carried out
    // here. A flight map request calls flitemap_screen in all five rows, but the mode changes only
    // for the mission types 9 and 15; with 5, with 24 and in network flight the game stays in its
    // own mode. The requests 13 and 14 are merely cleared.
    const FlightRequestCase cases[] = {
        {"campaign mission", GAME_MODE_GUI, REQUEST_CAMPAIGN_MISSION, 13, GAME_MODE_GUI,
         {"launch_campaign_mission 7"}, {}},
        {"single mission", GAME_MODE_GUI, REQUEST_SINGLE_MISSION, 9, GAME_MODE_GUI, {}, {"simgui fly_mission"}},
        {"instant action", GAME_MODE_GUI, REQUEST_INSTANT_ACTION, 5, GAME_MODE_GUI, {}, {"instgui fly_mission"}},
        {"training", GAME_MODE_GUI, REQUEST_TRAINING, 24, GAME_MODE_GUI, {}, {"lessonsgui fly_mission"}},
        {"host", GAME_MODE_GUI, REQUEST_HOST_NETGAME, 16, GAME_MODE_GUI, {"create_new_netgame"}, {}},
        {"join", GAME_MODE_GUI, REQUEST_JOIN_NETGAME, 16, GAME_MODE_GUI, {"join_netgame"}, {}},
        {"flight map, single mission", GAME_MODE_FLIGHT, REQUEST_FLIGHT_MAP, 9, GAME_MODE_FLIGHT_MAP,
         {"flitemap_screen"}, {}},
        {"flight map, campaign", GAME_MODE_FLIGHT, REQUEST_FLIGHT_MAP, 15, GAME_MODE_FLIGHT_MAP,
         {"flitemap_screen"}, {}},
        {"flight map, instant action", GAME_MODE_FLIGHT, REQUEST_FLIGHT_MAP, 5, GAME_MODE_FLIGHT,
         {"flitemap_screen"}, {}},
        {"flight map, training", GAME_MODE_FLIGHT, REQUEST_FLIGHT_MAP, 24, GAME_MODE_FLIGHT, {"flitemap_screen"}, {}},
        {"flight map, network", GAME_MODE_NETWORK, REQUEST_FLIGHT_MAP, 12, GAME_MODE_NETWORK,
         {"flitemap_screen"}, {}},
        {"back from the flight map", GAME_MODE_FLIGHT_MAP, REQUEST_FLIGHT_MAP_BACK, 9, GAME_MODE_FLIGHT, {}, {}},
        {"help key", GAME_MODE_FLIGHT, 13, 9, GAME_MODE_FLIGHT, {}, {}},
        {"14", GAME_MODE_FLIGHT, 14, 9, GAME_MODE_FLIGHT, {}, {}},
        {"return from network flight", GAME_MODE_NETWORK, REQUEST_RETURN_TO_GUI, 16, GAME_MODE_NETWORK,
         {"announce_network_result", "end_network_game"}, {}},
    };
    for (const FlightRequestCase& c : cases) {
        log().clear();
        placeholder_calls().clear();
        game_update = c.mode;
        // The way back from the flight map takes its mode from here, which is why that row ends in
        // flight.
        saved_game_update = GAME_MODE_FLIGHT;
        mission_type = c.mission;
        // A value that is easy to recognise, so the checks can tell a clock that was set to zero
        // from one that was left alone.
        mission_clock = 1234;
        campaign_mission_number = 7;
        guest_lobby_running = 1;
        mode_change_flag = c.request;
        change_game_update();
        EXPECT_EQ(game_update, c.mode_after) << c.label;
        EXPECT_EQ(mode_change_flag, REQUEST_NONE) << c.label;
        EXPECT_EQ(placeholder_calls(), c.calls) << c.label;
        EXPECT_EQ(sends(), c.sends) << c.label;
        // Relies on the order of the request constants: those that start a mission or a network
        // game lie in one unbroken range, and only they reset the clock.
        if (c.request >= REQUEST_CAMPAIGN_MISSION && c.request <= REQUEST_JOIN_NETGAME) {
            EXPECT_EQ(mission_clock, 0) << c.label;
        } else {
            EXPECT_EQ(mission_clock, 1234) << c.label;
        }
        if (c.request == REQUEST_FLIGHT_MAP && c.mode_after == GAME_MODE_FLIGHT_MAP) {
            EXPECT_EQ(saved_game_update, GAME_MODE_FLIGHT) << c.label;
        }
    }
    // Looks at the last row only, since each row sets the flag again: the return from network
    // flight must not clear it.
    EXPECT_EQ(guest_lobby_running, 1);
}

TEST_F(FlightFrameTest, ReturnToTheGuiDeletesTheMissionWorldAndStaleNames) {
    const int32_t gui_object = front_end_test::current_screen();
    const int32_t threater = new_object(class_a_mobile);
    getsym("Threater")->value = make_object_value(threater);
    const int32_t scenery = new_object(class_a_mobile);
    // Puts this object into the world list, while the threater above is left out of it. Both must
    // be deleted, so the clean-up cannot rely on that list alone.
    attach_object(scenery);
    getsym("Stale")->value = make_object_value(scenery);
    TaggedValue ghost = make_object_value(scenery);
    // An id past the end of the object table. The clean-up has to clear such a name without
    // looking the id up in the table.
    ghost.payload = object_table_size() + 10;
    getsym("Ghost")->value = ghost;
    mission_started = 1;
    mode_change_flag = REQUEST_RETURN_TO_GUI;
    placeholder_calls().clear();
    // Gives the target list an entry, so that finding it empty afterwards means something.
    add_eniheli_target(player_, 1);
    change_game_update();

    for (int32_t id : {player_, threater, scenery}) EXPECT_EQ(object_record(id), nullptr) << id;
    // This screen was made before the mark, unlike the three objects above.
    EXPECT_NE(object_record(gui_object), nullptr) << "the GUI stays";
    EXPECT_NE(object_record(gui_manager_id), nullptr);
    for (const char* name : {"Vortak1", "Threater", "Stale", "Ghost"})
        EXPECT_NE(getsym(name)->value.tag, TAG_OBJECT) << name;
    EXPECT_EQ(game_update, GAME_MODE_GUI);
    EXPECT_EQ(debrief_pending, 1);
    EXPECT_EQ(mission_started, 0);
    EXPECT_EQ(list_count(world_list()), 0);
    EXPECT_EQ(repeat_grid().blocks_per_side, 0) << "the repeat grid goes";
    EXPECT_EQ(clusters_placed, 0);
    EXPECT_EQ(placeholder_calls(), (Lines{}));
    EXPECT_TRUE(eniheli_targets().empty()) << "the enemy helicopters' target list goes";
    EXPECT_EQ(radar_heli_count(), 0) << "the radar display's helicopters go";

    // A new object given a freed id answers to no old name.
    const int32_t fresh = new_object(class_a_mobile);
    // The new object may have been given the number of a deleted one, and a symbol still holding
    // that number would now lead to it.
    EXPECT_EQ(live_object("Vortak1"), 0);
    EXPECT_EQ(live_object("Stale"), 0);
    delete_object(fresh);
}

}  // namespace
