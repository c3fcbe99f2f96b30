// The demo shapes, made in code: a textured crate with three levels of
// detail, a pallet sharing the crate's texture, a sign textured from a PCX
// through a version 2 index, a translucent pane (two palette-coloured
// triangles back to back) and a wire (a 3D line). Coordinates are file units
// (twice world units: 2048 a metre); y is up.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/shapetool/shape_model.h"
#include "tools/shapetool/texture_index_write.h"

namespace shapekit {

inline constexpr int32_t FILE_METRE = 2048;
inline constexpr int DEMO_TEXTURE_SIDE = 64;
// Level ranges of the crate, metres: far, middle, near.
inline constexpr std::array<int32_t, 3> CRATE_RANGES = {300, 60, 20};
// Palette entries: 253 draws a face translucent (the average mode).
inline constexpr uint16_t CRATE_FAR_COLOUR = 0x97;  // brown in the colour cube
inline constexpr uint16_t PANE_COLOUR = 0xFD;
// Textured faces: the palette's lightest grey below white (a red byte of
// 252 or more on a face selects a translucency mode), so that lighting
// alone shades them.
inline constexpr uint16_t TEXTURED_COLOUR = 0x1C;
inline constexpr uint16_t WIRE_COLOUR = 0xF0;

struct Corner {
    int32_t x, y, z;
};

// The six faces of a box as corner signs, each top-left, top-right,
// bottom-right, bottom-left as seen from outside (so the normal points out).
inline const std::array<std::array<Corner, 4>, 6>& box_faces() {
    static const std::array<std::array<Corner, 4>, 6> faces = {{
        {{{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}},  // front
        {{{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}}},      // back
        {{{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}}},  // left
        {{{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}}},      // right
        {{{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}}},      // top
        {{{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},  // bottom
    }};
    return faces;
}

// Points of a level, each kept once.
class PointSet {
public:
    explicit PointSet(ShapeLevel& level) : level_(level) {}
    uint16_t add(std::array<int32_t, 3> p) {
        const auto found = index_.find(p);
        if (found != index_.end()) return found->second;
        const auto i = static_cast<uint16_t>(level_.points.size());
        level_.points.push_back(p);
        index_.emplace(p, i);
        return i;
    }

private:
    ShapeLevel& level_;
    std::map<std::array<int32_t, 3>, uint16_t> index_;
};

// A box of half sides (hx, hy, hz) standing on y = 0, each face cut into
// n x n quads. Textured faces use the texture ids from `first_id` on, one
// per cell of a face (row by row); colour 0 makes plain faces of `plain`.
inline ShapeLevel make_box(int32_t range, int32_t hx, int32_t hy, int32_t hz, int n, uint16_t first_id,
                           uint16_t plain) {
    ShapeLevel level;
    level.range = range;
    PointSet points(level);
    const auto at = [&](const Corner& c) {
        return std::array<double, 3>{double(c.x * hx), double(c.y * hy + hy), double(c.z * hz)};
    };
    for (const auto& face : box_faces()) {
        const auto tl = at(face[0]), tr = at(face[1]), bl = at(face[3]);
        const auto grid = [&](int i, int j) {  // i across, j down
            std::array<int32_t, 3> p{};
            for (int a = 0; a < 3; ++a)
                p[a] = static_cast<int32_t>(tl[a] + (tr[a] - tl[a]) * i / n + (bl[a] - tl[a]) * j / n);
            return p;
        };
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                ShapePoly poly;
                const int id = first_id + j * n + i;
                poly.colour = first_id == 0 ? plain : static_cast<uint16_t>(id << 8 | TEXTURED_COLOUR);
                poly.indices = {points.add(grid(i, j)), points.add(grid(i + 1, j)), points.add(grid(i + 1, j + 1)),
                                points.add(grid(i, j + 1))};
                level.polygons.push_back(poly);
            }
        }
    }
    return level;
}

// Version 4 records for an image cut into n x n cells: ids from first_id on.
inline void add_cells(TextureIndex& index, const std::string& image, int first_id, int n) {
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int32_t u0 = 65536 * i / n, u1 = 65536 * (i + 1) / n;
            const int32_t v0 = 65536 * j / n, v1 = 65536 * (j + 1) / n;
            index.records.push_back({first_id + j * n + i, {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, image, 0, 0});
        }
    }
}

struct DemoFile {
    std::string name;
    std::string bytes;
};

// Every shape and index of the demo set; `binary` names the shapes that are
// written in the binary form too (crate) or only (pallet).
inline std::vector<DemoFile> demo_shape_files() {
    const int32_t m = FILE_METRE;
    std::vector<DemoFile> files;

    ShapeModel crate;
    crate.levels.push_back(make_box(CRATE_RANGES[0], m, m, m, 1, 0, CRATE_FAR_COLOUR));
    crate.levels.push_back(make_box(CRATE_RANGES[1], m, m, m, 1, 1, 0));
    crate.levels.push_back(make_box(CRATE_RANGES[2], m, m, m, 2, 2, 0));
    files.push_back({"crate.FSD", write_fsd(crate)});
    files.push_back({"crate.FSB", write_fsb(crate)});
    TextureIndex crate_index;
    add_cells(crate_index, "crate", 1, 1);
    add_cells(crate_index, "crate", 2, 2);
    files.push_back({"crate.FTI", write_fti(crate_index)});

    // A low slab under the crates, textured with the crate's image.
    ShapeModel pallet;
    pallet.levels.push_back(make_box(200, 3 * m / 2, m / 8, 3 * m / 2, 1, 1, 0));
    files.push_back({"pallet.FSB", write_fsb(pallet)});
    TextureIndex pallet_index;
    add_cells(pallet_index, "crate", 1, 1);
    files.push_back({"pallet.FTI", write_fti(pallet_index)});

    // A sign board: one textured quad each way, from a PCX via version 2.
    ShapeModel sign;
    ShapeLevel board;
    board.range = 250;
    board.points = {{-2 * m, 4 * m, 0}, {2 * m, 4 * m, 0}, {2 * m, 2 * m, 0}, {-2 * m, 2 * m, 0}};
    board.polygons = {{0x0100 | TEXTURED_COLOUR, {0, 1, 2, 3}}, {0x0100 | TEXTURED_COLOUR, {1, 0, 3, 2}}};
    sign.levels.push_back(board);
    files.push_back({"sign.FSD", write_fsd(sign)});
    TextureIndex sign_index;
    sign_index.version = 2;
    sign_index.image = "sign";
    sign_index.width = sign_index.height = DEMO_TEXTURE_SIDE;
    const int32_t last = (DEMO_TEXTURE_SIDE - 1) << 16;
    sign_index.records.push_back({1, {{0, 0}, {last, 0}, {last, last}, {0, last}}, "", 0, 0});
    files.push_back({"sign.FTI", write_fti(sign_index)});

    ShapeModel pane;
    ShapeLevel glass;
    glass.range = 150;
    glass.points = {{-2 * m, 0, 0}, {0, 4 * m, 0}, {2 * m, 0, 0}};
    glass.polygons = {{PANE_COLOUR, {0, 1, 2}}, {PANE_COLOUR, {2, 1, 0}}};
    pane.levels.push_back(glass);
    files.push_back({"pane.FSD", write_fsd(pane)});

    ShapeModel wire;
    ShapeLevel mast;
    mast.range = 150;
    mast.points = {{0, 0, 0}, {0, 6 * m, 0}, {3 * m, 0, 0}};
    mast.polygons = {{WIRE_COLOUR, {0, 1}}, {WIRE_COLOUR, {1, 2}}};
    wire.levels.push_back(mast);
    files.push_back({"wire.FSD", write_fsd(wire)});
    return files;
}

}  // namespace shapekit
