// The ground units' hulls and wrecks: a covered truck and a wheeled armoured
// personnel carrier, each with its burnt-out wreck, in plain colours of the
// standard palette. Coordinates are file units (2048 a metre), y up, the
// front toward +z (the way a unit drives). Header only: tests may write the
// same files.
#pragma once

#include <vector>

#include "tools/shapetool/range_shapes.h"

namespace unitkit {

using rangekit::box;
using rangekit::new_level;
using rangekit::one_level;
using shapekit::DemoFile;
using shapekit::FILE_METRE;
using shapekit::ShapeLevel;
using shapekit::ShapeModel;

inline constexpr uint16_t APC_OLIVE = rangekit::cube(2, 2, 1);
inline constexpr uint16_t APC_DARK = rangekit::cube(1, 1, 0);

// The truck: cab at the front (+z), covered load bed behind, six wheels.
inline ShapeModel truck(bool dead) {
    const int32_t m = FILE_METRE;
    ShapeLevel level = new_level(4000);
    const uint16_t body = dead ? rangekit::BURNT : rangekit::TRUCK_GREEN;
    box(level, 0, m / 2, 3 * m, 5 * m / 4, m, m, body);
    if (!dead) box(level, 0, 3 * m / 2, 4 * m + 8, m, m / 3, 8, rangekit::GLASS);
    box(level, 0, m / 2, -m, 5 * m / 4, m / 4, 3 * m, body);
    if (!dead) box(level, 0, m, -m, 6 * m / 5, 3 * m / 4, 11 * m / 4, rangekit::CANVAS);
    else box(level, -m / 2, m, -2 * m, m / 2, m / 4, m, rangekit::RUST);
    for (int32_t z : {3 * m, 0, -2 * m})
        for (int32_t x : {-5 * m / 4, 5 * m / 4})
            box(level, x, 0, z, m / 5, dead ? m / 4 : m / 2, m / 2, rangekit::TYRE);
    return one_level(level);
}

// The carrier: a long sloped hull on eight wheels with a small turret.
inline ShapeModel apc(bool dead) {
    const int32_t m = FILE_METRE;
    ShapeLevel level = new_level(5000);
    const uint16_t hull = dead ? rangekit::CHARRED : APC_OLIVE;
    box(level, 0, m / 2, 0, 3 * m / 2, 3 * m / 4, 7 * m / 2, hull);
    box(level, 0, 5 * m / 4, 3 * m, 5 * m / 4, m / 4, m / 2, dead ? rangekit::BURNT : APC_DARK);  // glacis
    for (int32_t z : {-5 * m / 2, -m, m, 5 * m / 2})
        for (int32_t x : {-3 * m / 2, 3 * m / 2})
            box(level, x, 0, z, m / 5, dead ? m / 5 : m / 2, m / 2, rangekit::TYRE);
    if (dead) {
        box(level, 2 * m, 0, -3 * m, m / 2, m / 3, m / 2, rangekit::ASH);  // the turret, thrown clear
        return one_level(level);
    }
    box(level, 0, 5 * m / 4, 0, m / 2, m / 3, m / 2, APC_DARK);
    box(level, 0, 3 * m / 2, 3 * m / 2, m / 12, m / 12, m, APC_DARK);  // gun
    return one_level(level);
}

inline std::vector<DemoFile> unit_shape_files() {
    return {{"gr_truck.fsd", shapekit::write_fsd(truck(false))},
            {"gr_truckd.fsd", shapekit::write_fsd(truck(true))},
            {"gr_apc.fsd", shapekit::write_fsd(apc(false))},
            {"gr_apcd.fsd", shapekit::write_fsd(apc(true))}};
}

}  // namespace unitkit
