// The scenery demo's shapes and data, made in code (header only: the tests
// load them): a rock, a wreck, two
// debris pieces (a small one and the long rotor shard "rotshat.fsd" that
// never floats), a windmill whose sails turn about their hub (a link file
// naming two animations, "stop" and "spin"), and a 4 x 4 flame atlas on a
// textured quad with its sprite definition, a smoker. Coordinates are file
// units (2048 a metre); y is up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/imagekit/picture.h"
#include "tools/imagekit/sur_write.h"
#include "tools/shapetool/demo_shapes.h"
#include "tools/shapetool/shape_model.h"
#include "tools/shapetool/texture_index_write.h"

namespace scenerykit {

using shapekit::DemoFile;
using shapekit::FILE_METRE;
using shapekit::ShapeLevel;
using shapekit::ShapeModel;
using shapekit::ShapePoly;

inline constexpr uint16_t ROCK_GREY = 0x1C;
inline constexpr uint16_t WRECK_DARK = 0x10;
inline constexpr uint16_t DEBRIS_ORANGE = 0x97;
inline constexpr uint16_t WINDMILL_WHITE = 0xFF;
inline constexpr uint16_t SAIL_YELLOW = 0xF0;
inline constexpr uint16_t FLAME_FACE = 0x1C;  // textured faces: lit by the texture alone
inline constexpr int FLAME_CELLS = 4;
inline constexpr int FLAME_CELL_SIDE = 16;  // texels of one atlas cell
inline constexpr int32_t ATLAS_CELL = 16384;

inline ShapeModel one_level(ShapeLevel level) {
    ShapeModel m;
    m.levels.push_back(std::move(level));
    return m;
}

// A quad seen from both sides.
inline void add_two_sided(ShapeLevel& level, uint16_t colour, std::vector<uint16_t> indices) {
    level.polygons.push_back({colour, indices});
    level.polygons.push_back({colour, {indices.rbegin(), indices.rend()}});
}

// A rock: a box with its top pulled in, so that it reads as a lump.
inline ShapeModel rock() {
    const int32_t m = FILE_METRE;
    ShapeLevel level = shapekit::make_box(600, 2 * m, m, 3 * m / 2, 1, 0, ROCK_GREY);
    for (auto& p : level.points)
        if (p[1] > 0) p = {p[0] / 2, p[1] + m / 2, p[2] * 2 / 3};
    return one_level(level);
}

inline ShapeModel wreck() {
    const int32_t m = FILE_METRE;
    return one_level(shapekit::make_box(800, 2 * m, m / 2, 4 * m, 1, 0, WRECK_DARK));
}

// A tetrahedron of half side `half`.
inline ShapeModel piece(int32_t half, int32_t length, uint16_t colour) {
    ShapeLevel level;
    level.range = 600;
    level.points = {{-half, 0, -length}, {half, 0, -length}, {0, half, length}, {0, -half, 0}};
    level.polygons = {{colour, {0, 1, 2}}, {colour, {1, 3, 2}}, {colour, {3, 0, 2}}, {colour, {0, 3, 1}}};
    return one_level(level);
}

inline constexpr int WINDMILL_TOWER_POINTS = 8;
inline constexpr int32_t WINDMILL_HUB_Y = 11 * FILE_METRE;
inline constexpr int32_t WINDMILL_HUB_Z = -5 * FILE_METRE / 4;

// The tower's eight points first (the animation's top node), then the four
// sails about the hub (its child node).
inline ShapeModel windmill() {
    const int32_t m = FILE_METRE;
    ShapeLevel level = shapekit::make_box(1500, m, 6 * m, m, 1, 0, WINDMILL_WHITE);
    const auto sail = [&](int32_t dx, int32_t dy) {
        const auto i = static_cast<uint16_t>(level.points.size());
        const int32_t side_x = dy != 0 ? m / 2 : 0, side_y = dx != 0 ? m / 2 : 0;
        for (const auto& [along, across] : {std::pair{1, -1}, std::pair{8, -1}, std::pair{8, 1}, std::pair{1, 1}})
            level.points.push_back({dx * along * m / 2 + across * side_x, WINDMILL_HUB_Y + dy * along * m / 2 + across * side_y,
                                    WINDMILL_HUB_Z});
        add_two_sided(level, SAIL_YELLOW, {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2),
                                           static_cast<uint16_t>(i + 3)});
    };
    sail(0, 1);
    sail(1, 0);
    sail(0, -1);
    sail(-1, 0);
    return one_level(level);
}

