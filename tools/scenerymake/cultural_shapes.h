// The destructible scenery of the demo world, made in code (header only: the
// tests load them): the seven helipads of the rearm sites (a concrete pad
// with its side's marking, amber while in service, cratered when broken), a
// radar whose dish turns about the mast ("radspin.fkf") and whose mast
// folds over when it dies ("radfold.fkf"), a fuel dump and a missile
// launcher. Coordinates are file units (2048 a metre); y is up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/shapetool/demo_shapes.h"
#include "tools/shapetool/shape_model.h"

namespace culturalkit {

using shapekit::DemoFile;
using shapekit::FILE_METRE;
using shapekit::ShapeLevel;
using shapekit::ShapeModel;

// Entries of the standard palette: grey ramp 10..29, colour cube
// 30 + 36 r + 6 g + b.
inline constexpr uint16_t CONCRETE = 0x18;
inline constexpr uint16_t MARK_WHITE = 0x1D;
inline constexpr uint16_t SCORCHED = 0x0C;
inline constexpr uint16_t MARK_RED = 30 + 36 * 5;
inline constexpr uint16_t MARK_BLUE = 30 + 5;
inline constexpr uint16_t MARK_AMBER = 30 + 36 * 5 + 6 * 3;
inline constexpr uint16_t MAST_GREY = 0x14;
inline constexpr uint16_t DISH_WHITE = 0x1B;
inline constexpr uint16_t TANK_GREEN = 30 + 36 + 6 * 3 + 1;
inline constexpr uint16_t LAUNCHER_OLIVE = 30 + 36 * 2 + 6 * 2 + 1;
inline constexpr int32_t RADAR_MAST_HEIGHT = 10 * FILE_METRE;
inline constexpr int RADAR_MAST_POINTS = 8;

inline ShapeModel one_level(ShapeLevel level) {
    ShapeModel m;
    m.levels.push_back(std::move(level));
    return m;
}

// `part` appended to `level`, raised by `lift`.
inline void append(ShapeLevel& level, const ShapeLevel& part, int32_t lift) {
    const auto base = static_cast<uint16_t>(level.points.size());
    for (auto p : part.points) level.points.push_back({p[0], p[1] + lift, p[2]});
    for (auto poly : part.polygons) {
        for (auto& i : poly.indices) i = static_cast<uint16_t>(i + base);
        level.polygons.push_back(poly);
    }
}

// A flat quad facing up at height y, from (x0, z0) to (x1, z1).
inline ShapeLevel top_quad(int32_t x0, int32_t z0, int32_t x1, int32_t z1, uint16_t colour) {
    ShapeLevel q;
    q.points = {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}};
    q.polygons = {{colour, {0, 1, 2, 3}}};
    return q;
}

// A 16 m pad, 20 cm thick, with an "H" of three bars on it.
inline ShapeModel helipad(uint16_t mark, uint16_t border) {
    const int32_t m = FILE_METRE;
    ShapeLevel level = shapekit::make_box(1500, 8 * m, m / 10, 8 * m, 1, 0, CONCRETE);
    const int32_t top = m / 5 + m / 50;
    append(level, top_quad(-7 * m, -7 * m, 7 * m, -6 * m, border), top);
    append(level, top_quad(-7 * m, 6 * m, 7 * m, 7 * m, border), top);
    append(level, top_quad(-3 * m, -4 * m, -2 * m, 4 * m, mark), top);
    append(level, top_quad(2 * m, -4 * m, 3 * m, 4 * m, mark), top);
    append(level, top_quad(-2 * m, -m / 2, 2 * m, m / 2, mark), top);
    return one_level(level);
}

// The broken pad: scorched, with the marking torn and a crater.
inline ShapeModel broken_helipad() {
    const int32_t m = FILE_METRE;
    ShapeLevel level = shapekit::make_box(1500, 8 * m, m / 10, 8 * m, 1, 0, CONCRETE);
    const int32_t top = m / 5 + m / 50;
    append(level, top_quad(-5 * m, -4 * m, 3 * m, 5 * m, SCORCHED), top);
    append(level, top_quad(-3 * m, -6 * m, -2 * m, -3 * m, MARK_WHITE), top);
    ShapeLevel crater = shapekit::make_box(1500, 2 * m, m / 3, 2 * m, 1, 0, SCORCHED);
    append(level, crater, top);
    return one_level(level);
}

