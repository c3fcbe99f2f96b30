// The 2D panel's pictures. Everything is placed where the game's panel
// tables draw over it: the 3D view window, the radar screen, the altimeter
// drum, the heading digits, the warning lights and the dial faces, each
// face centred where its needle's pivot projects at the panel's zoom of 2.0
// with the projection centre at (320, 240).
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "dunmoss/graphics/surface.h"
#include "tools/cockpitmake/cockpitmake.h"
#include "tools/imagekit/patterns.h"

using imagekit::Picture;

namespace cockpitmake {
namespace {

constexpr int PANEL_W = 640, PANEL_H = 480;

constexpr sColour PANEL{58, 62, 60, 255}, PANEL_DARK{36, 38, 37, 255}, BLACK{0, 0, 0, 255};
constexpr sColour WHITE{235, 240, 240, 255}, BEZEL{90, 96, 94, 255}, SCREEN_GREEN{10, 40, 8, 255};
constexpr sColour GRID_GREEN{30, 110, 24, 255}, AMBER{20, 170, 250, 255}, RED{30, 30, 230, 255};
constexpr sColour UNLIT{28, 36, 40, 255};

// Needle pivots in viewer space (x right, y up, z ahead); a face's radius.
struct Face {
    int x, y, z, radius;
    const char* label;
};
constexpr std::array<Face, 6> FACES{{
    {-3645, 785, 8000, 52, "KTS"},  // airspeed
    {2070, -560, 10000, 44, "ALT"},  // altimeter
    {10020, 4490, 21000, 40, ""},    // clock (both hands)
    {2775, 2380, 12600, 40, "RAD"},  // radar altimeter
    {2300, -3300, 11000, 40, "VSI"},  // vertical speed
    {-690, -1770, 6300, 40, ""},     // compass card and waypoint needle
}};

// Pixels of a viewer-space offset at zoom 2.0 (2049 / 4 = 512 pixels per
// unit of x / z).
int project_x(const Face& f) { return 320 + f.x * 2049 / f.z / 4; }
int project_y(const Face& f) { return 240 - f.y * 2049 / f.z / 4; }

// Panel places of the warning lights 0..22 and the size of their pictures.
struct Place {
    int x, y;
};
constexpr std::array<Place, 23> PANEL_LIGHTS{{{69, 18},   {107, 18},  {146, 18},  {185, 18},  {224, 18},  {263, 18},
                                              {301, 18},  {340, 18},  {379, 18},  {515, 359}, {544, 359}, {574, 359},
                                              {603, 359}, {515, 388}, {544, 388}, {574, 388}, {603, 388}, {515, 417},
                                              {544, 417}, {574, 417}, {603, 417}, {515, 446}, {544, 446}}};
constexpr int ROW_LIGHT_W = 34, ROW_LIGHT_H = 14;  // lights 0-8
constexpr int GRID_LIGHT_W = 26, GRID_LIGHT_H = 26;  // lights 9-22
constexpr std::array<const char*, 23> LIGHT_LABELS{{"MC", "ENG1", "ENG2", "ROTR", "HYD", "FUEL", "ELEC", "TRAN",
                                                    "TAIL", "GUN", "RKT", "MSL", "SENS", "RAD", "NAV", "COM",
                                                    "FLIR", "IR", "OIL", "FIRE", "GEN", "APU", "AUX"}};

void draw_face(Picture& p, const Face& f) {
    const int cx = project_x(f), cy = project_y(f);
    fill_disc(p, cx, cy, f.radius + 4, BEZEL);
    fill_disc(p, cx, cy, f.radius, BLACK);
    // Twelve ticks round the rim.
    for (int k = 0; k < 12; ++k) {
        const double a = k * 3.14159265358979 / 6.0;
        for (int r = f.radius - 6; r < f.radius - 1; ++r) {
            const int x = cx + static_cast<int>(std::lround(r * std::sin(a)));
            const int y = cy - static_cast<int>(std::lround(r * std::cos(a)));
            fill_rect(p, x, y, 2, 2, WHITE);
        }
    }
    imagekit::draw_text(p, f.label, cx, cy + f.radius / 2, 1, WHITE);
}

void draw_radar_screen(Picture& p) {
    constexpr int CX = 562, CY = 257, R = 57;
    fill_disc(p, CX, CY, R + 4, BEZEL);
    fill_disc(p, CX, CY, R, SCREEN_GREEN);
    draw_ring(p, CX, CY, R / 2 - 1, R / 2, GRID_GREEN);
    fill_rect(p, CX - R, CY, 2 * R, 1, GRID_GREEN);
    fill_rect(p, CX, CY - R, 1, 2 * R, GRID_GREEN);
}

Picture panel() {
    Picture p(PANEL_W, PANEL_H, PANEL);
    fill_rect(p, 0, 0, PANEL_W, 48, PANEL_DARK);  // the warning-light row's glare shield
    // 3D view window (x 185..344, y 137..256) in a frame.
    fill_rect(p, 181, 133, 168, 128, BEZEL);
    fill_rect(p, 185, 137, 160, 120, BLACK);
    // Horizon ball window (x 31..148, y 281..398); "cock2.sur" goes over it.
    fill_rect(p, 31, 281, 118, 118, BLACK);
    for (const Face& f : FACES) draw_face(p, f);
    draw_radar_screen(p);
    // Altimeter drum window (401, 261) and heading digits (303..326, 340).
    fill_rect(p, 399, 259, 20, 20, BEZEL);
    fill_rect(p, 401, 261, 16, 16, BLACK);
    fill_rect(p, 301, 338, 28, 14, BEZEL);
    fill_rect(p, 303, 340, 24, 10, BLACK);
    for (size_t n = 0; n < PANEL_LIGHTS.size(); ++n) {
        const bool row = n < 9;
        const int w = row ? ROW_LIGHT_W : GRID_LIGHT_W, h = row ? ROW_LIGHT_H : GRID_LIGHT_H;
        fill_rect(p, PANEL_LIGHTS[n].x - 1, PANEL_LIGHTS[n].y - 1, w + 2, h + 2, BEZEL);
        fill_rect(p, PANEL_LIGHTS[n].x, PANEL_LIGHTS[n].y, w, h, UNLIT);
    }
    return p;
}

// The bezel over the horizon ball: a ring and the fixed aircraft symbol,
// the rest keyed so that the ball shows through.
Picture ball_bezel() {
    Picture p(118, 118, KEY);
    draw_ring(p, 59, 59, 52, 58, BEZEL);
    fill_rect(p, 29, 58, 22, 3, AMBER);
    fill_rect(p, 67, 58, 22, 3, AMBER);
    fill_rect(p, 57, 57, 4, 4, AMBER);
    return p;
}

// A column of the digits 0..9, each in a cell of w x h pixels.
Picture digit_column(int w, int h, int scale) {
    Picture p(w, 10 * h, BLACK);
    for (int d = 0; d < 10; ++d) imagekit::draw_text(p, std::to_string(d), w / 2, d * h + h / 2, scale, WHITE);
    return p;
}

Picture dead_view() {
    Picture p(160, 120, {10, 10, 40, 255});
    for (int k = 0; k < 160; ++k) fill_rect(p, k, (k * 37) % 120, 1, 1, {60, 60, 90, 255});
    imagekit::draw_text(p, "NO VIEW", 80, 60, 2, RED);
    return p;
}

Picture light(int w, int h, const std::string& label, sColour lit) {
    Picture p(w, h, BLACK);
    fill_rect(p, 1, 1, w - 2, h - 2, lit);
    if (static_cast<int>(label.size()) * 6 <= w) imagekit::draw_text(p, label, w / 2, h / 2, 1, BLACK);
    return p;
}

std::string numbered(const char* prefix, size_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%02zu.sur", prefix, n + 1);
    return name;
}

void write_lights(const std::string& dir) {
    for (size_t n = 0; n < LIGHT_LABELS.size(); ++n) {
        const sColour lit = n == 0 ? RED : AMBER;
        const bool row = n < 9;
        write_cockpit_picture(dir, numbered("l", n),
                              light(row ? ROW_LIGHT_W : GRID_LIGHT_W, row ? ROW_LIGHT_H : GRID_LIGHT_H,
                                    LIGHT_LABELS[n], lit));
        write_cockpit_picture(dir, numbered("8light", n), light(16, 14, "", lit));
        // The 512 and 640 strips share light 9's picture for lights 9-22.
        if (n < 10) write_cockpit_picture(dir, numbered("clight", n), light(12, 10, "", lit));
    }
}

Picture needle() {
    Picture p(4, 32, KEY);
    fill_rect(p, 1, 0, 2, 32, WHITE);
    fill_rect(p, 0, 4, 4, 24, WHITE);
    return p;
}

}  // namespace

void write_panel_pictures(const std::string& dir) {
    write_cockpit_picture(dir, "cockpit.sur", panel());
    write_cockpit_picture(dir, "cock2.sur", ball_bezel(), SURFACE_KEYED);
    write_cockpit_picture(dir, "alt.sur", digit_column(16, 16, 2));
    write_cockpit_picture(dir, "comp.sur", digit_column(8, 10, 1));
    write_cockpit_picture(dir, "cockdead.sur", dead_view());
    write_cockpit_picture(dir, "needle.sur", needle(), SURFACE_KEYED);
    write_lights(dir);
}

}  // namespace cockpitmake
