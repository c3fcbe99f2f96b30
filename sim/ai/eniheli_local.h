// The enemy helicopter's instance record and what its files share.
#pragma once

#include <cstdint>
#include <functional>

#include "dunmoss/maths/matrix.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/aiheli_body.h"
#include "sim/ai/eniheli.h"
#include "sim/heli/flier.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/datawidg.h"
#include "sim/weapons/ground_weapon.h"
#include "sim/weapons/weapons_placeholder.h"

struct EniheliSlot {
    int32_t system;  // wattrib.dat index, -1 empty
    GrWeaponTimers timers;
    int32_t unlimited;
    int32_t ammunition;
    int32_t max_range, min_range;  // world units
    int32_t max_squared, min_squared;  // of each range >> 7
};

struct EniheliData {
    AMobileData amobile;
    int32_t target;
    int32_t previous_target;
    int32_t reserved;
    int32_t has_rotor[2];
    int32_t group;  // 0..5, -1 none
    int32_t ground;
    int32_t dying;
    int32_t route_distance;
    int32_t guidance;
    EniheliSlot slot[ENIHELI_SLOTS];
    char type_name[ENIHELI_TYPE_NAME_SIZE];
    int32_t missile;
    AiHeliBody body;  // the parts, their element, the water cut, the rotor sound
    int32_t blind;
    // The widgets.
    DataWidget data_widget;
    ShadowWidgetData shadow;
    AiWidgetData ai;
    FlierData flier;
};

EniheliData* eniheli_data(int32_t id);

inline constexpr int32_t ENIHELI_SIDE = 1;
inline constexpr int32_t ENIHELI_FREE_HEIGHT = 25600;  // ungrouped: 25 m
inline constexpr int32_t ENIHELI_FREE_SPEED = 500;
inline constexpr int32_t ENIHELI_FIRE_CONE = 3640;     // 20 degrees
inline constexpr int32_t ENIHELI_BLOCKED_RAISE = 10240;

// The target list entry of an object, -1 none.
int32_t eniheli_target_entry(int32_t object);
// One frame's target choice for the helicopter (previous, release, choose,
// keep or switch); `detect` answers a listed object's detection distance.
void eniheli_choose_target(EniheliData& e, const std::function<int32_t(int32_t)>& detect);
// Joins a group 0..5 (false when the group has no route or is full).
bool eniheli_join_group(int32_t id, EniheliData& e, int32_t group);
void eniheli_leave_group(int32_t id, EniheliData& e);
// Fills the AI records as the class's AI widget asks them.
void eniheli_fill_params_and_orders(int32_t id, EniheliData& e, AiParams& params, AiOrders& orders);
// The mode table and the steering a mode gives.
extern const AiModeEntry eniheli_modes[AI_MODES];
int32_t eniheli_choose_mode(int32_t id, EniheliData& e);
// The slot the attack run uses at that squared distance.
int32_t eniheli_attack_slot(const EniheliData& e, int64_t squared);
// A route advance for the group's leader, after `cs` centiseconds.
void eniheli_route_step(int32_t id, EniheliData& e, int32_t cs);
// What the helicopter fires this frame in range of its target (the count of shots).
int32_t eniheli_fire(int32_t id, EniheliData& e, int32_t slot, int32_t target);
// The approximate horizontal distance, components >> 7, result << 7.
int32_t eniheli_route_distance(const BaseData& at, const EniheliAcp& point);

// Handlers kept in the other files of the class.
intptr_t eniheli_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t eniheli_get_ai_params_and_orders(int32_t id, intptr_t params, intptr_t orders, intptr_t, intptr_t);
intptr_t eniheli_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);
intptr_t eniheli_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t eniheli_update_letter(int32_t id, intptr_t letter, intptr_t length, intptr_t, intptr_t);
intptr_t eniheli_broadcast_ghost_update(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);
void eniheli_apply_type(int32_t id);
