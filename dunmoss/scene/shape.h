// The shape cache: shapes loaded from their files by name, with their
// textures and detail levels.
//
// A shape is asked for by its ".fsd" name. It is read from the binary form
// (".FSB") or the text form (".FSD"); bit 1 of fileio_lookup_mode chooses
// which is tried first (clear: binary first). Every shape read stays in the
// cache for the rest of the run and is shared; a caller that changes points
// works on a copy (copy_shape) and frees it with free_shape_lods.
//
// File layout (both forms hold the same fields in the same order):
//   version (1 or 2), [text only: the word "KVRShape"], level count,
//   per level: range (whole metres), point count (at most 1200),
//              x y z per point (file units: twice world units),
//              polygon count,
//              per polygon: colour word (hexadecimal in the text form),
//                           point count (1 to 4), point indices.
// The binary form is little-endian: 16-bit unsigned version, counts, colour
// words and indices; 32-bit signed range and coordinates; no magic.
// A colour word below 256 is a system palette index; from 256 on its low
// byte is the palette index and its high byte a texture id of the shape's
// texture index (shape_texture.h).
//
// Every malformed, truncated or inconsistent file (a point index outside its
// level, a polygon with one point or no area, a count out of range) stops
// the program with a message naming the file; nothing is read out of bounds.
#pragma once

#include <cstdint>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/scene/shape_types.h"

struct FilePath;
struct ViewElement;

// Fitting limits applied at load: the radius of a level's points and its
// range, in world units, are brought within these by a shift.
inline constexpr int32_t SHAPE_RADIUS_LIMIT = 200000;
inline constexpr int32_t SHAPE_RANGE_LIMIT = 262144;
inline constexpr int32_t SHAPE_MAX_POLYGONS = 0xFFFF;

// The shape of that name, from the cache or read from its file; none for
// "nil". A shape that cannot be found or read is fatal. `unused` has no
// effect (callers pass 0).
ShapeLOD* get_shape(const char* name, int unused = 0);
// As get_shape; with `use_cache` 0 the cache is not searched first.
ShapeLOD* find_shape(const char* name, int unused, int use_cache);
// The shape of that name when it is already in the cache; none otherwise
// (nothing is read).
ShapeLOD* cached_shape(const char* name);

// A private copy of the first level (or of every level): own records and
// points; with `copy_polygons` own polygon records too (point index arrays
// and texture records stay shared). The copy's name begins with 'c'. None
// when memory runs out.
ShapeLOD* copy_shape(const ShapeLOD* shape, int all_levels, int copy_polygons);
// Frees a chain made by copy_shape (never a cached shape).
void free_shape_lods(ShapeLOD* shape, int free_polygons);

// Sets both shape directories to `directory` (relative names lie under the
// current directory root) and starts an empty cache.
void setup_shape(const char* directory);
// Each makes the path the directory and returns the previous one.
FilePath* set_shape_dir(FilePath* path);
FilePath* set_shape_texture_dir(FilePath* path);
FilePath* shape_dir();
FilePath* shape_texture_dir();

// How many times `value` must be halved (arithmetic shift right by one)
// before it no longer exceeds `limit`; 0 when it does not exceed it.
int32_t shift_to_fit(int32_t value, int32_t limit);

// The number of shapes in the cache (entries, not levels).
int32_t shape_cache_count();
// Frees every cached shape and forgets the texture cache, for a run that
// starts over (tests, a demo that sets the graphics up again). The texture
// surfaces themselves belong to the surface list (freed by the graphics
// tidy-up). No shape or instance made from one may be used afterwards.
void release_shapes();

// Detail levels. Each takes the shape, the object's position (world units),
// its orientation (kept by reference, or none) and the element it got last
// frame (or none), and returns the element to keep: the same one while the
// chosen level is unchanged, a new one made from another level (the old one
// removed), or none when the object lies outside the cube of half side the
// first level's range around the viewer (the old one removed).
//
// The level: the approximate distance to the viewer (shifted right by
// zoom_class >> 1 for zoom classes of 2 and more); from the first level on,
// the next level is taken while the distance is below its range.
ViewElement* update_shape_instance(const ShapeLOD* shape, const Vector& position, Matrix* matrix,
                                   ViewElement* current);
// As update_shape_instance, with a point table of the instance's own.
ViewElement* update_shape_instance_own_points(const ShapeLOD* shape, const Vector& position,
                                              Matrix* matrix, ViewElement* current);
// As update_shape_instance, making polygon groups (own point table).
ViewElement* update_shape_group(const ShapeLOD* shape, const Vector& position, Matrix* matrix,
                                ViewElement* current);
// The level update_shape_instance would choose for that position; none when
// out of reach.
const ShapeLOD* choose_shape_level(const ShapeLOD* shape, const Vector& position);
