// frontmake <gui source dir> <data dir>
// Writes the front end's demo data into the data tree:
//   gui/*.sur      backgrounds (640 x 480), button faces (up, high, down)
//                  with their labels, the pointer (keyed: pixel 0 shows
//                  through) and an empty pointer; the mission loading
//                  picture (800 x 600), its bar (764 x 18) and the flight's
//                  abort question box;
//   gui/*.dat      the GUI definition files of the source directory, and
//                  screens.dat made of the header, screens/*.txt in name
//                  order and the end record;
//   wavs/gui/click.wav  the synthesised click (16-bit PCM);
//   tirel.bmp      the start-up splash (24-bit BMP, 320 x 240).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dunmoss/graphics/surface.h"
#include "tools/imagekit/patterns.h"
#include "tools/imagekit/sur_write.h"
#include "platform/wav.h"
#include "tools/soundkit/synth.h"

namespace fs = std::filesystem;
using imagekit::Picture;

namespace {

bool write_bytes(const fs::path& file, const void* data, size_t size) {
    std::ofstream out(file, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::fprintf(stderr, "frontmake: cannot write %s\n", file.c_str());
    return static_cast<bool>(out);
}

bool write_sur(const fs::path& file, const Picture& picture, uint32_t flags = 0) {
    imagekit::SurSpec spec = imagekit::sur_spec(3, {picture}, SUR_RLE_LEVEL);
    spec.levels = 0;
    spec.flags = flags;
    const imagekit::Bytes bytes = imagekit::write_sur(spec);
    return write_bytes(file, bytes.data(), bytes.size());
}

// A vertical gradient from top to bottom over the whole picture.
void fill_gradient(Picture& p, sColour top, sColour bottom) {
    for (int y = 0; y < p.height; ++y) {
        const double t = static_cast<double>(y) / (p.height - 1);
        const sColour c = {imagekit::mix(top.blue, bottom.blue, t), imagekit::mix(top.green, bottom.green, t),
                           imagekit::mix(top.red, bottom.red, t), 255};
        for (int x = 0; x < p.width; ++x) p.at(x, y) = c;
    }
}

struct TitlePlace {
    int x = 320, y = 80, scale = 6;
};

// A page background: a vertical gradient with a frame and the page's title.
Picture background(const std::string& title, sColour top, sColour bottom, TitlePlace at = {}) {
    Picture p(640, 480);
    fill_gradient(p, top, bottom);
    for (int x = 8; x < p.width - 8; ++x) p.at(x, 8) = p.at(x, p.height - 9) = {200, 200, 200, 255};
    for (int y = 8; y < p.height - 8; ++y) p.at(8, y) = p.at(p.width - 9, y) = {200, 200, 200, 255};
    imagekit::draw_text(p, title, at.x, at.y, at.scale, {235, 240, 250, 255});
    return p;
}

enum class Face { up, high, down, chosen };

// A 200 x 40 button face with a bevel; pressed faces sink by one pixel; a
// chosen one (a switch that is on) is green.
Picture button(const std::string& label, Face face) {
    const sColour fill = face == Face::up     ? sColour{110, 80, 60, 255}
                         : face == Face::high ? sColour{170, 130, 90, 255}
                         : face == Face::down ? sColour{80, 55, 40, 255}
                                              : sColour{60, 160, 60, 255};
    const sColour light = {220, 210, 200, 255}, dark = {40, 30, 25, 255};
    Picture p(200, 40, fill);
    const bool down = face == Face::down;
    for (int x = 0; x < p.width; ++x) {
        p.at(x, 0) = p.at(x, 1) = down ? dark : light;
        p.at(x, p.height - 1) = p.at(x, p.height - 2) = down ? light : dark;
    }
    for (int y = 0; y < p.height; ++y) {
        p.at(0, y) = p.at(1, y) = down ? dark : light;
        p.at(p.width - 1, y) = p.at(p.width - 2, y) = down ? light : dark;
    }
    const int shift = down ? 1 : 0;
    imagekit::draw_text(p, label, p.width / 2 + shift, p.height / 2 + shift, 2, {250, 250, 250, 255});
    return p;
}

// The pointer: a white arrow with a grey rim on pixel 0, which shows through.
Picture arrow() {
    Picture p(16, 16, {0, 0, 0, 0});
    for (int y = 0; y < 14; ++y) {
        const int width = std::min(y, 9) + 1;
        for (int x = 0; x < width; ++x) {
            const bool rim = x == 0 || x == width - 1 || y == 13;
            p.at(x, y) = rim ? sColour{60, 60, 60, 255} : sColour{255, 255, 255, 255};
        }
    }
    return p;
}

// A BMP of 24 bits, bottom-up rows padded to four bytes.
bool write_bmp(const fs::path& file, const Picture& p) {
    const uint32_t row = (static_cast<uint32_t>(p.width) * 3 + 3) & ~3u;
    const uint32_t pixels = row * static_cast<uint32_t>(p.height);
    imagekit::Bytes out;
    imagekit::put_u8(out, 'B');
    imagekit::put_u8(out, 'M');
    imagekit::put_u32(out, 54 + pixels);
    imagekit::put_u32(out, 0);
    imagekit::put_u32(out, 54);
    imagekit::put_u32(out, 40);
    imagekit::put_u32(out, static_cast<uint32_t>(p.width));
    imagekit::put_u32(out, static_cast<uint32_t>(p.height));
    imagekit::put_u16(out, 1);
    imagekit::put_u16(out, 24);
    imagekit::put_u32(out, 0);
    imagekit::put_u32(out, pixels);
    imagekit::put_u32(out, 2834);
    imagekit::put_u32(out, 2834);
    imagekit::put_u32(out, 0);
    imagekit::put_u32(out, 0);
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const sColour& c = p.at(x, y);
            imagekit::put_u8(out, c.blue);
            imagekit::put_u8(out, c.green);
            imagekit::put_u8(out, c.red);
        }
        imagekit::put_zeros(out, row - static_cast<uint32_t>(p.width) * 3);
    }
    return write_bytes(file, out.data(), out.size());
}

