// A Vortak's flares and chaff, the missile warnings and threat calls, the
// kill calls, how hard it is to hit, the ray test against its parts, and
// rearming (with repair) at a rearm site, also for another player's
// helicopter through the rearm letter (type 35).
#pragma once

#include <cstdint>

struct ClassRecord;

inline constexpr int32_t CHAFF_EXPIRY = 1000;  // cs a chaff cloud stays active
inline constexpr int32_t REARM_LETTER = 35;
inline constexpr int32_t REARM_LETTER_LENGTH = 14;
inline constexpr int32_t FLARE_LAUNCH_POSITION[3] = {0, 614, -9216};
inline constexpr int32_t FLARE_LAUNCH_VELOCITY[3] = {100, 300, 0};

// The player's key: a flare from the player's helicopter.
void dispense_flare();
// (helicopter, left flag, point or none): a chaff cloud to the side (or at
// the point, for a ghost's cloud reported by its owner).
void dispense_chaff(int32_t helicopter, int32_t side, const int32_t* point);
// (helicopter, repair flag): rearms and, with the flag, repairs; a ghost is
// rearmed by its owner through the rearm letter.
void rearm_vortak(int32_t helicopter, int32_t repair);

// Letter 35 into `letter` (REARM_LETTER_LENGTH bytes): the sender, the
// helicopter's id on its owner's machine, the repair flag.
void fill_rearm_letter(uint8_t* letter, int32_t sender, int32_t remote_id, int32_t repair);
// The receiver: rearms the local helicopter the letter names. 0 (nothing
// done) for a letter of another type, one under 14 bytes, or one naming no
// local Vortak; else the helicopter.
int32_t rearm_letter_handler(const uint8_t* letter, int32_t length);

// The messages of the helicopter class that this module handles.
void declare_vortak_countermeasures(ClassRecord* c);
