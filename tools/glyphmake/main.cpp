// glyphmake <data dir>
// Writes the cockpit's demo pictures into the data tree:
//   cockpit/digits3d.sur  the frame-rate glyphs: a 256 x 256 picture of
//                         twelve 64 x 64 cells, four a row: 0-9, "-" and
//                         "." (keyed: the black around them shows through).
//   cockpit/pr_wl.sur     the radar warning's launch light: 40 x 14, a red
//                         lamp lettered "LAUNCH".
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "dunmoss/graphics/surface.h"
#include "tools/imagekit/patterns.h"
#include "tools/imagekit/sur_write.h"

namespace fs = std::filesystem;
using imagekit::Picture;

namespace {

constexpr int CELL = 64, PER_ROW = 4, SIDE = CELL * PER_ROW;
constexpr char GLYPHS[] = "0123456789-.";

bool write_sur(const fs::path& file, const Picture& picture, uint32_t flags) {
    imagekit::SurSpec spec = imagekit::sur_spec(3, {picture}, SUR_RLE_LEVEL);
    spec.levels = 0;
    spec.flags = flags;
    const imagekit::Bytes bytes = imagekit::write_sur(spec);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::fprintf(stderr, "glyphmake: cannot write %s\n", file.c_str());
    return static_cast<bool>(out);
}

// Each glyph in a dark outline, so that it reads over a bright sky.
Picture digits() {
    Picture p(SIDE, SIDE, {0, 0, 0, 0});
    for (int g = 0; g < static_cast<int>(sizeof GLYPHS - 1); ++g) {
        const int cx = (g % PER_ROW) * CELL + CELL / 2, cy = (g / PER_ROW) * CELL + CELL / 2;
        const std::string text(1, GLYPHS[g]);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) imagekit::draw_text(p, text, cx + dx, cy + dy, 7, {24, 32, 24, 255});
        imagekit::draw_text(p, text, cx, cy, 7, {120, 255, 150, 255});
    }
    return p;
}

Picture launch_light() {
    constexpr int WIDTH = 40, HEIGHT = 14;
    Picture p(WIDTH, HEIGHT, {0, 0, 40, 255});
    for (int y = 1; y < HEIGHT - 1; ++y)
        for (int x = 1; x < WIDTH - 1; ++x) p.at(x, y) = {16, 24, 220, 255};  // blue, green, red
    imagekit::draw_text(p, "LAUNCH", WIDTH / 2, HEIGHT / 2, 1, {200, 240, 255, 255});
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glyphmake <data dir>\n");
        return 2;
    }
    const fs::path cockpit = fs::path(argv[1]) / "cockpit";
    std::error_code error;
    fs::create_directories(cockpit, error);
    const bool ok = write_sur(cockpit / "digits3d.sur", digits(), SURFACE_KEYED) &&
                    write_sur(cockpit / "pr_wl.sur", launch_light(), 0);
    return ok ? 0 : 1;
}
