// The ground mesh: up to four detail levels A..D (0..3) of square cells of
// 2^L samples in rings around the viewer, one transition band between each
// level and the next finer one so that no cracks open, rebuilt only when the
// viewer crosses a cell boundary of some level (or on request).
#pragma once

#include <cstdint>
#include <vector>

#include "dunmoss/maths/vector.h"
#include "dunmoss/scene/view.h"

// A ground vertex: the sample (i, j) of the level whose cache holds it.
struct GroundVertexKey {
    int32_t level;
    int32_t i, j;
};

// One triangle of the last build, as the view polygon was made from it.
struct GroundTriangle {
    GroundVertexKey v[3];
    uint16_t word;       // type word after the level-A substitution
    uint8_t level;       // the cell's level
    uint8_t rotation;    // quarter turns of the texture
    uint8_t corners[3];  // texture corner (0..7) of each vertex
    int8_t du, dv;       // sub-square offsets for levels A and B
    bool edge;           // a transition-band edge cell
    int32_t cell_x, cell_z;  // the cell's lower corner sample
    Vector normal;       // the polygon's normal (4096 = 1.0), pointing up
};

struct GroundMeshState {
    int32_t prev_m[4], prev_n[4];  // viewer cells of the previous frame
    int32_t m[4], n[4];
    uint32_t dirty;                // 4 bits per level at bit 4L
    uint32_t last_dirty;           // the bits of the last rebuild
    bool rebuild_request, all_levels_request, redo_all;
    int countdown = -1;
    int finest = 0, coarsest = 3;
    int32_t finest_rect[4];        // x0, z0, w, h in samples
    int32_t prev_above_ground = 0;
    int32_t shift = 0, radius = 0;
    bool double_buffered = false;  // two vertex caches: the displayed mesh keeps its own
    bool vertex_lighting = false;
    int display_delay = 0;         // the countdown chosen by the time of day
    int builds = 0;                // rebuilds so far (for tests and benchmarks)
    int displays = 0;              // builds put on screen so far
    int crossings = 0;             // frames whose viewer entered another level-A cell
    int32_t viewer_cell[2] = {INT32_MIN, INT32_MIN};  // the level-A cell of the last update
    int normal_cells = 0;          // normal-table cells computed so far
    std::vector<GroundTriangle> triangles;  // of the last build
};

extern GroundMeshState ground_mesh;

int update_ground(const Vector& viewer);
int set_terrain_levels(int na, int nb, int nc, int nd, int force);
int set_ground_lighting(VertexLightRoutine vertex, LineLightRoutine line);
ViewPoint* get_ground_cell(int level, int32_t x, int32_t z);
ViewPoint* get_ground_cell_local(int level, int col_offset, int row_offset);
// Every previous viewer cell far away: the next update redoes every level.
void reset_ground_mesh();
// Frees the vertex caches and forgets the shown ground (the elements are the
// view's and are removed by the caller).
void free_ground_mesh();
// The viewer's height above the ground at the finest active ring, without shapes.
int64_t viewer_above_ground(const Vector& viewer);
// Texture corners (u, v) on the 0..255 square: 0 (lo, hi), 1 (lo, lo),
// 2 (hi, lo), 3 (hi, hi), 4..7 the midpoints of the sides.
void ground_corner_uv(int corner, int32_t& u, int32_t& v);
extern int ground_texture_inset;  // 0, or 2 when the game sets it

// Ground texture routine (the texture module's): gives a polygon its
// texture, texture coordinates and shading word.
void ground_polygon_texture(GPolygon* polygon, const GroundTriangle& triangle);
void free_ground_texture_set();
// Lost texture surfaces: the set-up again, or the video textures again,
// when one asked for it.
void service_ground_texture_requests();
