// optionsmake <data dir>
// Writes the options page's pictures into <data dir>/gui: the 640 x 480
// background with the page title and every row's labels (placed to match
// the page's definition in tools/frontend/gui), the on and off faces of a
// switch, a level light, the overlays that show unavailable choices dimmed,
// the minus and plus steps, the Done, Apply and Cancel buttons and the front
// page's Options button (up, high and down faces) and the 800 x 600 pop-up.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "tools/imagekit/patterns.h"
#include "tools/imagekit/sur_write.h"

namespace fs = std::filesystem;
using imagekit::Picture;

namespace {

constexpr sColour LABEL = {235, 235, 235, 255};
constexpr int SCALE = 2;  // label letters: 10 x 14 pixels, 12 apart

struct Label {
    int x, y;  // left end and vertical centre
    const char* text;
};

// Row titles and the labels beside the switches.
constexpr Label LABELS[] = {
    {40, 90, "RESOLUTION"}, {226, 90, "512"}, {316, 90, "640"}, {406, 90, "800"},
    {40, 120, "EFFECTS"},   {40, 145, "TEXTURES"}, {40, 170, "WORLD"},
    {40, 195, "SOUND FX"},  {40, 220, "RADIO"}, {534, 195, "LEVEL"}, {534, 220, "LEVEL"},
    {40, 250, "DISPLAY"},   {226, 250, "VIDEO"}, {346, 250, "FOG"}, {446, 250, "ZBUF"},
    {40, 280, "WEAPONS"},   {226, 280, "REAL"}, {316, 280, "EASY"}, {406, 280, "AUTO"},
    {226, 305, "AMMO"},     {316, 305, "JAM"}, {406, 305, "RADAR"}, {496, 305, "TARGET"},
    {40, 335, "FLIGHT"},    {226, 335, "STABLE"}, {336, 335, "GROUND"}, {446, 335, "NO WIND"},
    {226, 360, "NO BLAST"}, {366, 360, "REVERSE"},
    {40, 390, "SOUND"},     {226, 390, "ENGINE"},
};

void label_at(Picture& p, const Label& l, sColour colour = LABEL) {
    const int width = static_cast<int>(std::string(l.text).size()) * 6 * SCALE - SCALE;
    imagekit::draw_text(p, l.text, l.x + width / 2, l.y, SCALE, colour);
}

// The page's colour at row y: a gradient from top to bottom.
sColour page_colour(int y) {
    const double t = static_cast<double>(y) / (480 - 1);
    return {imagekit::mix(70, 25, t), imagekit::mix(55, 20, t), imagekit::mix(30, 10, t), 255};
}

void frame(Picture& p, sColour light, sColour dark) {
    for (int x = 0; x < p.width; ++x) {
        p.at(x, 0) = light;
        p.at(x, p.height - 1) = dark;
    }
    for (int y = 0; y < p.height; ++y) {
        p.at(0, y) = light;
        p.at(p.width - 1, y) = dark;
    }
}

Picture background() {
    Picture p(640, 480);
    for (int y = 0; y < p.height; ++y) {
        const sColour c = page_colour(y);
        for (int x = 0; x < p.width; ++x) p.at(x, y) = c;
    }
    imagekit::draw_text(p, "OPTIONS", 320, 40, 5, {240, 240, 250, 255});
    for (const Label& l : LABELS) label_at(p, l);
    return p;
}

Picture face(int width, int height, sColour fill, const char* text) {
    Picture p(width, height, fill);
    frame(p, {210, 210, 210, 255}, {30, 30, 30, 255});
    if (text != nullptr) imagekit::draw_text(p, text, width / 2, height / 2, SCALE, LABEL);
    return p;
}

// An overlay over choices that are not offered, placed at (x, y) on the
// page: the page itself with each covered switch and its label dimmed.
Picture overlay(int x, int y, int width, std::initializer_list<Label> choices) {
    constexpr sColour DIM = {120, 120, 120, 255};
    Picture p(width, 20);
    for (int row = 0; row < p.height; ++row)
        for (int column = 0; column < p.width; ++column) p.at(column, row) = page_colour(y + row);
    for (const Label& choice : choices) {
        const int left = choice.x - x;
        for (int i = 0; i < 20; ++i) {
            p.at(left + i, 0) = p.at(left + i, 19) = DIM;
            p.at(left, i) = p.at(left + 19, i) = DIM;
        }
        label_at(p, {left + 26, 10, choice.text}, DIM);
    }
    return p;
}

bool write_sur(const fs::path& file, const Picture& picture) {
    imagekit::SurSpec spec = imagekit::sur_spec(3, {picture}, SUR_RLE_LEVEL);
    spec.levels = 0;
    const imagekit::Bytes bytes = imagekit::write_sur(spec);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::fprintf(stderr, "optionsmake: cannot write %s\n", file.c_str());
    return static_cast<bool>(out);
}

bool write_buttons(const fs::path& gui, const char* stem, int width, int height, const char* text) {
    const sColour up = {120, 85, 60, 255}, high = {175, 135, 95, 255}, down = {80, 55, 40, 255};
    const std::string base = std::string(stem);
    return write_sur(gui / (base + "_u.sur"), face(width, height, up, text)) &&
           write_sur(gui / (base + "_h.sur"), face(width, height, high, text)) &&
           write_sur(gui / (base + "_d.sur"), face(width, height, down, text));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: optionsmake <data dir>\n");
        return 2;
    }
    const fs::path gui = fs::path(argv[1]) / "gui";
    std::error_code error;
    fs::create_directories(gui, error);
    Picture popup = face(300, 120, {60, 60, 90, 255}, nullptr);
    imagekit::draw_text(popup, "800 X 600", 150, 35, 3, LABEL);
    const bool ok = write_sur(gui / "optbg.sur", background()) &&
                    write_sur(gui / "o_on.sur", face(20, 20, {60, 200, 80, 255}, nullptr)) &&
                    write_sur(gui / "o_off.sur", face(20, 20, {40, 50, 40, 255}, nullptr)) &&
                    write_sur(gui / "o_lit.sur", face(20, 20, {240, 170, 40, 255}, nullptr)) &&
                    write_sur(gui / "o_ov512.sur", overlay(200, 80, 80, {{200, 0, "512"}})) &&
                    write_sur(gui / "o_ov800.sur", overlay(380, 80, 80, {{380, 0, "800"}})) &&
                    write_sur(gui / "o_ovfog.sur", overlay(320, 240, 80, {{320, 0, "FOG"}})) &&
                    write_sur(gui / "o_ovzbuf.sur", overlay(420, 240, 80, {{420, 0, "ZBUF"}})) &&
                    write_sur(gui / "o_ovvidfog.sur", overlay(200, 240, 200, {{200, 0, "VIDEO"}, {320, 0, "FOG"}})) &&
                    write_sur(gui / "o_popbg.sur", popup) && write_buttons(gui, "o_minus", 20, 20, "-") &&
                    write_buttons(gui, "o_plus", 20, 20, "+") && write_buttons(gui, "o_done", 120, 30, "DONE") &&
                    write_buttons(gui, "o_apply", 120, 30, "APPLY") &&
                    write_buttons(gui, "o_cancel", 120, 30, "CANCEL") &&
                    write_buttons(gui, "o_options", 200, 40, "OPTIONS");
    return ok ? 0 : 1;
}
