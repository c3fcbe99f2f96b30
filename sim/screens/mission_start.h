// What the screens call of the shell: the mission start a screen runs
// outside a frame, the mission directories, the view zoom it sets, and the
// story videos. The shell
// defines them (sim/shell/mission_setup.cpp, escape.cpp, movies.cpp); they
// are declared here, below the shell, so that the screens include no room
// above their own.
#pragma once

#include <cstdint>
#include <string>

#include "sim/environment/wind.h"

// The mission directory's name for a game type and area: "camp\co\mis",
// "mission\utah"...; empty for an unknown type or area.
std::string mission_directory_name(int32_t type, int32_t area);
// time is hhmm (hours x 100 + minutes).
void setup_game(int32_t area, int32_t weather, const WindRecord* wind_record, int32_t type, int32_t time);
// The ground textures of the mission's area, set up around `object`
// (the origin when it has no position); the area whose textures are loaded.
int32_t vortak_startup_ground(int32_t object);
void set_view_zoom_range(float zoom, float limit);
// 1 when played; 0 when the CD is not there (the id then waits).
int play_story_video(int id);
