// The anti-aircraft gun's parts: a tracked hull, a turret drawn about its
// own pivot (the hull carries it 1.6 m up), a twin barrel drawn from its
// trunnion forward along +z (the turret carries it), and the wreck. Plain
// colours of the standard palette; file units (2048 a metre), y up, the
// front toward +z. Header only: tests may write the same files.
#pragma once

#include <vector>

#include "tools/shapetool/range_shapes.h"

namespace aaakit {

using rangekit::box;
using rangekit::new_level;
using rangekit::one_level;
using shapekit::DemoFile;
using shapekit::FILE_METRE;
using shapekit::ShapeLevel;
using shapekit::ShapeModel;

inline ShapeModel aaa_hull(bool dead) {
    const int32_t m = FILE_METRE;
    ShapeLevel level = new_level(5000);
    const uint16_t hull = dead ? rangekit::CHARRED : rangekit::TANK_DARK;
    box(level, 0, m / 3, 0, 3 * m / 2, m / 2, 3 * m, hull);
    for (int32_t x : {-3 * m / 2, 3 * m / 2}) box(level, x, 0, 0, m / 3, m / 3, 3 * m, rangekit::TYRE);  // tracks
    if (dead) box(level, m, 4 * m / 3, -m, m / 2, m / 4, m / 2, rangekit::RUST);  // the turret ring, torn open
    return one_level(level);
}

inline ShapeModel aaa_turret() {
    const int32_t m = FILE_METRE;
    ShapeLevel level = new_level(3000);
    box(level, 0, 0, 0, m, m / 2, 5 * m / 4, rangekit::TANK_SAND);
    box(level, 0, m, -m, m / 3, m / 8, m / 3, rangekit::HELI_DARK);  // the radar dish's mount
    return one_level(level);
}

inline ShapeModel aaa_barrel() {
    const int32_t m = FILE_METRE;
    ShapeLevel level = new_level(2000);
    for (int32_t x : {-m / 4, m / 4}) box(level, x, -m / 12, 3 * m / 2, m / 12, m / 12, 3 * m / 2, rangekit::HELI_DARK);
    return one_level(level);
}

inline std::vector<DemoFile> aaa_shape_files() {
    return {{"gr_aaa.fsd", shapekit::write_fsd(aaa_hull(false))},
            {"gr_aaad.fsd", shapekit::write_fsd(aaa_hull(true))},
            {"gr_aaat.fsd", shapekit::write_fsd(aaa_turret())},
            {"gr_aaab.fsd", shapekit::write_fsd(aaa_barrel())}};
}

}  // namespace aaakit
