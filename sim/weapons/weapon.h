// Projectiles: the weapon table read from "weaponry.dat", the launch
// functions, and the class Weapon every projectile belongs to (its flight
// step, state text and network announcement). Hits and blasts are in
// weapon_hits.cpp; the small subclasses in weapon_classes.cpp, ashell.cpp
// and bomb.cpp.
//
// Positions are world units (1/1024 m), velocities world units per
// centisecond, times centiseconds (rockets count milliseconds).
#pragma once

#include <cstdint>
#include <vector>

#include "sim/objects/a_mobile.h"

struct ClassRecord;
struct Matrix;
struct Symbol;

inline constexpr int WEAPON_NAME_SIZE = 32;
inline constexpr int WEAPONRY_MAX_ROWS = 99;
inline constexpr int WEAPONRY_LINE_MAX = 256;
inline constexpr int32_t WEAPON_LETTER = 26;
inline constexpr int32_t WEAPON_LETTER_LENGTH = 115;
inline constexpr int WEAPON_LETTER_NAME_SIZE = 13;
inline constexpr int32_t WEAPON_GHOST_SILENCE = 4500;  // cs
inline constexpr int32_t GUN_ROUND_ROW = 1;
inline constexpr int32_t LASER_MISSILE_ROW = 5;
inline constexpr int32_t AIR_MISSILE_ROW = 7;

// Words of the Mobile part a projectile uses (the angles are words 0..2).
inline constexpr int WEAPON_VELOCITY_WORD = 3;
inline constexpr int WEAPON_DAMAGE_WORD = 6;
inline constexpr int WEAPON_SPEED_WORD = 9;

// Weapon types (file words "NO_WEAPON_WT" .. "ARTILLERY_WT").
enum : int32_t {
    NO_WEAPON_WT, BULLET_WT, EXPLOSIVE_BULLET_WT, ROCKET_WT, SHELL_WT,
    CHARGE_WT, HYDRA_WT, HELLFIRE_WT, GUIDED_WT, ARTILLERY_WT
};
// Lighting words give these render flags.
inline constexpr int32_t WEAPON_SELF_LIT_FLAGS = 10;
inline constexpr int32_t WEAPON_SUN_LIT_FLAGS = 2;

struct WeaponRow {
    char name[WEAPON_NAME_SIZE];
    int32_t type;
    int32_t speed;     // world units per cs (file value x 10)
    int32_t damage;
    int32_t lifetime;  // cs (ms for rockets): file seconds x 100
    int32_t penetrating, burning;
    int32_t hit_radius;  // world units; 0 means 1 m in the hit test
    int32_t blast;       // row of blast_table
    int32_t render_flags;
};

// The rows of "weaponry.dat" by position; empty before it is read.
extern std::vector<WeaponRow> weapon_data;
// The row, or none for an index outside the table.
const WeaponRow* weapon_row(int32_t index);

struct WeaponData {
    AMobileData amobile;
    int32_t weapon_index;
    int32_t lifetime;  // cs (ms for rockets)
    int32_t firer;     // 0 none; reported as the killer
    int32_t reserved[3];
    int32_t last;      // an artillery shell's value
};

extern ClassRecord* class_weapon;
extern ClassRecord* class_bullet;
extern ClassRecord* class_bomb;
extern ClassRecord* class_shell;
extern ClassRecord* class_rocket;
extern ClassRecord* class_guided;
extern ClassRecord* class_hellfire;
extern ClassRecord* class_ashell;

struct WeaponMessages {
    Symbol* am_i_vortak;
    Symbol* collide_check;
    Symbol* timed_out;
    Symbol* hit_ground;
    Symbol* get_armour_val;
    Symbol* accept_blast;
    Symbol* suppress;
    Symbol* penetrating;
    Symbol* do_self_lit;
    Symbol* inform_new_object;
};
extern WeaponMessages weapon_messages;

// The table, then the classes Weapon, Bomb, Bullet, Shell, Rocket, Guided,
// Hellfire and Conflag; 1 when all were made.
int init_weapon_classes();
int init_weapon_class();
// Reads "weaponry.dat" from the data directory; a malformed file is fatal.
void read_weaponry();
// (word, kind 0 weapon types, 1 blast types, 2 lighting): the word's index,
// -1 when not found or for another kind.
int32_t weaponry_type_index(const char* word, int32_t kind);
// The first row of that name (case-sensitive); -1 when none.
int32_t get_weapon_index(const char* name);

WeaponData* weapon_instance(int32_t id);
inline int32_t* weapon_words(WeaponData& data) { return data.amobile.mobile.words; }

// Sets the projectile flying along the matrix's forward axis at the row's
// speed. 0 (nothing set) for a missing instance or an index outside the
// table; else 1.
int release_weapon(WeaponData* weapon, int32_t firer, const int32_t* position, const Matrix* matrix,
                   int32_t index);
// As release_weapon for a projectile whose velocity is already set; its
// orientation follows the velocity.
int init_weapon(WeaponData* weapon, int32_t firer, const int32_t* position, int32_t index);

// Letter 26 for the projectile; false when it cannot be described (no
// data, a shape name of 13 characters or more).
bool fill_weapon_letter(int32_t id, uint8_t* letter);
// Letter 26 from another player: the remote copy's id, 0 when the letter
// is refused (short, of another type, side 3, an index outside the table,
// an unterminated or unknown shape name).
int32_t new_weapon_ghost(const uint8_t* letter, int32_t length);

// The gun round faces the camera; used by its draw.
void face_camera(Matrix& matrix);
// Aims the orientation along the velocity (heading and pitch, roll 0).
void aim_along(Matrix& matrix, const int32_t* velocity);
// The projectile's flight step: ballistic unless its class overrides it.
intptr_t weapon_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t weapon_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t weapon_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
// The shape of that name when its file is there, else none (never fatal).
struct ShapeLOD;
ShapeLOD* find_effect_shape(const char* name);
// The projectile's frame counter for the staggered every-16th-frame work.
int32_t weapon_frame_counter();
