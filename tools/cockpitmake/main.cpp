// cockpitmake <data dir>
// Writes the cockpit's pictures into <data dir>/cockpit: the 2D panel and
// its lights, dials' drum and digits, the warning lights of the split
// cockpit's strips, the strip pieces themselves and the needle sprite.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dunmoss/image/sur.h"
#include "tools/cockpitmake/cockpitmake.h"
#include "tools/imagekit/sur_write.h"

namespace fs = std::filesystem;
using imagekit::Picture;

namespace cockpitmake {

void write_cockpit_picture(const std::string& dir, const std::string& name, const Picture& picture, uint32_t flags) {
    imagekit::SurSpec spec = imagekit::sur_spec(3, {picture}, SUR_RLE_LEVEL);
    spec.levels = 0;
    spec.flags = flags;
    const imagekit::Bytes bytes = imagekit::write_sur(spec);
    const fs::path file = fs::path(dir) / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened leaves the stream failed and the write does nothing, so this
    // one test covers both the open and the write.
    if (!out) {
        std::fprintf(stderr, "cockpitmake: cannot write %s\n", file.c_str());
        std::exit(1);
    }
}

void fill_rect(Picture& p, int x, int y, int w, int h, sColour colour) {
    // The loops run only over the part of the rectangle inside the picture: x = -2 with w = 5
    // fills columns 0 to 2. A zero or negative w or h draws nothing.
    for (int row = std::max(y, 0); row < std::min(y + h, p.height); ++row)
        for (int col = std::max(x, 0); col < std::min(x + w, p.width); ++col) p.at(col, row) = colour;
}

void draw_frame(Picture& p, int x, int y, int w, int h, sColour colour) {
    fill_rect(p, x, y, w, 1, colour);
    // The far edges lie inside the box, hence the - 1: y = 10 with h = 5 puts this line on row 14.
    fill_rect(p, x, y + h - 1, w, 1, colour);
    fill_rect(p, x, y, 1, h, colour);
    fill_rect(p, x + w - 1, y, 1, h, colour);
}

void draw_ring(Picture& p, int cx, int cy, int inner, int outer, sColour colour) {
    for (int y = cy - outer; y <= cy + outer; ++y)
        for (int x = cx - outer; x <= cx + outer; ++x) {
            if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
            // Squared distances avoid a root, and both radii are inclusive: with outer 5, offset
            // (3, 4) gives 25 and is drawn, (4, 4) gives 32 and is not.
            const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 <= outer * outer && d2 >= inner * inner) p.at(x, y) = colour;
        }
}

// With inner 0 no pixel is too near the centre, so the ring closes into a disc; r = 0 paints one
// pixel.
void fill_disc(Picture& p, int cx, int cy, int r, sColour colour) { draw_ring(p, cx, cy, 0, r, colour); }

}  // namespace cockpitmake

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cockpitmake <data dir>\n");
        return 2;
    }
    const fs::path cockpit = fs::path(argv[1]) / "cockpit";
    std::error_code error;
    // The error_code form does not throw; a directory that cannot be made shows when a picture in
    // it fails to open.
    fs::create_directories(cockpit, error);
    cockpitmake::write_panel_pictures(cockpit.string());
    cockpitmake::write_strip_pictures(cockpit.string());
    return 0;
}