// The loading picture of a mission: the bar runs along the frame's bottom
// edge at (15, 571), 764 x 18 (see the game's loading bar).
Picture mission_loading() {
    Picture p(800, 600);
    fill_gradient(p, {70, 60, 40, 255}, {20, 25, 15, 255});
    for (int x = 12; x < 782; ++x) p.at(x, 568) = p.at(x, 592) = {200, 200, 200, 255};
    for (int y = 568; y <= 592; ++y) p.at(12, y) = p.at(781, y) = {200, 200, 200, 255};
    imagekit::draw_text(p, "TRAINING", p.width / 2, 200, 8, {235, 240, 250, 255});
    imagekit::draw_text(p, "LOADING", p.width / 2, 320, 4, {200, 210, 220, 255});
    return p;
}

// The bar: light at the top, darker below.
Picture loading_strip() {
    Picture p(764, 18);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.at(x, y) = {static_cast<uint8_t>(60 - y), static_cast<uint8_t>(200 - 4 * y), static_cast<uint8_t>(90 - y), 255};
    return p;
}

// The question shown over a flight when the player presses Escape.
Picture abort_box() {
    Picture p(300, 150, {40, 40, 90, 255});
    for (int x = 0; x < p.width; ++x) p.at(x, 0) = p.at(x, 1) = p.at(x, p.height - 1) = p.at(x, p.height - 2) = {230, 230, 230, 255};
    for (int y = 0; y < p.height; ++y) p.at(0, y) = p.at(1, y) = p.at(p.width - 1, y) = p.at(p.width - 2, y) = {230, 230, 230, 255};
    imagekit::draw_text(p, "ABORT MISSION?", p.width / 2, 55, 3, {250, 250, 250, 255});
    imagekit::draw_text(p, "Y/N", p.width / 2, 105, 3, {250, 220, 120, 255});
    return p;
}

// The start-up splash, shown while the game starts: an evening sky over a
// dark ridge and the game's name.
Picture splash() {
    Picture p(320, 240);
    fill_gradient(p, {110, 50, 20, 255}, {40, 120, 230, 255});
    for (int x = 0; x < p.width; ++x) {
        const int ridge = 190 + static_cast<int>(12 * std::sin(x / 23.0) + 6 * std::sin(x / 7.0));
        for (int y = ridge; y < p.height; ++y) p.at(x, y) = {25, 30, 20, 255};
    }
    imagekit::draw_text(p, "VORTAK", p.width / 2, 90, 6, {250, 245, 235, 255});
    imagekit::draw_text(p, "STARTING", p.width / 2, 140, 2, {235, 225, 200, 255});
    return p;
}

