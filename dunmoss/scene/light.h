// Lights, vertex lighting and fog. The engine lights every vertex it sends
// to the driver: the sun (a direction with a coloured scale and an optional
// soft falloff) plus up to ten point or spot lights of limited range.
//
// Colours are bytes blue, green, red, alpha; channel 0 is blue, 1 green,
// 2 red. With the driver's coloured lighting every channel is lit, else
// (mono lighting) only channel 0 carries an intensity.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/maths/vector.h"

inline constexpr int MAX_LIGHTS = 10;  // handles 1 to 10

// Capability flags of the driver that the lighting reads.
inline constexpr int32_t GFX_CAP_COLOURED_LIGHTING = 0x400;
inline constexpr int32_t GFX_CAP_FOG_TABLE = 0x40000;   // the driver fogs by itself
inline constexpr int32_t GFX_CAP_FOG_VERTEX = 0x80000;  // the driver takes a fog factor per vertex
inline constexpr int32_t GFX_CAP_FOG_MASK = GFX_CAP_FOG_TABLE | GFX_CAP_FOG_VERTEX;
inline constexpr int32_t RENDER_FLAG_FOG = 0x2000;

// Render states that carry the fog settings to the driver.
inline constexpr int RENDER_STATE_FOG_COLOUR = 3;
inline constexpr int RENDER_STATE_FOG_NEAR = 4;
inline constexpr int RENDER_STATE_FOG_FAR = 5;
inline constexpr int RENDER_STATE_FOG_LIMIT = 6;
inline constexpr int RENDER_STATE_FOG_METHOD = 7;

inline constexpr int32_t FOG_NONE = 0;
inline constexpr int32_t FOG_PER_VERTEX = 1;
inline constexpr int32_t FOG_BY_DRIVER = 2;

// An accumulator of 65280 (255 in 1/256 units) is full brightness.
inline constexpr int32_t LIGHT_FULL = 65280;
inline constexpr uint32_t VERTEX_TINTED = 0x2;  // driver vertex flag: tint the texture
inline constexpr uint32_t FOG_WORD_CLEAR = 0xFF000000;

// Channel sums of a vertex in 1/256 units, channels 0 to 2.
using LightAccumulators = std::array<int32_t, 3>;

struct LightRecord;
// Adds one light's term for a vertex at the position (light units, view
// space) with the normal (view space).
using LightSourceRoutine = void (*)(const LightRecord& light, const Vector& position,
                                    const Vector& normal, LightAccumulators& sums);

struct LightRecord {
    Vector position;       // world units
    Vector view_position;  // view space in light units (world >> coordinate shift)
    Vector direction;      // a spot light's axis, 4096 = 1.0, world; zero for a point light
    Vector view_direction;  // the axis in view space
    std::array<uint8_t, 4> colour;  // c0..c3; mono lighting: c0 the brightest channel
    int32_t range_shift;  // the light reaches 256 << range_shift world units
    int32_t range;        // light units
    const std::array<int32_t, 256>* attenuation;  // entry i = 256 - i
    LightSourceRoutine vertex_routine;
    LightSourceRoutine line_routine;
};

// What the lighting knows of the element being drawn, set by draw_view and
// the element's draw routine, and the routines in force.
struct VertexLighting {
    uint32_t visible_mask;  // bit i of table light i + 1 that can be seen this frame
    uint32_t light_mask;    // the visible lights that reach the element
    uint32_t element_flags;
    int32_t element_shift;
    LightAccumulators sun;  // the last sun term, reused until recompute is set
    bool recompute;         // set for every polygon and every vertex with its own normal
    bool modulate;          // plain coloured polygons; clear for textured ones
    bool soft_shading;      // the sun never darkens a face below a quarter
    VertexLightRoutine vertex_routine;  // the view's defaults
    LineLightRoutine line_routine;
    void (*fog_routine)(DriverVertex* vertex);
};

extern VertexLighting vertex_lighting;

struct FogState {
    int32_t kind;
    int32_t method;   // FOG_*
    uint32_t colour;  // packed blue, green, red, alpha
    int32_t near_distance;  // world units
    int32_t far_distance;
    int32_t limit;  // the fog factor at and beyond the far distance, 0..255
};

extern FogState fog_state;

inline bool coloured_lighting() {
    return (graphics_state.capability_flags & GFX_CAP_COLOURED_LIGHTING) != 0;
}

void init_lighting();
void set_soft_shading(int on);

// 1..10, or 0 when the table is full. A null direction makes a point light.
int add_light(const Vector& position, uint32_t colour, int32_t range_shift,
              const Vector* direction);
int remove_light(int handle);
void move_light(int handle, const Vector& position);
void move_light_direction(int handle, const Vector& position, const Vector& direction);
void set_light_range(int handle, int32_t range_shift);
void set_light_colour(int handle, uint32_t colour);
void clear_lights();
// The table in order; a light's place changes when one before it goes.
int light_count();
LightRecord* light_at(int index);
// The light's reach in light units for the view's current coordinate shift.
int32_t light_range(const LightRecord& light);

void light_vertex(ViewPoint* point, const Vector& normal, DriverVertex* vertex);
void light_vertex_tinted(ViewPoint* point, const Vector& normal, DriverVertex* vertex);
void light_line_vertices(ViewPoint* first, ViewPoint* second, const Vector& direction,
                         DriverVertex* first_vertex, DriverVertex* second_vertex);
void fog_vertex(DriverVertex* vertex);
void shade_by_sun(sColour* colour);

void set_fog(int kind, uint32_t colour, int32_t near_distance, int32_t far_distance,
             int32_t limit);
// The colour ramp size of drivers that light through ramps, 2 to 32.
void set_ramp_size(int size);
int get_ramp_size();
