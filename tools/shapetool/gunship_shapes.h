// The enemy gunship's part shapes: the body (fuselage, stepped canopy, stub
// wings with pods, tail boom and fin), the main rotor (four blades about the
// y axis), the tail rotor (two blades turning about the x axis), its wreck
// and its flat shadow. Coordinates are file units (2048 a metre), y up, the
// nose toward +z as the game's helicopters fly. Header only: tests may write
// the same files.
#pragma once

#include <vector>

#include "tools/shapetool/range_shapes.h"

namespace gunshipkit {

using rangekit::box;
using rangekit::cube;
using rangekit::new_level;
using rangekit::one_level;
using shapekit::DemoFile;
using shapekit::FILE_METRE;
using shapekit::ShapeLevel;
using shapekit::ShapeModel;

inline constexpr uint16_t GUNSHIP_GREEN = cube(1, 2, 1);
inline constexpr uint16_t GUNSHIP_DARK = cube(1, 1, 0);
inline constexpr uint16_t CANOPY = cube(1, 2, 3);
inline constexpr uint16_t ROTOR_BLACK = 0x0B;
inline constexpr uint16_t SHADOW = 0x0A;

inline ShapeModel body() {
    const int32_t m = FILE_METRE;
    ShapeLevel level = new_level(8000);
    box(level, 0, -m, 0, m, m, 3 * m, GUNSHIP_GREEN);                          // fuselage
    box(level, 0, m / 2, 3 * m, 3 * m / 5, m / 2, m, CANOPY);                  // front seat
    box(level, 0, m, m + m / 2, 3 * m / 5, 2 * m / 3, m, CANOPY);              // rear seat, higher
    box(level, 0, 0, -5 * m, m / 3, m / 3, 3 * m, GUNSHIP_GREEN);              // tail boom
    box(level, 0, 0, -9 * m, m / 8, 3 * m / 2, m / 2, GUNSHIP_GREEN);          // fin
    box(level, 0, -m / 5, 0, 3 * m, m / 8, m / 2, GUNSHIP_DARK);               // stub wings
    for (int32_t x : {-5 * m / 2, 5 * m / 2}) box(level, x, -m / 2, 0, m / 4, m / 4, m, GUNSHIP_DARK);  // pods
    box(level, 0, -4 * m / 3, 3 * m, m / 5, m / 5, m / 2, ROTOR_BLACK);       // chin gun
    box(level, 0, m, -m / 2, m / 3, m / 2, m / 3, GUNSHIP_DARK);               // mast
    return one_level(level);
}

inline ShapeModel main_rotor() {
    const int32_t m = FILE_METRE;
    ShapeLevel level = new_level(6000);
    box(level, 0, 0, 0, m / 4, m / 20, 7 * m, ROTOR_BLACK);
    box(level, 0, 0, 0, 7 * m, m / 20, m / 4, ROTOR_BLACK);
    return one_level(level);
}

inline ShapeModel tail_rotor() {
    const int32_t m = FILE_METRE;
    ShapeLevel level = new_level(3000);
    box(level, 0, -3 * m / 2, 0, m / 20, 3 * m / 2, m / 6, ROTOR_BLACK);
    return one_level(level);
}

inline ShapeModel wreck() {
    const int32_t m = FILE_METRE;
    ShapeLevel level = new_level(6000);
    box(level, 0, 0, 0, m, m / 2, 3 * m, rangekit::BURNT);                      // fuselage on its belly
    box(level, m, 0, -5 * m, m / 3, m / 3, 2 * m, rangekit::CHARRED);          // broken boom
    box(level, -3 * m, 0, m, m / 4, m / 20, 5 * m, rangekit::ASH);             // a fallen blade
    return one_level(level);
}

// The outline seen from above, flat on the ground.
inline ShapeModel shadow() {
    const int32_t m = FILE_METRE;
    ShapeLevel level = new_level(2000);
    box(level, 0, 0, 0, m, 1, 4 * m, SHADOW);
    box(level, 0, 0, -6 * m, m / 3, 1, 3 * m, SHADOW);
    box(level, 0, 0, 0, 3 * m, 1, m / 2, SHADOW);
    return one_level(level);
}

inline std::vector<DemoFile> gunship_shape_files() {
    return {{"gunship.fsd", shapekit::write_fsd(body())},
            {"gunrot.fsd", shapekit::write_fsd(main_rotor())},
            {"guntrot.fsd", shapekit::write_fsd(tail_rotor())},
            {"gunshpd.fsd", shapekit::write_fsd(wreck())},
            {"gunshad.fsd", shapekit::write_fsd(shadow())}};
}

}  // namespace gunshipkit
