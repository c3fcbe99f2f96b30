// Shared by the armed vehicles' sources: message names and the handlers
// spread over them.
#pragma once

#include <cstdint>

#include "sim/ai/grall.h"

struct Symbol;

struct GrallMessages {
    Symbol *special_update, *update_radar, *take_damage, *save_radar_state, *load_radar_state, *initialise_radar;
    Symbol *inform, *outform, *get_best_target, *am_i_vortak, *is_alive;
};
extern GrallMessages grall_msg;
void intern_grall_messages();

// The fight (grall_fight.cpp). The weapon choice by range, target height
// and expected damage; the turret and barrel slewed toward the target (the
// aim angles out), answering whether the vehicle may fire.
void grall_choose_weapon(int32_t id, GrallData& g);
bool grall_aim_at_target(int32_t id, GrallData& g, int32_t* angles, int32_t dt);
intptr_t grall_defend(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t grall_fire_at(int32_t id, intptr_t point, intptr_t, intptr_t, intptr_t);
intptr_t grall_detail_debug_overlay(int32_t id, intptr_t x, intptr_t y, intptr_t, intptr_t);
intptr_t grartic_special_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t grartic_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t grartil_fire_at(int32_t id, intptr_t point, intptr_t, intptr_t, intptr_t);
// The ghosts (grall_letters.cpp).
intptr_t grall_update_letter_handler(int32_t id, intptr_t letter, intptr_t length, intptr_t, intptr_t);
intptr_t grall_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);
intptr_t grall_broadcast_ghost_update(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);
