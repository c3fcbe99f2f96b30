// The cloud deck each frame: drift, placement and texture scroll of the
// layers, and the blending of fog, sky-fog and horizon colours towards the
// cloud colour within the blend band around the deck.
#include <algorithm>
#include <cstdlib>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view.h"

namespace {

constexpr int64_t B = SKY_BLEND_BAND;

// The width of one texture tile: a tile spans its texture repeat times.
int64_t texture_tile() {
    const auto t = static_cast<uint32_t>(sky_settings.tile_size);
    const auto r = static_cast<uint32_t>(std::max(sky_settings.tile_repeat, 1));
    return std::max<int64_t>(t / r, 1);
}

// Each offset jumps to the other end at half a texture tile, then drifts.
void drift(int32_t& offset, int32_t rate, int64_t h) {
    if (offset >= h) {
        offset = static_cast<int32_t>(-h);
    } else if (offset <= -h) {
        offset = static_cast<int32_t>(h);
    }
    offset = view_saturate(offset + ((int64_t{frame_ms} * rate) >> 3));
}

// The texture coordinate (65536 per texture tile) of position l on a
// texture tile of width c. A tile narrower than 4096 units is scaled
// directly rather than through its 4096ths, which would be 0.
int32_t scroll_coordinate(int64_t l, int64_t c) {
    int64_t q = l / c;
    if (l < 0) q -= 1;
    const int64_t f = l - q * c;
    if ((c >> 12) == 0) return view_saturate((f << 16) / c);
    return view_saturate((f / (c >> 12)) << 4);
}

void give_pairs(ViewElement* instance, const ShapeTextureRecord& record) {
    if (instance == nullptr) return;
    for (GPolygon* p = instance->instance->polygons; p != nullptr; p = p->next) p->uv = record.uv;
}

ShapeTextureRecord* upper_texture() {
    return sky_state.skytop_texture != nullptr ? sky_state.skytop_texture : sky_state.sky_texture;
}

// Returns where the layers go across (x, z).
std::array<int64_t, 2> place_texture(const Vector& v) {
    const int64_t c = texture_tile(), h = c >> 1;
    if (!sky_settings.scroll) {
        const auto whole = [&](int64_t p, int32_t offset) {
            return ((p < 0 ? p - h : p + h) / c) * sky_settings.tile_size + offset;
        };
        return {whole(v.x, sky_state.drift_offset_x), whole(v.z, sky_state.drift_offset_z)};
    }
    const int32_t u = scroll_coordinate(int64_t{v.x} - sky_state.drift_offset_x, c);
    const int32_t w = scroll_coordinate(int64_t{v.z} - sky_state.drift_offset_z, c);
    const int32_t r = sky_settings.tile_repeat << 16;
    if (v.y < sky_settings.cloud_top) {
        sky_state.sky_texture->uv = {{{u, w}, {u + r, w}, {u + r, w + r}, {u, w + r}}};
        give_pairs(sky_state.lower_instance, *sky_state.sky_texture);
    } else {
        ShapeTextureRecord* top = upper_texture();
        top->uv = {{{u + r, w}, {u, w}, {u, w + r}, {u + r, w + r}}};
        give_pairs(sky_state.upper_instance, *top);
    }
    return {v.x, v.z};
}

// One texel of the lower or upper texture, over the viewer: the first pair
// (moved half a tile for an odd deck, which is centred) picks it.
bool sample_texture(bool upper, uint32_t& texel) {
    const ShapeTextureRecord* record = upper ? upper_texture() : sky_state.sky_texture;
    if (record == nullptr || record->surface == nullptr) return false;
    sSurface* surface = record->surface;
    int64_t u = record->uv[0].u, v = record->uv[0].v;
    if (sky_settings.tile_count % 2 != 0) {
        u += int64_t{sky_settings.tile_repeat} * 32768;
        v += int64_t{sky_settings.tile_repeat} * 32768;
    }
    const auto x = static_cast<int>(((u & 0xFFFF) * surface->width) >> 16);
    const auto y = static_cast<int>(((v & 0xFFFF) * surface->height) >> 16);
    sSurfaceLock lock{};
    lock.flags = LOCK_READ | LOCK_WHOLE_LEVEL;
    if (!lock_surface(surface, &lock)) return false;
    bool read = false;
    if (lock.rows.get_rgba_row != nullptr && x < lock.width && y < lock.height) {
        sColour c{};
        lock.rows.get_rgba_row(&lock, x, y, 1, &c);
        texel = sky_pack(c);
        read = true;
    }
    unlock_surface(&lock);
    return read;
}

// The cloud colour from a texel over the viewer, shaded by the sun; a
// failed read leaves it as it was.
void take_cloud_colour(bool upper) {
    uint32_t texel = 0;
    if (!sample_texture(upper, texel)) return;
    sColour c = sky_unpack(texel);
    shade_by_sun(&c);
    sky_settings.cloud_colour = sky_pack(c);
}

// How much of the upper texture's texel over the viewer is cloud, 0..255.
int64_t upper_cover() {
    uint32_t texel = 0;
    if (sample_texture(true, texel)) sky_state.last_upper_texel = texel;
    const sSurface* s = upper_texture() != nullptr ? upper_texture()->surface : nullptr;
    const bool alpha = s != nullptr && (s->flags & SURFACE_ALPHA) != 0;
    return alpha ? (sky_state.last_upper_texel >> 24) : ((sky_state.last_upper_texel >> 16) & 0xFF);
}

void save_clear_sky() {
    ClearSkyState& s = sky_state.saved;
    s.horizon_colours = horizon_state.colours;
    s.sky_fog_colour = sky_state.sky_fog.colour;
    s.fog_colour = fog_state.colour;
    s.fog_near = fog_state.near_distance;
    s.fog_far = fog_state.far_distance;
    s.fog_limit = fog_state.limit;
    s.horizon_flags = horizon_state.flags;
    s.sky_fog_on = sky_state.sky_fog.on;
}

void restore_clear_sky() {
    const ClearSkyState& s = sky_state.saved;
    sky_state.blending = false;
    horizon_state.colours = s.horizon_colours;
    horizon_state.flags = s.horizon_flags;
    sky_state.inside_cloud = false;
    build_horizon_colour_table();
    set_fog(SKY_FOG_KIND, s.fog_colour, s.fog_near, s.fog_far, s.fog_limit);
    sky_state.sky_fog.on = s.sky_fog_on;
    set_ground_enabled(1);
}

bool deck_transparent() {
    const ShapeTextureRecord* top = upper_texture();
    return (graphics_state.wanted_render_flags & RENDER_FLAG_TRANSPARENT_TEXTURES) != 0 && top != nullptr &&
           top->surface != nullptr && (top->surface->flags & SURFACE_TRANSPARENCY_MASK) != 0;
}

// Entering and leaving the deck: returns the distance below the cloud
// bottom to blend by (10 inside it).
int64_t cross_cloud_bottom(int64_t d, bool transparent) {
    if (d < 0) {
        if (!sky_state.inside_cloud) {
            sky_state.inside_cloud = true;
            horizon_state.flags &= ~(transparent ? 0xFu : 0x2Fu);
            reset_horizon_polys();
        }
        if (!transparent) set_ground_enabled(0);
        return 10;
    }
    if (sky_state.inside_cloud) {
        sky_state.inside_cloud = false;
        horizon_state.flags = sky_state.saved.horizon_flags;
        if (!transparent) set_ground_enabled(1);
    }
    return d;
}

// Green and blue always, red while the sky fog is on.
uint32_t blend_sky_fog(uint32_t from, int64_t f) {
    const uint32_t blended = sky_blend(from, sky_settings.cloud_colour, f, B);
    const uint32_t red_from = sky_state.sky_fog.on ? blended : sky_state.sky_fog.colour;
    return (blended & 0xFF00FFFFu) | (red_from & 0x00FF0000u);
}

void set_blended_fog(uint32_t colour, int64_t distance) {
    const ClearSkyState& s = sky_state.saved;
    const auto scale = [&](int32_t saved) {
        return view_saturate(int64_t{static_cast<uint32_t>(saved) / static_cast<uint32_t>(B)} * distance);
    };
    build_horizon_colour_table();
    set_fog(SKY_FOG_KIND, colour, scale(s.fog_near), scale(s.fog_far), 0);
}

uint32_t fog_colour_towards_cloud(int64_t f) {
    return (sky_blend(sky_state.saved.fog_colour, sky_settings.cloud_colour, f, B) & 0x00FFFFFFu) |
           (SKY_FOG_ALPHA << 24);
}

void blend_below_top(const Vector& v, int64_t d) {
    d = std::min<int64_t>(d + (int64_t{std::abs((v.z & 255) - 136)} << 7), B);
    take_cloud_colour(false);
    d = std::max<int64_t>(B - (((B - d) * upper_cover()) >> 8), 0);
    const int64_t f = B - d;
    const uint32_t fog = fog_colour_towards_cloud(f);
    sky_state.sky_fog.colour = blend_sky_fog(sky_state.saved.sky_fog_colour, f);
    for (size_t i = 0; i < 3; ++i) {
        horizon_state.colours[i] = sky_state.inside_cloud
                                       ? fog
                                       : sky_blend(sky_state.saved.horizon_colours[i], sky_settings.cloud_colour, f, B);
    }
    set_blended_fog(fog, d);
}

void blend_above_top(int64_t e, bool transparent) {
    const uint32_t horizon_above = sky_settings.above_cloud_horizon_colour;
    const uint32_t sky_above = sky_settings.above_cloud_sky_colour;
    if (e >= B) {
        if (!transparent) horizon_state.colours[1] = horizon_state.colours[2] = horizon_above;
        horizon_state.colours[0] = sky_above;
        build_horizon_colour_table();
        sky_state.sky_fog.colour = horizon_above;
        sky_state.sky_fog.on = sky_state.saved.sky_fog_on;
        return;
    }
    take_cloud_colour(true);
    e = std::max<int64_t>(B - ((upper_cover() * (B - e)) >> 8), 0);
    const int64_t f = B - e;
    sky_state.sky_fog.on = sky_state.saved.sky_fog_on;
    sky_state.sky_fog.colour = blend_sky_fog(horizon_above, f);
    horizon_state.colours[0] = sky_blend(sky_above, sky_settings.cloud_colour, f, B);
    const uint32_t fog = fog_colour_towards_cloud(f);
    for (size_t i = 1; i < 3; ++i) {
        const uint32_t from = transparent ? sky_state.saved.horizon_colours[i] : horizon_above;
        horizon_state.colours[i] = sky_blend(from, sky_settings.cloud_colour, f, B);
    }
    set_blended_fog(fog, e);
}

// The layers' polygons are drawn in the current cloud colour.
void paint_layers() {
    sColour c = sky_unpack(sky_settings.cloud_colour);
    c.alpha = 255;
    c.red = std::min<uint8_t>(c.red, 251);  // 252 and up select translucency modes
    if (!coloured_lighting()) c.blue = std::max({c.blue, c.green, c.red});
    sky_state.cloud_colour = c;
    for (ViewElement* e : {sky_state.lower_instance, sky_state.upper_instance}) {
        if (e == nullptr) continue;
        for (GPolygon* p = e->instance->polygons; p != nullptr; p = p->next) p->colour = c;
    }
}

void blend_colours(const Vector& v) {
    const int64_t d0 = int64_t{sky_settings.cloud_bottom} - v.y;
    const int64_t e = int64_t{v.y} - sky_settings.cloud_top;
    if (d0 >= B) {
        if (sky_state.blending) {
            restore_clear_sky();
        } else {
            save_clear_sky();
        }
        return;
    }
    sky_state.blending = true;
    const bool transparent = deck_transparent();
    const int64_t d = cross_cloud_bottom(d0, transparent);
    if (e < 0) {
        blend_below_top(v, d);
    } else {
        blend_above_top(e, transparent);
    }
    paint_layers();
}

}  // namespace

void update_sky(const Vector& viewer) {
    if (!sky_state.texture_loaded || !sky_state.set_up || sky_state.sky_texture == nullptr) return;
    const int64_t h = texture_tile() >> 1;
    drift(sky_state.drift_offset_x, sky_settings.drift_x, h);
    drift(sky_state.drift_offset_z, sky_settings.drift_z, h);

    const std::array<int64_t, 2> at = place_texture(viewer);
    const int32_t x = view_saturate(at[0]), z = view_saturate(at[1]);
    move_view_element(sky_state.lower_instance, {x, sky_settings.cloud_bottom, z}, &sky_state.sky_matrix);
    move_view_element(sky_state.upper_instance, {x, sky_settings.cloud_top, z}, &sky_state.sky_matrix);
    blend_colours(viewer);
}
