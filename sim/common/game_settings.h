// The realism settings: 14 slots, each the index of a keyword of the value
// table, read from "testin.gsf" in the data directory at start-up and
// written to "testout.gsf" in the user directory at shutdown.
#pragma once

#include <array>
#include <cstdint>


enum : int32_t {
    GS_REALISTIC,
    GS_SUPERTOUGH,
    GS_INVULNERABLE,
    GS_UNLIMITED,
    GS_ON,
    GS_OFF,
    GS_EASY,
    GS_FIREFORGET,
    GS_OLD_BRICK,
    GS_VALUE_COUNT,
};

enum GameSetting : int {
    GS_DAMAGE_CAPACITY,
    GS_UNLIMITED_AMMO,
    GS_FUEL_CAPACITY,
    GS_GROUND_CRASHES,
    GS_COLLISIONS,
    GS_BRICK,
    GS_WEAPON_ACCURACY,
    GS_WEIGHT,
    GS_AUTO_TRIM,
    GS_AUTO_HOVER,
    GS_AUTO_LANDING,
    GS_OVERTORQUE,
    GS_STABILATOR,
    GS_RADAR_JAMMING,
    GS_SLOT_COUNT,
};

extern std::array<int32_t, GS_SLOT_COUNT> game_settings;
extern const char* const game_setting_values[GS_VALUE_COUNT];
// The user's own damage capacity while the squads' AI override forces
// another one in its slot; -1 when nothing is forced. Written in its place.
extern int32_t damage_capacity_aside;

// The enemy's strength: 1 WEAK, 2 NORMAL, 3 STRONG (NORMAL until a mission sets it).
extern int32_t difficulty_level;

// Read from the "data" directory; 1, or 0 after the
// fatal message when the file is missing.
int read_game_settings();
// Written into the user directory; 1, or 0 after the fatal message.
int write_game_settings();
