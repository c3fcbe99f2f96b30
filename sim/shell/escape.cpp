// Escape and the window's close request act by game mode: back a screen in
// the front end (closing the window on its first page leaves the game), the
// abort question in flight. Signals end the program through the quit request.
#include "sim/shell/escape.h"

#include <cstring>

#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/text_entry.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/sound/cdmusic.h"
#include "dunmoss/world/objects.h"
#include "platform/messages.h"
#include "sim/campaign/campaign_placeholder.h"
#include "sim/shell/game_modes.h"
#include "sim/missions/mission_placeholder.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"
#include "sim/common/mode_state.h"
#include "sim/controls/controls.h"

namespace {

// Turns Escape and window messages into an action that fits the current game mode, and keeps the
// view zoom within its limits. Escape and most close requests meet in escape_or_close, which
// either steps the front end back through gui_back or raises abort_question for the flight frame
// to draw and answer. gui_back asks the GUI manager for the current screen's type and looks up
// what to do in BACK_ACTIONS. Quitting goes through mode_change_flag, so it is not carried out in
// the middle of a running frame.
float game_zoom = 1.0f;
float zoom_limit = 16.0f;

enum class Back { NOTHING, ENTER, SEND, SEND_THEN_MAIN, SEND2 };

// The kind decides which of the other fields are read: ENTER uses only the screen, the SEND kinds
// use both, and NOTHING leaves both null.
struct BackAction {
    Back kind;
    const char* screen;
    const char* message;  // for SEND and SEND2
};

// Back actions by screen type 1..40; types 3 and 40 decide at run time.
constexpr BackAction BACK_ACTIONS[41] = {
    {Back::NOTHING, nullptr, nullptr},                        // 0: unused
    {Back::ENTER, "popup11", nullptr},                        // 1
    {Back::ENTER, "maingui", nullptr},                        // 2
    {Back::NOTHING, nullptr, nullptr},                        // 3: briefing
    {Back::ENTER, "instgui", nullptr},                        // 4
    {Back::SEND, "netgui", "tidyup"},                         // 5
    {Back::SEND, "netgui", "cancel"},                         // 6
    {Back::SEND, "netgui", "cancel"},                         // 7
    {Back::SEND, "netgui", "cancel"},                         // 8
    {Back::SEND, "netgui", "cancel"},                         // 9
    {Back::ENTER, "netgui", nullptr},                         // 10
    {Back::SEND_THEN_MAIN, "netgui", "exit_intermediate_screen"},  // 11
    {Back::SEND2, "optgui", "opt_done"},                      // 12
    {Back::ENTER, "maingui", nullptr},                        // 13
    {Back::ENTER, "traingui", nullptr},                       // 14
    {Back::ENTER, "maingui", nullptr},                        // 15
    {Back::SEND, "mplangui", "done"},                         // 16
    {Back::ENTER, "maingui", nullptr},                        // 17
    {Back::NOTHING, nullptr, nullptr},                        // 18
    {Back::SEND, "loadgui", "GUI_previous"},                  // 19
    {Back::SEND_THEN_MAIN, "campaign", "exit_cam"},           // 20
    {Back::SEND, "recruitgui", "done"},                       // 21
    {Back::NOTHING, nullptr, nullptr},                        // 22
    {Back::ENTER, "popup41", nullptr},                        // 23
    {Back::ENTER, "campaign", nullptr},                       // 24
    {Back::ENTER, "campaign", nullptr},                       // 25
    {Back::ENTER, "chftent", nullptr},                        // 26
    {Back::ENTER, "chftent", nullptr},                        // 27
    {Back::ENTER, "chftent", nullptr},                        // 28
    {Back::ENTER, "campaign", nullptr},                       // 29
    {Back::SEND, "newsgui", "GUI_previous"},                  // 30
    {Back::SEND, "savegui", "GUI_previous"},                  // 31
    {Back::SEND, "sops", "GUI_previous"},                     // 32
    {Back::ENTER, "campaign", nullptr},                       // 33
    {Back::ENTER, "campaign", nullptr},                       // 34
    {Back::SEND, "rankings", "GUI_previous"},                 // 35
    {Back::ENTER, "opstent", nullptr},                        // 36
    {Back::ENTER, "opstent", nullptr},                        // 37
    {Back::ENTER, "opstent", nullptr},                        // 38
    {Back::SEND, "dutyrost", "tidyup"},                       // 39
    {Back::NOTHING, nullptr, nullptr},                        // 40: by campaign state
};

// The screen a briefing goes back to, by the game type that opened it.
const char* briefing_return() {
    // An origin not listed here gives null, which run_back_action turns into the answer 0 without
    // leaving the briefing.
    switch (briefing_origin) {
    case 8: return "simgui";
    case 12: return "campaign";
    case 16: return "netgui";
    default: return nullptr;
    }
}

// Types 3 and 40 are handled before the table because their target depends on state at run time;
// their table rows are never reached from here. The type is used as an index without a check, so a
// caller must keep it within 1 to 40, as gui_back does.
int run_back_action(int32_t type) {
    if (type == 3) {
        const char* screen = briefing_return();
        if (screen != nullptr) enter_screen(screen);
        return screen != nullptr ? 1 : 0;
    }
    if (type == 40) {
        // Only campaign state 6 passes the step back to the campaign screen as a message; in any
        // other state the main screen is entered directly.
        if (campaign_state == 6) {
            send_to_screen("campaign", "next_cam");
        } else {
            enter_screen("maingui");
        }
        return 1;
    }
    const BackAction& action = BACK_ACTIONS[type];
    switch (action.kind) {
    case Back::NOTHING: return 0;
    case Back::ENTER: enter_screen(action.screen); return 1;
    case Back::SEND: send_to_screen(action.screen, action.message); return 1;
    case Back::SEND2: send_to_screen2(action.screen, action.message, 1); return 1;
    case Back::SEND_THEN_MAIN:
        // The screen gets its message before the main screen is entered, so it can react while it
        // is still the one being left.
        send_to_screen(action.screen, action.message);
        enter_screen("maingui");
        return type == 20 ? 0 : 1;
    }
    return 0;
}

void escape_or_close() {
    switch (game_update) {
    case GAME_MODE_GUI:
        // While a text entry is active, Escape does not also leave the screen that holds it.
        if (text_entry_active == 0) gui_back();
        break;
    case GAME_MODE_FLIGHT:
    case GAME_MODE_NETWORK:
        // Once the mission has a result there is nothing left to abort, so the question is not
        // raised.
        if (mission_result == 0) {
            abort_question = 1;
            // Characters typed before the question appeared are dropped; otherwise an earlier N or
            // Y still in the queue would be taken as the answer by answer_abort_question.
            flush_char_queue();
        }
        break;
    default: break;
    }
}

}  // namespace

