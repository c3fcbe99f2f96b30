// The aircraft and the flat shadows: the fly-by jet "f15.fsd", the strike's
// transport "c130_2.FSD" and the parked transport "transprt.fsd", each with
// a flat shadow; the helicopter's body shadow "shad_bod.fsd" and its
// variants "vkshad00.fsd".."vkshad15.fsd" (the outline less the parts the
// number's bits name: 1 the rotor hub, 2 the tail boom, 4 the right wing, 8
// the left wing; "vkshad.fsd" is the whole one), the four-blade rotor disc
// "shad_rot.fsd" and the blob "genshad.fsd". Shadows lie in the y = 0 plane,
// faced both ways. Coordinates are file units (2048 a metre), y up, the
// nose toward +z in the files written. Header only: tests may write the same files.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/shapetool/range_shapes.h"

namespace airkit {

using rangekit::box;
using rangekit::cube;
using rangekit::new_level;
using rangekit::one_level;
using shapekit::DemoFile;
using shapekit::FILE_METRE;
using shapekit::ShapeLevel;
using shapekit::ShapeModel;

inline constexpr uint16_t SHADOW_GREY = 0x0A;
inline constexpr uint16_t JET_GREY = 0x16;
inline constexpr uint16_t JET_DARK = 0x12;
inline constexpr uint16_t TRANSPORT_GREEN = cube(1, 2, 1);
inline constexpr uint16_t TRANSPORT_SAND = cube(3, 3, 2);
inline constexpr uint16_t PROPELLER = 0x0C;

inline constexpr int32_t M = FILE_METRE;

// A flat quad on the ground from (x0, z0) to (x1, z1), faced up and down.
inline void flat(ShapeLevel& level, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
    const auto n = static_cast<uint16_t>(level.points.size());
    level.points.insert(level.points.end(), {{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}});
    const auto i = [n](int k) { return static_cast<uint16_t>(n + k); };
    level.polygons.push_back({SHADOW_GREY, {i(0), i(1), i(2), i(3)}});
    level.polygons.push_back({SHADOW_GREY, {i(3), i(2), i(1), i(0)}});
}

// A flat triangle, faced up and down.
inline void flat_triangle(ShapeLevel& level, std::array<int32_t, 2> a, std::array<int32_t, 2> b,
                          std::array<int32_t, 2> c) {
    const auto n = static_cast<uint16_t>(level.points.size());
    level.points.insert(level.points.end(), {{a[0], 0, a[1]}, {b[0], 0, b[1]}, {c[0], 0, c[1]}});
    const auto i = [n](int k) { return static_cast<uint16_t>(n + k); };
    level.polygons.push_back({SHADOW_GREY, {i(0), i(1), i(2)}});
    level.polygons.push_back({SHADOW_GREY, {i(2), i(1), i(0)}});
}

// The helicopter's outline without the parts the mask names.
inline ShapeModel heli_shadow(int mask) {
    ShapeLevel level = new_level(400);
    flat(level, -M, -8 * M, M, 4 * M);                                // fuselage
    if ((mask & 1) == 0) flat(level, -M / 2, -3 * M, M / 2, -2 * M);  // rotor hub and mast fairing
    if ((mask & 2) == 0) {
        flat(level, -M / 3, 4 * M, M / 3, 9 * M);                     // tail boom
        flat(level, -2 * M, 8 * M, 2 * M, 9 * M);                     // stabiliser
    }
    if ((mask & 4) == 0) flat(level, M, -2 * M, 7 * M / 2, 0);         // right stub wing
    if ((mask & 8) == 0) flat(level, -7 * M / 2, -2 * M, -M, 0);       // left stub wing
    return one_level(std::move(level));
}

// Two blades across each other: the disc repeats every quarter turn.
inline ShapeModel rotor_shadow() {
    ShapeLevel level = new_level(400);
    flat(level, -7 * M, -M / 4, 7 * M, M / 4);
    flat(level, -M / 4, -7 * M, -M / 4 + M / 2, -M / 4);
    flat(level, -M / 4, M / 4, -M / 4 + M / 2, 7 * M);
    return one_level(std::move(level));
}

inline ShapeModel blob_shadow() {
    ShapeLevel level = new_level(400);
    const int32_t r = 3 * M;
    for (int k = 0; k < 8; ++k) {
        const double a = k * 3.14159265358979 / 4;
        level.points.push_back({static_cast<int32_t>(std::lround(r * std::cos(a))), 0,
                                static_cast<int32_t>(std::lround(r * std::sin(a)))});
    }
    level.points.push_back({0, 0, 0});
    for (uint16_t k = 0; k < 8; ++k) {
        const auto next = static_cast<uint16_t>((k + 1) % 8);
        level.polygons.push_back({SHADOW_GREY, {8, next, k}});
        level.polygons.push_back({SHADOW_GREY, {k, next, 8}});
    }
    return one_level(std::move(level));
}

// The jet: fuselage, swept wings as flat plates, twin fins.
inline ShapeModel jet() {
    ShapeLevel level = new_level(3000);
    box(level, 0, 0, 0, M, M, 9 * M, JET_GREY);
    box(level, 0, M / 2, -10 * M, M / 2, M / 2, M, JET_DARK);  // nose
    box(level, 0, M / 2, M, 13 * M / 2, M / 8, 3 * M, JET_GREY);
    box(level, 0, M / 2, 8 * M, 7 * M / 2, M / 8, M, JET_GREY);
    box(level, -M, 2 * M, 8 * M, M / 8, 2 * M, M, JET_DARK);
    box(level, M, 2 * M, 8 * M, M / 8, 2 * M, M, JET_DARK);
    return one_level(std::move(level));
}

inline ShapeModel jet_shadow() {
    ShapeLevel level = new_level(1000);
    flat(level, -M, -11 * M, M, 9 * M);
    flat_triangle(level, {M, -2 * M}, {13 * M / 2, 4 * M}, {M, 4 * M});
    flat_triangle(level, {-M, 4 * M}, {-13 * M / 2, 4 * M}, {-M, -2 * M});
    flat(level, -7 * M / 2, 7 * M, 7 * M / 2, 9 * M);
    return one_level(std::move(level));
}

// The four-engined transport: high wing, engines, tail.
inline ShapeModel transport(uint16_t body) {
    ShapeLevel level = new_level(4000);
    box(level, 0, M, 0, 2 * M, 2 * M, 15 * M, body);
    box(level, 0, 4 * M, -2 * M, 20 * M, M / 4, 2 * M, body);
    for (const int32_t x : {-11 * M, -6 * M, 6 * M, 11 * M}) {
        box(level, x, 3 * M, -3 * M, M / 2, M / 2, 2 * M, body);
        box(level, x, 3 * M, -5 * M, 2 * M, M / 8, M / 8, PROPELLER);
    }
    box(level, 0, 3 * M, 14 * M, 8 * M, M / 4, 2 * M, body);
    box(level, 0, 5 * M, 14 * M, M / 4, 4 * M, 2 * M, body);
    return one_level(std::move(level));
}

inline ShapeModel transport_shadow() {
    ShapeLevel level = new_level(1500);
    flat(level, -2 * M, -15 * M, 2 * M, 15 * M);
    flat(level, -20 * M, -4 * M, 20 * M, 0);
    flat(level, -8 * M, 12 * M, 8 * M, 16 * M);
    return one_level(std::move(level));
}

// The models above are drawn nose toward -z; the game flies them nose along
// +z (heading 0), so each is turned half round about y before writing.
inline ShapeModel nose_forward(ShapeModel m) {
    for (ShapeLevel& level : m.levels)
        for (auto& p : level.points) p[0] = -p[0], p[2] = -p[2];
    return m;
}

inline std::vector<DemoFile> air_shape_files() {
    std::vector<DemoFile> files;
    const auto add = [&files](const std::string& name, const ShapeModel& m) {
        files.push_back({name, shapekit::write_fsd(nose_forward(m))});
    };
    add("shad_bod.fsd", heli_shadow(0));
    add("vkshad.fsd", heli_shadow(0));
    for (int mask = 0; mask < 16; ++mask) {
        char name[16];
        std::snprintf(name, sizeof name, "vkshad%02d.fsd", mask);
        add(name, heli_shadow(mask));
    }
    add("shad_rot.fsd", rotor_shadow());
    add("genshad.fsd", blob_shadow());
    add("f15.fsd", jet());
    add("shad_f15.fsd", jet_shadow());
    add("c130_2.FSD", transport(TRANSPORT_SAND));
    add("transprt.fsd", transport(TRANSPORT_GREEN));
    add("shad_c130.fsd", transport_shadow());
    return files;
}

}  // namespace airkit
