// The 2D panel's instrument shapes, drawn in front of the viewer at zoom
// 2.0 over the panel picture: "needle.fsd" (the six instrument needles),
// "needle2.fsd" (the waypoint bearing needle), "compass.fsd" (the compass
// card) and "artif.fsd" (the attitude ball: sky over ground, wide enough to
// fill its window at any pitch shift). Each points up (+y) at angle 0 and
// faces the viewer (-z). Bars are at least 120 units wide: thinner ones
// vanish at the dials' distances. File units (2048 a metre). Header only:
// tests write the same files.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/shapetool/demo_shapes.h"
#include "tools/shapetool/effect_shapes.h"
#include "tools/shapetool/range_shapes.h"
#include "tools/shapetool/shape_model.h"

namespace shapekit {

// A bar from (x0, y0) to (x1, y1), `half` wide on each side, as a quad.
inline void add_dial_bar(ShapeLevel& level, uint16_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         int32_t half) {
    const auto base = static_cast<uint16_t>(level.points.size());
    if (x0 == x1) {
        level.points.insert(level.points.end(), {{x0 - half, y0, 0}, {x0 + half, y0, 0}, {x1 + half, y1, 0},
                                                 {x1 - half, y1, 0}});
    } else {
        level.points.insert(level.points.end(), {{x0, y0 - half, 0}, {x1, y1 - half, 0}, {x1, y1 + half, 0},
                                                 {x0, y0 + half, 0}});
    }
    add_two_sided(level, colour, {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                  static_cast<uint16_t>(base + 3)});
}

inline ShapeModel single_level(const ShapeLevel& level) {
    ShapeModel model;
    model.levels.push_back(level);
    return model;
}

// A white needle 1400 long from its pivot with a short tail.
inline ShapeModel dial_needle_shape() {
    ShapeLevel level;
    level.range = 3000;
    add_dial_bar(level, rangekit::cube(5, 5, 5), 0, -200, 0, 1400, 70);
    return single_level(level);
}

// A yellow arrow 1000 long.
inline ShapeModel bearing_needle_shape() {
    ShapeLevel level;
    level.range = 3000;
    add_dial_bar(level, rangekit::cube(5, 5, 0), 0, -300, 0, 800, 40);
    level.points.insert(level.points.end(), {{-150, 800, 0}, {150, 800, 0}, {0, 1050, 0}});
    const auto n = static_cast<uint16_t>(level.points.size());
    add_two_sided(level, rangekit::cube(5, 5, 0), {static_cast<uint16_t>(n - 3), static_cast<uint16_t>(n - 2),
                                                 static_cast<uint16_t>(n - 1)});
    return single_level(level);
}

// A grey card with twelve ticks, the north tick red.
inline ShapeModel compass_card_shape() {
    ShapeLevel level;
    level.range = 3000;
    constexpr int32_t R = 950;
    level.points = {{-R, -R / 2, 10}, {-R / 2, -R, 10}, {R / 2, -R, 10}, {R, -R / 2, 10},
                    {R, R / 2, 10},   {R / 2, R, 10},   {-R / 2, R, 10}, {-R, R / 2, 10}};
    // An octagon as three quads (a shape's polygons have at most four points).
    for (const std::vector<uint16_t>& quad : {std::vector<uint16_t>{1, 2, 5, 6}, {0, 1, 6, 7}, {2, 3, 4, 5}})
        add_two_sided(level, rangekit::cube(1, 1, 1), quad);
    add_dial_bar(level, rangekit::cube(5, 0, 0), 0, R - 300, 0, R - 20, 50);
    add_dial_bar(level, rangekit::cube(5, 5, 5), 0, -R + 20, 0, -R + 200, 60);
    add_dial_bar(level, rangekit::cube(5, 5, 5), R - 200, 0, R - 20, 0, 60);
    add_dial_bar(level, rangekit::cube(5, 5, 5), -R + 20, 0, -R + 200, 0, 60);
    return single_level(level);
}

// Sky above y = 0, ground below, a white horizon and pitch lines.
inline ShapeModel attitude_ball_shape() {
    ShapeLevel level;
    level.range = 20000;
    constexpr int32_t W = 4200, H = 12000;
    level.points = {{-W, 0, 20}, {W, 0, 20}, {W, H, 20}, {-W, H, 20}, {-W, -H, 20}, {W, -H, 20}};
    add_two_sided(level, rangekit::cube(1, 3, 5), {0, 1, 2, 3});
    add_two_sided(level, rangekit::cube(3, 2, 0), {4, 5, 1, 0});
    add_dial_bar(level, rangekit::cube(5, 5, 5), -W, 0, W, 0, 60);
    for (int32_t step : {-2, -1, 1, 2}) add_dial_bar(level, rangekit::cube(5, 5, 5), -800, step * 1300, 800, step * 1300, 60);
    return single_level(level);
}

inline std::vector<DemoFile> dial_shape_files() {
    return {{"needle.fsd", write_fsd(dial_needle_shape())},
            {"needle2.fsd", write_fsd(bearing_needle_shape())},
            {"compass.fsd", write_fsd(compass_card_shape())},
            {"artif.fsd", write_fsd(attitude_ball_shape())}};
}

}  // namespace shapekit
