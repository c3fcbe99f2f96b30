// Texture index files and the texture cache of shapes.
//
// A textured shape's polygons carry a texture id; the shape's texture index
// (its name with the extension "FTI", a text file beside it) says which image
// and which part of it each id uses. Layouts, after a header word (unchecked)
// and the version, records follow to the end of the file:
//   4: id name count u v ...        name without extension, ".SUR" appended;
//                                   u, v in 1/65536 of the texture, as read
//   3: id count u v ... name w h    u, v in texels as 16.16 fixed point
//   2: name w h, then id count u v ...  one image for all records (".PCX"
//                                   added to a name without extension)
//   other: w h, then records as 2; the image is the shape's name with the
//                                   extension "PCX"
// A record may give at most four (u, v) pairs; more are refused.
//
// Every image is kept once in the texture cache (keyed on its whole name,
// without regard to case) for the rest of the run; each level of a shape
// lists the entries its polygons use.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/runtime/lists.h"
#include "dunmoss/scene/shape_types.h"

struct sSurface;

inline constexpr int TEXTURE_NAME_SIZE = 128;  // longest image name kept, terminator included
inline constexpr int TEXTURE_MAX_SIDE = 256;   // of an image other than SUR

struct TextureDef {
    sSurface* surface;
    int32_t id;
    int32_t pair_count;  // pairs given, 0 to 4
    std::array<TexturePair, SHAPE_POLYGON_MAX_POINTS> uv;  // 65536 spans the texture
};

inline constexpr int32_t TEXTURE_KIND_IMAGE = 1;
inline constexpr int32_t TEXTURE_KIND_SUR = 2;

struct TextureEntry {
    char name[TEXTURE_NAME_SIZE];  // as the index gave it
    sSurface* surface;
    int32_t references;  // 1 when made, +1 for every further level using it
    int32_t kind;        // TEXTURE_KIND_*
};

// Reads the index file (through the shape directory) into the current
// definitions, replacing those of the index loaded before. 1 when read and
// every image loaded; 0 when the file cannot be opened or an image did not
// load. A record of more than four pairs, a name too long or a bad size is
// fatal.
int load_texture_index(const char* index_name);
// The surface of an image, from the current level's list, the texture cache
// or read through the shape texture directory (SUR by the "SUR" extension,
// else a PCX of at most TEXTURE_MAX_SIDE texels a side); none when it does
// not load.
sSurface* load_shape_texture(const char* image_name, int width, int height);
// Pairs in texels to 1/65536 units: clamped to 0 .. 2^k - 1 and shifted
// left by 16 - k, k = floor(log2(width)); v is scaled by the width too.
void fit_texture_coords(TextureDef* definition, int width);

// Used by the shape reader. The level list that new cache entries and reuses
// are added to (none: not reading a level).
void set_current_texture_list(List* list);
// The definition for a texture id of the shape being read, loading its
// index at the first call for that shape; a missing index is fatal.
const TextureDef* shape_texture_definition(const char* shape_name, int32_t id);
// Forgets which shape's index is loaded, so the next textured shape loads
// its own.
void forget_texture_index();
// Drops the current definitions.
void clear_texture_definitions();

// Frees every texture entry and the current definitions (release_shapes).
void release_shape_textures();

// Every entry of the texture cache (TextureEntry*), newest first; and the
// bytes of level 0 of the images loaded.
const List* texture_cache();
int64_t shape_texture_memory();
