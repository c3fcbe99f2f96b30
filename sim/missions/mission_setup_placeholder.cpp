// Stand-ins for the game set-up: the mission directory and world file name
// of the training area, the start time and the mission object, nothing else.
#include "sim/missions/mission_setup_placeholder.h"

#include <cstdio>

#include "dunmoss/files/fileio.h"
#include "sim/missions/mission_object_placeholder.h"
#include "sim/shell/game_setup.h"

void setup_game(int32_t area, int32_t weather, const WindRecord*, int32_t type, int32_t time) {
    mission_area = area;
    mission_weather = weather;
    game_type = type;
    mission_type = type + area;
    mission_start_time = time / 100 * 360000 + time % 100 * 6000;
    if (mission_path == nullptr) mission_path = fileio_new_path("mission\\utah", fileio_current_root);
    std::snprintf(world_file_name, sizeof world_file_name, "%s", "DA2.dat");
    new_mission();
}

int32_t vortak_startup_ground(int32_t) { return mission_area; }
