// The demo world of the drawing benches, made in a temporary directory: the
// 2 x 2 tile terrain, six ground textures of 64 with page A as four tiles,
// the sun and moon discs and the sky texts; and a window with the software
// renderer over it, with the terrain, ground textures and a noon sky set up.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/environment/moon.h"
#include "sim/environment/sky_data.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_textures.h"
#include "sim/terrain/terrain.h"
#include "tests/support/soft_screen.h"
#include "tools/imagekit/sur_write.h"
#include "tools/skymake/sky_text.h"
#include "tools/terrainmake/ground_pages.h"
#include "tools/terrainmake/tile_write.h"

namespace demo_scene {

inline constexpr int32_t NOON = 12 * 360000;

inline sColour paint(int id, double u, double v) {
    const double n = std::sin(6.283 * (3 * u + id)) * std::cos(6.283 * 2 * v);
    return {static_cast<uint8_t>(90 + 40 * n), static_cast<uint8_t>(120 + 30 * id), static_cast<uint8_t>(100 + 50 * n), 255};
}

inline void save(const std::filesystem::path& file, const imagekit::Picture& p) {
    imagekit::SurSpec spec = imagekit::sur_spec(3, std::vector<imagekit::Picture>{p});
    spec.flags = 0x4;
    imagekit::save_bytes(file.string(), imagekit::write_sur(spec));
}

// The files in `dir`, the symbols and the file layer set up; the path to them.
inline FilePath* write_files(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    terrain_files::DemoTerrain demo(2024);
    for (int tz = 0; tz < 2; ++tz)
        for (int tx = 0; tx < 2; ++tx) demo.write_tile(dir, tx, tz);
    for (int tz = 0; tz < 2; ++tz)
        for (int tx = 0; tx < 2; ++tx) std::filesystem::remove(dir / terrain_files::tile_name(tx, tz, "FTS"));
    const ground_pages::Layout layout{6, 64, 4, 4};
    const imagekit::Picture a = ground_pages::page(layout, 4, paint);
    for (int k = 0; k < 4; ++k) save(dir / ("GNDTEXA" + std::to_string(k) + ".sur"), ground_pages::tile(a, k % 2, k / 2, 512, 512));
    save(dir / "GNDTEXB.SUR", imagekit::half_size(a));
    save(dir / "GNDTEXC.SUR", imagekit::half_size(imagekit::half_size(a)));
    save(dir / "GNDDIST.SUR", ground_pages::distance_page(4, [](int i, double, double) { return sColour{80, uint8_t(100 + i), 90, 255}; }));
    terrain_files::write(dir / "GNDTEX.FTI", ground_pages::fti_text(layout));
    imagekit::Picture disc(32, 32, {200, 220, 240, 255});
    for (const char* name : {"sun.sur", "moon0.sur", "moon1.sur", "moon2.sur", "moon3.sur"}) save(dir / name, disc);
    terrain_files::write(dir / "skytex.dat", skytext::sky_params_text());
    terrain_files::write(dir / "gamecol.dat", skytext::sky_colours_text());
    soft_screen::go_headless();
    setup_symbols();
    setup_symbol_t();
    setup_trig_tables();
    fileio_setup();
    return fileio_new_path((dir.string() + "/").c_str(), nullptr);
}

// The window at one size; opening another size takes the last one down.
struct Screen {
    PlatWindow* window = nullptr;
    int width = 0, height = 0;

    // False when it is already open at that size.
    bool open(FilePath* path, int w, int h) {
        if (w == width && h == height) return false;
        if (window != nullptr) {
            free_terrain();
            free_moon(1);
            free_sun(1);
            free_sky(1);
            clear_view();
            tidyup_graphics();
            plat_destroy_window(window);
        }
        width = w;
        height = h;
        window = soft_screen::open_window("bench", w, h);
        soft_screen::set_up(w, h);
        init_view();
        set_view_range(12000 * 1024);
        set_terrain_path(path);
        set_shape_dir(path);
        setup_terrain();
        set_ground_enabled(1);
        set_terrain_levels(12, 12, 12, 12, 1);
        set_ground_texture_path(path);
        set_ground_texture_tiling(1, 1024, 1024, 512, 512);
        set_ground_texture_count_base(10);
        build_random_table();
        read_sky_params("skytex.dat", path);
        read_sky_colours("gamecol.dat", path);
        mission_weather = WEATHER_CLEAR;
        vk_setup_sky(4, NOON);
        return true;
    }
};

}  // namespace demo_scene
