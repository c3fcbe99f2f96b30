// What the enemy helicopters take from the AI modes and the wingman
// commander until those arrive: the formation reference record with its
// two operations, and the AI parameter and order records that a host fills
// for its AI widget. Kept in this one file so that it goes whole when the
// owners' headers come.
#pragma once

#include <cstdint>

// A trail point 20 m behind a leader, its velocity, the heading of travel
// and the leader's position.
struct FormationReference {
    int32_t point[3];
    int32_t velocity[3];
    int32_t heading;
    int32_t leader[3];
};
void init_formation_reference(int32_t leader, FormationReference& reference);
void update_formation_reference(int32_t leader, FormationReference& reference);

inline constexpr int32_t AI_MODES = 10;
enum AiMode : int32_t {
    STAND_BY, TAKE_OFF, FLY_TO, FOLLOW_FORMATION, NORMAL_BYPASS, SUPPRESS_BYPASS, AVOID_MISSILE, WAIT, LAND,
    FREE_FIGHT
};
inline constexpr int32_t NO_SIGNIF = 0, TGT_OF_OP = 1, M_PRIME = 2, ATTACK = 3, THREAT = 4;
inline constexpr int32_t ORDER_NONE = 0, ORDER_BYPASS = 1, ORDER_SUPPRESS = 2, ORDER_ENGAGE = 3, ORDER_IGNORE = 4;

struct AiParams {
    int32_t threat_pressure, skill, leader, height, target, previous_target, target_class, previous_class,
        missile, previous_missile;
};
struct AiOrders {
    int32_t kind;
    int32_t dest[3];
    int32_t height;
    int32_t speed;
    int32_t formation;
    int32_t reference_point[3];
    int32_t reference_velocity[3];
    int32_t heading;
    int32_t slot[3];  // bearing in degrees, distance in metres, third value
    int32_t engage[5];
};

using AiPriority = int32_t (*)(int32_t id, const AiParams& params, const AiOrders& orders);
using AiRoutine = intptr_t (*)(int32_t id);
struct AiModeEntry {
    AiPriority priority;
    AiRoutine enter, perform, exit;
    int32_t bonus_weight;
    int32_t bonus_duration;
};
