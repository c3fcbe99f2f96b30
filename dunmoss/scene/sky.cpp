// The cloud deck: set-up, the layer shapes, textures, the sky fog, the
// layers' lighting and drawing routines, and freeing.
#include "dunmoss/scene/sky.h"

#include <algorithm>
#include <cstring>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/view.h"

namespace {

// Largest side of a layer after its shift. It also bounds the radius: 11 * 262144 = 2883584, well
// inside 32 bits.
constexpr int32_t SKY_FIT_LIMIT = 262144;
// A deck of more tiles a side would only exhaust memory; sky parameter
// files ask for tens.
constexpr int32_t SKY_MAX_TILES = 256;

// The block comes back zeroed, so fields a caller does not set are 0 or null. It must be freed
// with the same byte count, sizeof(T) * count.
template <class T>
T* alloc_or_stop(size_t count, const char* failure) {
    auto* p = static_cast<T*>(block_alloc_zeroed(sizeof(T) * count));
    if (p == nullptr) stop("%s", failure);
    return p;
}

// One pair per point in drawing order, with r in 1/65536 of the texture: a repeat of 4 arrives as
// 262144 and spans the texture four times along each side.
void set_pairs(ShapeTextureRecord& record, int32_t r) {
    record.uv = {{{0, 0}, {r, 0}, {r, r}, {0, r}}};
}

// What differs between the two layers. The orders wind opposite ways to go with the opposite
// normals: lower runs (x0,z0) (x1,z0) (x1,z1) (x0,z1), upper runs (x1,z0) (x0,z0) (x0,z1) (x1,z1).
struct LayerKind {
    std::array<int, 4> order;  // point offsets within a quad, drawing order
    int32_t normal_y;
    // Times the shifted extent gives the shape's radius.
    int32_t radius_factor;
};
constexpr LayerKind lower_kind = {{0, 3, 2, 1}, -4096, 3};
constexpr LayerKind upper_kind = {{3, 0, 1, 2}, 4096, 11};

// Corners are multiplied out in 64 bits and shifted only afterwards. Tile k's far edge and tile k
// + 1's near edge come from the same product, so they round alike and neighbouring quads meet
// without a gap.
void place_quad_points(Vector* points, int32_t i, int32_t k, int64_t t, int s, int64_t centring) {
    const int64_t x0 = k * t, x1 = (k + 1) * t, z0 = i * t, z1 = (i + 1) * t;
    const std::array<std::array<int64_t, 2>, 4> corners = {{{x0, z0}, {x0, z1}, {x1, z1}, {x1, z0}}};
    for (size_t c = 0; c < 4; ++c) {
        points[c] = {static_cast<int32_t>((corners[c][0] >> s) - centring), 0,
                     static_cast<int32_t>((corners[c][1] >> s) - centring)};
    }
}

// N × N quads of four points each, centred on the origin for odd N too.
ViewShape* build_layer(const LayerKind& kind, ShapeTextureRecord* texture) {
    // Needs a tile count and size of at least 1, which setup_sky checks before it calls. The count
    // is at most SKY_MAX_TILES, so there are at most 65536 quads and 262144 points.
    const int32_t n = sky_settings.tile_count;
    const int64_t t = sky_settings.tile_size;
    const int64_t extent = int64_t{n} * t;
    // Ten tiles of 1024000 make an extent of 10240000, which needs a shift of 6 to come down to
    // 160000.
    const int s = sky_shift_to_fit(extent, SKY_FIT_LIMIT);
    const auto quads = static_cast<size_t>(n) * static_cast<size_t>(n);

    auto* shape = alloc_or_stop<ViewShape>(1, "No memory for sky_shape");
    shape->points = alloc_or_stop<Vector>(quads * 4, "No memory for sky_shape points");
    // All polygons share one block, and free_sky_shape relies on polygons[0] being its start; the
    // point indices are a separate block for each polygon.
    auto* block = alloc_or_stop<ShapePolygon>(quads, "No memory for sky_shape polygons");
    shape->polygons = alloc_or_stop<ShapePolygon*>(quads, "No memory for sky_shape polygon pointers");
    shape->point_count = static_cast<int32_t>(quads * 4);
    shape->polygon_count = static_cast<int32_t>(quads);

    // An odd count has a middle tile that starts at the origin, so everything moves back by half a
    // tile: for n = 3 the loops run from -1 to 1, the corners from -t to 2t, and centred from
    // -1.5t to 1.5t. For n = 10 they run from -5 to 4 and are centred already.
    const int64_t centring = (n % 2 != 0) ? (t / 2) >> s : 0;
    size_t m = 0;
    for (int32_t i = n / -2; i <= n - n / 2 - 1; ++i) {
        for (int32_t k = n / -2; k <= n - n / 2 - 1; ++k, ++m) {
            place_quad_points(&shape->points[4 * m], i, k, t, s, centring);
            ShapePolygon& p = block[m];
            p.point_indices = alloc_or_stop<int32_t>(4, "No memory for sky poly points");
            for (size_t c = 0; c < 4; ++c) p.point_indices[c] = static_cast<int32_t>(4 * m) + kind.order[c];
            p.point_count = 4;
            p.normal = {0, kind.normal_y, 0};
            // Colour and texture are held by address, so a change to cloud_colour or to the
            // record's contents reaches the polygons without rebuilding them.
            p.colour = &sky_state.cloud_colour;
            p.texture = texture;
            shape->polygons[m] = &p;
        }
    }
    const auto half = static_cast<int32_t>(extent >> s);
    shape->texture_surface = texture != nullptr ? texture->surface : nullptr;
    shape->bounds_min = {-half, 0, -half};
    shape->bounds_max = {half, 0, half};
    shape->shift = s;
    shape->radius = kind.radius_factor * half;
    return shape;
}

// The deck's tile settings from the set-up's repeat and the driver.
void apply_tile_repeat(int32_t r) {
    if (r == 0) {
        sky_settings.tile_repeat = 1;
        sky_settings.scroll = false;
    } else if ((graphics_state.capability_flags & GFX_CAP_TEXTURE_REPEAT) != 0) {
        sky_settings.tile_repeat = r;
    } else {
        // Without repeating textures each smaller tile spans its texture
        // once; the deck keeps its extent.
        sky_settings.scroll = false;
        sky_settings.tile_repeat = 1;
        // Capped as it is multiplied: a large factor cannot wrap the count.
        sky_settings.tile_count = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{sky_settings.tile_count} * r, 0, SKY_MAX_TILES));
        sky_settings.tile_size = static_cast<int32_t>(static_cast<uint32_t>(sky_settings.tile_size) /
                                                      static_cast<uint32_t>(r));
    }
    sky_settings.tile_count = std::clamp(sky_settings.tile_count, 0, SKY_MAX_TILES);
}

