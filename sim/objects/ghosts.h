// Ghosts: the objects of other players mirrored on this machine. Both game
// bases announce their objects (letters 10 and 11), send position and
// orientation updates when the motion changes or a refresh time runs out
// (letter 12), apply them on the ghost with dead reckoning in between, kill
// a ghost that stays silent too long and forward hits and rotor strikes on
// a ghost to its owner (letters 33 and 34).
//
// Letters are little-endian and packed; each begins with the type (int32),
// the sender's player id (int32) and an object id (uint16). Every value in a
// received letter is outside input: lengths, names, sides and object types
// are checked before use, and arithmetic on them saturates to 32 bits.
#pragma once

#include <cstdint>

inline constexpr int32_t NEW_MOBILE_GHOST_LETTER = 10;
inline constexpr int32_t NEW_WORLD_GHOST_LETTER = 11;
inline constexpr int32_t GHOST_UPDATE_LETTER = 12;
inline constexpr int32_t NEW_GHOST_LETTER_LENGTH = 103;
inline constexpr int32_t GHOST_UPDATE_LETTER_LENGTH = 30;
inline constexpr int32_t HIT_LETTER_LENGTH = 22;
inline constexpr int32_t ROTOR_LETTER_LENGTH = 10;
inline constexpr int32_t GHOST_SHAPE_NAME_SIZE = 13;  // with its terminator
inline constexpr int32_t GHOST_SAMPLE_NAME_SIZE = 8;   // not terminated when full
inline constexpr const char* GHOST_NO_SHAPE = "(null)";

inline constexpr int32_t MOBILE_GHOST_SILENCE = 4500;  // cs without a letter before a ghost dies
inline constexpr int32_t WORLD_GHOST_SILENCE = 3500;
inline constexpr int32_t MOBILE_REFRESH_TIME = 1125;   // cs, plus up to 63
inline constexpr int32_t WORLD_REFRESH_TIME = 875;
inline constexpr int64_t VELOCITY_CHANGE_LIMIT = 61440;  // 100 x units per cs: 60 m/s
inline constexpr int64_t TURN_CHANGE_LIMIT = 3640;       // 100 x angle per cs: 20 degrees per second

// Engine send flags and budget shares (a share of k: within 1/k of the
// frame's byte budget; 0 never dropped).
inline constexpr int32_t GHOST_LETTER_FLAGS = 4;
inline constexpr int32_t ANNOUNCE_SHARE = 1;
inline constexpr int32_t UPDATE_SHARE = 2;
inline constexpr int32_t OWNER_LETTER_FLAGS = 1;
inline constexpr int32_t OWNER_LETTER_SHARE = 0;

// Creators of the two letters; 0 (and no ghost) for a letter of another
// type, a short one, or one naming a shape that is not there, a shape name
// without its terminator, side 3 or an object type outside the table.
int32_t new_mobile_ghost(const uint8_t* letter, int32_t length);
int32_t new_world_ghost(const uint8_t* letter, int32_t length);

// The announcement of a local object (letter 10 or 11 by its base) into
// `letter` (NEW_GHOST_LETTER_LENGTH bytes); false for a ghost, an object of
// neither base or a shape name too long for the letter.
bool fill_new_ghost_letter(int32_t id, uint8_t* letter);
// Letter 12 from the object's current position and orientation.
bool fill_ghost_update_letter(int32_t id, uint8_t* letter);

// Handlers of both bases.
intptr_t ghost_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);
intptr_t ghost_broadcast_update(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);
intptr_t ghost_update_letter(int32_t id, intptr_t letter, intptr_t length, intptr_t, intptr_t);
intptr_t ghost_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t ghost_kill_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);

// Letters 33 and 34 to a ghost's owner.
void send_hit_letter(int32_t id, int32_t damage, int32_t weapon, int32_t penetrating);
void send_rotor_letter(int32_t id);
// Their receivers on the owning machine: hit_by and vk_hit, or rotor_strike,
// on the local target. 0 for a short letter or no such target.
int32_t apply_hit_letter(const uint8_t* letter, int32_t length);
int32_t apply_rotor_letter(const uint8_t* letter, int32_t length);

// Ghost letters go through here: batched when network play batches them,
// else sent. Nonzero when sent.
int send_ghost_letter(int32_t player, const uint8_t* letter, int32_t length, int32_t flags, int32_t share);

// The elapsed time the senders share, computed again at the first update
// of each frame; a new game starts it over.
void reset_ghost_timing();