bool write_pictures(const fs::path& gui) {
    bool ok = write_sur(gui / "mainbg.sur", background("VORTAK", {90, 40, 20, 255}, {40, 20, 10, 255})) &&
              write_sur(gui / "secbg.sur", background("SECOND SCREEN", {40, 80, 30, 255}, {15, 30, 10, 255})) &&
              // The training screen's flight buttons fill its middle column
              // from the top: its title stands in the free column at the left.
              write_sur(gui / "lessbg.sur",
                        background("TRAINING", {30, 50, 90, 255}, {10, 15, 35, 255}, {114, 160, 4})) &&
              write_sur(gui / "loading2.sur", mission_loading()) && write_sur(gui / "loadbar.sur", loading_strip()) &&
              write_sur(gui / "abort.sur", abort_box()) &&
              write_sur(gui / "arrow.sur", arrow(), SURFACE_KEYED) &&
              write_sur(gui / "blank.sur", Picture(4, 4, {0, 0, 0, 0}), SURFACE_KEYED);
    const struct {
        const char* stem;
        const char* label;
    } buttons[] = {{"b_next", "SECOND SCREEN"}, {"b_quit", "QUIT"},     {"b_back", "BACK"},
                   {"b_fly", "FLY"},            {"b_les3", "LESSON 3"}, {"b_les5", "LESSON 5"},
                   {"b_les6", "LESSON 6"},      {"b_plan", "PLANNER DEV"},   {"b_range", "RANGE"},
                   {"b_wing", "WINGMEN"},       {"b_enc", "ENCOUNTER"}};
    const struct {
        const char* suffix;
        Face face;
    } faces[] = {{"_u.sur", Face::up}, {"_h.sur", Face::high}, {"_d.sur", Face::down}};
    for (const auto& b : buttons) {
        for (const auto& f : faces) ok = ok && write_sur(gui / (std::string(b.stem) + f.suffix), button(b.label, f.face));
    }
    // The lessons are switches: the chosen one is lit.
    return ok && write_sur(gui / "b_les3_on.sur", button("LESSON 3", Face::chosen)) &&
           write_sur(gui / "b_les5_on.sur", button("LESSON 5", Face::chosen)) &&
           write_sur(gui / "b_les6_on.sur", button("LESSON 6", Face::chosen));
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The definition files as they are; screens.dat from its fragments.
bool write_gui_files(const fs::path& source, const fs::path& gui) {
    bool ok = true;
    for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.is_regular_file() && entry.path().extension() == ".dat") {
            const std::string text = read_text(entry.path());
            ok = ok && write_bytes(gui / entry.path().filename(), text.data(), text.size());
        }
    }
    std::vector<fs::path> fragments;
    for (const auto& entry : fs::directory_iterator(source / "screens")) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") fragments.push_back(entry.path());
    }
    std::sort(fragments.begin(), fragments.end());
    std::string screens = "KVRPC 5\n";
    for (const fs::path& f : fragments) {
        screens += read_text(f);
        if (!screens.empty() && screens.back() != '\n') screens += '\n';
    }
    screens += "Paths 0 1\n";
    return ok && write_bytes(gui / "screens.dat", screens.data(), screens.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: frontmake <gui source dir> <data dir>\n");
        return 2;
    }
    const fs::path source = argv[1], data = argv[2];
    std::error_code error;
    fs::create_directories(data / "gui", error);
    fs::create_directories(data / "wavs" / "gui", error);
    // Plain PCM: the GUI's sounds are opened by the mixer by file name.
    const std::vector<int16_t> click_samples = soundkit::click();
    const std::vector<uint8_t> click = wav_make_pcm16(click_samples.data(), click_samples.size(), 1,
                                                      soundkit::EFFECT_RATE);
    const Picture small = splash();
    const bool ok = write_pictures(data / "gui") && write_gui_files(source, data / "gui") &&
                    write_bytes(data / "wavs" / "gui" / "click.wav", click.data(), click.size()) &&
                    write_bmp(data / "tirel.bmp", small);
    return ok ? 0 : 1;
}
