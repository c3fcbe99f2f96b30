// Ground shapes: small models "gs_%03d.fsd" that replace or overlay the
// ground of one cell, shown only in the finest ring while the viewer is less
// than 500 m above the ground. Each shown shape is a copy rotated to the
// cell's rotation and bent to its corner heights; copies are cached and
// shared between cells with equal parameters.
#pragma once

#include <cstdint>
#include <vector>

#include "dunmoss/maths/vector.h"
#include "dunmoss/scene/view.h"
#include "sim/terrain/terrain.h"

struct ShapeLOD;

inline constexpr int GROUND_SHAPE_CACHE = 250;

struct GroundShapeCopy {
    uint16_t flags = 0xFFFF;  // 0xFFFF: empty
    int32_t offsets[4] = {};  // h00, h10, h11, h01 minus their minimum, metres (full range)
    ShapeLOD* copy = nullptr;
};

// One shown ground shape.
struct GroundShapeShown {
    ViewElement* element;
    ShapeLOD* owner;         // the cached copy it was made from
    const ShapeLOD* level;   // the detail level it shows
    int32_t cell_x, cell_z;  // lower corner sample of its cell
    Vector position;
    int32_t scroll_u;        // texture phase of scrolling polygons, 0..65535
};

extern std::vector<GroundShapeCopy> ground_shape_cache;  // 250 entries, more only when all are in use
extern std::vector<GroundShapeShown*> ground_shapes_shown;

void reset_ground_shape_cache();
void add_ground_shape(int32_t x, int32_t z_plus_1);
void remove_ground_shape(int32_t x, int32_t z_plus_1);
void remove_all_ground_shapes();
GroundShapeShown* make_ground_shape(ShapeLOD* shape, int32_t h00, int32_t h10, int32_t h11, int32_t h01,
                                    const Vector& position, uint16_t flags);
// The view element of the ground shape shown in the cell under (x, z), as
// an integer: 0 when the cell's shape is not shown, GROUND_SHAPE_NONE when
// the cell has no ground shape, NO_HEIGHT outside the terrain window.
inline constexpr intptr_t GROUND_SHAPE_NONE = 0xFFFF;
intptr_t get_ground_shape_at(int32_t x, int32_t z);
// The ground-shape step after a new ground is displayed (level-A dirty bits).
void update_ground_shapes(uint32_t level_a_bits);
// Per frame: the detail level of every shown shape for the viewer distance.
void refresh_ground_shapes();
// A shape's points rotated by quarter turns and bent to the corner offsets
// (exposed for tests).
Vector bend_ground_point(const Vector& p, int rotation, const int32_t offsets[4]);

// A ground texture record (the texture module's): a square of `side` texels
// at (u, v) of its source surface.
struct sSurface;
struct GroundTextureRecord {
    sSurface* source;
    int32_t u, v, side;
};
// Set by the texture module: the record of texture `id` at level 0 (square
// 0..15 of the level-A squares, row-major from the near edge) or 2 (level C).
extern GroundTextureRecord* (*ground_texture_record)(int id, int level, int square);
// The record under the point and the texel in it; none outside the window.
const GroundTextureRecord* get_ground_texel(int32_t x, int32_t z, int finest, int32_t size, int32_t* u,
                                            int32_t* v);
// 1 with the texel's packed colour, 0 when there is none.
int get_ground_colour(int32_t x, int32_t z, int finest, uint32_t* colour);

// Height-update list.
int32_t add_height_update_object(int32_t id);
int remove_height_update_object(int32_t id);
void free_terrain();
// Sends "height_change" with `height` to the object.
void send_height_change(int32_t id, int32_t height);
size_t pending_height_updates();
