// The transport bomber of an air strike (class Bomber): it starts far out
// on the line from "bomber_base" to the target, flies in, makes two bombing
// runs with one of two profiles ("Std" level bombing from height, "Wsl" a
// low approach with a pop-up and a diving release), flies out after each,
// and after the second removes itself and reports the strike complete.
// Positions are world units (1/1024 m), angles 16-bit units, times cs.
#pragma once

#include <array>
#include <cstdint>

#include "sim/objects/a_mobile.h"
#include "sim/objects/datawidg.h"

struct ClassRecord;

inline constexpr const char* BOMBER_SHAPE = "c130_2.FSD";
inline constexpr int32_t BOMBER_SIDE = 2;
inline constexpr int32_t BOMBER_OBJECT_TYPE = 8;
inline constexpr int32_t BOMBER_WEAPON_ROW = 6;
inline constexpr int32_t BOMBER_RELEASE = 4;
inline constexpr int32_t BOMBER_SPREAD = 40960;
inline constexpr int32_t BOMBER_START_UNIT = 1024000;

struct BombProfile {
    const char* name;
    int32_t heading_rate, heading_tolerance;
    int32_t attack_height, cruise_height;
    int32_t pitch_rate, max_bank, bank_rate;
    int32_t break_off, initial_run, arrival;
    int32_t default_start;  // times BOMBER_START_UNIT
    int32_t speed, bombs, strength;
};
// Built by init_Bomber_class: "Std" then "Wsl".
extern std::array<BombProfile, 2> bomb_profiles;

enum BomberState : int32_t { BOMBER_ATTACK = 0, BOMBER_TRAVEL = 1 };

struct BomberData {
    AMobileData amobile;
    DataWidget data_widget;
    int32_t pitch, heading, bank;
    int32_t aim[3];
    int32_t exit[3];  // the start point
    int32_t spare;
    int32_t target[3];
    int32_t mission_state;
    int32_t last_distance;
    int32_t runs_left;
    int32_t wanted_altitude;
    int32_t profile;
    int32_t attack_state;
    int32_t state_time;
    int32_t tell;  // told of the bomber's death, 0 none
    int32_t bombs;
};

extern ClassRecord* class_bomber;
int init_Bomber_class();
BomberData* bomber_data(int32_t id);
// A bomber of profile 0 or 1 against the target, `time` centiseconds out
// (0: the profile's default distance): its id, 0 for another profile.
int32_t new_bomber(int32_t profile, const int32_t* target, int32_t time);
// An air strike on the target: profiles alternate, "Std" first.
int32_t new_air_strike(const int32_t* target, int32_t time);
// The last bomber made, 0 once gone.
int32_t last_bomber();
// The strikes ordered so far (the profile counter).
extern int32_t air_strike_count;
// The flight law: toward `point`, following the terrain at `height` when it
// is not 0, rolled over when `inverted`; the approximate horizontal distance.
int32_t bomber_fly(int32_t id, BomberData& b, const int32_t* point, int32_t height, bool inverted);
