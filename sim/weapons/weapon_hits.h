// What a projectile hits and what its end does: the hit test along the
// frame's path, the ground test, the blast rows and the blast's offer to
// every object near it, and the armour estimate.
//
// Distances are world units (1/1024 m), times centiseconds.
#pragma once

#include <cstdint>
#include <vector>

#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/lists.h"
#include "sim/heli/contact.h"

struct WeaponData;

inline constexpr int BLAST_ROWS = 11;
inline constexpr int32_t TINY_BLAST = 4;
inline constexpr int32_t HIT_SEARCH_REACH = 204800;   // 200 m beyond a frame's travel
inline constexpr int32_t NEAR_MISS_REACH = 5120;      // the missiles' rule: 5 m of the target
inline constexpr int32_t QUIET_SUPPRESS_REACH = 102400;  // a weapon without a blast: 100 m

struct BlastRow {
    const char* name;
    int32_t full_radius, damage_radius, max_damage, min_damage, suppress_radius, force, force_radius;
};
extern const BlastRow blast_table[BLAST_ROWS];

// The record offered with accept_blast is the helicopter contact's
// BlastOffer (sim/heli/contact.h): its row points at a BlastRow.

// The hit test of a projectile after its flight step; always 0.
int32_t check_weapons_collisions(int32_t id);
intptr_t weapon_check_collide(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
// One blast of that row at the weapon's position.
void blast_damage(int32_t id, WeaponData* weapon, const BlastRow* row);
// The row's damage less the target's armour unless it penetrates; 0 for an
// index outside the table.
int32_t estimated_damage(int32_t target, int32_t index);

// The lists of candidates for a side (0 all, 1 the side-2 objects, 2 the
// side-1 objects) in the blocks the segment from `from` to `to` touches
// (one to four); the world list of that selection when none of them is in
// the grid. Fatal for another side.
std::vector<List*> hit_candidate_lists(int32_t side, const Vector& from, const Vector& to);
// The direction of a hit test's ray scaled to 4096 by its true length, as a
// turning matrix's rows are (the approximate length of vector_normalise runs
// up to a tenth long off the axes, which moves the ray's nearest point short
// of an object the projectile has passed, so that the frame whose path runs
// through the object lost it); (0, 0, 0) for no direction.
Vector hit_ray_unit(const Vector& direction);
// The ray search over those lists from the object's position along
// `direction` (both ways): the object nearest to the ray within `range` and
// nearer than `limit` to it, skipping the object and `skip`; 0 when none.
int32_t nearest_on_lists(int32_t origin, int32_t skip, const Vector& direction, const std::vector<List*>& lists,
                         int32_t range, int32_t limit, Vector* point);
// The scan packs its candidates into columns and computes their distances
// four at a time where the processor has AVX2, else walks the lists one
// object at a time; the answers are the same. Tests and benchmarks turn the
// packed scan off to reach the walk. True when the packed scan is now in use.
bool hit_scan_packed(bool wanted);
// The viewer is the chase camera.
bool viewer_is_chasecam();
