// The player's helicopter until the helicopter module exists: class Vortak,
// an A_mobile that flies as a free camera. The flight axes steer it (ControlY
// and ControlZ turn, ControlX climbs and dives, the collective sets the speed:
// standing with the collective down at +full, top speed at -full) and
// it never goes lower than 2 m above the ground under it.
#pragma once

#include <cstdint>

#include "sim/objects/a_mobile.h"

inline constexpr int32_t VORTAK_GROUND_CLEARANCE = 2048;  // world units (2 m)
inline constexpr int32_t VORTAK_TOP_SPEED = 100;          // m/s with the collective full up
inline constexpr int32_t VORTAK_CLIMB_RATE = 20;          // m/s at full stick
inline constexpr int32_t VORTAK_TURN_RATE = 0x4000;       // angle units a second at full deflection

struct VortakData {
    AMobileData amobile;
    int32_t heading;  // angle units (0x10000 a turn)
    int32_t pitch;
    int32_t steered;  // 0 until the heading was taken from the placed orientation
};

extern ClassRecord* class_vortak;

int init_vortak_class();
VortakData* vortak_data(int32_t id);

// The player's helicopter: the live object bound to "Vortak1", or 0.
int32_t player_helicopter();
// One step of the free camera over `centiseconds` of game time.
void fly_vortak(int32_t id, int32_t centiseconds);
