// The demo's 3D scene, made in code: a 2 m crate whose faces have keyed
// holes, whose right face is translucent and whose upper corners tint it,
// standing on a chequered floor; and the viewer's walk past the crate, so
// that its side and the floor cross the near plane. Shared by the demo3d program and the rasteriser
// benchmark, which both set up the graphics system first.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/shape_types.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"

namespace demo3d {

inline constexpr int32_t METRE = 1024;  // world units
inline constexpr int32_t CRATE_HALF = METRE;
inline constexpr int32_t CRATE_Z = 6 * METRE;
inline constexpr int TEXTURE_SIDE = 64;
inline constexpr int TEXTURE_LEVELS = 2;  // extra mip levels
inline constexpr int FLOOR_CELLS = 4;     // per side
// The distance (world units) up to which level 0 is used: where a crate
// texel (2 m / 64) still covers a pixel at zoom 2 on a 640-wide screen.
inline constexpr int32_t CRATE_TEXEL_SIZE = 16 * METRE;
inline constexpr int32_t VIEWER_X = 2 * METRE;  // the walk passes the crate on its right
inline constexpr int32_t VIEWER_TURN = 12000;   // heading at the end of the walk
inline constexpr int32_t FLOOR_CELL = 8 * METRE;

// Everything the view's elements refer to; lives as long as the scene.
struct CrateScene {
    sSurface* crate_texture = nullptr;
    sSurface* glass_texture = nullptr;
    sSurface* floor_texture = nullptr;
    std::vector<Vector> crate_points;
    std::vector<Vector> floor_points;
    std::vector<std::array<int32_t, 4>> indices;
    std::vector<ShapeTextureRecord> textures;
    std::vector<ShapePolygon> polygons;
    std::vector<ShapePolygon*> crate_polygons;
    std::vector<ShapePolygon*> floor_polygons;
    ViewShape crate{};
    ViewShape floor{};
    // A red byte of 252 or more selects a translucency mode (253: average).
    sColour opaque = {200, 200, 200, 255};
    sColour translucent = {200, 200, 253, 255};
};

// Texels of a level, written through a lock so the surface's own pixel
// format stores them; alpha 0 makes a transparent texel.
template <class Pattern>
inline void paint_texture(sSurface* texture, Pattern pattern) {
    for (int level = 0; level <= texture->mip_levels; ++level) {
        sSurfaceLock lock{};
        lock.flags = LOCK_WRITE | LOCK_WHOLE_LEVEL;
        lock.mip_level = level;
        if (!lock_surface(texture, &lock)) continue;
        std::vector<sColour> row(static_cast<size_t>(lock.width));
        for (int y = 0; y < lock.height; ++y) {
            for (int x = 0; x < lock.width; ++x) {
                // Every level shows the pattern of level 0 at its own scale.
                row[static_cast<size_t>(x)] = pattern(x << level, y << level);
            }
            lock.rows.put_rgba_row(&lock, 0, y, lock.width, row.data());
        }
        unlock_surface(&lock);
    }
}

// Planks with a dark frame and a brace; knot holes are transparent.
inline sColour crate_texel(int x, int y) {
    const bool frame = x < 5 || y < 5 || x >= TEXTURE_SIDE - 5 || y >= TEXTURE_SIDE - 5;
    const bool brace = std::abs(x - y) < 4;
    const bool seam = y % 16 == 0;
    const int dx1 = x - 20, dy1 = y - 40, dx2 = x - 46, dy2 = y - 22;
    if (!frame && !brace && (dx1 * dx1 + dy1 * dy1 < 30 || dx2 * dx2 + dy2 * dy2 < 20)) return {0, 0, 0, 0};
    if (frame || brace) return {30, 60, 100, 255};
    const uint8_t grain = static_cast<uint8_t>(((x * 7 + y * 3) & 15) * 3);
    if (seam) return {20, 50, 90, 255};
    return {static_cast<uint8_t>(50 + grain), static_cast<uint8_t>(110 + grain),
            static_cast<uint8_t>(170 + grain), 255};
}

inline sColour glass_texel(int x, int y) {
    const bool frame = x < 4 || y < 4 || x >= TEXTURE_SIDE - 4 || y >= TEXTURE_SIDE - 4;
    if (frame) return {240, 240, 240, 255};
    return {230, static_cast<uint8_t>(150 + (y & 31)), 90, 255};
}

inline sColour floor_texel(int x, int y) {
    const bool dark = ((x / 8) + (y / 8)) % 2 == 1;
    return dark ? sColour{60, 90, 60, 255} : sColour{150, 190, 150, 255};
}

// Lights nothing: each vertex takes its point's own colour and asks for the
// texture to be tinted by it.
inline void tint_by_point_colour(ViewPoint* point, const Vector&, DriverVertex* vertex) {
    vertex->colour = point->colour;
    vertex->flags |= VERTEX_TINTED;
}

inline void add_face(CrateScene& s, std::vector<ShapePolygon*>& into, std::array<int32_t, 4> corners,
                     Vector normal, sSurface* texture, const sColour* colour, int32_t repeat) {
    const int32_t r = repeat << 16;
    s.indices.push_back(corners);
    s.textures.push_back({texture, {{{0, 0}, {r, 0}, {r, r}, {0, r}}}});
    ShapePolygon p{};
    p.colour = colour;
    p.point_count = 4;
    p.normal = normal;
    s.polygons.push_back(p);
    into.push_back(nullptr);  // filled once the vectors stop growing
}

inline void link_polygons(CrateScene& s) {
    size_t k = 0;
    for (std::vector<ShapePolygon*>* list : {&s.crate_polygons, &s.floor_polygons}) {
        for (ShapePolygon*& p : *list) {
            s.polygons[k].point_indices = s.indices[k].data();
            s.polygons[k].texture = &s.textures[k];
            p = &s.polygons[k];
            ++k;
        }
    }
}

inline ViewShape make_shape(std::vector<Vector>& points, std::vector<ShapePolygon*>& polygons, int32_t radius,
                            Vector low, Vector high) {
    ViewShape shape{};
    shape.point_count = static_cast<int32_t>(points.size());
    shape.points = points.data();
    shape.polygon_count = static_cast<int32_t>(polygons.size());
    shape.polygons = polygons.data();
    shape.bounds_min = low;
    shape.bounds_max = high;
    shape.shift = 0;
    shape.radius = radius;
    return shape;
}

// Textures and view elements of the scene; the graphics system is set up.
inline void build_crate_scene(CrateScene& s) {
    s.crate_texture = create_surface(SURFACE_TEXTURE | SURFACE_ALPHA, TEXTURE_SIDE, TEXTURE_SIDE,
                                     TEXTURE_LEVELS, CRATE_TEXEL_SIZE, nullptr, nullptr);
    s.glass_texture = create_surface(SURFACE_TEXTURE, TEXTURE_SIDE, TEXTURE_SIDE, TEXTURE_LEVELS,
                                     CRATE_TEXEL_SIZE, nullptr, nullptr);
    s.floor_texture = create_surface(SURFACE_TEXTURE, TEXTURE_SIDE, TEXTURE_SIDE, TEXTURE_LEVELS,
                                     2 * CRATE_TEXEL_SIZE, nullptr, nullptr);
    paint_texture(s.crate_texture, crate_texel);
    paint_texture(s.glass_texture, glass_texel);
    paint_texture(s.floor_texture, floor_texel);

    // Corners 0-3 on the floor, 4-7 on top; x right, y up, z away.
    const int32_t h = CRATE_HALF;
    s.crate_points = {{-h, 0, -h},     {h, 0, -h},     {h, 0, h},     {-h, 0, h},
                      {-h, 2 * h, -h}, {h, 2 * h, -h}, {h, 2 * h, h}, {-h, 2 * h, h}};
    const sColour* o = &s.opaque;
    add_face(s, s.crate_polygons, {4, 5, 1, 0}, {0, 0, -4096}, s.crate_texture, o, 1);              // front
    add_face(s, s.crate_polygons, {6, 7, 3, 2}, {0, 0, 4096}, s.crate_texture, o, 1);               // back
    add_face(s, s.crate_polygons, {7, 4, 0, 3}, {-4096, 0, 0}, s.crate_texture, o, 1);              // left
    add_face(s, s.crate_polygons, {5, 6, 2, 1}, {4096, 0, 0}, s.glass_texture, &s.translucent, 1);  // right
    add_face(s, s.crate_polygons, {7, 6, 5, 4}, {0, 4096, 0}, s.crate_texture, o, 1);               // top

    // A grid of floor cells, each texture repeated twice across.
    const int n = FLOOR_CELLS;
    const int32_t half = n * FLOOR_CELL / 2;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            s.floor_points.push_back({i * FLOOR_CELL - half, 0, j * FLOOR_CELL - half});
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int32_t a = j * (n + 1) + i;
            add_face(s, s.floor_polygons, {a + n + 1, a + n + 2, a + 1, a}, {0, 4096, 0}, s.floor_texture, o,
                     2);
        }
    }
    link_polygons(s);

    s.crate = make_shape(s.crate_points, s.crate_polygons, 1774 * h / METRE, {-h, 0, -h}, {h, 2 * h, h});
    s.floor =
        make_shape(s.floor_points, s.floor_polygons, half * 1415 / 1000, {-half, 0, -half}, {half, 0, half});

    Matrix turn = identity_matrix;
    matrix_from_angles(&turn, {0, 6000, 0});
    ViewElement* crate = new_polygon_group(&s.crate, {0, 0, CRATE_Z}, &turn, 1, 1);
    // The floor is not lit: its texture is drawn as it is.
    view_state.next_element_flags = ELEMENT_UNLIT;
    new_polygon_group(&s.floor, {0, 0, CRATE_Z}, nullptr, 2, 0);
    if (crate == nullptr) return;
    // The crate's upper corners tint it warm, the lower ones leave it be.
    const std::array<sColour, 8> tints = {{{255, 255, 255, 255},
                                           {255, 255, 255, 255},
                                           {255, 255, 255, 255},
                                           {255, 255, 255, 255},
                                           {60, 160, 255, 255},
                                           {120, 255, 255, 255},
                                           {60, 160, 255, 255},
                                           {120, 255, 255, 255}}};
    for (size_t i = 0; i < tints.size(); ++i) {
        ViewPoint* p = crate->instance->point_table[i];
        if (p != nullptr) p->colour = tints[i];
    }
    for (ListNode* n2 = crate->instance->children->next; n2 != crate->instance->children; n2 = n2->next)
        reinterpret_cast<ViewElement*>(n2->item)->vertex_light = tint_by_point_colour;
}

// Frame i of `frames`: the viewer walks at eye height from 10 m before the
// crate to beside it, turning toward it, so that at the end the crate's
// side and the floor reach behind the near plane.
inline void place_viewer(int frame, int frames) {
    const int32_t last = frames > 1 ? frames - 1 : 1;
    const int32_t z = -4 * METRE + 10 * METRE * frame / last;
    Matrix m = identity_matrix;
    matrix_from_angles(&m, {400, VIEWER_TURN * frame / last, 0});
    move_viewer({VIEWER_X, METRE + METRE / 2, z}, &m);
}

// Clears the view to the sky and draws it; the frame is left unpresented.
inline void draw_crate_frame() {
    const sColour sky = {230, 190, 150, 255};
    set_view_background(1, &sky);
    draw_view(nullptr, nullptr);
}

}  // namespace demo3d
