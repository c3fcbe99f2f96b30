// The sky demo's scene, made in code: a crate whose lid and beacon the
// crate's animation file moves, a plain floor that the sky may switch off,
// and the viewer's and the sun's path over the frames.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/scene/animation.h"
#include "dunmoss/scene/shape_types.h"
#include "dunmoss/scene/view.h"
#include "tools/demo3d/crate_scene.h"

namespace demosky {

// Builds the crate and the floor as plain arrays inside one Scene and supplies the camera poses
// for a run. Polygons point at the Scene's index arrays, texture records and colours, and each
// geometry points at its points and polygon table. A built Scene must therefore stay in place,
// uncopied, while the engine draws from it, and each builder runs once per Scene because it
// appends. frames_of and looking need no Scene: one picks the poses, the other turns a pose's
// angle into a viewer matrix.
inline constexpr int32_t METRE = 1024;
inline constexpr int32_t H = METRE;  // half the crate's side
inline constexpr int32_t CLOUD_BOTTOM = 260 * METRE;
inline constexpr int32_t CLOUD_TOP = 300 * METRE;
inline constexpr int32_t SKY_TILE = 200 * METRE;
inline constexpr int32_t SKY_TILES = 10;
inline constexpr int32_t SKY_REPEAT = 2;
inline constexpr int32_t SUN_SIZE = 40 * METRE;
inline constexpr int32_t SUN_DISTANCE = 600 * METRE;
inline constexpr int32_t FLOOR_CELL = 25 * METRE;
inline constexpr int FLOOR_CELLS = 8;

// One view of the walk: where the viewer is, how far it looks up (angle
// units), how high the sun stands, and the animation time (tenths).
struct Frame {
    int32_t y;
    int32_t z;
    int32_t look_up;
    int32_t sun_pitch;
    int32_t animation_time;
};

// The frames of the demo: at the crate while its lid opens, then climbing
// from below the deck, through it, to above it while the sun sets.
inline std::vector<Frame> frames_of(int count) {
    const std::array<Frame, 8> path = {{{2253, -7 * METRE, -1200, 3500, 0},
                                        {2253, -7 * METRE, -1200, 2800, 30},
                                        {2253, -7 * METRE, -1200, 2100, 60},
                                        {2253, -7 * METRE, -1200, 1400, 100},
                                        {100 * METRE, -40 * METRE, 0, 700, 130},
                                        {275 * METRE, -40 * METRE, 0, 250, 160},
                                        {330 * METRE, -40 * METRE, -1500, -150, 180},
                                        {520 * METRE, -40 * METRE, -2500, -1000, 195}}};
    std::vector<Frame> out;
    for (int i = 0; i < count; ++i) {
        // Spreads the frames evenly over the eight poses: a count of 8 gives each once, 4 gives
        // poses 0, 2, 4 and 6, and 64 repeats each eight times. As i stays below count, the index
        // stays below 8.
        out.push_back(path[static_cast<size_t>(i * static_cast<int>(path.size()) / count)]);
    }
    return out;
}

struct Scene {
    sSurface* crate_texture = nullptr;
    sSurface* beacon_texture = nullptr;
    sSurface* floor_texture = nullptr;
    ShapeTextureRecord floor_record{};
    std::vector<Vector> crate_points;
    std::vector<std::array<int32_t, 4>> crate_indices;
    std::vector<ShapeTextureRecord> crate_textures;
    std::vector<ShapePolygon> crate_polygons;
    std::vector<ShapePolygon*> crate_table;
    ViewShape crate_geometry{};
    ShapeLOD crate{};
    ViewElement* crate_element = nullptr;
    AnimationNode* animation = nullptr;

    std::vector<Vector> floor_points;
    std::vector<std::array<int32_t, 4>> floor_indices;
    std::vector<ShapePolygon> floor_polygons;
    std::vector<ShapePolygon*> floor_table;
    ViewShape floor_geometry{};

