// plannermake <data dir>
// Writes the planner and duty screens' demo data into the data tree:
//   gui/<stem>00..11.sur   map tiles, 256 square, of the shaded relief of
//                          the demo terrain with a grid ("mc" the first
//                          area, "mr" the second, seeded apart);
//   gui/<stem>_ov.sur      the whole map (overview, level 1);
//   gui/c128.sur, r128.sur the easy maps, 128 square;
//   gui/scalec1..5.sur, scaler1..5.sur  the scale pictures per zoom level;
//   gui/mk1..5.sur         the level markers (outlines; pixel 0 shows through);
//   gui/plbg.sur, dubg.sur the pages' backgrounds; gui/sb_*.sur small
//                          buttons; gui/crew_*.sur the crew items;
//   data/mapcol.dat, maprus.dat  the map data files;
//   text/devbrief.txt      the briefing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "dunmoss/graphics/surface.h"
#include "tools/imagekit/patterns.h"
#include "tools/imagekit/sur_write.h"
#include "tools/plannermake/planner_data.h"

namespace fs = std::filesystem;
using imagekit::Picture;

namespace {

bool write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) std::fprintf(stderr, "plannermake: cannot write %s\n", file.c_str());
    return static_cast<bool>(out);
}

bool write_sur(const fs::path& file, const Picture& picture, uint32_t flags = 0) {
    imagekit::SurSpec spec = imagekit::sur_spec(3, {picture}, SUR_RLE_LEVEL);
    spec.levels = 0;
    spec.flags = flags;
    const bool ok = imagekit::save_bytes(file.string(), imagekit::write_sur(spec));
    if (!ok) std::fprintf(stderr, "plannermake: cannot write %s\n", file.c_str());
    return ok;
}

void frame(Picture& p, int x0, int y0, int w, int h, sColour c) {
    for (int x = x0; x < x0 + w; ++x) p.at(x, y0) = p.at(x, y0 + h - 1) = c;
    for (int y = y0; y < y0 + h; ++y) p.at(x0, y) = p.at(x0 + w - 1, y) = c;
}

Picture background(const std::string& title, sColour top, sColour bottom) {
    Picture p(640, 480);
    for (int y = 0; y < p.height; ++y) {
        const double t = static_cast<double>(y) / (p.height - 1);
        for (int x = 0; x < p.width; ++x)
            p.at(x, y) = {imagekit::mix(top.blue, bottom.blue, t), imagekit::mix(top.green, bottom.green, t),
                          imagekit::mix(top.red, bottom.red, t), 255};
    }
    frame(p, 8, 8, 624, 464, {200, 200, 200, 255});
    imagekit::draw_text(p, title, 235, 20, 2, {235, 240, 250, 255});
    return p;
}

// The planner: a frame round the map (35, 37, 400 square) and the text window.
Picture planner_background() {
    Picture p = background("MISSION PLANNER DEV", {30, 45, 60, 255}, {10, 15, 25, 255});
    frame(p, 34, 36, 402, 402, {220, 220, 180, 255});
    frame(p, 444, 291, 187, 122, {160, 160, 160, 255});
    return p;
}

// The duty roster: two helicopters with a pilot's and a gunner's seat each,
// and the pool below.
Picture duty_background() {
    Picture p = background("CREW DUTY DEV", {50, 40, 30, 255}, {20, 15, 10, 255});
    const sColour line = {200, 200, 160, 255};
    for (int heli = 0; heli < 2; ++heli) {
        const int x = 120 + heli * 240;
        imagekit::draw_text(p, "HELI " + std::to_string(heli + 1), x + 40, 90, 2, line);
        frame(p, x - 1, 119, 82, 32, line);
        frame(p, x - 1, 199, 82, 32, line);
    }
    imagekit::draw_text(p, "PILOT", 60, 135, 1, line);
    imagekit::draw_text(p, "GUNNER", 60, 215, 1, line);
    imagekit::draw_text(p, "POOL", 320, 288, 1, line);
    frame(p, 59, 299, 542, 80, {160, 160, 160, 255});
    return p;
}

// A small button face: up, high or down.
Picture small_button(const std::string& label, int w, int h, int face) {
    const sColour fill = face == 0 ? sColour{110, 80, 60, 255} : face == 1 ? sColour{170, 130, 90, 255}
                                                                           : sColour{80, 55, 40, 255};
    Picture p(w, h, fill);
    frame(p, 0, 0, w, h, face == 2 ? sColour{40, 30, 25, 255} : sColour{220, 210, 200, 255});
    imagekit::draw_text(p, label, w / 2 + (face == 2 ? 1 : 0), h / 2 + (face == 2 ? 1 : 0), 1, {250, 250, 250, 255});
    return p;
}

