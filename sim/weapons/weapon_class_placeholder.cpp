// Stand-in for the weapon table and the projectile launchers: a few rows
// by name; launches make nothing and are recorded.
#include "sim/weapons/weapon_class_placeholder.h"

#include <cstring>

#include "dunmoss/maths/matrix.h"
#include "sim/common/placeholder_log.h"

// Rows by the names the ground weapon table uses, until "weaponry.dat" is read.
std::vector<WeaponRow> weapon_data = {
    {"No_weapon", 0, 0, 0, 0, 0, 0, 0, 0, 2},
    {"Gun_round", 1, 1000, 2, 300, 1, 1, 0, 6, 10},
    {"Hvyart_shell", 9, 500, 50, 3000, 1, 1, 0, 10, 2},
    {"Vortak_Rocket", 3, 700, 20, 600, 1, 1, 0, 1, 10},
};
// The id launch_guided hands back; while it is 0, a guided launch reports that no missile was
// made.
int32_t placeholder_guided_missile = 0;

// The comparison stops at the size of the name field. A null name fails the loop condition at once
// and gives -1; "Gun_round" gives 1, which equals GUN_ROUND_ROW.
int32_t get_weapon_index(const char* name) {
    for (size_t i = 0; name != nullptr && i < weapon_data.size(); ++i)
        if (std::strncmp(weapon_data[i].name, name, sizeof weapon_data[i].name) == 0) return static_cast<int32_t>(i);
    return -1;
}

// Records the launch point and the matrix's forward axis, elements 6 to 8, then returns 0 because
// no object exists. A null pointer returns before anything is recorded.
int32_t new_bullet(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index) {
    if (position == nullptr || matrix == nullptr) return 0;
    placeholder_call("new_bullet %d %d %d %d %d %d %d %d", firer, position[0], position[1], position[2],
                     matrix->m[6], matrix->m[7], matrix->m[8], weapon_index);
    return 0;
}

int32_t new_ashell(const int32_t* position, int32_t impact_time, int32_t value, int32_t voice) {
    if (position == nullptr) return 0;
    placeholder_call("new_ashell %d %d %d %d %d %d", position[0], position[1], position[2], impact_time, value, voice);
    return 0;
}

// Position and matrix must be given, yet they are not recorded; only the firer, row, seeker,
// target and accuracy are.
int32_t launch_guided(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index,
                      int32_t seeker_row, int32_t target, int32_t accuracy) {
    if (position == nullptr || matrix == nullptr) return 0;
    placeholder_call("launch_guided %d %d %d %d %d", firer, weapon_index, seeker_row, target, accuracy);
    return placeholder_guided_missile;
}
