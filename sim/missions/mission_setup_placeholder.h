// What the mission start calls of the game set-up and the scenery: until
// those land, stand-ins (mission_setup_placeholder.cpp,
// scenery_placeholder.cpp).
#pragma once

#include <array>
#include <cstdint>

using WindRecord = std::array<int32_t, 7>;
struct FilePath;

// (area, weather, wind record or none, game type, time as hhmm).
void setup_game(int32_t area, int32_t weather, const WindRecord* wind, int32_t game_type, int32_t time);
// The ground textures of the area around the object; the loaded area.
int32_t vortak_startup_ground(int32_t object);

// The population file of the repeated scenery; 1 when read.
int load_populate_file(const char* name, const FilePath* directory);
// Reads and places the cluster files the world's Cluster objects name.
void setup_cluster();
int init_cluster_class();
