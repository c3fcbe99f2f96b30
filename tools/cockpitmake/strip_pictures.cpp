// The split cockpit's strip pictures: the 21 strip pieces of the three
// screen widths, the attitude bezels and the compass card. Each width's
// strip is painted whole on a screen-sized canvas, laid out by the game's
// own layout table (lights, radar, windows, needle pivots), and the seven
// pieces are cut from it at their places; the keyed pieces keep the canvas's
// transparent colour where the 3D view shows through.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "dunmoss/graphics/surface.h"
#include "sim/heli/pradar.h"
#include "sim/heli/scockpit_layouts.h"
#include "tools/cockpitmake/cockpitmake.h"
#include "tools/imagekit/patterns.h"

using imagekit::Picture;

namespace cockpitmake {
namespace {

// Opaque colours avoid pure black: a keyed blit takes pixel value 0 for
// transparent.
constexpr sColour PANEL{58, 62, 60, 255}, PANEL_EDGE{40, 44, 42, 255}, FRAME{30, 34, 32, 255};
constexpr sColour BEZEL{90, 96, 94, 255}, DARK{8, 8, 8, 255}, WHITE{235, 240, 240, 255};
constexpr sColour SCREEN_GREEN{10, 40, 8, 255}, GRID_GREEN{30, 110, 24, 255}, UNLIT{28, 36, 40, 255};
constexpr sColour AMBER{20, 170, 250, 255}, RED_DARK{20, 20, 90, 255};

struct Screen {
    int width, height;
};
constexpr std::array<Screen, SCOCKPIT_LAYOUTS> SCREENS{{{512, 384}, {640, 480}, {800, 600}}};

// The strip lights' places in each layout (lights 0..22) and their picture
// sizes, as the game's light table puts them.
struct Place {
    int x, y;
};
constexpr std::array<std::array<Place, 23>, SCOCKPIT_LAYOUTS> LIGHTS{{
    {{{194, 232}, {207, 232}, {221, 232}, {235, 232}, {248, 232}, {262, 232}, {275, 232}, {289, 232},
      {303, 232}, {451, 325}, {466, 325}, {481, 325}, {496, 325}, {451, 339}, {465, 339}, {480, 339},
      {495, 339}, {450, 353}, {465, 353}, {480, 353}, {495, 353}, {450, 367}, {465, 367}}},
    {{{255, 291}, {268, 291}, {282, 291}, {296, 291}, {309, 291}, {323, 291}, {336, 291}, {350, 291},
      {364, 291}, {579, 421}, {594, 421}, {609, 421}, {624, 421}, {579, 435}, {593, 435}, {608, 435},
      {623, 435}, {578, 449}, {593, 449}, {607, 449}, {622, 449}, {577, 463}, {592, 463}}},
    {{{317, 363}, {333, 363}, {351, 363}, {368, 363}, {385, 363}, {402, 363}, {419, 363}, {436, 363},
      {453, 363}, {721, 524}, {740, 524}, {759, 524}, {777, 524}, {722, 542}, {739, 542}, {758, 542},
      {777, 542}, {721, 559}, {739, 559}, {758, 559}, {776, 559}, {720, 577}, {738, 577}}},
}};
constexpr std::array<Place, SCOCKPIT_LAYOUTS> LIGHT_SIZE{{{12, 10}, {12, 10}, {16, 14}}};

// Pixels of the 640 design scaled to the layout's screen.
int scaled(int layout, int v) { return v * SCREENS[layout].width / 640; }

void fill_quad(Picture& p, const std::array<Place, 4>& q, sColour colour) {
    // Convex, corners in order: a pixel is inside when it lies on one side
    // of every edge.
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            int sign = 0;
            bool inside = true;
            for (int i = 0; i < 4 && inside; ++i) {
                const Place a = q[i], b = q[(i + 1) % 4];
                const long cross = static_cast<long>(b.x - a.x) * (y - a.y) - static_cast<long>(b.y - a.y) * (x - a.x);
                const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
                if (s != 0 && sign != 0 && s != sign) inside = false;
                if (s != 0) sign = s;
            }
            if (inside) p.at(x, y) = colour;
        }
}

// The canopy frame: the corner struts, the side posts and the bow between
// them, all ending on the glare shield.
void draw_canopy(Picture& p, int l) {
    const int w = SCREENS[l].width;
    auto s = [l](int v) { return scaled(l, v); };
    fill_quad(p, {{{s(8), 0}, {s(40), 0}, {s(151), s(190)}, {s(130), s(190)}}}, FRAME);
    fill_quad(p, {{{w - s(40), 0}, {w - s(8), 0}, {w - s(130), s(190)}, {w - s(151), s(190)}}}, FRAME);
    fill_rect(p, s(130), s(190), s(177) - s(130), s(275) - s(190), FRAME);
    fill_rect(p, w - s(177), s(190), s(177) - s(130), s(275) - s(190), FRAME);
    fill_rect(p, s(150), s(175), s(340), s(6), FRAME);
}

void draw_instruments(Picture& p, int l) {
    const ScockpitLayout& layout = scockpit_layouts[l];
    const int w = SCREENS[l].width, h = SCREENS[l].height;
    auto s = [l](int v) { return scaled(l, v); };
    // The glare shield sloping up from the panel, then the panel below the view.
    fill_quad(p, {{{s(34) + s(40), s(275)}, {w - s(34) - s(40), s(275)}, {w - s(34), layout.view_bottom},
                   {s(34), layout.view_bottom}}},
              PANEL_EDGE);
    fill_rect(p, s(34) + s(44), s(275) + 2, w - 2 * (s(34) + s(44)), 2, PANEL);
    fill_rect(p, 0, layout.view_bottom, w, h - layout.view_bottom, PANEL);
    fill_rect(p, 0, layout.view_bottom, w, 2, PANEL_EDGE);
    const ScockpitWindow& n = layout.pnvs;
    fill_rect(p, n.x - 3, n.y - 3, n.w + 6, n.h + 6, BEZEL);
    fill_rect(p, n.x, n.y, n.w, n.h, SCREEN_GREEN);
    const ScockpitWindow& a = layout.attitude;
    fill_rect(p, a.x, a.y, a.w, a.h, DARK);
    const ScockpitWindow& c = layout.compass_window;
    fill_disc(p, c.x, c.y, c.w / 2 + 3, BEZEL);
    fill_disc(p, c.x, c.y, c.w / 2, DARK);
    for (int dial = 0; dial < SCOCKPIT_NEEDLES; ++dial) {
        const ScockpitNeedle& d = layout.needles[dial];
        if (dial == 2) continue;  // the clock's hours hand shares the minutes' face
        const int r = d.length + 3;
        fill_disc(p, d.x, d.y, r + 3, BEZEL);
        fill_disc(p, d.x, d.y, r, DARK);
        for (int k = 0; k < 12; ++k) {
            const double t = k * 3.14159265358979 / 6.0;
            fill_rect(p, d.x + static_cast<int>(std::lround((r - 2) * std::sin(t))),
                      d.y - static_cast<int>(std::lround((r - 2) * std::cos(t))), 1, 1, WHITE);
        }
    }
    // The radar warning scope and its launch light.
    const auto [rx, ry, rr] = pradar_layouts[l];
    fill_disc(p, rx, ry, rr + 3, BEZEL);
    fill_disc(p, rx, ry, rr, SCREEN_GREEN);
    draw_ring(p, rx, ry, rr / 2 - 1, rr / 2, GRID_GREEN);
    fill_rect(p, rx - rr, ry, 2 * rr, 1, GRID_GREEN);
    fill_rect(p, rx, ry - rr, 1, 2 * rr, GRID_GREEN);
    fill_disc(p, layout.launch_x, layout.launch_y, layout.launch_radius + 2, RED_DARK);
    const Place size = LIGHT_SIZE[l];
    for (const Place& at : LIGHTS[l]) {
        fill_rect(p, at.x - 1, at.y - 1, size.x + 2, size.y + 2, BEZEL);
        fill_rect(p, at.x, at.y, size.x, size.y, UNLIT);
    }
}

Picture cut(const Picture& canvas, int x, int y, int w, int h) {
    Picture out(w, h, KEY);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            if (x + col < canvas.width && y + row < canvas.height) out.at(col, row) = canvas.at(x + col, y + row);
    return out;
}

// Each piece's size: the panel and the glare shield to the screen's edges,
// the posts, the bow and the corner struts round what they hold.
void write_strip(const std::string& dir, int l) {
    const Screen& screen = SCREENS[l];
    Picture canvas(screen.width, screen.height, KEY);
    draw_canopy(canvas, l);
    draw_instruments(canvas, l);
    auto s = [l](int v) { return scaled(l, v); };
    const ScockpitLayout& layout = scockpit_layouts[l];
    const int post = s(177) - s(130);
    const std::array<Place, SCOCKPIT_PICTURES> sizes{{{screen.width, screen.height - layout.view_bottom},
                                                      {screen.width - 2 * s(34), layout.view_bottom - s(275)},
                                                      {post, s(275) - s(190)},
                                                      {post, s(275) - s(190)},
                                                      {s(340), s(6)},
                                                      {s(151) - s(8), s(190)},
                                                      {screen.width - s(8) - layout.pictures[6].x, s(190)}}};
    for (int i = 0; i < SCOCKPIT_PICTURES; ++i) {
        const ScockpitPicture& piece = layout.pictures[i];
        write_cockpit_picture(dir, piece.name, cut(canvas, piece.x, piece.y, sizes[i].x, sizes[i].y),
                              piece.keyed ? SURFACE_KEYED : 0);
    }
}

// The attitude indicator's bezel: a ring round the window and the fixed
// aircraft symbol, keyed elsewhere.
Picture attitude_bezel(const ScockpitWindow& a) {
    Picture p(a.w, a.h, KEY);
    const int cx = a.w / 2, cy = a.h / 2, r = a.w / 2;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 >= (r - 2) * (r - 2)) p.at(x, y) = BEZEL;
        }
    fill_rect(p, cx - a.w / 3, cy, a.w / 4, 2, AMBER);
    fill_rect(p, cx + a.w / 3 - a.w / 4, cy, a.w / 4, 2, AMBER);
    fill_rect(p, cx - 1, cy - 1, 3, 3, AMBER);
    return p;
}

