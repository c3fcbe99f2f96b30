// groundmake <terrain directory> [--area1]
// Writes the demo terrain's ground textures (demo_ground.h): six textures
// of side 64 on page C (grass, dry grass, rock, sand, snow, water), each
// drawn once at page A's resolution and halved for pages B and C so the
// levels match:
//   GNDTEXA0.sur .. GNDTEXA3.sur  page A (1024 x 1024) as four 512 tiles,
//   GNDTEXB.SUR 512 x 512, GNDTEXC.SUR 256 x 256, GNDTEXD.SUR 128 x 128,
//   GNDDIST.SUR 128 x 128 (four distance textures),
//   GNDTEX.FTI  the texture index (version 4).
// Every texture repeats seamlessly across its square. With --area1 the first
// area's set instead (area1_ground.h): pages A and B in the tiles that
// area's tiling loads, page C and D whole.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/groundmake/area1_ground.h"
#include "tools/groundmake/demo_ground.h"
#include "tools/imagekit/sur_write.h"
#include "tools/terrainmake/ground_pages.h"

namespace {

using namespace imagekit;

bool save(const std::filesystem::path& file, const Picture& p) {
    SurSpec spec = sur_spec(3, std::vector<Picture>{p});
    spec.flags = 0x4;  // texture
    if (!save_bytes(file.string(), write_sur(spec))) {
        std::fprintf(stderr, "groundmake: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

bool write_index(const std::filesystem::path& dir, const ground_pages::Layout& layout) {
    std::FILE* out = std::fopen((dir / "GNDTEX.FTI").c_str(), "wb");
    const std::string text = ground_pages::fti_text(layout);
    bool ok = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out != nullptr) ok = std::fclose(out) == 0 && ok;
    if (!ok) std::fprintf(stderr, "groundmake: cannot write GNDTEX.FTI\n");
    return ok;
}

// The first area's set: page A 2048 x 1024 in 512 tiles, page B in two.
bool write_area1(const std::filesystem::path& dir) {
    const ground_pages::Layout& layout = area1_ground::LAYOUT;
    const int t = area1_ground::PAGE_A_TILE;
    const Picture a = ground_pages::page(layout, 4, area1_ground::paint);
    const int across = a.width / t, down = a.height / t;
    bool ok = true;
    for (int k = 0; k < across * down && ok; ++k)
        ok = save(dir / ("GNDTEXA" + std::to_string(k) + ".sur"), ground_pages::tile(a, k % across, k / across, t, t));
    const Picture b = half_size(a), c = half_size(b);
    const int b_across = b.width / t, b_down = b.height / t;
    for (int k = 0; k < b_across * b_down && ok; ++k)
        ok = save(dir / ("GNDTEXB" + std::to_string(k) + ".sur"), ground_pages::tile(b, k % b_across, k / b_across, t, t));
    ok = ok && save(dir / "GNDTEXC.SUR", c) && save(dir / "GNDTEXD.SUR", half_size(c)) &&
         save(dir / "GNDDIST.SUR", ground_pages::distance_page(4, area1_ground::paint_distance));
    return ok && write_index(dir, layout);
}

}  // namespace

int main(int argc, char** argv) {
    const bool area1 = argc == 3 && std::string(argv[2]) == "--area1";
    if (argc != 2 && !area1) {
        std::fprintf(stderr, "usage: groundmake <terrain directory> [--area1]\n");
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (area1) return write_area1(dir) ? 0 : 1;
    const ground_pages::Layout& layout = demo_ground::LAYOUT;
    const Picture a = ground_pages::page(layout, 4, demo_ground::paint);
    bool ok = true;
    for (int k = 0; k < 4 && ok; ++k)
        ok = save(dir / ("GNDTEXA" + std::to_string(k) + ".sur"), ground_pages::tile(a, k % 2, k / 2, 512, 512));
    const Picture b = half_size(a), c = half_size(b);
    ok = ok && save(dir / "GNDTEXB.SUR", b) && save(dir / "GNDTEXC.SUR", c) && save(dir / "GNDTEXD.SUR", half_size(c)) &&
         save(dir / "GNDDIST.SUR", ground_pages::distance_page(4, demo_ground::paint_distance));
    return ok && write_index(dir, layout) ? 0 : 1;
}
