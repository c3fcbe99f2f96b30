// The terrain: tiles of 128 x 128 height samples on disk, a window of 2 x 2
// tiles around the viewer in memory, height and line-of-sight queries on it,
// and the ground mesh drawn in detail rings around the viewer.
//
// World positions are integers in 1/1024 m (x and z horizontal, y up).
// Sample (i, j) lies at x = i S, z = j S, S = GAP x 1024 (the grid spacing).
// Heights on disk are signed 16-bit whole metres.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FilePath;

inline constexpr int TILE_SAMPLES = 128;
inline constexpr int WINDOW_SAMPLES = 256;
inline constexpr int32_t NO_HEIGHT = INT32_MIN;  // no-data height (outside the window)

// Type word bits (one word per 4 x 4 block).
inline constexpr uint16_t TYPE_ID_MASK = 0x1FF;
inline constexpr uint16_t TYPE_MIRROR = 0x200;
inline constexpr uint16_t TYPE_LEVEL_A_MASK = 0xC00;

// rep_tile flags.
inline constexpr uint16_t REP_SHAPE_MASK = 0x3FF;
inline constexpr uint16_t REP_SEPARATE = 0x400;   // mode 2 only, separate polygons
inline constexpr uint16_t REP_ON_TOP = 0x1000;    // ground still drawn under it
inline constexpr uint16_t REP_NEVER = 0x2000;     // never shown

struct HeightUpdateEntry {
    uint32_t object;
    int32_t shape_height;  // NO_HEIGHT until computed
    int32_t grid_height;
};

// One per cell that carries a ground shape.
struct RepTile {
    void* shape = nullptr;     // the loaded ground shape, null until first drawn
    void* instance = nullptr;  // shown element, null while not shown
    std::vector<HeightUpdateEntry>* updates = nullptr;  // made on first use
    uint16_t flags = 0;
    int16_t height = 0;  // depth-sort offset, metres
};

struct TerrainGrid {
    int width = 0;
    int height = 0;
    int16_t* heights = nullptr;   // width x height, row = z
    RepTile** cells = nullptr;    // width x height
    uint16_t* types = nullptr;    // (width/4) x (height/4)
};

struct TerrainState {
    int gap = 100;                 // metres
    int32_t spacing = 102400;      // S
    int32_t tile_size_x = 100 << 17;
    int32_t tile_size_z = 100 << 17;
    int32_t shape_sort_bias = 153600;
    TerrainGrid tile;
    TerrainGrid window;
    int current_tx = -1000;
    int current_tz = -1000;
    int origin_x = -128128;
    int origin_z = -128128;
    int32_t viewer_x = 0, viewer_y = 0, viewer_z = 0;  // recorded by update_ground
    int ground_textures = 511;     // number of ground textures (ids above read as 1)
    int ring_sizes[4] = {12, 12, 12, 12};
    bool set_up = false;
    // Optional: called with each tile file name before it is opened.
    void (*open_hook)(const char* name) = nullptr;
    uint32_t live_rep_tiles = 0;   // records allocated and not yet freed
};

extern TerrainState terrain;

// --- tiles and paging ---------------------------------------------------
FilePath* set_terrain_path(FilePath* path);
FilePath* terrain_path();
void setup_terrain();
void alloc_terrain_grid(TerrainGrid& grid, int width, int height);
// "0%02d" for coordinates >= 0, "_%02d" of the magnitude below 0; pattern
// takes the two texts, x first ("T%s%s.FTD").
std::string make_tile_file_name(const char* pattern, int tx, int tz);
void load_terrain_tile(int tx, int tz, int qx, int qz);
void load_tile_shapes(const char* name, TerrainGrid& grid);
// Parses .FTS text into the grid's cell layer (zeroed first). Out-of-range
// lines are skipped with a trace warning.
void parse_tile_shapes(const char* name, const std::string& text, TerrainGrid& grid);
void copy_terrain_block(const TerrainGrid& src, int sx, int sz, int w, int h, TerrainGrid& dst,
                        int dx, int dz);
void page_terrain_tiles();
// Current tile (-1000, -1000), origin (-128128, -128128); every rep_tile
// the window held is freed with its height-update list.
void reset_terrain_window();
void free_rep_tile(RepTile* tile);
// Set by the height-update list: run after each paging that moved the window.
extern void (*resubmit_pending_height_updates)();
// Set by the ground shapes: takes a shown shape off a record about to be freed.
extern void (*release_shown_rep_tile)(RepTile*);

// Sample index of a coordinate: truncate toward zero, minus 1 below zero.
inline int sample_index(int32_t c, int32_t s) { return c / s - (c < 0 ? 1 : 0); }
inline bool in_window(int i, int j) {
    return i >= terrain.origin_x && i <= terrain.origin_x + 254 && j >= terrain.origin_z &&
           j <= terrain.origin_z + 254;
}
inline int window_height(int i, int j) {
    return terrain.window.heights[(j - terrain.origin_z) * WINDOW_SAMPLES + (i - terrain.origin_x)];
}
inline RepTile* window_cell(int i, int j) {
    return terrain.window.cells[(j - terrain.origin_z) * WINDOW_SAMPLES + (i - terrain.origin_x)];
}

// The square (u, v), 0..3 each, of a block's 4 x 4 texture squares that the
// cell at (gx, gz) inside the block shows, with the block's mirror and rotation.
inline void ground_sub_square(bool mirror, int rotation, int gx, int gz, int& u, int& v) {
    const int hx = mirror ? 3 - gx : gx;
    switch (rotation & 3) {
    case 0: u = hx; v = gz; break;
    case 1: u = 3 - gz; v = hx; break;
    case 2: u = 3 - hx; v = 3 - gz; break;
    default: u = gz; v = 3 - hx; break;
    }
}

// --- heights and line of sight ---------------------------------------------
struct TerrainPoint { int32_t x, y, z; };
struct TerrainNormal { int32_t x, y, z; };

int finest_active_level();
int32_t get_terrain_height(int32_t x, int32_t z);
int32_t get_terrain_height_normal(int32_t x, int32_t z, int use_shapes, TerrainNormal* normal);
int32_t terrain_height_at_level(int32_t x, int32_t z, int use_shapes, TerrainNormal* normal,
                                int level);
int32_t ground_shape_height(int32_t x, int32_t z, TerrainNormal* normal);
int grid_triangle_normal(int32_t x, int32_t z, TerrainNormal* normal);
// The engine's triangle normal: edges shifted right by 4, each normalised,
// cross product of (c - a) with (b - a), normalised to 4096.
void terrain_triangle_normal(const int64_t a[3], const int64_t b[3], const int64_t c[3], TerrainNormal* out);
int32_t get_terrain_type(int32_t x, int32_t z);
int32_t get_terrain_sample_height(int32_t x, int32_t z);
int terrain_line_of_sight(const TerrainPoint& a, const TerrainPoint& b);
int terrain_line_of_sight_coarse(const TerrainPoint& a, const TerrainPoint& b);
// The first 200 m line the coarse test checks from coordinate p moving by d.
int64_t coarse_first_line(int64_t p, int64_t d);
// The ray height on a shown ground shape, set by the ground-shape module;
// returns 1 with the hit height, 0 when the ray missed.
extern int (*ground_shape_ray)(const RepTile* tile, int32_t x, int32_t z, int32_t* y,
                               TerrainNormal* normal);
