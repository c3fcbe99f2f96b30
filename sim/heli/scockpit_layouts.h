// The split cockpit's three layouts: strip pictures, windows, attitude
// lines and needle pivots for screens 512, 640 and 800 wide. Constant
// tables alone, so that the picture tool lays the strips out by them.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int SCOCKPIT_LAYOUTS = 3;
inline constexpr int SCOCKPIT_PICTURES = 7;  // strip pictures a layout
inline constexpr int SCOCKPIT_LINES = 17;    // attitude indicator lines
inline constexpr int SCOCKPIT_NEEDLES = 6;   // dials 0..5

struct ScockpitPicture {
    const char* name;
    int32_t keyed;  // blitted with colour key
    int32_t x, y;
};

struct ScockpitWindow {
    int32_t x, y, w, h;
};

struct ScockpitLine {
    int32_t x1, y1, x2, y2;
};

// A needle's pivot on the strip and its length in pixels.
struct ScockpitNeedle {
    int32_t x, y, length;
};

struct ScockpitLayout {
    int32_t view_bottom;     // last row of the 3D view
    ScockpitWindow pnvs;     // night-vision horizon (top left, size)
    const char* bezel;       // over the attitude indicator
    ScockpitWindow attitude; // top left, size
    int32_t pitch_scale;     // pixels for a quarter turn of pitch
    int32_t launch_x, launch_y, launch_radius;
    const char* compass;
    ScockpitWindow compass_window;  // centre, size
    std::array<ScockpitPicture, SCOCKPIT_PICTURES> pictures;
    std::array<ScockpitLine, SCOCKPIT_LINES> lines;
    std::array<ScockpitNeedle, SCOCKPIT_NEEDLES> needles;
};

namespace scockpit_detail {

// The attitude indicator's lines: the horizon, four bank marks, then six
// pitch rungs below and six above, `step` apart, `width` more half-width
// each.
constexpr std::array<ScockpitLine, SCOCKPIT_LINES> attitude_lines(int32_t mark, int32_t inner, int32_t width,
                                                                  int32_t step) {
    std::array<ScockpitLine, SCOCKPIT_LINES> l{};
    l[0] = {-80, 0, 80, 0};
    l[1] = {-mark, 0, -60, 52};
    l[2] = {mark, 0, 60, 52};
    l[3] = {-inner, 0, -60, 38};
    l[4] = {inner, 0, 60, 38};
    for (int32_t i = 1; i <= 6; ++i) {
        l[4 + i] = {-width * i, step * i, width * i, step * i};
        l[10 + i] = {-width * i, -step * i, width * i, -step * i};
    }
    return l;
}

}  // namespace scockpit_detail

inline constexpr std::array<ScockpitLayout, SCOCKPIT_LAYOUTS> scockpit_layouts = {{
    {274, {222, 262, 64, 48}, "choriz5.sur", {170, 310, 36, 36}, 36, 372, 318, 1, "compass.sur", {255, 355, 35, 35},
     {{{"cock5a.sur", 0, 0, 274},
       {"cock5b.sur", 1, 28, 220},
       {"cock5c.sur", 1, 104, 152},
       {"cock5d.sur", 1, 370, 152},
       {"cock5e.sur", 0, 120, 140},
       {"cock5f.sur", 1, 6, 0},
       {"cock5g.sur", 1, 391, 0}}},
     scockpit_detail::attitude_lines(2, 4, 2, 6),
     {{{186, 279, 19}, {325, 312, 18}, {384, 278, 7}, {384, 278, 11}, {328, 268, 16}, {325, 356, 15}}}},
    {343, {278, 328, 80, 60}, "choriz.sur", {212, 388, 46, 46}, 48, 465, 397, 1, "compass.sur", {319, 444, 43, 43},
     {{{"cocka.sur", 0, 0, 343},
       {"cockb.sur", 1, 34, 275},
       {"cockc.sur", 1, 130, 190},
       {"cockd.sur", 1, 463, 190},
       {"cocke.sur", 0, 150, 175},
       {"cockf.sur", 1, 8, 0},
       {"cockg.sur", 1, 489, 0}}},
     scockpit_detail::attitude_lines(2, 5, 2, 8),
     {{{232, 349, 25}, {406, 390, 23}, {480, 351, 10}, {480, 351, 16}, {410, 335, 20}, {406, 445, 20}}}},
    {429, {348, 410, 100, 75}, "choriz8.sur", {265, 484, 57, 57}, 60, 581, 497, 2, "compass.sur", {398, 554, 51, 51},
     {{{"cock8a.sur", 0, 0, 429},
       {"cock8b.sur", 1, 43, 344},
       {"cock8c.sur", 1, 163, 237},
       {"cock8d.sur", 1, 579, 237},
       {"cock8e.sur", 0, 187, 219},
       {"cock8f.sur", 1, 10, 0},
       {"cock8g.sur", 1, 611, 0}}},
     scockpit_detail::attitude_lines(3, 6, 3, 10),
     {{{290, 436, 29}, {508, 488, 28}, {600, 438, 11}, {600, 438, 17}, {512, 418, 26}, {507, 556, 26}}}},
}};
