// shatterdata: the shatter files and the debris piece shapes, written into a
// data tree:
//   shatter/ground.sha, shatter/rotors.sha, shatter/default0.sha .. default5.sha
//   shapes/shard_s.fsd, shard_m.fsd, shard_l.fsd, slab.fsd, clod.fsd, blade.fsd
//
//   shatterdata <data tree directory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/shapetool/shape_model.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t FILE_UNITS_PER_METRE = 2048;  // file units are half world units

// The stream state at the end covers a failed open as well as a failed insertion, since a stream
// that did not open stays failed. Binary mode keeps each newline a single byte on every platform.
bool write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

int32_t units(double metres) { return static_cast<int32_t>(metres * FILE_UNITS_PER_METRE); }

// A lopsided four-sided shard about the origin, its base on the ground.
shapekit::ShapeModel shard(double size, uint16_t colour) {
    shapekit::ShapeLevel level;
    level.range = 600;
    // s is half the width along x and units cuts towards zero, so size 0.3 gives a shard from -614
    // to 614 with its apex at 491.
    const int32_t s = units(size);
    level.points = {{-s, 0, -s / 2}, {s, 0, -s}, {s / 3, 0, s}, {0, units(size * 0.8), 0}};
    // Three sides meet at point 3. The base comes last, wound 0, 2, 1, so that it runs each shared
    // edge against the side next to it and the four faces keep one consistent winding.
    level.polygons = {{colour, {0, 1, 3}}, {colour, {1, 2, 3}}, {colour, {2, 0, 3}}, {colour, {0, 2, 1}}};
    shapekit::ShapeModel m;
    m.levels.push_back(level);
    return m;
}

// A flat panel seen from both sides.
shapekit::ShapeModel panel(double length, double width, uint16_t colour) {
    shapekit::ShapeLevel level;
    level.range = 800;
    // Halved before conversion because the points lie at plus and minus l and w: the 3.0 by 0.25
    // blade gets l = 3072 and w = 256.
    const int32_t l = units(length / 2), w = units(width / 2);
    level.points = {{-l, 0, -w}, {l, 0, -w}, {l, 0, w}, {-l, 0, w}};
    // The same corners in reverse order make the second face, turned the other way.
    level.polygons = {{colour, {0, 1, 2, 3}}, {colour, {3, 2, 1, 0}}};
    shapekit::ShapeModel m;
    m.levels.push_back(level);
    return m;
}

// One line of a shatter file. The shape names a file that main writes into shapes, so renaming one
// there means changing the tables too.
struct Piece {
    const char* shape;
    bool top;
    bool disappear;
};

std::string shatter_text(const char* what, const std::vector<Piece>& pieces) {
    // The count is taken from the list, so it matches the lines that follow: default0.sha has 1
    // and then "shard_s.fsd" "NOT_TOP" "DISAPPEAR".
    std::string text = std::string("# ") + what + "\n" + std::to_string(pieces.size()) + "\n";
    for (const Piece& p : pieces)
        text += std::string("\"") + p.shape + "\" \"" + (p.top ? "TOP" : "NOT_TOP") + "\" \"" +
                (p.disappear ? "DISAPPEAR" : "NOT_DISAPPEAR") + "\"\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shatterdata <data tree directory>\n");
        return 2;
    }
    const fs::path root = argv[1];
    std::error_code error;
    // These overloads report through error instead of throwing. A directory that could not be made
    // shows up as a failed write below.
    fs::create_directories(root / "shatter", error);
    fs::create_directories(root / "shapes", error);
    struct Shape {
        const char* name;
        shapekit::ShapeModel model;
    };
    const Shape shapes[] = {
        {"shard_s.fsd", shard(0.3, 0x07)}, {"shard_m.fsd", shard(0.8, 0x08)}, {"shard_l.fsd", shard(2.0, 0x06)},
        {"slab.fsd", panel(2.0, 1.2, 0x07)}, {"clod.fsd", shard(0.4, 0x44)},  {"blade.fsd", panel(3.0, 0.25, 0x01)},
    };
    bool ok = true;
    // The write stands left of &&, so it runs even after an earlier failure and the remaining
    // files are still tried.
    for (const Shape& s : shapes) ok = write_text(root / "shapes" / s.name, shapekit::write_fsd(s.model)) && ok;

    struct File {
        const char* name;
        const char* what;
        std::vector<Piece> pieces;
    };
    const File files[] = {
        {"ground.sha", "earth thrown up by a hit on the ground",
         {{"clod.fsd", false, true}, {"clod.fsd", false, true}, {"clod.fsd", true, true}}},
        {"rotors.sha", "a main rotor breaking up",
         {{"blade.fsd", true, false}, {"blade.fsd", true, false}, {"blade.fsd", false, false},
          {"shard_s.fsd", false, true}}},
        {"default0.sha", "objects under a metre", {{"shard_s.fsd", false, true}}},
        {"default1.sha", "objects of a metre", {{"shard_s.fsd", false, true}, {"shard_m.fsd", true, true}}},
        {"default2.sha", "objects of two metres",
         {{"shard_m.fsd", false, true}, {"shard_s.fsd", false, true}, {"shard_m.fsd", true, false}}},
        {"default3.sha", "objects of three metres",
         {{"shard_m.fsd", false, false}, {"slab.fsd", true, false}, {"shard_s.fsd", false, true}}},
        {"default4.sha", "objects of four metres",
         {{"shard_l.fsd", false, false}, {"slab.fsd", true, false}, {"shard_m.fsd", false, true},
          {"shard_s.fsd", true, true}}},
        {"default5.sha", "objects of five metres and more",
         {{"shard_l.fsd", false, false}, {"shard_l.fsd", true, false}, {"slab.fsd", true, false},
          {"shard_m.fsd", false, true}}},
    };
    // ok carries over from the shapes, so one failure in either loop is enough for exit status 1.
    for (const File& f : files) ok = write_text(root / "shatter" / f.name, shatter_text(f.what, f.pieces)) && ok;
    if (!ok) {
        std::fprintf(stderr, "shatterdata: cannot write into %s\n", root.c_str());
        return 1;
    }
    return 0;
}
