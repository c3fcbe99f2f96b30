// The weapon table and the launchers of the projectile classes until they
// are built: a few rows by name (tests fill their own), launches recorded.
#pragma once

#include <cstdint>
#include <vector>

struct Matrix;

// A row of "weaponry.dat".
struct WeaponRow {
    char name[32];
    int32_t type;      // 0 NO_WEAPON_WT .. 9 ARTILLERY_WT
    int32_t speed;     // world units per centisecond
    int32_t damage;
    int32_t lifetime;  // centiseconds (milliseconds for rockets)
    int32_t penetrating, burning, hit_radius, blast, render_flags;
};
extern std::vector<WeaponRow> weapon_data;

// The first row of that name, -1 when none.
int32_t get_weapon_index(const char* name);
// (firer, position, matrix, weapon index): the bullet's id, 0 none.
int32_t new_bullet(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index);
// (target point, impact time, value, voice flag): the shell's id, 0 none.
int32_t new_ashell(const int32_t* position, int32_t impact_time, int32_t value, int32_t voice);
// (firer, position, matrix, weapon index, seeker row, target, accuracy): the
// missile's id, 0 none (the stand-in answers what a test set).
int32_t launch_guided(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index,
                      int32_t seeker_row, int32_t target, int32_t accuracy);
extern int32_t placeholder_guided_missile;
