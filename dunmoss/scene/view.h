// View elements and their pools: the points, polygons, elements and instance
// records of the 3D view, the distance buckets they are kept in, and the
// operations that create, move, scale, smooth, split and remove elements.
//
// Positions are world units (1/1024 m). An element with coordinate shift s
// keeps its local coordinates, offsets and bounds in units of 2^s world
// units. Normals and matrices are fixed point with 4096 = 1.0.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/shape_types.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/lists.h"

struct sSurface;

// Element kinds; 0 is a free element.
inline constexpr int32_t E_POLYGON = 1;
inline constexpr int32_t E_SHAPE = 2;
inline constexpr int32_t E_GROUP = 3;
inline constexpr int32_t E_CUSTOM = 5;

// Element flags. The low byte is the owner's (World.draw rewrites it).
inline constexpr uint32_t ELEMENT_VERTEX_FLAG = 0x1;  // into bit 0 of every driver vertex
inline constexpr uint32_t ELEMENT_NO_REACH = 0x2;     // not counted in the view's reach
inline constexpr uint32_t ELEMENT_HIDDEN = 0x4;
inline constexpr uint32_t ELEMENT_UNLIT = 0x8;
inline constexpr uint32_t ELEMENT_NO_FOG = 0x10;
inline constexpr uint32_t ELEMENT_SMOOTH = 0x20;  // lit through the points' own normals
inline constexpr uint32_t ELEMENT_ENV_U = 0x40;
inline constexpr uint32_t ELEMENT_ENV_V = 0x80;
inline constexpr uint32_t ELEMENT_RENDER_BITS = 0x300;  // driver render flags while drawn
inline constexpr uint32_t ELEMENT_POLYGON_LIST = 0x400;
// Set by draw_view for a visible element: which planes its sphere crosses.
inline constexpr uint32_t ELEMENT_CROSSES_NEAR = 0x10000;
inline constexpr uint32_t ELEMENT_CROSSES_FAR = 0x20000;
inline constexpr uint32_t ELEMENT_CROSSES_X = 0xC0000;
inline constexpr uint32_t ELEMENT_CROSSES_Y = 0x300000;
inline constexpr uint32_t ELEMENT_CROSSING_BITS = 0x3F0000;

// Clip codes of a projected point.
inline constexpr uint8_t CLIP_NEAR = 1;
inline constexpr uint8_t CLIP_X = 2;
inline constexpr uint8_t CLIP_Y = 4;
inline constexpr uint8_t CLIP_FAR = 8;

inline constexpr uint8_t POINT_POOLED = 255;  // the shift of a point back in its pool
inline constexpr int VIEW_POOL_BLOCK = 64;    // records per pool block
inline constexpr int32_t VIEW_BUCKETS = 1024;
inline constexpr int32_t VIEW_DEFAULT_RANGE = 1024000;  // 1000 m
inline constexpr int32_t VIEW_OCTANTS = 8;

struct ViewPoint {
    int32_t stamp;  // frame number of the last transform
    sColour colour;  // the point's own tint; new points opaque black
    Vector local;    // element units, relative to the element's position
    Vector view;     // view space, 4096 per view unit
    int32_t screen_x, screen_y;  // quarter pixels
    int32_t depth;               // view z >> 12
    Vector normal;               // for smooth shading
    uint8_t shift;               // the owning element's; POINT_POOLED in the pool
    uint8_t clip_code;           // CLIP_* bits, 0 inside
};

struct GPolygon {
    GPolygon* next;  // the next polygon of an instance's chain
    int32_t point_count;  // 1 to 4; 2 is drawn as a 3D line
    std::array<ViewPoint*, SHAPE_POLYGON_MAX_POINTS> points;  // drawing order
    Vector normal;  // in the element's local frame
    // alpha is always 255; red 252 to 255 on 3 or 4 points selects the
    // translucency mode red - 252.
    sColour colour;
    sSurface* texture;  // none for a plain coloured polygon
    std::array<TexturePair, SHAPE_POLYGON_MAX_POINTS> uv;
};

struct ViewElement;

// Called by draw_view with the depth of the element's centre and its radius,
// both in the element's view units.
using ViewDrawRoutine = int (*)(ViewElement* element, int32_t depth, int32_t radius);
// Lights one vertex; the normal is in view space.
using VertexLightRoutine = void (*)(ViewPoint* point, const Vector& normal, DriverVertex* vertex);
// Lights both ends of a 3D line; the direction is in view space.
using LineLightRoutine = void (*)(ViewPoint* first, ViewPoint* second, const Vector& direction,
                                  DriverVertex* first_vertex, DriverVertex* second_vertex);

// Behind every E_SHAPE and E_GROUP.
struct ViewInstance {
    int32_t point_count;      // of an own point table, else 0
    ViewPoint** point_table;  // shape point index -> view point, owned; or none
    GPolygon* polygons;       // E_SHAPE: the chain
    // Lists of the chain's polygons presorted per octant of the viewing
    // direction; none until first needed.
    std::array<List*, VIEW_OCTANTS> octant_orders;
    List* children;  // E_GROUP: its child elements
};