// Tower still; the sails about the hub, turning `degrees` in each half.
inline std::string windmill_animation(int degrees) {
    const std::string half = std::to_string(degrees);
    return "KVRAnimation 1 2 0 40\n"
           "n \"tower\" " + std::to_string(WINDMILL_TOWER_POINTS) + " 0 0 0 0\n0 0 0 0 0\n0 End\n"
           "n.n \"sails\" 16 0 0 0 0\n0 0 0 " + std::to_string(WINDMILL_HUB_Y) + " " + std::to_string(WINDMILL_HUB_Z) +
           "\n0 2 0 0 0\n20 2 0 0 " + half + "\n40 2 0 0 " + half + "\n0 End\n";
}

inline ShapeModel flame_quad() {
    const int32_t m = FILE_METRE;
    ShapeLevel level;
    level.range = 2000;
    level.points = {{-2 * m, 4 * m, 0}, {2 * m, 4 * m, 0}, {2 * m, 0, 0}, {-2 * m, 0, 0}};
    level.polygons = {{0x0100 | FLAME_FACE, {0, 1, 2, 3}}};
    return one_level(level);
}

// Cell 0 of the atlas: later cells are chosen frame by frame.
inline shapekit::TextureIndex flame_index() {
    shapekit::TextureIndex index;
    index.records.push_back({1, {{0, 0}, {ATLAS_CELL - 1, 0}, {ATLAS_CELL - 1, ATLAS_CELL - 1}, {0, ATLAS_CELL - 1}},
                             "flame4x4", 0, 0});
    return index;
}

// Sixteen cells, row by row: a flame that grows and cools from yellow to red
// on clear texels (alpha 0: keyed out, so the flame shows by day too).
inline imagekit::Picture flame_atlas() {
    const int side = FLAME_CELLS * FLAME_CELL_SIDE;
    imagekit::Picture p(side, side, {0, 0, 0, 0});
    for (int cell = 0; cell < FLAME_CELLS * FLAME_CELLS; ++cell) {
        const int left = (cell % FLAME_CELLS) * FLAME_CELL_SIDE;
        const int top = (cell / FLAME_CELLS) * FLAME_CELL_SIDE;
        const int reach = 3 + (cell < 8 ? cell : 15 - cell) / 2;  // half width at the base
        for (int y = 0; y < FLAME_CELL_SIDE; ++y) {
            const int width = reach * (FLAME_CELL_SIDE - y) / FLAME_CELL_SIDE + 1;
            for (int x = 0; x < FLAME_CELL_SIDE; ++x) {
                const int d = x - FLAME_CELL_SIDE / 2;
                if (d < -width || d > width) continue;
                const auto heat = static_cast<uint8_t>(255 - cell * 8 - y * 4);
                p.at(left + x, top + FLAME_CELL_SIDE - 1 - y) = {0, static_cast<uint8_t>(heat / 2 + 40), heat, 255};
            }
        }
    }
    return p;
}

inline const char* const WINDMILL_LINKS =
    "2 \"NOT_MODIFIED_FOR_DIST_LEVELS\"\n\"stop\" \"wm_stop.fkf\"\n\"spin\" \"wm_spin.fkf\"\n";

// 80 ms a frame, 1.5 times the quad, a smoke column every 4 s lasting 12 s.
inline const char* const FLAME_SPRITE =
    "\"flame4x4.fsd\"\n0 1024 0\n8\n1.5\n\"SMOKER\" \"smoke\" 1 400 1.0 120\n";

// Files by directory: shapes, anim, anim2d.
struct SceneryFiles {
    std::vector<DemoFile> shapes, anim, anim2d;
};

inline SceneryFiles scenery_files() {
    const int32_t m = FILE_METRE;
    SceneryFiles f;
    f.shapes = {{"rock.fsd", shapekit::write_fsd(rock())},
                {"wreck.fsd", shapekit::write_fsd(wreck())},
                {"debris1.fsd", shapekit::write_fsd(piece(m / 3, m / 3, DEBRIS_ORANGE))},
                {"rotshat.fsd", shapekit::write_fsd(piece(m / 4, 3 * m, WRECK_DARK))},
                {"windmill.fsd", shapekit::write_fsd(windmill())},
                {"wm_spin.fkf", windmill_animation(180)},
                {"wm_stop.fkf", windmill_animation(0)},
                {"flame4x4.fsd", shapekit::write_fsd(flame_quad())},
                {"flame4x4.FTI", shapekit::write_fti(flame_index())}};
    imagekit::SurSpec atlas = imagekit::sur_spec(3, imagekit::mip_chain(flame_atlas(), 1));
    atlas.flags = 2;  // the texels' alpha keys
    const imagekit::Bytes sur = imagekit::write_sur(atlas);
    f.shapes.push_back({"flame4x4.SUR", std::string(sur.begin(), sur.end())});
    f.anim = {{"windmill.lnk", WINDMILL_LINKS}};
    f.anim2d = {{"flame.a2d", FLAME_SPRITE}};
    return f;
}

}  // namespace scenerykit
