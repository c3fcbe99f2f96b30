// Man: the infantryman, a ground unit drawn with key-frame animations named
// by code (standing, walking, running, lying, kneeling, dying), armed with
// one ground weapon system and one guidance system. He turns his whole body
// to his target, is thrown when killed, plays his death before leaving a
// body, and can wait in transit (out of sight) until his squad pops up.
#pragma once

#include <cstdint>
#include <string>

#include "sim/ai/grunit.h"
#include "sim/weapons/ground_weapon.h"

struct ClassRecord;
struct FileHandle;

// Animations by number; their three-letter codes name the links.
enum ManAnim : int32_t {
    MAN_ANIM_NONE = 0, MAN_ANIM_STAND, MAN_ANIM_WALK, MAN_ANIM_RUN, MAN_ANIM_LIE, MAN_ANIM_KNEEL, MAN_ANIM_DIE,
    MAN_ANIM_COUNT
};
extern const char* const man_anim_codes[MAN_ANIM_COUNT];

inline constexpr int32_t MAN_TRANSIT_HEIGHT = -1000;
inline constexpr int32_t MAN_GHOST_LETTER = 21;
inline constexpr int32_t MAN_UPDATE_LETTER = 22;
inline constexpr int32_t MAN_GHOST_LETTER_LENGTH = 120;
inline constexpr int32_t MAN_UPDATE_LETTER_LENGTH = 34;
inline constexpr int32_t MAN_GHOST_SILENCE = 4500;   // cs after the ghost is made
inline constexpr int32_t MAN_UPDATE_SILENCE = 3500;  // cs after each update
inline constexpr const char* MAN_NO_ANIM_SET = "NONE";

struct ManData {
    GrunitData grunit;
    int32_t weapon;
    int32_t anim;
    int32_t sent_anim;
    GrWeaponTimers aim;
    int32_t target;
    int32_t missile;
    int32_t in_transit;
    int32_t sent_in_transit;
    std::string* anim_set;  // owned; the parameter file's base name
    int32_t dist_levels;    // animations adapted to detail levels (kept, not used)
    int32_t sent_angles[3];
    int32_t sent_position[3];
    int32_t update_countdown;  // cs until the next forced ghost update
    int32_t aim_angles[3];
    int32_t last_target;  // for the rescan after a long track
    int32_t track_since;  // game time the engagement state became 3
};

extern ClassRecord* class_man;

int init_Man_class();
// The instance of a Man; none for any other object.
ManData* man_data(int32_t id);

// The squad leader puts a man in transit (1) or takes him out (0).
void man_set_in_transit(int32_t unit, int32_t in_transit);
// A MEN entry of a ground-data file: a new man, attached; his id.
int32_t file_read_man(FileHandle* file);

// Letters 21 and 22 of a local man; false for a ghost or a name too long for
// the letter.
bool fill_man_letter(int32_t id, uint8_t* letter);
bool fill_man_update_letter(int32_t id, uint8_t* letter);
// The receivers: a new ghost man (0 when the letter is refused) and the
// update of a bound ghost.
int32_t new_man_ghost(const uint8_t* letter, int32_t length);
int32_t man_update_letter(const uint8_t* letter, int32_t length);
// A set name from a letter is taken only when it is a plain file name:
// letters, digits, '_' and '-'.
bool man_plain_set_name(const char* name);
