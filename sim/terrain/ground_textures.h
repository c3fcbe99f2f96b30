// Ground textures: every 4 x 4-sample block names a texture kept at four
// resolutions. Level C is the square listed in the texture index
// "GNDTEX.FTI" on page C; levels B and A are the same picture at two and
// four times the resolution on pages B and A, cut into 4 and 16 squares so
// that each cell of the finest rings gets one square; level D is one of up
// to four 64 x 64 distance textures from "GNDDIST.SUR". The ground mode
// decides how the squares reach the renderer:
//   0 video textures of 256 filled on demand from the pages,
//   1 video textures sized to the textures,
//   2 one surface per square (split),
//   3 drawn straight from the pages,
//   4 split surfaces copied into video textures sized to them.
// Texture coordinates are 16.16 over a surface; corners come from the mesh
// on 0..255.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "dunmoss/maths/vector.h"
#include "dunmoss/scene/ground_texture.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"

struct FileHandle;
struct GPolygon;
struct sSurface;

inline constexpr int GROUND_TEXTURE_MAX_ID = 255;
inline constexpr int GROUND_MODES = 5;
inline constexpr int DISTANCE_TEXTURE_SIDE = 64;
// Surface flag: drawn with the filter override (nearest texel, no mips).
inline constexpr uint16_t SURFACE_GROUND_FILTERED = 0x1000;
inline constexpr int32_t GROUND_RECORD_POOL_STEP = 64;

// One square of one level.
struct GroundTexture {
    GroundTextureSlot slot;  // side, resident flag, last use, destination place and surface
    int32_t su, sv;          // origin in the source
    sSurface* source;        // the page, or the square's own surface
    bool transparent;        // level A: some texel is not opaque
    GroundTextureRecord texel;  // what the texel lookup reads: source, origin, side
};

// A texture index entry: id, origin and side on page C (texels).
struct FtiEntry {
    int id;
    int32_t u, v, side;
};

struct GroundTextureState {
    int mode = -1;  // none set up yet
    int count = 0;  // textures, the highest id read
    std::array<sSurface*, 3> pages{};  // A, B, C
    std::array<const char*, 3> page_names{};
    bool partial_a = false;  // page A holds only the upper part of the set
    std::array<GroundTexture*, GROUND_TEXTURE_MAX_ID> c{};
    std::array<GroundTexture*, (GROUND_TEXTURE_MAX_ID + 1) * 4> b{};
    std::array<GroundTexture*, (GROUND_TEXTURE_MAX_ID + 1) * 16> a{};
    std::array<GroundTexture, 4> distance{};
    int distance_count = 0;
    std::vector<sSurface*> video;
    int video_exponent = 8;  // log2 of the first video texture's side
    std::deque<GroundTexture> pool;
    int pool_used = 0;
    // Tiling of the pages.
    bool tiling = false;
    int page_width = 0, page_height = 0, tiles_across = 0, tiles_down = 0;
    int count_base = 8;
    bool setting_up = false;
    bool set_up_once = false;
    bool resetup_request = false;  // a split surface was lost
    bool video_request = false;    // a video texture was lost
    bool filter_override = false;
    int (*replaced_select)(sSurface*, int) = nullptr;
    int32_t viewer_ax = 0, viewer_az = 0;  // the viewer's level-A sample
    // The game's start-up options: the ground mode given on the command line
    // (-gm, or the one the mission set-up chose) and the reduced texture
    // switch -gt count only once they are on.
    bool command_line_mode = false;
    bool command_line_reduced = false;
};

extern GroundTextureState ground_textures;
// Set by the game from the texture detail; -gt sets it too.
extern int32_t ground_textures_reduced;

// The game's start-up: double-buffered ground mesh vertices, and the ground
// mode and reduced texture switch taken from the command line.
void set_terrain_startup_options();
void set_ground_texture_tiling(int on, int page_width, int page_height, int tile_width, int tile_height);
void set_ground_texture_count_base(int base);
// The mode the set-up uses: `given` (-1 none) from -gm, otherwise 2 for a
// driver with capability value 4 or the software renderer, else 0. Fatal
// for a given mode outside 0..4.
int choose_ground_mode(int given, int32_t capabilities, int32_t screen_type);
// Video textures for a set of texture sides: `big` of side `big_side`,
// then `small` of side `small_side` (0 when one size).
struct VideoTextureCounts {
    int big, big_side, small, small_side;
};
VideoTextureCounts video_texture_counts(int mode, const std::vector<int32_t>& sides, int count_base);
// Reads the index after its first line; fatal on every rule the file
// breaks, naming the id and file.
std::vector<FtiEntry> read_ground_fti(FileHandle* file, const char* name, int page_width, int page_height);

// The distinct squares of an index may cover page C at most this many times
// over: the levels' split surfaces grow with them (21 squares a texture).
inline constexpr int FTI_COVERAGE_LIMIT = 4;
// Fatal, naming the index, when its distinct squares exceed that.
void check_fti_coverage(const std::vector<FtiEntry>& entries, int page_width, int page_height, const char* name);

void setup_ground_textures(const Vector& viewer);
// Texture set-up step run after a reset: reset and page the window, empty the
// shape cache, every level dirty, one update_ground.
void setup_ground_textures();
GroundTexture* get_ground_texture(int level, int32_t x, int32_t z, uint16_t word);
void mark_ground_textures_absent();
int ground_texture_select(sSurface* surface, int level);
// Lost surfaces' reload routines (the engine's surface loaders).
int video_texture_reload(sSurface* surface, void* data);
int split_surface_reload(sSurface* surface, void* data);
int distance_texture_reload(sSurface* surface, void* data);
