// skymake <output directory> [--texts <data directory>]
// Writes the sky's textures as SUR files with their mip chains:
//   cloud.sur   64 x 64, the deck from below: grey-white puffs with
//               transparent texels between them (per-texel alpha);
//   skytop.sur  64 x 64, the deck from above: the same puffs, sunlit,
//               opaque;
//   sun.sur     32 x 32, a yellow-white disc with transparent corners;
//   moon0.sur .. moon3.sur  32 x 32, the moon lit a quarter, half, three
//               quarters and full, dark side and corners transparent.
// With --texts it also writes "skytex.dat", "gamecol.dat" and the view
// detail files "t_lev_s.dat" and "t_lev_h.dat" there.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <string>

#include "tools/imagekit/sur_write.h"
#include "tools/skymake/sky_text.h"
#include "tools/skymake/view_detail_text.h"

namespace {

using namespace imagekit;

constexpr int CLOUD_SIDE = 64;
constexpr int SUN_SIDE = 32;
constexpr double PI = 3.14159265358979323846;

// Cloud cover 0..1 from a few waves that tile seamlessly over the side.
double cover(int x, int y) {
    const double u = 2 * PI * x / CLOUD_SIDE, v = 2 * PI * y / CLOUD_SIDE;
    const double w = std::sin(u) * std::cos(v) + 0.6 * std::sin(2 * u + 1.3) * std::sin(3 * v + 0.4) +
                     0.35 * std::cos(5 * u + 3 * v) + 0.25 * std::sin(7 * v - 2 * u);
    return std::clamp((w + 0.35) / 1.6, 0.0, 1.0);
}

uint8_t byte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

Picture clouds(bool from_above) {
    Picture p(CLOUD_SIDE, CLOUD_SIDE);
    for (int y = 0; y < CLOUD_SIDE; ++y) {
        for (int x = 0; x < CLOUD_SIDE; ++x) {
            const double c = cover(x, y);
            if (c < 0.18 && !from_above) {
                p.at(x, y) = {0, 0, 0, 0};  // clear sky between the puffs
                continue;
            }
            const double shade = from_above ? 215 + 40 * c : 150 + 90 * c;
            p.at(x, y) = {byte(shade + 10), byte(shade), byte(shade - 5), byte(from_above ? 255 : 90 + 165 * c)};
        }
    }
    return p;
}

Picture sun() {
    Picture p(SUN_SIDE, SUN_SIDE);
    const double centre = (SUN_SIDE - 1) / 2.0;
    for (int y = 0; y < SUN_SIDE; ++y) {
        for (int x = 0; x < SUN_SIDE; ++x) {
            const double r = std::hypot(x - centre, y - centre) / (SUN_SIDE / 2.0);
            if (r > 1.0) {
                p.at(x, y) = {0, 0, 0, 0};
                continue;
            }
            const double glow = 1.0 - 0.5 * r * r;
            p.at(x, y) = {byte(120 * glow), byte(235 * glow + 20), 255, 255};
        }
    }
    return p;
}

// Phase 0..3: the lit part grows from a crescent on the right to the full disc.
Picture moon(int phase) {
    Picture p(SUN_SIDE, SUN_SIDE);
    const double centre = (SUN_SIDE - 1) / 2.0, r = SUN_SIDE / 2.0 - 1;
    const double terminator = 1.0 - 0.5 * (phase + 1);  // x / r beyond which the disc is lit
    for (int y = 0; y < SUN_SIDE; ++y) {
        for (int x = 0; x < SUN_SIDE; ++x) {
            const double dx = (x - centre) / r, dy = (y - centre) / r;
            const double d = std::hypot(dx, dy);
            const double edge = std::sqrt(std::max(0.0, 1.0 - dy * dy));
            const bool lit = d <= 1.0 && (phase == 3 || dx >= terminator * edge);
            if (!lit) {
                p.at(x, y) = {0, 0, 0, 0};
                continue;
            }
            const double mare = 0.85 + 0.15 * std::sin(7 * dx + 3) * std::cos(5 * dy);
            p.at(x, y) = {byte(215 * mare), byte(225 * mare), byte(230 * mare), 255};
        }
    }
    return p;
}

bool write(const std::string& file, const Picture& top, int levels, bool alpha) {
    SurSpec spec = sur_spec(3, mip_chain(top, levels));
    spec.texel_size = 64;
    spec.flags = SURFACE_TEXTURE | (alpha ? SURFACE_ALPHA : 0);
    if (!save_bytes(file, write_sur(spec))) {
        std::fprintf(stderr, "skymake: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool write_text(const std::string& file, const std::string& text) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && ok;
}

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--texts")) {
        std::fprintf(stderr, "usage: skymake <output directory> [--texts <data directory>]\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    // The deck's top is opaque: seen from above, or from inside, it hides
    // the ground.
    bool ok = write(dir + "cloud.sur", clouds(false), 2, true) &&
              write(dir + "skytop.sur", clouds(true), 2, false) && write(dir + "sun.sur", sun(), 1, true);
    for (int phase = 0; phase < 4 && ok; ++phase)
        ok = write(dir + "moon" + std::to_string(phase) + ".sur", moon(phase), 1, true);
    if (ok && argc == 4) {
        const std::string texts = std::string(argv[3]) + "/";
        ok = write_text(texts + "skytex.dat", skytext::sky_params_text()) &&
             write_text(texts + "gamecol.dat", skytext::sky_colours_text()) &&
             write_text(texts + "t_lev_s.dat", skytext::view_detail_text()) &&
             write_text(texts + "t_lev_h.dat", skytext::view_detail_text());
        if (!ok) std::fprintf(stderr, "skymake: cannot write the sky texts in %s\n", texts.c_str());
    }
    return ok ? 0 : 1;
}
