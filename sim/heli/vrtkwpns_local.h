// Shared by the weapon system's two files: its message names and the
// routines both use.
#pragma once

#include <cstdint>

#include "sim/heli/vrtkwpns.h"

struct Symbol;

struct VrtkMessages {
    Symbol *create, *get_target, *is_gunner_enabled, *get_best_elevation, *set_lock, *add_to_missile_list,
        *set_weapon_selected, *drawbits_set_shape, *drawbits_set_rot;
};
extern VrtkMessages vrtk_msg;

// initarm's work: stations, totals, the head-to-head override, the drawing
// and the armed values. A load outside 0..6 is fatal.
void vrtk_arm(VrtkwpnsData& w, int32_t load, int32_t warhead);
// 2 when the weapon can fire (its component below level 2, a store left),
// else 0.
int32_t vrtk_can_fire(const VrtkwpnsData& w, int32_t weapon);
// The score against a target whose first and second choices are given.
int32_t vrtk_suitability(const VrtkwpnsData& w, int32_t first, int32_t second);
// set_lock (mode, target) to every missile in flight; those that answer 0
// leave the list.
void vrtk_tell_missiles(VrtkwpnsData& w, int32_t mode, int32_t target);
