// Stand-in until the controls and options modules are built: the input-map
// switch is whole (the front end needs its map); binding the flight
// controls, the options screen class and the options summary do nothing.
#include "sim/shell/controls_placeholder.h"

#include <cstring>
#include <strings.h>

#include "dunmoss/files/fileio.h"
#include "dunmoss/input/input_map.h"
#include "dunmoss/runtime/fatal.h"
#include "sim/shell/game_setup.h"
#include "sim/shell/mission_placeholder.h"

namespace {

constexpr int MAP_NAME_SIZE = 16;

// The name to use for a map: the player's own flight map when one exists.
void effective_map_name(const char* name, char (&out)[MAP_NAME_SIZE]) {
    const char* use = name;
    if (strcasecmp(name, "flight.iom") == 0) {
        if (FileHandle* probe = sfopen(iom_path, "player.iom", "rb")) {
            sfclose(probe);
            use = "player.iom";
        }
    }
    std::strncpy(out, use, MAP_NAME_SIZE - 1);
    out[MAP_NAME_SIZE - 1] = '\0';
}

}  // namespace

void change_io_map(const char* remove_name, const char* load_name) {
    char name[MAP_NAME_SIZE];
    if (remove_name != nullptr) {
        effective_map_name(remove_name, name);
        unregister_control_bindings(0, nullptr);
        unload_map_by_name(name);
    }
    if (load_name != nullptr) {
        effective_map_name(load_name, name);
        if (load_map(iom_path, name) == 0) stop("Unable to load I/O map <%s>", name);
    }
}

void bind_flight_controls() {}
int init_Optscr_class() { return 1; }
void write_ini_options() {}
