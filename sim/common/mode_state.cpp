// The game's mode state and the lookups every room shares: which mode the
// frame hook runs, the change a frame asked for, the pause flags, objects by
// name, and messages to screens through the GUI manager.
#include "sim/common/mode_state.h"

#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"

int32_t game_update = GAME_MODE_GUI;
int32_t saved_game_update = GAME_MODE_GUI;
int32_t mode_change_flag = REQUEST_NONE;
int32_t in_frame = 0;
int32_t first_flight_frame = 0;
int32_t mission_started = 0;
int32_t mission_clock = 0;
int32_t debrief_pending = 0;
int32_t abort_question = 0;
int32_t mission_result = 0;
int32_t gui_refresh_pending = 0;
int32_t pending_story_video = 0;
uint32_t last_gui_frame_ticks = 0;
int32_t gui_frame_elapsed_ms = 0;
int32_t flight_flag = 0;
int32_t network_game_flag = 0;
int32_t game_paused = 0;
int32_t pause_changed = 0;
int32_t gui_manager_id = 0;

int32_t live_object(const char* name) {
    const Symbol* symbol = getsym(name);
    if (symbol->value.tag != TAG_OBJECT) return 0;
    const auto id = static_cast<int32_t>(symbol->value.payload);
    return object_record(id) != nullptr ? id : 0;
}

int32_t player_helicopter() { return live_object("Vortak1"); }

int32_t gui_manager_object() { return object_data(gui_manager_id) != nullptr ? gui_manager_id : 0; }

intptr_t send_to_screen(const char* screen, const char* message) {
    const int32_t manager = gui_manager_object();
    if (manager == 0) return 0;
    return send3(manager, getsym("GUI_send"), reinterpret_cast<intptr_t>(screen),
                 reinterpret_cast<intptr_t>(getsym(message)));
}

intptr_t send_to_screen2(const char* screen, const char* message, intptr_t argument) {
    const int32_t manager = gui_manager_object();
    if (manager == 0) return 0;
    return send4(manager, getsym("GUI_send2"), reinterpret_cast<intptr_t>(screen),
                 reinterpret_cast<intptr_t>(getsym(message)), argument);
}
