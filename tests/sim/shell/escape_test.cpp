// Escape, the close request and signals by game mode; back navigation by
// screen type; the view zoom.
#include "front_end_fixture.h"

#include "dunmoss/input/device_io.h"
#include "dunmoss/world/world.h"
#include "platform/messages.h"

namespace {

using front_end_test::FrontEndTest;
using front_end_test::Lines;
using front_end_test::log;
using front_end_test::screen_type;

using EscapeTest = FrontEndTest;

// One row: the screen type and the two globals some types look at, then the value gui_back must
// return and the messages it must send, in order.
struct BackCase {
    int32_t type;
    int32_t campaign_state, briefing_origin;
    int acted;
    Lines sends;
};

TEST_F(EscapeTest, BackActionsByScreenType) {
    // Most types have one fixed target, but two depend on more. Type 3 goes back to where the
    // briefing was opened from: origin 8 gives simgui, 12 campaign, 16 netgui, and 9 nothing. Type
    // 40 moves the campaign on in state 6 and enters maingui in state 5. Type 20 sends its two
    // messages and still returns 0, so the return value does not tell whether something was sent.
    // The types -1 and 1000 check that numbers outside the known range do nothing.
    const BackCase cases[] = {
        {0, 0, 0, 0, {}},
        {1, 0, 0, 1, {"popup11 GUI_enter"}},
        {2, 0, 0, 1, {"maingui GUI_enter"}},
        {3, 0, 8, 1, {"simgui GUI_enter"}},
        {3, 0, 12, 1, {"campaign GUI_enter"}},
        {3, 0, 16, 1, {"netgui GUI_enter"}},
        {3, 0, 9, 0, {}},
        {4, 0, 0, 1, {"instgui GUI_enter"}},
        {5, 0, 0, 1, {"netgui tidyup"}},
        {6, 0, 0, 1, {"netgui cancel"}},
        {9, 0, 0, 1, {"netgui cancel"}},
        {10, 0, 0, 1, {"netgui GUI_enter"}},
        {11, 0, 0, 1, {"netgui exit_intermediate_screen", "maingui GUI_enter"}},
        {12, 0, 0, 1, {"optgui opt_done 1"}},
        {13, 0, 0, 1, {"maingui GUI_enter"}},
        {14, 0, 0, 1, {"traingui GUI_enter"}},
        {15, 0, 0, 1, {"maingui GUI_enter"}},
        {16, 0, 0, 1, {"mplangui done"}},
        {17, 0, 0, 1, {"maingui GUI_enter"}},
        {18, 0, 0, 0, {}},
        {19, 0, 0, 1, {"loadgui GUI_previous"}},
        {20, 0, 0, 0, {"campaign exit_cam", "maingui GUI_enter"}},
        {21, 0, 0, 1, {"recruitgui done"}},
        {22, 0, 0, 0, {}},
        {23, 0, 0, 1, {"popup41 GUI_enter"}},
        {24, 0, 0, 1, {"campaign GUI_enter"}},
        {25, 0, 0, 1, {"campaign GUI_enter"}},
        {26, 0, 0, 1, {"chftent GUI_enter"}},
        {28, 0, 0, 1, {"chftent GUI_enter"}},
        {29, 0, 0, 1, {"campaign GUI_enter"}},
        {30, 0, 0, 1, {"newsgui GUI_previous"}},
        {31, 0, 0, 1, {"savegui GUI_previous"}},
        {32, 0, 0, 1, {"sops GUI_previous"}},
        {33, 0, 0, 1, {"campaign GUI_enter"}},
        {35, 0, 0, 1, {"rankings GUI_previous"}},
        {36, 0, 0, 1, {"opstent GUI_enter"}},
        {38, 0, 0, 1, {"opstent GUI_enter"}},
        {39, 0, 0, 1, {"dutyrost tidyup"}},
        {40, 6, 0, 1, {"campaign next_cam"}},
        {40, 5, 0, 1, {"maingui GUI_enter"}},
        {41, 0, 0, 0, {}},
        {-1, 0, 0, 0, {}},
        {1000, 0, 0, 0, {}},
    };
    for (const BackCase& c : cases) {
        // Otherwise the messages of the row before would count for this one.
        log().clear();
        // screen_type() hands out a reference, so the assignment sets the type that the recording
        // screen reports.
        screen_type() = c.type;
        campaign_state = c.campaign_state;
        briefing_origin = c.briefing_origin;
        EXPECT_EQ(gui_back(), c.acted) << "type " << c.type;
        EXPECT_EQ(sends(), c.sends) << "type " << c.type << " from " << c.briefing_origin;
    }
}

TEST_F(EscapeTest, NoCurrentScreenOrManagerDoesNothing) {
    const int32_t screen = front_end_test::current_screen();
    front_end_test::current_screen() = 0;
    EXPECT_EQ(gui_back(), 0);
    front_end_test::current_screen() = screen;
    const int32_t manager = gui_manager_id;
    gui_manager_id = 0;
    // Type 2 would normally enter maingui, so silence here is due to the missing manager and not
    // to the screen.
    screen_type() = 2;
    EXPECT_EQ(gui_back(), 0);
    gui_manager_id = manager;
    // The log is not cleared between the two calls, so this one check covers both.
    EXPECT_EQ(sends(), Lines{});
}

// The inputs are mode, text_entry and mission_result; sends and abort_question are what must come
// out.
struct KeyCase {
    const char* label;
    int32_t mode;
    int32_t text_entry, mission_result;
    Lines sends;
    int32_t abort_question;
};

// Escape and the window's close request act alike in every mode.
TEST_F(EscapeTest, EscapeAndCloseByMode) {
    // Type 17 goes back to maingui, so the first row sends that message. An active text field
    // suppresses it. In flight the key raises the abort question instead, unless mission_result
    // already holds an end value such as 2. The flight map reacts to neither key nor close.
    const KeyCase cases[] = {
        {"front end: back", GAME_MODE_GUI, 0, 0, {"maingui GUI_enter"}, 0},
        {"front end while a text field edits", GAME_MODE_GUI, 1, 0, {}, 0},
        {"flight: abort question", GAME_MODE_FLIGHT, 0, 0, {}, 1},
        {"flight after the mission ended", GAME_MODE_FLIGHT, 0, 2, {}, 0},
        {"network flight", GAME_MODE_NETWORK, 0, 0, {}, 1},
        {"flight map", GAME_MODE_FLIGHT_MAP, 0, 0, {}, 0},
    };
    for (const bool close : {false, true}) {
        for (const KeyCase& c : cases) {
            log().clear();
            // Clears what the row before left behind, such as an abort question still open, and
            // has to come before the inputs are set.
            reset_shell_state();
            screen_type() = 17;
            game_update = c.mode;
            text_entry_active = c.text_entry;
            mission_result = c.mission_result;
            if (close) {
                game_window_message(WM_CLOSE, 0, 0);
            } else {
                escape_pressed(0, 1);
            }
            EXPECT_EQ(sends(), c.sends) << c.label << (close ? " (close)" : " (Escape)");
            EXPECT_EQ(abort_question, c.abort_question) << c.label;
            EXPECT_EQ(quit_flag, 0) << c.label;
        }
    }
}

TEST_F(EscapeTest, EscapeInFlightEmptiesTheTypedCharacters) {
    game_update = GAME_MODE_FLIGHT;
    abort_question = 1;
    // The question is already open and 'x' is waiting in the queue. The flight frame reads its
    // answer from that queue, so Escape has to empty it or old typing could be taken as the reply.
    // A result of -1 means that the queue is empty.
    keyboard_window_message(WM_CHAR, 'x', 0);
    escape_pressed(0, 1);
    EXPECT_EQ(abort_question, 1);
    EXPECT_EQ(get_queued_char(), -1);
}

// Here quit is the expected quit_flag and request the expected mode_change_flag. Outside a frame
// the quit happens at once; inside one only the request is left behind.
struct CloseCase {
    const char* label;
    const char* screen;
    int32_t mode, in_frame;
    bool close;  // else Escape
    int32_t quit, request;
    Lines sends;
};

// The window's close button on the front end's first page leaves the game;
// anywhere else it acts as Escape, and Escape never leaves.
TEST_F(EscapeTest, CloseOnTheFirstPageQuits) {
    const CloseCase cases[] = {
        {"close on maingui", "maingui", GAME_MODE_GUI, 0, true, 1, REQUEST_NONE, {}},
        {"close on maingui inside a frame", "maingui", GAME_MODE_GUI, 1, true, 0, REQUEST_QUIT, {}},
        {"Escape on maingui", "maingui", GAME_MODE_GUI, 0, false, 0, REQUEST_NONE, {"maingui GUI_enter"}},
        {"close on another page", "second", GAME_MODE_GUI, 0, true, 0, REQUEST_NONE, {"maingui GUI_enter"}},
        {"close in flight", "maingui", GAME_MODE_FLIGHT, 0, true, 0, REQUEST_NONE, {}},
    };
    // A reference to the pointer in the screen object itself, so assigning to it renames the
    // current screen. All rows use type 2, which shows that the close button knows the first page
    // by its name and not by its type.
    Symbol*& name = base_data(front_end_test::current_screen())->symbolic_name;
    Symbol* const kept = name;
    for (const CloseCase& c : cases) {
        log().clear();
        reset_shell_state();
        screen_type() = 2;
        name = getsym(c.screen);
        game_update = c.mode;
        in_frame = c.in_frame;
        if (c.close) {
            game_window_message(WM_CLOSE, 0, 0);
        } else {
            escape_pressed(0, 1);
        }
        EXPECT_EQ(quit_flag, c.quit) << c.label;
        EXPECT_EQ(mode_change_flag, c.request) << c.label;
        EXPECT_EQ(sends(), c.sends) << c.label;
    }
    // The checks in the loop are not fatal, so this line is reached even after a failed row and
    // the screen gets its own name back.
    name = kept;
    in_frame = 0;
}

// A signal ends the game in any mode through the quit request; inside a
// frame it waits for the frame's end.
TEST_F(EscapeTest, SignalQuitsInEveryMode) {
    for (const int32_t mode : {GAME_MODE_GUI, GAME_MODE_FLIGHT, GAME_MODE_FLIGHT_MAP, GAME_MODE_NETWORK}) {
        reset_shell_state();
        game_update = mode;
        // An active text field holds back Escape, but must not hold back a signal.
        text_entry_active = 1;
        // In this window message a first parameter other than zero says that the session is really
        // ending.
        game_window_message(WM_ENDSESSION, 1, 0);
        EXPECT_EQ(quit_flag, 1) << mode;
        EXPECT_EQ(mode_change_flag, REQUEST_NONE);
    }
    reset_shell_state();
    in_frame = 1;
    game_window_message(WM_ENDSESSION, 1, 0);
    EXPECT_EQ(quit_flag, 0);
    EXPECT_EQ(mode_change_flag, REQUEST_QUIT);
}

TEST(ViewZoom, ClampsToOneAndTheLimit) {
    set_view_zoom_range(1.0f, 8.0f);
    // The range is 1 to 8: 0.5 is raised to 1, 20 is cut to 8, and both ends are allowed values.
    const struct {
        float asked, got;
    } cases[] = {{0.5f, 1.0f}, {1.0f, 1.0f}, {3.5f, 3.5f}, {8.0f, 8.0f}, {20.0f, 8.0f}};
    for (const auto& c : cases) {
        set_game_zoom(c.asked);
        EXPECT_FLOAT_EQ(get_game_zoom(), c.got) << c.asked;
    }
    // The last row left the zoom at 8. Since 1.5 is below 2.0 the old limit of 8 stays, so asking
    // for 30 gives 8; with the new limit it would have given 1.5.
    set_view_zoom_range(2.0f, 1.5f);  // a limit below the zoom is not taken
    set_game_zoom(30.0f);
    EXPECT_FLOAT_EQ(get_game_zoom(), 8.0f);
    // The limit rises to 16 here, which must not move the zoom from the 8 left by the lines above.
    set_view_zoom_range(0.0f, 16.0f);
    EXPECT_FLOAT_EQ(get_game_zoom(), 8.0f) << "zoom 0 keeps the current zoom";
}

}  // namespace