// The compass card, drawn large (the strip scales it to its window): a
// disc of ticks every 30 degrees with N, E, S and W, keyed outside it.
Picture compass_card() {
    constexpr int SIZE = 64, C = SIZE / 2, R = SIZE / 2 - 1;
    Picture p(SIZE, SIZE, KEY);
    fill_disc(p, C, C, R, DARK);
    for (int k = 0; k < 12; ++k) {
        const double t = k * 3.14159265358979 / 6.0;
        for (int r = R - 5; r < R - 1; ++r)
            p.at(C + static_cast<int>(std::lround(r * std::sin(t))), C - static_cast<int>(std::lround(r * std::cos(t)))) =
                WHITE;
    }
    imagekit::draw_text(p, "N", C, 12, 1, AMBER);
    imagekit::draw_text(p, "E", SIZE - 12, C, 1, WHITE);
    imagekit::draw_text(p, "S", C, SIZE - 12, 1, WHITE);
    imagekit::draw_text(p, "W", 12, C, 1, WHITE);
    return p;
}

}  // namespace

void write_strip_pictures(const std::string& dir) {
    for (int l = 0; l < SCOCKPIT_LAYOUTS; ++l) {
        write_strip(dir, l);
        write_cockpit_picture(dir, scockpit_layouts[l].bezel, attitude_bezel(scockpit_layouts[l].attitude),
                              SURFACE_KEYED);
    }
    // One card serves every layout.
    write_cockpit_picture(dir, scockpit_layouts[0].compass, compass_card(), SURFACE_KEYED);
}

}  // namespace cockpitmake
