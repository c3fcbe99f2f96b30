// The crew's heads: class Head (an A_mobile), one per seat of a Vortak,
// standing where the crew member's eyes are and turned by the head keys.
#pragma once

#include <cstdint>

#include "sim/objects/a_mobile.h"

struct ClassRecord;

inline constexpr int32_t HEAD_PITCH_LIMIT = 8190;
inline constexpr int32_t HEAD_TURN_LIMIT = 16380;
inline constexpr int32_t HEAD_TURN_RATE = 5460;  // per second
// Eye positions in the helicopter's frame: seat 0 the pilot, seat 1 the gunner.
inline constexpr int32_t HEAD_SEAT_OFFSETS[2][3] = {{0, 3000, -4750}, {0, 1600, 2300}};

struct HeadData {
    AMobileData amobile;
    int32_t pitch;
    int32_t heading;
    int32_t offset[3];
    int32_t host;
};

extern ClassRecord* class_head;

int init_head_class();
HeadData* head_data(int32_t id);
// The head of the seat (0 pilot, 1 gunner) of the helicopter, attached;
// fatal without the helicopter.
int32_t new_head(int32_t host, int32_t seat);
