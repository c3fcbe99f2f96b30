// The table of letter types and their receivers. Each room that reads a
// letter of another player registers its receiver here when the game starts
// (register_*_letter_receivers); network play hands every letter it takes
// in to receive_letter, which picks the receiver by the letter's type (the
// int32 at byte 0). A later letter is added with one more registration.
#pragma once

#include <cstdint>

// (letter, length in bytes): what the receiver answers (nonzero: taken).
using LetterReceiver = int32_t (*)(const uint8_t* letter, int32_t length);

// Types are 0..LETTER_TYPES - 1.
inline constexpr int32_t LETTER_TYPES = 64;

// Sets (or with nullptr clears) the receiver of a type; a type outside the
// table is ignored.
void register_letter_receiver(int32_t type, LetterReceiver receiver);
// The receiver of a type; nullptr for none or a type outside the table.
LetterReceiver letter_receiver(int32_t type);
// How many types have a receiver; the first `room` of them, in ascending
// order, into `types` (nullptr: none).
int32_t registered_letter_types(int32_t* types, int32_t room);
// The letter to its type's receiver: the receiver's answer; 0 for a letter
// under 4 bytes or of a type without a receiver (traced).
int32_t receive_letter(const uint8_t* letter, int32_t length);
// The local object a letter is about: the one bound to its (object id,
// sender); 0 for a letter shorter than its header or none bound.
int32_t letter_object(const uint8_t* letter, int32_t length);
// The letter to "update_letter" of the object bound to it (the update
// letters 12 and 17): its answer; 0 when none is bound (network play then
// asks the sender to announce the object again).
int32_t update_letter_to_object(const uint8_t* letter, int32_t length);
// Empties the table.
void clear_letter_receivers();

// The rooms' registrations.
void register_ghost_letter_receivers();    // 10, 11, 12, 33, 34 (sim/objects/)
void register_weapon_letter_receivers();   // 23, 24, 25, 26, 29 (sim/weapons/)
void register_heli_letter_receivers();     // 35 (sim/heli/)
void register_command_letter_receivers();  // 46 (sim/ai/)
void register_scenery_letter_receivers();  // 17, 20, 27, 28, 45 (sim/scenery/)
void register_ai_letter_receivers();       // 15, 16, 19, 60 (sim/ai/)