// A crew item: the name on a coloured card (pilots blue, gunners red).
Picture crew_card(const std::string& name, bool pilot) {
    Picture p(80, 30, pilot ? sColour{150, 90, 40, 255} : sColour{50, 50, 150, 255});
    frame(p, 0, 0, 80, 30, {230, 230, 230, 255});
    imagekit::draw_text(p, name, 40, 15, 1, {255, 255, 255, 255});
    return p;
}

// A level marker: the outline of the view on the easy map.
Picture marker(int side) {
    Picture p(side, side, {0, 0, 0, 0});
    frame(p, 0, 0, side, side, {0, 230, 255, 255});
    if (side > 4) frame(p, 1, 1, side - 2, side - 2, {0, 230, 255, 255});
    return p;
}

// The scale: a bar as long as a fixed ground distance at that level.
Picture scale(int level, bool first_area) {
    Picture p(128, 20, {20, 20, 20, 255});
    const int bar = std::min(120, 8 << (level - 1));
    for (int y = 12; y < 16; ++y)
        for (int x = 4; x < 4 + bar; ++x) p.at(x, y) = first_area ? sColour{80, 220, 250, 255} : sColour{250, 200, 120, 255};
    imagekit::draw_text(p, "ZOOM " + std::to_string(level), 64, 6, 1, {240, 240, 240, 255});
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plannermake <data dir>\n");
        return 2;
    }
    const fs::path data = argv[1], gui = data / "gui";
    std::error_code error;
    for (const char* dir : {"gui", "data", "text"}) fs::create_directories(data / dir, error);
    bool ok = true;
    for (const planner_data::Area& area : planner_data::AREAS) {
        const Picture map = planner_data::relief(area);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                ok = ok && write_sur(gui / (planner_data::tile_name(area, row, column) + ".sur"),
                                     planner_data::crop(map, column * planner_data::TILE_SIDE,
                                                        row * planner_data::TILE_SIDE, planner_data::TILE_SIDE,
                                                        planner_data::TILE_SIDE));
        ok = ok && write_sur(gui / (std::string(area.stem) + "_ov.sur"), map) &&
             write_sur(gui / area.easy, planner_data::shrink(map, 128, 128)) &&
             write_text(data / "data" / area.map_file, planner_data::map_data_text(area));
        for (int level = 1; level <= 5; ++level) {
            ok = ok && write_sur(gui / ((area.cold ? "scaler" : "scalec") + std::to_string(level) + ".sur"),
                                 scale(level, !area.cold));
        }
    }
    for (int level = 1; level <= 5; ++level) ok = ok && write_sur(gui / ("mk" + std::to_string(level) + ".sur"), marker(128 >> (level - 1)), SURFACE_KEYED);
    ok = ok && write_sur(gui / "plbg.sur", planner_background()) && write_sur(gui / "dubg.sur", duty_background());
    const struct {
        const char* stem;
        const char* label;
        int w, h;
    } buttons[] = {{"sb_in", "IN", 60, 22},    {"sb_out", "OUT", 60, 22}, {"sb_n", "N", 40, 20},
                   {"sb_s", "S", 40, 20},      {"sb_w", "W", 40, 20},     {"sb_e", "E", 40, 20},
                   {"sb_lu", "UP", 44, 22},    {"sb_ld", "DN", 44, 22},   {"sb_pu", "PGUP", 44, 22},
                   {"sb_pd", "PGDN", 44, 22},  {"sb_crew", "CREW", 90, 28}, {"sb_back", "BACK", 90, 28}};
    const char* const faces[] = {"_u.sur", "_h.sur", "_d.sur"};
    for (const auto& b : buttons)
        for (int face = 0; face < 3; ++face)
            ok = ok && write_sur(gui / (std::string(b.stem) + faces[face]), small_button(b.label, b.w, b.h, face));
    const char* const pilots[] = {"ARNE", "BEA", "CARO"};
    const char* const gunners[] = {"DAG", "EDDA", "FINN"};
    for (int k = 0; k < 3; ++k) {
        ok = ok && write_sur(gui / ("crew_p" + std::to_string(k + 1) + ".sur"), crew_card(pilots[k], true)) &&
             write_sur(gui / ("crew_g" + std::to_string(k + 1) + ".sur"), crew_card(gunners[k], false));
    }
    ok = ok && write_text(data / "text" / "devbrief.txt", planner_data::briefing());
    return ok ? 0 : 1;
}
