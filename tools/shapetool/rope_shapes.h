// The rope segment "rope.fsd": a thin square tube one metre long from its
// origin along +z, drawn once for each metre of a rope. File units (2048 a
// metre). Header only: tests write the same file.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/shapetool/demo_shapes.h"
#include "tools/shapetool/effect_shapes.h"
#include "tools/shapetool/shape_model.h"

namespace shapekit {

inline constexpr uint16_t ROPE_COLOUR = 0x10;  // dark grey of the colour cube

inline ShapeModel rope_shape() {
    const int32_t m = FILE_METRE, w = FILE_METRE / 40;  // 5 cm across
    ShapeLevel level;
    level.range = 300;
    level.points = {{-w, -w, 0}, {w, -w, 0}, {w, w, 0}, {-w, w, 0},
                    {-w, -w, m}, {w, -w, m}, {w, w, m}, {-w, w, m}};
    for (uint16_t k = 0; k < 4; ++k) {
        const auto a = k, b = static_cast<uint16_t>((k + 1) % 4);
        add_two_sided(level, ROPE_COLOUR, {a, b, static_cast<uint16_t>(b + 4), static_cast<uint16_t>(a + 4)});
    }
    ShapeModel model;
    model.levels.push_back(level);
    return model;
}

inline std::vector<DemoFile> rope_shape_files() { return {{"rope.fsd", write_fsd(rope_shape())}}; }

}  // namespace shapekit
