// The stored-coordinate marker "gr_line.fsd": a flat yellow cross of two
// bars 24 m long and 2 m wide, a hand's breadth above its origin so that it
// lies on the ground it is laid on, seen from above and below. File units
// (2048 a metre). Header only: tests write the same file.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/shapetool/demo_shapes.h"
#include "tools/shapetool/effect_shapes.h"
#include "tools/shapetool/shape_model.h"

namespace shapekit {

inline constexpr uint16_t GROUND_MARKER_COLOUR = 30 + 36 * 5 + 6 * 5;  // yellow of the colour cube

inline ShapeModel ground_marker_shape() {
    const int32_t half = 12 * FILE_METRE, wide = FILE_METRE, lift = FILE_METRE / 5;
    ShapeLevel level;
    level.range = 3000;
    level.points = {{-half, lift, -wide}, {half, lift, -wide}, {half, lift, wide}, {-half, lift, wide},
                    {-wide, lift, -half}, {wide, lift, -half}, {wide, lift, half}, {-wide, lift, half}};
    add_two_sided(level, GROUND_MARKER_COLOUR, {0, 1, 2, 3});
    add_two_sided(level, GROUND_MARKER_COLOUR, {4, 5, 6, 7});
    ShapeModel model;
    model.levels.push_back(level);
    return model;
}

inline std::vector<DemoFile> ground_marker_shape_files() { return {{"gr_line.fsd", write_fsd(ground_marker_shape())}}; }

}  // namespace shapekit