struct ViewElement {
    ViewElement* next;  // ring links in the element's bucket or the group list
    ViewElement* prev;
    Vector position;
    Vector offset;  // element units: the sphere's centre is position + (offset << shift)
    Vector bounds_min;  // element units, of the points
    Vector bounds_max;
    Matrix* matrix;  // the caller's orientation, kept by reference; or none
    int32_t kind;    // E_*
    uint32_t flags;  // ELEMENT_*
    int32_t shift;
    int32_t radius;       // world units
    int32_t sort_radius;  // world units, added to the distance (subtracted for E_CUSTOM)
    int32_t user_value;
    int32_t bucket;          // 1 to VIEW_BUCKETS, or 0 in none
    GPolygon* polygon;       // E_POLYGON
    ViewInstance* instance;  // E_SHAPE, E_GROUP
    ViewDrawRoutine draw;
    int32_t owner;             // object id of the owning game object
    const ShapeLOD* source;    // the level an instance was made from
    VertexLightRoutine vertex_light;  // none for the view's default
    LineLightRoutine line_light;      // none for the view's default
};

struct ViewState {
    Vector viewer_position;
    Matrix viewer_matrix;
    // Given to the next element made by new_polygon_list_group,
    // new_polygon_group, new_shape_instance or new_custom_element, which
    // clears them.
    uint32_t next_element_flags;
    // The largest approximate length of (offset << shift) plus radius over
    // the elements counted in it; read by the ray tests.
    int32_t reach;
    ViewElement* group_list;  // ring of every E_GROUP, smallest key first
    std::array<ViewElement*, VIEW_BUCKETS + 1> buckets;  // ring heads, nearest first; [0] unused
    int32_t highest_bucket;  // the largest bucket filled since the last clear
    int32_t range;           // world units
    int32_t range_shift;       // turns a distance into a bucket number
    int32_t coordinate_shift;  // turns world offsets into light units
    // While set, new points and normals are turned by the current stack matrix.
    bool bake;
    // Point table of creators that ask for no table of their own.
    std::array<ViewPoint*, SHAPE_MAX_POINTS> scratch_points;
};

extern ViewState view_state;

// Records taken from and returned to one pool.
struct ViewPoolCount {
    int32_t blocks;
    int32_t records;  // carved from the blocks
    int32_t free;
};
struct ViewPoolCounts {
    ViewPoolCount points;
    ViewPoolCount polygons;
    ViewPoolCount elements;
    ViewPoolCount instances;
};
ViewPoolCounts view_pool_counts();

ViewPoint* new_view_point();
GPolygon* new_view_polygon();
// Gives a polygon never placed in the view back, with its points (each once).
void free_view_polygon(GPolygon* polygon);
// A polygon of a view shape whose points are entered into the table, which
// is indexed by shape point. None when a point index lies outside the shape
// points or the table.
GPolygon* new_gpolygon(const ShapePolygon* polygon, std::span<const Vector> points,
                       ViewElement* element, std::span<ViewPoint*> table);

// Creators. None when a shape is refused: it has more points than the
// shared point table holds (without an own table), a polygon without points
// or a point index outside its points.
ViewElement* new_polygon_list_group(List* polygons, const Vector& position, int32_t radius,
                                    int32_t user_value, int32_t shift);
ViewElement* new_polygon_group(const ViewShape* shape, const Vector& position, Matrix* matrix,
                               int32_t user_value, int own_points);
ViewElement* create_shape_instance(const ViewShape* shape, const Vector& position, Matrix* matrix,
                                   int32_t user_value, int own_points);
ViewElement* new_shape_instance(const ViewShape* shape, const Vector& position, Matrix* matrix,
                                int32_t user_value, int own_points);
ViewElement* new_custom_element(ViewDrawRoutine draw, const Vector& position, Matrix* matrix,
                                int32_t radius, int32_t user_value, int32_t shift);

int remove_view_element(ViewElement* element);
int move_view_element(ViewElement* element, const Vector& position, Matrix* matrix);
int scale_view_element(ViewElement* element, float factor);
int smooth_view_element(ViewElement* element);
// A list of new E_SHAPE elements, one per polygon; none unless an E_SHAPE.
List* split_shape_instance(ViewElement* element, int back_faces);
void refresh_shape_element(ViewElement* element);
// Radius in element units; offset and bounds of the polygon's points.
int32_t polygon_bounds(const GPolygon* polygon, Vector& offset, Vector* bounds_min,
                       Vector* bounds_max);
// Bits 0x300 of every element replaced by the shading bits of its kind.
void reapply_element_shading(int32_t shape_bits, int32_t other_bits, int32_t flagged_bits);

void init_system_palette();

// Wide arithmetic shared by the view, its lights and its drawing, where
// offsets shifted up and world distances pass 32 bits. The approximate
// length is approx_length_3d's: the largest component plus a quarter of
// each of the other two.
int64_t view_approx_length(int64_t x, int64_t y, int64_t z);
// v clamped into the int32_t range.
int32_t view_saturate(int64_t v);

// Buckets. The centre of the element's sphere, its bucket for the current
// viewer, and its key within a bucket (|dx| + |dy| + |dz| plus sort radius).
Vector element_centre(const ViewElement* element);
int32_t element_bucket_number(const ViewElement* element);
int64_t element_sort_key(const ViewElement* element);
// Puts an element into its bucket (raising the reach and the highest bucket).
void put_into_view(ViewElement* element);
// Unlinks an element from its bucket, if it is in one.
void take_out_of_bucket(ViewElement* element);