// Answers 0 at each step that finds nothing to act on: no GUI manager, no current screen, or a
// type outside 1 to 40. That last check also keeps the table lookup in run_back_action within its
// 41 rows.
int gui_back() {
    const int32_t manager = gui_manager_object();
    if (manager == 0) return 0;
    const auto screen = static_cast<int32_t>(send1(manager, getsym("GUI_get_current_screen")));
    if (screen == 0) return 0;
    const auto type = static_cast<int32_t>(send1(screen, getsym("GUI_get_type")));
    if (type < 1 || type > 40) return 0;
    return run_back_action(type);
}

intptr_t escape_pressed(intptr_t, int32_t) {
    escape_or_close();
    return 1;
}

namespace {

// The quit request, carried out now unless a frame runs (a nested pump):
// then it waits for the frame's end.
void request_quit() {
    // The request must be stored before the call below, which takes no argument. When a frame is
    // running, the stored flag is all that is left for the frame's end to act on.
    mode_change_flag = REQUEST_QUIT;
    if (in_frame == 0) change_game_update();
}

// The front end's first page has nothing to go back to: closing the window
// there leaves the game, as Quit does.
int on_top_screen() {
    if (game_update != GAME_MODE_GUI) return 0;
    const int32_t manager = gui_manager_object();
    if (manager == 0) return 0;
    const auto screen = static_cast<int32_t>(send1(manager, getsym("GUI_get_current_screen")));
    // The first page is recognised by its object name, not by its type number, so renaming
    // "maingui" would turn closing the window there into an ordinary step back.
    return screen != 0 && std::strcmp(gui_object_name(screen), "maingui") == 0 ? 1 : 0;
}

}  // namespace

// The CD music code is told of each message first, whatever is done with it afterwards. A close
// request quits only on the first page; in flight it raises the abort question just as Escape
// does.
void game_window_message(uint32_t message, uintptr_t, intptr_t) {
    cd_notify(message);
    if (message == WM_CLOSE) {
        if (on_top_screen() != 0) {
            request_quit();
        } else {
            escape_or_close();
        }
    }
    // A signal ends the game in any mode, settings written, like Quit.
    if (message == WM_ENDSESSION) request_quit();
}

// Clamps to the range from 1 to zoom_limit before storing, so with the starting limit of 16 a
// request for 0.5 gives 1 and a request for 20 gives 16.
void set_game_zoom(float zoom) {
    if (zoom < 1.0f) zoom = 1.0f;
    if (zoom > zoom_limit) zoom = zoom_limit;
    game_zoom = zoom;
    set_view_zoom(game_zoom);
}

// Each value is taken only if it makes sense: a zoom of zero or less keeps the current one, and a
// limit must be above the zoom passed with it. A call with 0 and 8 therefore changes only the
// limit, to 8. The view is given the zoom again in either case.
void set_view_zoom_range(float zoom, float limit) {
    if (zoom > 0.0f) game_zoom = zoom;
    if (limit > zoom) zoom_limit = limit;
    set_view_zoom(game_zoom);
}

float get_game_zoom() { return game_zoom; }

void update_view_zoom() {}
