// The co-pilot/gunner of every Vortak: class Gunner (an A_world that the
// helicopter drives, never the world's update pass). It scans for targets
// around its helicopter every two seconds, keeps the ten best in a ranked
// list, watches its line of sight to the chosen one, aims the gun, picks the
// weapon of an AI helicopter and hands targets to other helicopters.
#pragma once

#include <cstdint>

#include "dunmoss/runtime/lists.h"
#include "sim/objects/a_mobile.h"

struct ClassRecord;

inline constexpr int GUNNER_TARGETS = 10;
inline constexpr int32_t GUNNER_SCAN_TIME = 200;    // cs between scans
inline constexpr int32_t GUNNER_SIGHT_TIME = 10;    // cs between line-of-sight tests
inline constexpr int32_t GUNNER_SIGHT_STEP = 10;
inline constexpr int32_t GUNNER_SIGHT_FULL = 100;
inline constexpr int32_t GUNNER_FORGET_TIME = 1000;   // cs a record lives unseen
inline constexpr int32_t GUNNER_SCAN_RANGE = 3584000;  // 3.5 km
inline constexpr int32_t GUNNER_GUN_RANGE = 2048000;   // 2 km with the gun
inline constexpr int32_t GUNNER_NEAR_INFANTRY = 614400;
inline constexpr int32_t GUNNER_VIEW_CONE = 3640;      // the player's forward cone, 20 degrees
inline constexpr int32_t GUNNER_SHORT_RANGE = 512000;  // the short-range threat applies within 500 m

// Target flags word.
inline constexpr int32_t TARGET_ENGAGING = 1 << 16;
inline constexpr int32_t TARGET_REQUESTED = 1 << 20;
inline constexpr int32_t TARGET_THREAT = 1 << 24;

struct GunnerTarget {
    int32_t object;
    int32_t flags;
    int32_t threat;
    int32_t seen;  // game time (cs) when last ranked
    int32_t picked;
};

struct GunnerData {
    AWorldData aworld;
    int32_t host;
    int32_t weapons;
    int32_t enabled;
    List* candidates;
    int32_t target;
    int32_t follow_lock;
    int32_t scan_time;   // cs
    int32_t sight_time;  // cs
    int32_t sight_confidence;
    int32_t sight_count;
    GunnerTarget targets[GUNNER_TARGETS];  // highest flags first
    int32_t target_count;
    List* handed_out;  // (object << 32 | helicopter)
    List* requests;    // object ids
    int32_t current_weapon;
};

extern ClassRecord* class_gunner;
// The debug switch that lets AI gunners fire on their own (off at start).
extern int32_t gunner_auto_fire;

int init_gunner_class();
GunnerData* gunner_data(int32_t id);
// The gunner of the helicopter with its weapon system: created, enabled,
// attached; 0 when it cannot be made.
int32_t new_gunner(int32_t host, int32_t weapon_system);

// Level of a flags word: 4 threat, 3 requested, 2 engaging, 1 important, 0.
int32_t target_level(int32_t flags);
// The weapon kinds' ranges (world units); false for a kind outside 0..3.
bool gunner_weapon_ranges(int32_t kind, int32_t* minimum, int32_t* maximum);
// The helicopter's launch elevation from a to b (16-bit angle).
int32_t best_elevation(const int32_t* a, const int32_t* b);

// The helicopter's messages about its gunner (next target, follow lock,
// positional priority, and those it forwards to the gunner).
void declare_vortak_gunner_messages(ClassRecord* c);
