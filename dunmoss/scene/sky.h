// The sky: the weather's cloud deck as two flat textured layers of square
// tiles that follow the viewer (the lower seen from below at the cloud
// bottom, the upper seen from above at the cloud top), the blending of fog,
// sky-fog and horizon colours towards the cloud colour as the viewer climbs
// towards, into and above the deck, and the sun: a textured square at a
// fixed distance in the sun's direction, cut at the horizon as it sets.
//
// Distances are world units (1/1024 m); colours are packed words (blue in
// the low byte, then green, red and a fourth byte). Textures are read as
// SUR files through the ground texture path (horizon.h).
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/scene/shape_types.h"

struct ViewElement;
struct ViewPoint;
struct DriverVertex;

// Driver capability: textures may repeat across a polygon (coordinates
// beyond 65536 wrap). Without it the deck is made of smaller tiles, each
// spanning its texture once.
inline constexpr int32_t GFX_CAP_TEXTURE_REPEAT = 0x800000;
// Wanted render flag under which a cloud texture with transparent texels
// leaves the deck see-through.
inline constexpr int32_t RENDER_FLAG_TRANSPARENT_TEXTURES = 0x40;

inline constexpr int32_t SKY_BLEND_BAND = 204800;  // 200 m either side of the deck
inline constexpr int32_t SKY_FOG_KIND = 3;
inline constexpr uint32_t SKY_LAYER_FLAGS = 0x402;  // not counted in the reach; flagged shading
inline constexpr uint32_t SUN_FLAGS = 0x12;         // not counted in the reach; no fog
inline constexpr uint16_t SKY_TEXTURE_FLAGS = 0x204;
inline constexpr uint32_t SKY_FOG_ALPHA = 251;  // the fourth byte of a blended fog colour

struct SkySettings {
    int32_t cloud_bottom;
    int32_t cloud_top;
    int32_t tile_size;    // T
    int32_t tile_count;   // N: tiles along each side of a layer
    int32_t tile_repeat;  // texture repeats per tile
    int32_t drift_x;      // per millisecond of frame time, in 1/8 world units
    int32_t drift_z;
    bool scroll;  // layers follow the viewer exactly and their texture scrolls
    uint32_t cloud_colour;
    uint32_t above_cloud_horizon_colour;
    uint32_t above_cloud_sky_colour;
};

// The colours and fog of the clear sky, saved every frame while the viewer
// is clearly below the deck and put back when it returns there.
struct ClearSkyState {
    std::array<uint32_t, 3> horizon_colours;
    uint32_t fog_colour;
    uint32_t sky_fog_colour;
    int32_t fog_near, fog_far, fog_limit;
    uint32_t horizon_flags;
    bool sky_fog_on;
};

struct SkyFog {
    bool on;
    uint32_t colour;
    int32_t near_distance, far_distance, limit;
};

struct SkyState {
    ShapeTextureRecord* sky_texture;     // the cloud image, seen from below
    ShapeTextureRecord* skytop_texture;  // optional image seen from above
    ViewShape* lower_layer;
    ViewShape* upper_layer;
    ViewElement* lower_instance;
    ViewElement* upper_instance;
    Matrix sky_matrix;
    int32_t drift_offset_x, drift_offset_z;
    SkyFog sky_fog;
    bool blending, inside_cloud, set_up, texture_loaded;
    ClearSkyState saved;
    sColour cloud_colour;  // what the layers' polygons are drawn in
    uint32_t last_upper_texel;  // the last texel sampled above the viewer
};

struct SunState {
    int32_t size;      // half the side of the square
    int32_t distance;  // from the viewer
    bool enabled;
    ShapeTextureRecord* texture;
    ViewShape* shape;
    ViewElement* instance;
    Matrix matrix;
};

extern SkySettings sky_settings;
extern SkyState sky_state;
extern SunState sun_disc;

// Zero bottom, top, size or count keep the current value.
void setup_sky(int32_t cloud_bottom, int32_t cloud_top, int32_t tile_size, int32_t tile_count,
               int32_t tile_repeat, const char* texture_name, int32_t drift_x, int32_t drift_z);
// The optional image of the upper layer; called before setup_sky.
void load_skytop_texture(const char* texture_name);
void update_sky(const Vector& viewer);
void set_sky_fog(uint32_t colour, int32_t near_distance, int32_t far_distance, int32_t limit, int on);
// Frees the layers and textures and clears the sky's state, so that
// update_sky does nothing until the next setup_sky; with the flag the
// instances leave the view first.
void free_sky(int remove_instances);

// A non-zero size replaces the size; the distance always replaces the
// distance. A second call replaces the sun made by the first.
void setup_sun(int32_t size, int32_t distance, const char* texture_name);
void update_sun(const Vector& viewer);
int enable_sun(int on);
void free_sun(int remove_instance);

// The layers' routines, installed on their instances.
void cloud_vertex_light(ViewPoint* point, const Vector& normal, DriverVertex* vertex);
int cloud_draw(ViewElement* element, int32_t depth, int32_t radius);

// Shared by the sky's files.
inline uint32_t sky_pack(sColour c) {
    return c.blue | (uint32_t{c.green} << 8) | (uint32_t{c.red} << 16) | (uint32_t{c.alpha} << 24);
}
inline sColour sky_unpack(uint32_t c) {
    return {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
            static_cast<uint8_t>(c >> 24)};
}
// blend(a, b) per colour byte: a + (b - a) × f / band, held to 0..255; the
// fourth byte is a's.
uint32_t sky_blend(uint32_t a, uint32_t b, int64_t f, int64_t band);
// How many halvings bring the value within the limit.
int32_t sky_shift_to_fit(int64_t value, int64_t limit);
// A square of half-side size (scaled down by the halvings that bring the
// distance within 262144, plus extra_shift) facing -z, one textured polygon;
// fatal with "No memory for <name>_shape..." when memory runs out.
ViewShape* build_sky_square(int32_t size, int32_t distance, int32_t extra_shift, ShapeTextureRecord* texture,
                            const sColour* colour, const char* name);
void free_sky_square(ViewShape*& shape);
// A view shape record with its points and polygons, freed whole.
void free_sky_shape(ViewShape* shape);
// The texture loaded through the ground texture path into a record of four
// pairs (0, 0), (r, 0), (r, r), (0, r); fatal with the message (which takes
// the name) when it cannot be read.
ShapeTextureRecord* load_sky_texture_record(ShapeTextureRecord* record, const char* name, uint16_t flags,
                                            int32_t repeat, const char* failure);
void free_sky_texture_record(ShapeTextureRecord*& record);
