// Which input map is loaded when: the front end's, the flight map (the
// user's own "player.iom" in place of "flight.iom"), and the single pause key
// while the game is paused.
#include <strings.h>

#include <cstring>

#include "dunmoss/files/fileio.h"
#include "dunmoss/input/input_map.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/controls/controls.h"
#include "sim/common/mode_state.h"
#include "sim/common/placeholder_log.h"
#include "sim/missions/mission_placeholder.h"
#include "sim/heli/ticker.h"
#include "sim/network/network_placeholder.h"
#include "sim/common/game_setup.h"

namespace {

// Swaps the loaded input map and keeps the button bindings in step with it. Callers name the
// flight map by its standard name, and resolve_io_map_name puts the player's own file in its place
// at each load and unload. Pausing unloads the flight map and adds one button for toggle_pause;
// leaving the pause takes that button away and loads the map again, so the enter and leave calls
// belong in pairs.
constexpr const char* FLIGHT_MAP = "flight.iom";
constexpr const char* PLAYER_MAP = "player.iom";

// The slot vbutton_add gave the pause key, or -1 while there is none.
int32_t pause_slot = -1;

int player_map_exists() {
    FileHandle* const file = sfopen(iom_path, PLAYER_MAP, "r");
    if (file == nullptr) return 0;
    sfclose(file);
    return 1;
}

// Names longer than a map name are cut, as the 16-byte buffers did.
void copy_map_name(char out[IO_MAP_NAME_MAX + 1], const char* name) {
    std::strncpy(out, name, IO_MAP_NAME_MAX);
    // strncpy adds no zero when the name fills all IO_MAP_NAME_MAX characters, so the last byte is
    // set by hand.
    out[IO_MAP_NAME_MAX] = '\0';
}

}  // namespace

// The result points into out, so the caller's buffer has to outlive it. Null passes through and
// means that there is no map to handle.
const char* resolve_io_map_name(const char* name, char out[IO_MAP_NAME_MAX + 1]) {
    if (name == nullptr) return nullptr;
    if (strcasecmp(name, FLIGHT_MAP) == 0 && player_map_exists())
        copy_map_name(out, PLAYER_MAP);
    else
        copy_map_name(out, name);
    return out;
}

// Unloads first, then loads; a null name skips its half. Unloading also drops the control
// bindings, and a map that cannot be loaded ends in stop.
void change_io_map(const char* remove_name, const char* load_name) {
    char remove_buffer[IO_MAP_NAME_MAX + 1];
    char load_buffer[IO_MAP_NAME_MAX + 1];
    const char* const remove = resolve_io_map_name(remove_name, remove_buffer);
    const char* const load = resolve_io_map_name(load_name, load_buffer);
    if (remove != nullptr) {
        unregister_control_bindings(0, nullptr);
        unload_map_by_name(remove);
    }
    if (load != nullptr && !load_map(iom_path, load)) stop("Unable to load I/O map <%s>", load);
}

void bind_control(int32_t kind, const char* name, VButtonCallback handler, intptr_t argument,
                  int remove) {
    if (name == nullptr) return;
    // Removal goes by name alone, so kind, handler and argument are ignored. Both the binding
    // record and the mapped button have to go, as both were made below.
    if (remove) {
        unregister_control_bindings(0, getsym(name));
        unmap_button(name);
        return;
    }
    ControlBinding record{};
    record.type = 1;
    record.control = getsym(name);
    record.enabled = 1;
    record.kind = kind;
    record.handler = handler;
    record.argument = argument;
    register_control_binding(record);
    map_button(kind, name, handler, argument);
}

intptr_t toggle_pause(intptr_t, int32_t) {
    // A network game cannot be paused: the state is returned unchanged and pause_changed is not
    // raised.
    if (network_game_flag) return game_paused;
    game_paused = !game_paused;
    pause_changed = 1;
    if (game_paused)
        ticker_remember_message();
    else
        ticker_restore_message();
    return game_paused;
}

void enter_pause_input(const char* flight_map) {
    change_io_map(flight_map, nullptr);
    // Entering twice in a row would otherwise lose the first slot number and leave two pause
    // buttons behind.
    if (pause_slot >= 0) vbutton_remove(pause_slot);
    pause_slot = vbutton_add(VBUTTON_PRESS, PAUSE_KEY_CODE, 0, 0, toggle_pause, 0);
}

void leave_pause_input(const char* flight_map) {
    if (pause_slot >= 0) vbutton_remove(pause_slot);
    // Back to -1, so that a later call does not remove a slot that is no longer ours.
    pause_slot = -1;
    change_io_map(nullptr, flight_map);
}
