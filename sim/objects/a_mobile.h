// The game object bases: A_mobile (on Mobile) for objects that move and
// A_world (on World) for objects that stand still. Both carry COMMON right
// after the engine part, then their own fields: the object's sound emitter,
// ghost state and (moving objects) hit attribution and world block.
#pragma once

#include <cstdint>

#include "dunmoss/world/world.h"
#include "sim/objects/common.h"

struct ClassRecord;
struct ObjectSound;
struct Symbol;

// Words of the Mobile part: pitch, heading, roll; then velocity per cs.
inline constexpr int MOBILE_ANGLE_WORD = 0;
inline constexpr int MOBILE_VELOCITY_WORD = 3;

inline constexpr int32_t HIT_ATTRIBUTION_MS = 10000;
inline constexpr int32_t ROTOR_STRIKE_DAMAGE = 100;
inline constexpr int32_t COLLIDE_NEAR = 8192;  // 8 m without a shape instance
inline constexpr int32_t SELF_LIT_TIME = 20;   // centiseconds
inline constexpr int32_t HIT_LETTER_TYPE = 33;
inline constexpr int32_t ROTOR_LETTER_TYPE = 34;

struct AMobileData {
    MobileData mobile;
    CommonRecord common;
    ObjectSound* sound;  // owned
    int32_t owning_player;
    int32_t remote_id;
    int32_t ghost;
    int32_t silence_time;     // cs
    int32_t last_hit_player;
    int32_t last_hit_time;    // ms; negative: takes no more attributions
    int32_t refresh_time;     // cs
    int16_t last_angles[3];
    int16_t angle_rates[3];
    int32_t last_position[3];
    int32_t velocity[3];
    int32_t fresh_letter;
    int32_t last_stamp;
    int32_t update_count;
    int32_t world_block;  // -1 none
};

struct AWorldData {
    WorldData world;
    CommonRecord common;
    ObjectSound* sound;  // owned
    int32_t owning_player;
    int32_t remote_id;
    int32_t ghost;
    int32_t silence_time;
    int32_t refresh_time;
    int16_t last_angles[3];
    int32_t last_position[3];
    int32_t update_count;
};

extern ClassRecord* class_a_mobile;
extern ClassRecord* class_a_world;
extern ClassRecord* class_vidstuff;

int init_a_mobile_class();
int init_a_world_class();

// The instance data when the object is of that base (or derived from it).
AMobileData* amobile_data(int32_t id);
AWorldData* aworld_data(int32_t id);

// The fields both bases share, found for either.
struct GhostFields {
    ObjectSound** sound;
    int32_t* owning_player;
    int32_t* remote_id;
    int32_t* ghost;
};
bool ghost_fields(int32_t id, GhostFields& out);
// Frees the object's own sound emitter (either base).
void free_own_sound(int32_t id);

// Strength lives in the World part's word that is kept with the state.
inline int32_t& object_strength(WorldData& data) { return data.saved_word; }

// Handlers both bases declare.
intptr_t take_damage(int32_t id, intptr_t weapon, intptr_t damage, intptr_t, intptr_t);
intptr_t default_vk_hit(int32_t id, intptr_t weapon, intptr_t damage, intptr_t penetrating, intptr_t);
intptr_t rotor_strike(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t collide_check(int32_t id, intptr_t start, intptr_t direction, intptr_t length, intptr_t);
intptr_t base_detach(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t is_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t owning_player(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t answer_true(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
// save_state and load_state: the parent's, then the common part.
intptr_t bases_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t bases_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);

struct AMobileMessages {
    Symbol* kill_ghost;
    Symbol* penetrating;
    Symbol* is_mobile;
    Symbol* is_world;
    Symbol* terr_block_update;
    Symbol* vk_hit;
    Symbol* who_killed_me;
    Symbol* take_damage;
    Symbol* hit;
    Symbol* rotor_strike;
};
extern AMobileMessages amobile_messages;
// Run by the class inits (after the symbol table is set up).
void intern_amobile_messages();

// Vidstuff records the zoom again from scratch (a new recording).
void forget_recorded_zoom();