void remove_layer_instances() {
    remove_view_element(sky_state.lower_instance);
    remove_view_element(sky_state.upper_instance);
    sky_state.lower_instance = nullptr;
    sky_state.upper_instance = nullptr;
}

// Layers of more points than the view's shared table get their own.
ViewElement* add_layer_instance(const ViewShape* layer, const Vector& position) {
    // Set before the instance is made, since new_shape_instance is not passed the flags.
    view_state.next_element_flags = SKY_LAYER_FLAGS;
    const int32_t user = static_cast<int32_t>(
        std::min<int64_t>(int64_t{sky_settings.tile_count} * sky_settings.tile_size, INT32_MAX));
    // The last argument is 1 from 18 tiles a side: 17 * 17 * 4 = 1156 points fit in
    // SHAPE_MAX_POINTS, 18 * 18 * 4 = 1296 do not. The side length passed as user is capped
    // because count times size can exceed 32 bits.
    ViewElement* e = new_shape_instance(layer, position, &sky_state.sky_matrix, user,
                                        layer->point_count > SHAPE_MAX_POINTS ? 1 : 0);
    if (e != nullptr) e->draw = cloud_draw;
    return e;
}

// Replaces the instances of an earlier set-up, so repeated calls do not pile up elements. Either
// new instance may be null. Both draw through cloud_draw, but only the lower one is lit by
// cloud_vertex_light.
void add_layer_instances() {
    remove_layer_instances();
    sky_state.lower_instance = add_layer_instance(sky_state.lower_layer, {0, 0, 0});
    if (sky_state.lower_instance != nullptr) {
        sky_state.lower_instance->vertex_light = cloud_vertex_light;
        sky_state.lower_instance->sort_radius = 4 * sky_state.lower_instance->radius;
    }
    sky_state.upper_instance = add_layer_instance(sky_state.upper_layer, {0, sky_settings.cloud_top, 0});
    if (sky_state.upper_instance != nullptr) sky_state.upper_instance->sort_radius = 0;
}

}  // namespace