    sColour wood = {200, 200, 200, 255};
    sColour beacon = {40, 40, 230, 255};
    std::array<sColour, 2> grass = {{{70, 140, 80, 255}, {60, 120, 70, 255}}};
};

struct FaceSpec {
    std::array<int32_t, 4> corners;
    Vector normal;
    bool textured;
};

// Points 0-7 the open box, 8-11 the lid, 12-15 the beacon, in the runs the
// animation file's nodes own.
inline void build_crate(Scene& s) {
    s.crate_texture = create_surface(SURFACE_TEXTURE | SURFACE_ALPHA, demo3d::TEXTURE_SIDE, demo3d::TEXTURE_SIDE,
                                     demo3d::TEXTURE_LEVELS, demo3d::CRATE_TEXEL_SIZE, nullptr, nullptr);
    demo3d::paint_texture(s.crate_texture, demo3d::crate_texel);
    s.beacon_texture = create_surface(SURFACE_TEXTURE, demo3d::TEXTURE_SIDE, demo3d::TEXTURE_SIDE,
                                      demo3d::TEXTURE_LEVELS, demo3d::CRATE_TEXEL_SIZE, nullptr, nullptr);
    demo3d::paint_texture(s.beacon_texture, demo3d::glass_texel);
    // The lid's points start where the rim's points 4-7 are but are separate entries, so the lid
    // can move without dragging the walls along. The beacon is an upright quad at z = 0, from 2.5
    // to 3 m up.
    s.crate_points = {{-H, 0, -H},     {H, 0, -H},     {H, 0, H},     {-H, 0, H},
                      {-H, 2 * H, -H}, {H, 2 * H, -H}, {H, 2 * H, H}, {-H, 2 * H, H},
                      {-H, 2 * H, -H}, {H, 2 * H, -H}, {H, 2 * H, H}, {-H, 2 * H, H},
                      {-H / 4, 2 * H + H / 2, 0}, {-H / 4, 3 * H, 0}, {H / 4, 3 * H, 0}, {H / 4, 2 * H + H / 2, 0}};
    // Four outer walls, then the lid twice with opposite corner order and normal, giving it a face
    // on both sides once open, then the beacon facing -z, where the viewer stands. Each normal has
    // length 4096.
    const std::array<FaceSpec, 7> faces = {{{{4, 5, 1, 0}, {0, 0, -4096}, true},
                                            {{6, 7, 3, 2}, {0, 0, 4096}, true},
                                            {{7, 4, 0, 3}, {-4096, 0, 0}, true},
                                            {{5, 6, 2, 1}, {4096, 0, 0}, true},
                                            {{11, 10, 9, 8}, {0, 4096, 0}, true},
                                            {{8, 9, 10, 11}, {0, -4096, 0}, true},
                                            {{13, 14, 15, 12}, {0, 0, -4096}, false}}};
    // The polygons keep raw pointers to elements of these vectors. Reserving room for all seven
    // faces stops push_back from reallocating, which would leave the pointers of earlier polygons
    // dangling.
    s.crate_indices.reserve(faces.size());
    s.crate_textures.reserve(faces.size());
    s.crate_polygons.reserve(faces.size());
    for (const FaceSpec& f : faces) {
        s.crate_indices.push_back(f.corners);
        s.crate_textures.push_back({f.textured ? s.crate_texture : s.beacon_texture,
                                    {{{0, 0}, {65536, 0}, {65536, 65536}, {0, 65536}}}});
        ShapePolygon p{};
        p.colour = f.textured ? &s.wood : &s.beacon;
        p.point_count = 4;
        p.point_indices = s.crate_indices.back().data();
        p.normal = f.normal;
        p.texture = &s.crate_textures.back();
        s.crate_polygons.push_back(p);
    }
    for (ShapePolygon& p : s.crate_polygons) s.crate_table.push_back(&p);
    // The upper bound is 3 * H high to take in the beacon. At rest no point is much more than 3 *
    // H from the origin, so 5 * H leaves room for points the animation moves.
    s.crate_geometry = {static_cast<int32_t>(s.crate_points.size()), s.crate_points.data(),
                        static_cast<int32_t>(s.crate_table.size()), s.crate_table.data(), s.crate_texture,
                        {-H, 0, -H}, {H, 3 * H, H}, 0, 5 * H};
    s.crate.geometry = &s.crate_geometry;
    // The farthest pose is about 522 m from the crate, so this single detail level covers the
    // whole path.
    s.crate.range = 1000 * METRE;
    std::snprintf(s.crate.name, sizeof s.crate.name, "crate");
}

// A chequered floor of plain cells around the crate, the ground the sky
// switches off inside an opaque deck.
inline void build_floor(Scene& s) {
    s.floor_texture = create_surface(SURFACE_TEXTURE, demo3d::TEXTURE_SIDE, demo3d::TEXTURE_SIDE,
                                     demo3d::TEXTURE_LEVELS, 2 * demo3d::CRATE_TEXEL_SIZE, nullptr, nullptr);
    demo3d::paint_texture(s.floor_texture, demo3d::floor_texel);
    s.floor_record = {s.floor_texture, {{{0, 0}, {4 * 65536, 0}, {4 * 65536, 4 * 65536}, {0, 4 * 65536}}}};
    const int n = FLOOR_CELLS;
    // Eight cells of 25 m make half 100 m, which centres the floor on the crate. The point loops
    // include n, since 8 cells need 9 points a side, 81 in all.
    const int32_t half = n * FLOOR_CELL / 2;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) s.floor_points.push_back({i * FLOOR_CELL - half, 0, j * FLOOR_CELL - half});
    s.floor_indices.reserve(static_cast<size_t>(n * n));
    s.floor_polygons.reserve(static_cast<size_t>(n * n));
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // Points lie row by row, n + 1 to a row, so a is the cell's corner at the lowest x and
            // z, and a + n + 1 is the next one along z. Cell (0, 0) gets 9, 10, 1, 0.
            const int32_t a = j * (n + 1) + i;
            s.floor_indices.push_back({a + n + 1, a + n + 2, a + 1, a});
            ShapePolygon p{};
            p.colour = &s.grass[static_cast<size_t>((i + j) % 2)];
            p.point_count = 4;
            p.point_indices = s.floor_indices.back().data();
            p.normal = {0, 4096, 0};
            p.texture = &s.floor_record;
            s.floor_polygons.push_back(p);
        }
    }
    for (ShapePolygon& p : s.floor_polygons) s.floor_table.push_back(&p);
    // 1415 / 1000 is the square root of 2 rounded up: a half of 102400 gives 144896, just over the
    // true centre-to-corner distance of about 144815.
    s.floor_geometry = {static_cast<int32_t>(s.floor_points.size()), s.floor_points.data(),
                        static_cast<int32_t>(s.floor_table.size()), s.floor_table.data(), nullptr,
                        {-half, 0, -half}, {half, 0, half}, 0, half * 1415 / 1000};
}

// The viewer's matrix looking along +z, tipped up by the angle.
inline Matrix looking(int32_t up) {
    Matrix m = identity_matrix;
    matrix_from_angles(&m, {up, 0, 0});
    // m.m[7] is the vertical part of the forward axis. If its sign disagrees with the angle's, the
    // angle is negated, so positive looks up and negative down whichever way matrix_from_angles
    // turns. An angle of -1200 thus tips the view down at the crate.
    if ((up > 0 && m.m[7] < 0) || (up < 0 && m.m[7] > 0)) matrix_from_angles(&m, {-up, 0, 0});
    return m;
}

}  // namespace demosky
