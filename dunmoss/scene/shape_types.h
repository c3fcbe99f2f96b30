// The in-memory records of a shape: its chain of levels of detail and the
// drawable geometry of each level, which the 3D view builds instances from.
// Coordinates are world units (1/1024 m) shifted right by the level's shift;
// normals are fixed point with 4096 = 1.0.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/lists.h"

struct sSurface;

inline constexpr int32_t SHAPE_MAX_POINTS = 1200;
inline constexpr int32_t SHAPE_POLYGON_MAX_POINTS = 4;
inline constexpr int SHAPE_NAME_SIZE = 128;  // 127 characters and the terminator

// 65536 spans the texture once.
struct TexturePair {
    int32_t u;
    int32_t v;
};

// One per textured polygon; pairs beyond those the texture definition gives
// are 0.
struct ShapeTextureRecord {
    sSurface* surface;
    std::array<TexturePair, SHAPE_POLYGON_MAX_POINTS> uv;
};

struct ShapePolygon {
    const sColour* colour;   // an entry of the system palette
    int32_t point_count;     // 1 to 4
    int32_t* point_indices;  // point_count indices into the level's points, drawing order
    Vector normal;
    ShapeTextureRecord* texture;  // none for a plain-coloured polygon
};

struct ViewShape {
    int32_t point_count;  // at most SHAPE_MAX_POINTS
    Vector* points;
    int32_t polygon_count;
    // The records lie in one block in table order: polygons[0] is its start.
    ShapePolygon** polygons;
    sSurface* texture_surface;  // of the last textured polygon read, or none
    // Of the points together with the origin.
    Vector bounds_min;
    Vector bounds_max;
    int32_t shift;
    int32_t radius;  // about the origin
};

// One level of detail; a shape is its first record.
struct ShapeLOD {
    char name[SHAPE_NAME_SIZE];  // first record only: the name the shape is cached under
    ViewShape* geometry;
    int32_t range;  // world units; the first record's is the whole shape's reach
    List* textures;  // texture entries this level's textured polygons use
    ShapeLOD* next;
};
