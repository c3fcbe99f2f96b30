// The wingman commander's instance record and what its files share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/ai/acps.h"
#include "sim/ai/aimodes.h"
#include "sim/ai/command.h"
#include "sim/objects/a_mobile.h"

struct Symbol;

// Engagement orders and significance classes as the AI reads them.
namespace command_values {
inline constexpr int32_t ORDER_NONE = 0;
inline constexpr int32_t ORDER_SUPPRESS = 2;
inline constexpr int32_t ORDER_ENGAGE = 3;
inline constexpr int32_t ORDER_IGNORE = 4;
inline constexpr int32_t CLASS_NO_SIGNIF = 0;
inline constexpr int32_t CLASS_TGT_OF_OP = 1;
inline constexpr int32_t CLASS_M_PRIME = 2;
inline constexpr int32_t CLASS_ATTACK = 3;
inline constexpr int32_t CLASS_THREAT = 4;
}  // namespace command_values

// The AI's order record, as words: kind, destination, height, speed, the
// formation flag, the reference (leader position, velocity, heading), the
// own slot offset, then one engagement order per significance class. The
// autopilot's record is its first 17 words.
enum : int32_t {
    ORDER_KIND = 0,
    ORDER_DEST_X = 1, ORDER_DEST_Y = 2, ORDER_DEST_Z = 3,
    ORDER_HEIGHT = 4,
    ORDER_SPEED = 5,
    ORDER_FORMATION = 6,
    ORDER_REF_X = 7,
    ORDER_REF_VX = 10,
    ORDER_HEADING = 13,
    ORDER_OFFSET = 14,
    ORDER_ENGAGEMENT = 17,
    ORDER_WORDS = 22,
    AUTOPILOT_WORDS = 17,
};
// Order kinds.
enum : int32_t { KIND_ROUTE = 0, KIND_LAND = 1, KIND_WAIT = 2, KIND_BYPASS = 3 };
static_assert(ORDER_WORDS == AI_ORDER_WORDS);
static_assert(offsetof(AiOrders, formation) == ORDER_FORMATION * sizeof(int32_t));
static_assert(offsetof(AiOrders, reference_velocity) == ORDER_REF_VX * sizeof(int32_t));
static_assert(offsetof(AiOrders, slot) == ORDER_OFFSET * sizeof(int32_t));
static_assert(offsetof(AiOrders, engagement) == ORDER_ENGAGEMENT * sizeof(int32_t));
static_assert(static_cast<int>(KIND_BYPASS) == static_cast<int>(AI_ORDER_BYPASS) && command_values::ORDER_ENGAGE == ENGAGE_ENGAGE &&
              command_values::ORDER_IGNORE == ENGAGE_IGNORE && command_values::ORDER_SUPPRESS == ENGAGE_SUPPRESS);

// The AI's parameter record, as words.
enum : int32_t {
    PARAM_THREAT = 0,
    PARAM_SKILL = 1,
    PARAM_LEADER = 2,
    PARAM_HEIGHT = 3,
    PARAM_TARGET = 4,
    PARAM_PREVIOUS_TARGET = 5,
    PARAM_CLASS = 6,
    PARAM_PREVIOUS_CLASS = 7,
    PARAM_MISSILE = 8,
    PARAM_PREVIOUS_MISSILE = 9,
    PARAM_WORDS = 10,
};
static_assert(PARAM_WORDS == AI_PARAM_WORDS);
static_assert(offsetof(AiParams, previous_missile) == PARAM_PREVIOUS_MISSILE * sizeof(int32_t));

// A slot's radio order: its timer (cs, 0 = no expiry), the order code and
// one engagement override per significance class (0 = none).
struct CommandSlotOrder {
    int32_t timer;
    int32_t order;
    int32_t overrides[COMMAND_CLASSES];
};

// What the commander keeps for each helicopter of the flight (by slot; it
// moves with the helicopter when a wingman is promoted). Not saved.
struct CommandHeli {
    int32_t distance;          // to the current route point, world units
    int32_t attack_timer;      // cs near an attack point
    int32_t no_target_ms;      // time without a target
    int32_t previous_missile;  // the incoming missile of the previous AI call
    int32_t last_status;       // route_point_status of the previous update
    int32_t last_number;       // route point number of the previous update
};

struct CommandData {
    AWorldData aworld;
    int32_t reserved1, reserved2;
    int32_t route_formations[COMMAND_SLOTS][COMMAND_ROUTE_POINTS][3];
    int32_t alt_formations[2][COMMAND_SLOTS][3];
    int32_t current_formation;  // 0 the route points', 1 and 2 the alternatives
    int32_t reserved3;
    int32_t slots[COMMAND_SLOTS];  // pair 0 leader, pair 0 wingman, ... (0 empty)
    FormationReference pair_references[COMMAND_PAIRS];
    int32_t lead_pair;
    int32_t radio_channel;  // 0 all, 1..3 pair 1..3
    CommandSlotOrder player_orders[COMMAND_SLOTS];
    int32_t helped_pair;
    int32_t airborne[COMMAND_SLOTS];
    CommandHeli heli[COMMAND_SLOTS];
};

CommandData* command_data(int32_t id);
// The slot index 0..5 a helicopter holds, -1 none.
int32_t command_slot_of(const CommandData& c, int32_t helicopter);
// The formation slot of a slot index when `lead` is the lead pair.
int32_t command_formation_slot(int32_t lead, int32_t slot);
// The route point i, none outside the route.
const Acp* command_route_point_record(int32_t i);

// Message names the commander and the radio send.
struct CommandMessages {
    Symbol *reset, *give_me_a_target, *clear_attack_request_flags, *assign_target, *select_tgt,
        *get_total_threat_level, *are_you_in_fly_to_mode, *is_alive, *have_I_landed, *start_engines,
        *stop_engines, *are_engines_on, *do_you_want_help, *can_you_fire_me, *update_avoidance_handler;
};
extern CommandMessages command_msg;

// The state text (command_state.cpp).
intptr_t command_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t command_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
// Fills the route formations and the alternatives from the route and the
// formation list.
void command_read_formations(CommandData& c);
