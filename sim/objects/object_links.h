// What the game object bases call in modules still to come: ghosts, network
// play, weapons and shatter, the threat service's world blocks, the mission,
// radio voice, dynamic lights and the player's helicopter. Each is defined by its
// own module; until that module exists a stand-in in *_placeholder.cpp
// answers as a single-player game with no such module would.
#pragma once

#include <cstdint>

struct Symbol;
struct ShatterDesc;

// Ghost protocol of network play (handlers of both bases).
intptr_t ghost_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t ghost_update_letter(int32_t id, intptr_t letter, intptr_t length, intptr_t, intptr_t);
intptr_t ghost_kill_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t ghost_broadcast_update(int32_t id, intptr_t force, intptr_t, intptr_t, intptr_t);
intptr_t ghost_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);

// Network play (the flag is the shell's: 1 while a network game runs).
extern int32_t network_game_flag;
extern int32_t local_player_id;  // this machine's player id
// (player id or 0 for all, letter type, bytes, length, engine send flags,
// budget share): nonzero when sent.
int send_letter(int32_t player, int32_t type, const uint8_t* letter, int32_t length, int32_t flags,
                int32_t share);
int send_kill_ghost(int32_t id);
// (remote object id, sender player id, local object id); local 0 unbinds.
void bind_remote_id(int32_t remote_id, int32_t player, int32_t local_id);

// Weapons and effects.
ShatterDesc* load_shatter_file(const char* name);
ShatterDesc* get_default_shatter(int32_t id);
void shatter_object(int32_t id, ShatterDesc* shatter);
extern int32_t shatter_switch;
void new_signal_flare(int32_t id, const int32_t* position, int32_t time1, int32_t time2, int announce);

// The threat service's world blocks.
int32_t get_block_index(int32_t x, int32_t z);  // -1 outside the grid
void add_obj_to_block(int32_t id, int32_t block, int32_t side);
void remove_obj_from_block(int32_t id, int32_t block, int32_t side);
void kill_unit(Symbol* name, int32_t value);

// Missions.
extern int32_t difficulty_level;  // 1 WEAK, 2 NORMAL, 3 STRONG
void add_primary_target(int32_t id);

// Radio voice messages: the per-frame queue update.
void update_voice_messages();

// Dynamic lights: (object, centiseconds) registers a self-lit object.
void register_lit_object(int32_t id, int32_t time_cs);

// The player's helicopter: the live object bound to "Vortak1", 0 while
// there is none (the helicopter module's).
int32_t player_helicopter();
