// What the Vortak sources share: the message symbols the class sends and
// small helpers over its instance record.
#pragma once

#include <cstdint>

#include "sim/heli/vortak.h"

struct Symbol;
struct ShapeLOD;

struct VortakMessages {
    Symbol *init_vortak, *kill_vortak, *setup_heli_list, *initarm, *enable_gunner, *dw_fd_read, *dw_save,
        *dw_load, *set_collision_shape, *new_shadow, *add_rotor, *setup_ai, *inform_avoidance_handler,
        *remove_from_avoidance_handler, *tidyup_shadow, *set_params, *set_pos_contact, *drawbits_set_shape,
        *drawbits_set_offset, *drawbits_set_rot, *drawbits_set_smoothable, *drawbits_set_reflective,
        *drawbits_save, *drawbits_load, *save_flier, *load_flier, *save_shadows, *load_shadows, *set_shadow,
        *setup_my_flier_data, *player_fly, *do_ai, *dying_routine, *flier_idle, *new_auto_fly,
        *update_vortak_info, *special_update, *update_amobile, *update_objects_shadow, *set_clipplane,
        *terr_block_update, *am_i_vortak, *is_mobile, *is_common, *is_ghost, *collide_check, *rotor_strike,
        *hit_by, *owning_player, *hack_auto_repel, *have_I_landed, *start_engines, *stop_engines,
        *start_dying, *breakbit, *cockpit_vib, *reset_cockpit, *update_sensor_damage, *empty_wing_weapons,
        *damages, *fire_weapon, *w_cycle, *rearm, *wpn_damaged, *cycle_sensors_symbol, *get_wpn, *gun_aim_at,
        *ammo, *camera_change_mode, *get_gunners_target, *update_target, *sensor_follow_target,
        *give_me_some_ai_params, *give_me_some_orders, *do_self_lit, *kill, *message_to_player,
        *is_gunner_enabled, *get_gunners_next_target, *gunner_follow_target, *get_tgt_range_and_type;
};
extern VortakMessages vortak_msg;

// The mission's weapon load (two values shared by all helicopters of the mission).
extern int32_t mission_weapon_load[2];

// The part table's loaded shapes by row: normal, spinning, alternative.
extern ShapeLOD* vortak_part_shapes[VORTAK_PART_ROWS][3];

inline bool vortak_is_player(int32_t id) { return id != 0 && id == vortak_player(); }
int32_t vortak_is_ghost(int32_t id);
// The helicopter's flight slot 0..5 (Vortak1..Vortak6), 6 for any other object.
int32_t flight_slot(int32_t id);
// True while the camera is inside this helicopter.
bool camera_inside(int32_t id);
void switch_chasecam_to_outside();
// The damage level of a component from the record (0..4).
int32_t vortak_level(const VortakData& v, int32_t component);
// The threat model: the first object of the world list of class Threat, 0 none.
int32_t find_threater();
// Handlers the class declares from the other sources.
intptr_t vortak_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t vortak_start_engines(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t vortak_stop_engines(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t vortak_are_engines_on(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t vortak_start_dying(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t vortak_breakbit(int32_t id, intptr_t part, intptr_t broken, intptr_t, intptr_t);
intptr_t vortak_vk_hit(int32_t id, intptr_t weapon, intptr_t damage, intptr_t penetrating, intptr_t);
intptr_t vortak_rotor_strike(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t vortak_damages(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t vortak_check_damage(int32_t id, intptr_t mask, intptr_t level, intptr_t, intptr_t);
intptr_t vortak_cockpit_vib(int32_t id, intptr_t a, intptr_t b, intptr_t, intptr_t);
intptr_t vortak_reset_cockpit(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
