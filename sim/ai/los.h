// Line of sight: cone tests against an object's forward axis, bearings,
// relative positions, terrain and object occlusion along a line and the first
// ground point along a ray. Positions in world units, matrices 4096 = 1.0,
// angles 65536 a turn.
#pragma once

#include <cstdint>

#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/lists.h"
#include "sim/terrain/terrain.h"

struct Matrix;

// The detection test's line-of-sight routine: the fine terrain test until the
// player's helicopter flies, then the coarse one.
using LineOfSightTest = int (*)(const TerrainPoint&, const TerrainPoint&);
extern LineOfSightTest line_of_sight_slot;
// Set by the debug key: `new_los` then sees nothing.
extern int32_t los_debug_switch;

// 1 when `point` is nearer than `range` to `owner` and within its forward
// cone of angle a (up to 1.5 a).
int32_t in_view_cone(const Vector& owner, const Vector& point, const Matrix* matrix, int32_t angle, int32_t range);
// The nearest object of the list (ids) in the cone and range, not `own`; 0 none.
int32_t nearest_in_view_cone(const Vector& position, int32_t own, const Matrix* matrix, int32_t angle,
                             const List* objects, int32_t range);
// The opposing side's object straight ahead (2 degrees, 3000 m) in clear
// sight, 0 none.
int32_t new_los(const int32_t* position, const Matrix* matrix, int32_t own);
int32_t relative_bearing_to(int32_t object, const Vector& point, const Matrix* matrix);
int32_t heading_to(int32_t object, const Vector& point);
// The target's offset in the observer's frame, 1/8 m; `out` untouched when
// either object is missing.
void get_relative_pos(int32_t observer, int32_t target, Vector* out);
// 1 when the ground rises above the line at one of its 100 m samples; the
// out point (optional) holds the sample.
int32_t terrain_blocks_los(const Vector& from, const Vector& to, int32_t enable, Vector* out);
// The first point at or below the ground along the ray, within `range`.
void ray_ground_hit(const Vector& start, const Vector& direction, Vector* out, int32_t range);
// 1 when nothing of the 3D view hides the target from the position.
// Mode 1 is the lenient test of the own shape.
int32_t los_clear(int32_t own, const int32_t* position, int32_t target, int32_t range, int32_t mode);
// los_clear from the observer; the visual mode scales the range by daylight.
int32_t los_check(int32_t observer, int32_t target, int32_t range, int32_t mode);