// The mast's eight points first (the animations' top node), then the dish
// (their child node) on top.
inline ShapeModel radar() {
    const int32_t m = FILE_METRE;
    ShapeLevel level = shapekit::make_box(3000, m / 2, RADAR_MAST_HEIGHT / 2, m / 2, 1, 0, MAST_GREY);
    append(level, shapekit::make_box(3000, 3 * m, m / 2, m / 3, 1, 0, DISH_WHITE), RADAR_MAST_HEIGHT);
    return one_level(level);
}

// Mast still; the dish a whole turn about the mast every 40 keys.
inline std::string radar_spin() {
    return "KVRAnimation 1 2 0 40\n"
           "n \"mast\" " + std::to_string(RADAR_MAST_POINTS) + " 0 0 0 0\n0 0 0 0 0\n0 End\n"
           "n.n \"dish\" 8 0 0 0 0\n0 0 0 " + std::to_string(RADAR_MAST_HEIGHT) + " 0\n"
           "0 2 0 0 0\n20 2 0 180 0\n40 2 0 180 0\n0 End\n";
}

// The mast folds over about its foot, taking the dish with it.
inline std::string radar_fold() {
    return "KVRAnimation 1 2 0 40\n"
           "n \"mast\" " + std::to_string(RADAR_MAST_POINTS) + " 0 0 0 0\n0 0 0 0 0\n0 2 0 0 0\n40 2 80 0 0\n0 End\n"
           "n.n \"dish\" 8 0 0 0 0\n0 0 0 " + std::to_string(RADAR_MAST_HEIGHT) + " 0\n0 End\n";
}

// Three tanks side by side.
inline ShapeModel fuel_dump() {
    const int32_t m = FILE_METRE;
    ShapeLevel level = shapekit::make_box(2500, 2 * m, 3 * m / 2, 2 * m, 1, 0, TANK_GREEN);
    append(level, shapekit::make_box(2500, 2 * m, 3 * m / 2, 2 * m, 1, 0, TANK_GREEN), 0);
    append(level, shapekit::make_box(2500, 2 * m, 3 * m / 2, 2 * m, 1, 0, TANK_GREEN), 0);
    for (size_t i = 8; i < 16; ++i) level.points[i][0] += 5 * m;
    for (size_t i = 16; i < 24; ++i) level.points[i][0] -= 5 * m;
    return one_level(level);
}

// A truck with its missile raised.
inline ShapeModel launcher() {
    const int32_t m = FILE_METRE;
    ShapeLevel level = shapekit::make_box(2500, 3 * m / 2, m, 5 * m, 1, 0, LAUNCHER_OLIVE);
    ShapeLevel missile = shapekit::make_box(2500, m / 3, 5 * m, m / 3, 1, 0, DISH_WHITE);
    for (auto& p : missile.points) p[2] += p[1] / 3;  // leaning back
    append(level, missile, 2 * m);
    return one_level(level);
}

inline std::vector<DemoFile> cultural_files() {
    return {{"Helipad.fsd", shapekit::write_fsd(helipad(MARK_WHITE, MARK_WHITE))},
            {"Helipads.fsd", shapekit::write_fsd(helipad(MARK_AMBER, MARK_AMBER))},
            {"Heli_d.fsd", shapekit::write_fsd(broken_helipad())},
            {"Heli_red.fsd", shapekit::write_fsd(helipad(MARK_WHITE, MARK_RED))},
            {"Heli_rs.fsd", shapekit::write_fsd(helipad(MARK_AMBER, MARK_RED))},
            {"Heli_blu.fsd", shapekit::write_fsd(helipad(MARK_WHITE, MARK_BLUE))},
            {"Heli_bs.fsd", shapekit::write_fsd(helipad(MARK_AMBER, MARK_BLUE))},
            {"radar.fsd", shapekit::write_fsd(radar())},
            {"radspin.fkf", radar_spin()},
            {"radfold.fkf", radar_fold()},
            {"fueldump.fsd", shapekit::write_fsd(fuel_dump())},
            {"launcher.fsd", shapekit::write_fsd(launcher())}};
}

}  // namespace culturalkit