SkySettings sky_settings = {1024000, 1228800, 1024000, 10,         1,          -200,
                            -200,    true,    0xFFC8C8C8u, 0xFF969696u, 0xFF009600u | 200u};

SkyState sky_state = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, identity_matrix,
                      0,       0,       {},      false,   false,   false,   false,   {},
                      {200, 200, 200, 255}, 0xFFFFFFFFu};

// Moves the low three bytes of a towards b by f / band and keeps a's top byte. A channel going
// from 200 to 100 with f = 1 and band = 4 becomes 175. The clamp holds a channel to 0..255, not
// between a and b: with f beyond band, the result passes b.
uint32_t sky_blend(uint32_t a, uint32_t b, int64_t f, int64_t band) {
    if (band == 0) return a;
    uint32_t out = a & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
        const int64_t ca = (a >> (8 * k)) & 0xFF, cb = (b >> (8 * k)) & 0xFF;
        const int64_t v = std::clamp<int64_t>(ca + (cb - ca) * f / band, 0, 255);
        out |= static_cast<uint32_t>(v) << (8 * k);
    }
    return out;
}

// The smallest right shift that brings value down to limit. The bound of 62 ends the loop for a
// negative limit, which a value shifted down to 0 would still exceed.
int32_t sky_shift_to_fit(int64_t value, int64_t limit) {
    int32_t s = 0;
    while (value > limit && s < 62) {
        value >>= 1;
        ++s;
    }
    return s;
}

// Undoes build_layer; the sizes must match its allocations. The texture record is not freed, since
// both layers may share it and sky_state owns it.
void free_sky_shape(ViewShape* shape) {
    if (shape == nullptr) return;
    const auto polygons = static_cast<size_t>(shape->polygon_count);
    if (shape->polygons != nullptr) {
        // The index blocks are reached through the polygon records, so they go before the block
        // that holds those records.
        for (size_t m = 0; m < polygons; ++m) block_free(shape->polygons[m]->point_indices, sizeof(int32_t) * 4);
        block_free(shape->polygons[0], sizeof(ShapePolygon) * polygons);
        block_free(shape->polygons, sizeof(ShapePolygon*) * polygons);
    }
    block_free(shape->points, sizeof(Vector) * static_cast<size_t>(shape->point_count));
    block_free(shape, sizeof(ViewShape));
}

// Loads a surface into a given record, or into a new one when record is null, and returns that
// record. Keeping the address matters because layer polygons point to it. The new surface is
// created before the old one is freed, and failure is a format taking the name.
ShapeTextureRecord* load_sky_texture_record(ShapeTextureRecord* record, const char* name, uint16_t flags,
                                            int32_t repeat, const char* failure) {
    sSurface* surface = create_SUR_surface(ground_texture_path(), name, flags);
    if (surface == nullptr) stop(failure, name);
    if (record == nullptr) {
        record = alloc_or_stop<ShapeTextureRecord>(1, "No memory for sky texture");
    } else if (record->surface != nullptr) {
        free_SUR_surface(record->surface);
    }
    record->surface = surface;
    set_pairs(*record, repeat << 16);
    return record;
}

void free_sky_texture_record(ShapeTextureRecord*& record) {
    if (record == nullptr) return;
    if (record->surface != nullptr) free_SUR_surface(record->surface);
    block_free(record, sizeof(ShapeTextureRecord));
    record = nullptr;
}

// A zero height, tile size or tile count keeps the current setting, while the drifts are stored
// even when zero. Layers are built only where none exist, so a new tile size or count reaches the
// geometry after free_sky.
void setup_sky(int32_t cloud_bottom, int32_t cloud_top, int32_t tile_size, int32_t tile_count,
               int32_t tile_repeat, const char* texture_name, int32_t drift_x, int32_t drift_z) {
    if (cloud_bottom != 0) sky_settings.cloud_bottom = cloud_bottom;
    if (cloud_top != 0) sky_settings.cloud_top = cloud_top;
    if (tile_size != 0) sky_settings.tile_size = tile_size;
    if (tile_count != 0) sky_settings.tile_count = tile_count;
    apply_tile_repeat(tile_repeat);
    sky_settings.drift_x = drift_x;
    sky_settings.drift_z = drift_z;
    sky_state.sky_matrix = identity_matrix;

    // A record the layers already use is reloaded in place.
    sky_state.sky_texture = load_sky_texture_record(sky_state.sky_texture, texture_name, SKY_TEXTURE_FLAGS,
                                                    sky_settings.tile_repeat,
                                                    "Could not load / create %s sky texture file");
    sky_state.texture_loaded = true;
    // The texture stays loaded here, but no layers or instances are made and set_up keeps its
    // value.
    if (sky_settings.tile_count < 1 || sky_settings.tile_size < 1) return;

    if (sky_state.lower_layer == nullptr) sky_state.lower_layer = build_layer(lower_kind, sky_state.sky_texture);
    if (sky_state.upper_layer == nullptr) {
        // The choice is made once, when the layer is built: load_skytop_texture has to come before
        // that for the upper layer to use its record.
        ShapeTextureRecord* top = sky_state.skytop_texture != nullptr ? sky_state.skytop_texture : sky_state.sky_texture;
        sky_state.upper_layer = build_layer(upper_kind, top);
    }
    add_layer_instances();
    sky_state.set_up = true;
}

