// Ground navigation: each ground vehicle's local planner. A small square map
// of texels (6 m cells) centred on the vehicle holds what is known of the
// ground around it; a path of up to ten texels is laid toward the goal by a
// four-direction line walker that follows obstacle walls with a turn counter
// until it can head for the goal again.
//
// World units are 1/1024 m. Directions: 0 +z, 1 +x, 2 -z, 3 -x; +1 turns a
// quarter from +z toward +x.
#pragma once

#include <cstdint>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/vector.h"

inline constexpr int32_t TMAP_SIZE = 7;          // texels per side
inline constexpr int32_t TMAP_TEXEL_SIZE = 6144;  // world units (6 m)
inline constexpr int32_t TMAP_CENTRE = 3;         // the vehicle's texel after centring
inline constexpr int32_t TMAP_TEXELS = TMAP_SIZE * TMAP_SIZE;
inline constexpr int32_t TMAP_QUEUE = 10;  // ring entries; nine hold a path

// Texel values. OFF is answered for texels outside the map, never stored.
enum : int32_t { TEXEL_OFF = 0, TEXEL_UNKNOWN = 1, TEXEL_FREE = 2, TEXEL_BLOCKED = 3 };

struct TmapEntry {
    int32_t x, z;  // texel, relative to the map's origin
};

// One per ground vehicle; fields in the order of its state text.
struct Tmap {
    int32_t major_direction;  // line walker's main direction 0..3
    int32_t minor_direction;  // its side direction 0..3
    int32_t error;            // accumulated error of the walker
    int32_t major_length;     // texels along the main direction
    int32_t minor_length;     // texels along the side direction
    int32_t origin_x, origin_z;  // texel of the map's corner
    int32_t size;                // TMAP_SIZE
    int32_t texel_size;          // TMAP_TEXEL_SIZE
    int32_t centre_offset;       // TMAP_CENTRE
    int32_t texels[TMAP_TEXELS];  // row-major: x + z * size
    TmapEntry queue[TMAP_QUEUE];  // the path, a ring
    int32_t head, tail;           // entries run from tail to head - 1
    int32_t free_flag;            // 1 after more than 10 steps away from a wall
    int32_t steps_off_wall;       // since the walker last touched a wall
    int32_t wall_heading;         // direction while following a wall
    int32_t turn_count;  // 0 not following a wall; else quarter turns away from the goal line
    int32_t wall_side;   // -1 undecided, 0 or 1
    int32_t goal_x, goal_y, goal_z;  // world position of the goal
    int32_t goal_texel_x, goal_texel_z;
};

// A world coordinate's texel: truncated toward zero, less 1 when negative.
int32_t world_to_texel(int32_t world);
// The world coordinate of a texel's centre.
int32_t texel_centre(int32_t texel);

// Size 7, centre offset 3, origin 0, every texel unknown. A texel size other
// than 6144 is fatal.
void init_tmap(Tmap* map, int32_t texel_size);
// Plans a new path from the position toward the goal; 0 when no path can be
// started (no free texel near the goal or around the vehicle, a dead end).
int32_t shift_tmapqueue(Tmap* map, int32_t x, int32_t y, int32_t z, int32_t goal_x, int32_t goal_y, int32_t goal_z);
// Moves on along the path from the entry holding the position; 0 when the
// position is on no entry of the path (the caller plans again) or the path
// cannot go on.
int32_t advance_tmapqueue(Tmap* map, const Vector* position);
// 1 when (x, z) is the goal texel.
int32_t at_goal_texel(const Tmap* map, int32_t texel_x, int32_t texel_z);
// The next one or two corners of the path (texel centres, y 0); with a single
// corner the second point is the goal, with none the first is. 1 or 2.
int32_t get_next_waypoints(Tmap* map, Vector* first, Vector* second);
// 1 when a texel of the map within `reach` texels (either way) of the world
// texel (x, z) is blocked; texels off the map are not looked at.
int32_t tmap_blocked_near(Tmap* map, int32_t texel_x, int32_t texel_z, int32_t reach);
// 1 when a placed object (side 0) covers the texel.
int32_t texel_blocked(int32_t texel_x, int32_t texel_z);
// What the planner asks of the ground: texel_blocked unless replaced (tests
// lay out walls through it).
using TexelBlockedTest = int32_t (*)(int32_t texel_x, int32_t texel_z);
extern TexelBlockedTest gnav_blocked_test;

// The stored value at map coordinates, looked up (unknown ones computed and
// stored); TEXEL_OFF outside the map.
int32_t get_texel_value(Tmap* map, int32_t x, int32_t z);
void set_texel_value(Tmap* map, int32_t x, int32_t z, int32_t value);
// Moves the map by (dx, dz) texels keeping what it knows; uncovered texels
// are unknown.
void tmap_shift(Tmap* map, int32_t dx, int32_t dz);
// Line walker between texels (map coordinates).
void stepper_init(Tmap* map, int32_t ax, int32_t az, int32_t bx, int32_t bz);
// The walker's next direction (0..3); stepper_advance takes that step.
int32_t stepper_next(const Tmap* map);
void stepper_advance(Tmap* map);
// Extends the path toward the goal: 1 when it reached the goal, the map's edge
// or nine entries; 0 when stuck, looping without end or unable to go on.
int32_t fill_queue(Tmap* map);
// Entries in the ring.
int32_t tmap_queue_count(const Tmap* map);
// The i-th entry from the oldest.
TmapEntry tmap_queue_entry(const Tmap* map, int32_t i);

// State text: the record in order, one "%ld" value a line, the goal position
// on one line. load_tmap answers 0 on a missing or out-of-range value.
int32_t save_tmap(const Tmap* map, FileHandle* file);
int32_t load_tmap(Tmap* map, FileHandle* file);

// Debug display of the map and its path at a screen position.
void draw_tmap_debug(Tmap* map, int32_t screen_x, int32_t screen_y);
