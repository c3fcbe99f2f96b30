// The weapons range's targets and their wrecks, in plain colours of the
// standard palette: a plywood cutout of a soldier on two posts, a truck, a
// concrete bunker with its firing slit, a tank (the range's two tanks share
// it) and a parked transport helicopter; each has a dead shape, burnt dark
// and broken down. Coordinates are file units (2048 a metre), y up, the
// front toward -z. The targets are built at twice their true size, so that
// from the firing point 600 m and more away they show as more than a few
// pixels on a 640 x 480 screen. Header only: tests may write the same files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/shapetool/demo_shapes.h"
#include "tools/shapetool/shape_model.h"

namespace rangekit {

using shapekit::DemoFile;
using shapekit::FILE_METRE;
using shapekit::ShapeLevel;
using shapekit::ShapeModel;

// The targets' metre: twice a file metre.
inline constexpr int32_t TARGET_METRE = 2 * FILE_METRE;

// Entries of the standard palette: grey ramp 10..29, colour cube 30 + 36 r + 6 g + b.
inline constexpr uint16_t cube(int r, int g, int b) { return static_cast<uint16_t>(30 + 36 * r + 6 * g + b); }
inline constexpr uint16_t PLYWOOD = cube(4, 3, 2);
inline constexpr uint16_t FIGURE_OLIVE = cube(2, 2, 1);
inline constexpr uint16_t POST_BROWN = cube(2, 1, 0);
inline constexpr uint16_t TRUCK_GREEN = cube(1, 2, 1);
inline constexpr uint16_t CANVAS = cube(3, 3, 2);
inline constexpr uint16_t GLASS = cube(1, 2, 3);
inline constexpr uint16_t TYRE = 0x0B;
inline constexpr uint16_t CONCRETE = 0x17;
inline constexpr uint16_t SLIT = 0x0A;
inline constexpr uint16_t SANDBAG = cube(3, 3, 1);
inline constexpr uint16_t TANK_SAND = cube(3, 3, 1);
inline constexpr uint16_t TANK_DARK = cube(2, 2, 1);
inline constexpr uint16_t HELI_GREY = 0x15;
inline constexpr uint16_t HELI_DARK = 0x0F;
inline constexpr uint16_t BURNT = 0x0B;
inline constexpr uint16_t CHARRED = 0x0D;
inline constexpr uint16_t RUST = cube(2, 1, 0);
inline constexpr uint16_t ASH = 0x11;

// A box of half sides (hx, hy, hz) whose bottom centre is at (x, y, z).
inline void box(ShapeLevel& level, int32_t x, int32_t y, int32_t z, int32_t hx, int32_t hy, int32_t hz,
                uint16_t colour) {
    const ShapeLevel part = shapekit::make_box(level.range, hx, hy, hz, 1, 0, colour);
    const auto base = static_cast<uint16_t>(level.points.size());
    for (const auto& p : part.points) level.points.push_back({p[0] + x, p[1] + y, p[2] + z});
    for (auto poly : part.polygons) {
        for (auto& i : poly.indices) i = static_cast<uint16_t>(i + base);
        level.polygons.push_back(poly);
    }
}

// A flat panel facing -z and +z, from (x0, y0) to (x1, y1) at depth z.
inline void panel(ShapeLevel& level, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t z, uint16_t colour) {
    const auto n = static_cast<uint16_t>(level.points.size());
    level.points.insert(level.points.end(), {{x0, y1, z}, {x1, y1, z}, {x1, y0, z}, {x0, y0, z}});
    level.polygons.push_back({colour, {n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2),
                                       static_cast<uint16_t>(n + 3)}});
    level.polygons.push_back({colour, {static_cast<uint16_t>(n + 3), static_cast<uint16_t>(n + 2),
                                       static_cast<uint16_t>(n + 1), n}});
}

inline ShapeModel one_level(ShapeLevel level) {
    ShapeModel model;
    model.levels.push_back(std::move(level));
    return model;
}

inline ShapeLevel new_level(int32_t range) {
    ShapeLevel level;
    level.range = range;
    return level;
}

// The cutout: a board 2 m wide on two posts with a soldier's figure on it.
inline ShapeModel cutout(bool dead) {
    const int32_t m = TARGET_METRE;
    ShapeLevel level = new_level(3000);
    box(level, -3 * m / 4, 0, 0, m / 10, dead ? m / 2 : 5 * m / 4, m / 10, dead ? CHARRED : POST_BROWN);
    box(level, 3 * m / 4, 0, 0, m / 10, dead ? m / 3 : 5 * m / 4, m / 10, dead ? CHARRED : POST_BROWN);
    if (dead) {  // the board lies shattered at the posts' feet
        box(level, -m / 2, 0, -m, m, m / 20, m / 2, BURNT);
        box(level, m, 0, m / 2, m / 2, m / 20, m / 3, ASH);
        return one_level(level);
    }
    panel(level, -m, m / 2, m, 5 * m / 2, -m / 8, PLYWOOD);
    // The figure: legs, body, head, painted just in front of the board.
    panel(level, -m / 3, m / 2 + m / 10, m / 3, 3 * m / 2, -m / 8 - 8, FIGURE_OLIVE);
    panel(level, -m / 2, 3 * m / 2, m / 2, 2 * m + m / 5, -m / 8 - 8, FIGURE_OLIVE);
    panel(level, -m / 6, 2 * m + m / 5, m / 6, 2 * m + m / 2, -m / 8 - 8, FIGURE_OLIVE);
    return one_level(level);
}