void load_skytop_texture(const char* texture_name) {
    sky_state.skytop_texture =
        load_sky_texture_record(sky_state.skytop_texture, texture_name, SKY_TEXTURE_FLAGS, sky_settings.tile_repeat,
                                "Could not load / create %s sky texture file");
}

// Switching off clears only the flag and leaves the other values; switching on replaces them all.
// The limit is stored as given and clamped where cloud_vertex_light uses it.
void set_sky_fog(uint32_t colour, int32_t near_distance, int32_t far_distance, int32_t limit, int on) {
    if (on == 0) {
        sky_state.sky_fog.on = false;
        return;
    }
    sky_state.sky_fog = {true, colour, near_distance, far_distance, limit};
}

// Instances go before the shapes they draw, and shapes before the texture records their polygons
// point to. With remove_instances 0 the view elements are not touched, only forgotten.
// sky_settings keeps its values for the next set-up.
void free_sky(int remove_instances) {
    if (sky_state.lower_layer != nullptr) {
        if (remove_instances != 0) remove_layer_instances();
        free_sky_shape(sky_state.lower_layer);
        free_sky_shape(sky_state.upper_layer);
        sky_state.lower_layer = nullptr;
        sky_state.upper_layer = nullptr;
    }
    free_sky_texture_record(sky_state.sky_texture);
    free_sky_texture_record(sky_state.skytop_texture);
    // Nothing the freed layers and textures were part of may be used again
    // before the next set-up.
    sky_state.lower_instance = nullptr;
    sky_state.upper_instance = nullptr;
    sky_state.blending = false;
    sky_state.inside_cloud = false;
    sky_state.set_up = false;
    sky_state.texture_loaded = false;
}

// Lights with the normal reversed, so the lower layer's downward -4096 counts as +4096, as if it
// faced up. With sky fog on, the three fog distances and limits are swapped in for this one call
// and put back, because other elements share fog_state.
void cloud_vertex_light(ViewPoint* point, const Vector& normal, DriverVertex* vertex) {
    VertexLightRoutine routine = vertex_lighting.vertex_routine != nullptr ? vertex_lighting.vertex_routine : light_vertex;
    const Vector reversed = {-normal.x, -normal.y, -normal.z};
    if (!sky_state.sky_fog.on) {
        routine(point, reversed, vertex);
        return;
    }
    const FogState kept = fog_state;
    fog_state.near_distance = sky_state.sky_fog.near_distance;
    fog_state.far_distance = sky_state.sky_fog.far_distance;
    fog_state.limit = std::clamp(sky_state.sky_fog.limit, 0, 255);
    routine(point, reversed, vertex);
    fog_state.near_distance = kept.near_distance;
    fog_state.far_distance = kept.far_distance;
    fog_state.limit = kept.limit;
}

// Swaps only the fog colour, around the whole draw. It is held both in fog_state and in the
// driver, so both are set before and both restored after; otherwise later elements would be fogged
// in the sky's colour.
int cloud_draw(ViewElement* element, int32_t depth, int32_t radius) {
    if (!sky_state.sky_fog.on) return draw_shape_instance(element, depth, radius);
    const uint32_t kept = fog_state.colour;
    fog_state.colour = sky_state.sky_fog.colour;
    graphics_ops.set_render_state(RENDER_STATE_FOG_COLOUR, static_cast<int>(fog_state.colour));
    const int result = draw_shape_instance(element, depth, radius);
    fog_state.colour = kept;
    graphics_ops.set_render_state(RENDER_STATE_FOG_COLOUR, static_cast<int>(kept));
    return result;
}
