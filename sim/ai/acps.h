// The flight's route: its route points in flying order, the start position
// and the two standard formation names. The mission's set-up fills it from
// the route file; the wingman commander and the player's autopilot read it.
#pragma once

#include <cstdint>

inline constexpr int32_t MAX_ACPS = 15;
inline constexpr int32_t ACP_LANDING_SLOTS = 6;

// A route point: 39 words of 32 bits, in this order (the state copy and the
// helicopter's current point are these words as they stand).
struct Acp {
    int32_t x, y, z;         // 1/1024 m; y is the height above the ground
    int32_t speed;           // 1/1024 m per cs (knots x 5)
    int32_t action;          // index in the action table
    int32_t wait;            // non-zero: 60 s between arrival and departure
    int32_t id;              // position in the list, from 0
    int32_t origin;          // 1 read from a file, 0 inserted
    int32_t arrive_time;     // cs from the start
    int32_t depart_time;     // cs
    char formation[16];      // the flight's formation from this point
    char alt_formation[16];
    int32_t threat_order;    // engagement order towards threats, 1..4
    int32_t target_order;    // towards targets, 1..4
    int32_t spare_orders[5];
    int32_t final;           // 1 on the last point read from a file
    int32_t landing[ACP_LANDING_SLOTS][2];  // x, z per flight slot (final point)
    int32_t landing_radius;
};
static_assert(sizeof(Acp) == 39 * sizeof(int32_t));

enum AcpAction : int32_t {
    ACP_TRANSIT, ACP_ATTACK, ACP_LAND, ACP_DEPLOY_MEN, ACP_WAIT_FOR_MEN,
    ACP_WAIT_FOR_VORTAK, ACP_PICKUP_VORTAK, ACP_PUTDOWN_VORTAK,
};

// The number of route points (0..MAX_ACPS).
extern int32_t num_acps;
// Where the first leg starts (x, y, z, 1/1024 m).
extern int32_t route_start[3];
// The standard and alternative formation names; "TRANSIT" after a route
// file is read.
extern char sop_formation[16];
extern char alt_sop_formation[16];

void init_acp_list();
void free_acp_list();
// Route point i in flying order; none outside the list.
Acp* acp_at(int32_t i);
// Appends a copy of the point (its id becomes its position); none when the
// list is full.
Acp* append_acp(const Acp& point);
// The action table's index of a name (exact match), -1 when unknown.
int32_t get_acp_action_index(const char* name);