// The truck: cab ahead, covered load bed behind, six wheels.
inline ShapeModel truck(bool dead) {
    const int32_t m = TARGET_METRE;
    ShapeLevel level = new_level(4000);
    const uint16_t body = dead ? BURNT : TRUCK_GREEN;
    box(level, 0, m / 2, -3 * m, 5 * m / 4, m, m, body);                               // cab
    if (!dead) box(level, 0, 3 * m / 2, -4 * m - 8, m, m / 3, 8, GLASS);                // windscreen
    box(level, 0, m / 2, m, 5 * m / 4, m / 4, 3 * m, body);                             // bed
    if (!dead) box(level, 0, m, m, 6 * m / 5, 3 * m / 4, 11 * m / 4, CANVAS);           // canvas
    else box(level, m / 2, m, 2 * m, m / 2, m / 4, m, RUST);                            // the frame's remains
    for (int32_t z : {-3 * m, 0, 2 * m})
        for (int32_t x : {-5 * m / 4, 5 * m / 4}) box(level, x, 0, z, m / 5, dead ? m / 4 : m / 2, m / 2, TYRE);
    return one_level(level);
}

// The bunker: a low concrete block with a firing slit, sandbags before it.
inline ShapeModel bunker(bool dead) {
    const int32_t m = TARGET_METRE;
    ShapeLevel level = new_level(5000);
    if (dead) {
        box(level, -2 * m, 0, 0, 2 * m, 3 * m / 4, 3 * m, CHARRED);
        box(level, 5 * m / 2, 0, m, 3 * m / 2, m / 2, 2 * m, ASH);
        box(level, 0, 0, -5 * m, 4 * m, m / 5, m, BURNT);
        return one_level(level);
    }
    box(level, 0, 0, 0, 4 * m, 5 * m / 4, 3 * m, CONCRETE);
    box(level, 0, 5 * m / 2, 0, 9 * m / 2, m / 5, 7 * m / 2, CONCRETE);  // the roof slab
    box(level, 0, 3 * m / 2, -3 * m - 8, 5 * m / 2, m / 5, 8, SLIT);
    box(level, 0, 0, -5 * m, 4 * m, m / 2, m / 2, SANDBAG);
    return one_level(level);
}

// The tank: hull on tracks, turret and gun toward -z.
inline ShapeModel tank(bool dead) {
    const int32_t m = TARGET_METRE;
    ShapeLevel level = new_level(5000);
    box(level, -3 * m / 2, 0, 0, m / 2, m / 2, 7 * m / 2, dead ? BURNT : TANK_DARK);  // tracks
    box(level, 3 * m / 2, 0, 0, m / 2, m / 2, 7 * m / 2, dead ? BURNT : TANK_DARK);
    box(level, 0, m / 2, 0, 3 * m / 2, m / 2, 3 * m, dead ? CHARRED : TANK_SAND);    // hull
    if (dead) {  // the turret blown off, lying beside the hull
        box(level, 3 * m, 0, 2 * m, m, m / 2, 3 * m / 2, BURNT);
        box(level, 4 * m, m / 5, -m, m / 8, m / 8, 2 * m, RUST);
        return one_level(level);
    }
    box(level, 0, 3 * m / 2, m / 2, m, m / 2, 3 * m / 2, TANK_SAND);                  // turret
    box(level, 0, 7 * m / 4, -3 * m, m / 8, m / 8, 5 * m / 2, TANK_DARK);             // gun
    return one_level(level);
}

// The parked helicopter: cabin and nose, tail boom and fin, skids, the main
// rotor's two blades fore and aft and across.
inline ShapeModel helicopter(bool dead) {
    const int32_t m = TARGET_METRE;
    ShapeLevel level = new_level(6000);
    const uint16_t skin = dead ? BURNT : HELI_GREY;
    for (int32_t x : {-m, m}) box(level, x, 0, -m / 2, m / 10, m / 10, 2 * m, HELI_DARK);  // skids
    box(level, 0, m / 2, -m, m, dead ? m / 2 : m, 2 * m, skin);                            // cabin
    if (!dead) {
        box(level, 0, m, -3 * m - m / 2, 4 * m / 5, 3 * m / 4, m / 2, GLASS);             // nose
        box(level, 0, 5 * m / 2, 3 * m, m / 4, m / 4, 4 * m, skin);                      // tail boom
        box(level, 0, 5 * m / 2, 7 * m, m / 10, m, m / 2, skin);                         // fin
        box(level, 0, 5 * m / 2, -m, m / 4, m / 4, m / 4, HELI_DARK);                    // mast
        box(level, 0, 3 * m, -m, m / 4, m / 20, 6 * m, HELI_DARK);                       // blades
        box(level, 0, 3 * m, -m, 6 * m, m / 20, m / 4, HELI_DARK);
    } else {
        box(level, m, 0, 4 * m, m / 4, m / 4, 3 * m, CHARRED);                           // broken boom
        box(level, -3 * m, 0, -m, m / 4, m / 20, 4 * m, ASH);                            // a fallen blade
    }
    return one_level(level);
}

inline std::vector<DemoFile> range_shape_files() {
    std::vector<DemoFile> files;
    const struct {
        const char* alive;
        const char* dead;
        ShapeModel (*make)(bool);
    } shapes[] = {{"rng_cut.fsd", "rng_cutd.fsd", cutout},
                  {"rng_trk.fsd", "rng_trkd.fsd", truck},
                  {"rng_bnk.fsd", "rng_bnkd.fsd", bunker},
                  {"rng_tank.fsd", "rng_tnkd.fsd", tank},
                  {"rng_heli.fsd", "rng_helid.fsd", helicopter}};
    for (const auto& s : shapes) {
        files.push_back({s.alive, shapekit::write_fsd(s.make(false))});
        files.push_back({s.dead, shapekit::write_fsd(s.make(true))});
    }
    return files;
}

}  // namespace rangekit
