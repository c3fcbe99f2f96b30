// The player's route autopilot: each frame it asks the wingman commander
// where to fly (the current route point, or a slot of the lead pair's
// formation) and sends the helicopter's FLIER the order to fly there.
#pragma once

#include <cstdint>

struct VortakData;

// What the commander answers to `give_me_auto_pilot_info`: the first words
// of an AI order record.
struct AutopilotInfo {
    int32_t kind;              // 0 fly the route
    int32_t destination[3];    // the route point: x, y (0), z
    int32_t height;            // above the ground
    int32_t speed;             // route-point units; passed on to the FLIER
    int32_t formation;         // 1: keep a slot of the lead pair's formation
    int32_t reference[3];      // the lead pair's leader
    int32_t velocity[3];       // the lead pair's velocity
    int32_t heading;           // the lead pair's heading (low 16 bits)
    int32_t slot_bearing;      // degrees from the heading
    int32_t slot_distance;     // metres
    int32_t slot_spare;
};
static_assert(sizeof(AutopilotInfo) == 17 * sizeof(int32_t));

// What the route autopilot sends with new_auto_fly.
struct AutopilotOrder {
    int32_t point[3];  // x, height above the ground, z
    int32_t aim[3];
    int32_t velocity[3];
    int32_t climb;
    int32_t speed;  // -1 the type's top speed
};

inline constexpr int32_t AUTOPILOT_SLOT_REACH = 204800;   // near the slot: fly on along the heading
inline constexpr int32_t AUTOPILOT_AIM_AHEAD = 1024000;   // 1 km
inline constexpr int32_t AUTOPILOT_POINT_REACH = 10240;   // over the point: look past it
inline constexpr int32_t AUTOPILOT_LOOK_PAST = 102400;

// The tutorial's landing flag: set, the route autopilot sets the helicopter
// down on its point. 0 until the tutorial sets it.
extern int32_t tutorial_landing;

// The record the commander is asked with, filled as if it had no slot for
// the helicopter: its current route point, no formation.
AutopilotInfo autopilot_info_from_route(const VortakData& v);
// The order for a helicopter at (x, z) from the commander's answer.
AutopilotOrder route_autopilot_order(const AutopilotInfo& info, int32_t x, int32_t z);
// One frame of the route autopilot for the player's helicopter `id`.
void route_autopilot(int32_t id, VortakData& v);
