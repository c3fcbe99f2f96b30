// weatherview [--size WxH] [--data DIR] <terrain directory> <output directory>
// The demo terrain under the weather through the software renderer,
// headless: a storm at 21:00 with a lightning bolt (storm_2100.pcx), rain
// (rain_1200.pcx) and snow (snow_1200.pcx) and the lens flare of the
// setting sun (flare_sunset.pcx). The rain and snow streaks need the
// translucent-streak mode the software renderer lacks: its switch adds it
// for those two grabs. Each grab's report line tells what was drawn.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/rt_random.h"
#include "dunmoss/scene/graphics_setup.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/scene/view_window.h"
#include "platform/display.h"
#include "platform/window.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/user_config.h"
#include "sim/environment/horizon.h"
#include "sim/environment/moon.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/ground_textures.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/lens_flare.h"
#include "sim/weapons/rain.h"

namespace {

constexpr int32_t METRE = 1024;
constexpr int32_t HOUR = 360000;
constexpr int AREA_UTAH = 4;
constexpr int32_t STREAKS = 0x800;

int usage(const char* why) {
    std::fprintf(stderr, "weatherview: %s\nusage: weatherview [--size WxH] [--data DIR] <terrain dir> <output dir>\n",
                 why);
    return 2;
}

intptr_t window_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return plat_default_window_proc(window, message, wparam, lparam);
}

FilePath* path_of(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    return fileio_new_path((std::filesystem::absolute(dir).string() + "/").c_str(), nullptr);
}

struct Camera {
    int32_t x, y, z;
    int32_t pitch, heading;
};

// The view's passes as the flight draws them.
void before_objects() {
    draw_horizon_band();
    update_lightning();
}

void after_objects() {
    update_rain();
    draw_rain();
    draw_lightning_flash();
    draw_lens_flare();
}

void draw(const Camera& c, int32_t clock) {
    Matrix m = identity_matrix;
    matrix_from_angles(&m, {c.pitch, c.heading, 0});
    const Vector viewer{c.x, c.y, c.z};
    move_viewer(viewer, &m);
    update_sky_time_of_day(clock, 0);
    draw_horizon();
    update_sun(viewer);
    update_moon(viewer);
    update_ground(viewer);
    draw_view(before_objects, after_objects);
}

void set_weather(int32_t weather, int32_t clock) {
    mission_weather = weather;
    vk_setup_sky(AREA_UTAH, clock);
}

// The streak mode on or off: the display set up again.
void set_streaks(bool on, ScreenConfig* config) {
    swr_extra_render_flags = on ? STREAKS : 0;
    config_graphics(config);
}

// The heading whose view looks along (dx, dz): the camera looks along
// (-sin, cos) of its heading.
int32_t heading_towards(int32_t dx, int32_t dz) { return atan2_angle(-int64_t{dx}, dz); }

}  // namespace

int main(int argc, char** argv) {
    int width = 640, height = 480;
    std::string terrain_dir, out_dir, data_dir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return usage("bad --size");
        } else if (a == "--data" && i + 1 < argc) {
            data_dir = argv[++i];
        } else if (terrain_dir.empty()) {
            terrain_dir = a;
        } else if (out_dir.empty()) {
            out_dir = a;
        } else {
            return usage(("unknown argument " + a).c_str());
        }
    }
    if (terrain_dir.empty() || out_dir.empty()) return usage("give the terrain and output directories");
    if (width < 64 || height < 48 || width > 4096 || height > 4096) return usage("bad size");
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    block_alloc_setup();
    fileio_setup();
    if (data_dir.empty())
        data_dir = (std::filesystem::absolute(terrain_dir) / ".." / ".." / "data").lexically_normal().string();
    FilePath* terrain_path_object = path_of(terrain_dir);
    FilePath* output = path_of(out_dir);
    FilePath* data = path_of(data_dir);
    if (terrain_path_object == nullptr || output == nullptr || data == nullptr)
        return usage("cannot use the directories");

    const PlatWindowDesc desc = {"weatherview", PlatWindowStyle::main, width, height, false, true, window_proc};
    PlatWindow* window = plat_create_window(desc);
    if (!window) {
        std::fprintf(stderr, "weatherview: no window\n");
        return 1;
    }
    plat_display_set_layout(PlatPixelLayout::rgb565);
    // The streak mode is chosen before set-up; the storm and the flare are
    // drawn as the software renderer draws them, without it.
    ScreenConfig config = {SCREEN_TYPE_SOFTWARE, width, height, 16, 0, 0, 2, 4, ""};
    if (!setup_graphics(&config)) {
        std::fprintf(stderr, "weatherview: no display\n");
        return 1;
    }
    set_render_flag(RENDER_FLAG_PERSPECTIVE, 1);
    set_view_range(12000 * METRE);
    set_far_clip(12000 * METRE);
    set_shape_dir(terrain_path_object);
    set_shape_texture_dir(terrain_path_object);
    set_terrain_path(terrain_path_object);
    setup_terrain();
    set_ground_enabled(1);
    set_terrain_levels(12, 12, 12, 12, 1);
    set_ground_texture_path(terrain_path_object);
    set_ground_texture_tiling(1, 1024, 1024, 512, 512);
    set_ground_texture_count_base(10);
    build_random_table();
    build_flare_falloff();
    setup_lens_flare(6, 2);
    read_sky_params("skytex.dat", data);
    read_sky_colours("gamecol.dat", data);
    sound_effects_level = 0;  // heard nowhere: no sound stage here
    frame_ms = 20;
    frame_delta = 2;
    rt_srand(1234);

    const int32_t S = terrain.spacing;
    setup_ground_textures(Vector{int32_t(40 * S), 0, int32_t(128 * S)});
    Camera c = {int32_t(40 * S), 0, int32_t(128 * S), -0x0200, 0x4000};
    terrain.viewer_x = c.x;
    terrain.viewer_z = c.z;
    page_terrain_tiles();
    c.y = get_terrain_height(c.x, c.z) + 150 * METRE;
    int status = 0;

    // A storm at 21:00: frames until a strike, the camera turned to it.
    {
        const int32_t clock = 21 * HOUR;
        set_weather(WEATHER_STORM, clock);
        init_rain(0, 300, 100, 1);
        int frames = 0;
        bool grabbed = false;
        for (; frames < 3000 && !grabbed; ++frames) {
            draw(c, clock);
            if (rain.strike_timer > 0) {
                // The bolt runs from the cloud base to below the ground: the
                // camera steps 3 km back from it to see it whole.
                Camera towards = c;
                const double dx = rain.ground.x - c.x, dz = rain.ground.z - c.z;
                const double length = std::max(1.0, std::sqrt(dx * dx + dz * dz));
                towards.x = c.x - static_cast<int32_t>(dx / length * 3000 * METRE);
                towards.z = c.z - static_cast<int32_t>(dz / length * 3000 * METRE);
                towards.heading = heading_towards(rain.ground.x - towards.x, rain.ground.z - towards.z);
                towards.pitch = 0x0300;  // a little up
                draw(towards, clock);
                if (rain.bolt_visible) {
                    save_screen_pcx(output, "storm_2100.pcx");
                    grabbed = true;
                }
            }
            show_frame();
        }
        std::printf("storm_2100.pcx: %s after %d frames, light level %d, side %d\n",
                    grabbed ? "bolt drawn" : "no bolt", frames, tod.light_level, rain.side);
        if (!grabbed) status = 1;
        tidyup_rain();
    }
    // Rain and snow at noon with the streak mode.
    set_streaks(true, &config);
    const struct {
        const char* name;
        int32_t weather, type;
    } falls[] = {{"rain_1200.pcx", WEATHER_RAIN, 0}, {"snow_1200.pcx", WEATHER_SNOW, 1}};
    for (const auto& f : falls) {
        set_weather(f.weather, 12 * HOUR);
        init_rain(f.type, 300, 100, 0);
        for (int k = 0; k < 40; ++k) {
            draw(c, 12 * HOUR);
            show_frame();
        }
        draw(c, 12 * HOUR);
        save_screen_pcx(output, f.name);
        show_frame();
        std::printf("%s: %d drops active, streak mode %s\n", f.name, rain_active_drops(),
                    (graphics_state.supported_render_flags & STREAKS) ? "on" : "off");
        tidyup_rain();
    }
    set_streaks(false, &config);
    // The setting sun ahead: the flare's chain across the view.
    {
        const int32_t clock = 19 * HOUR + 40 * 6000;
        set_weather(WEATHER_CLEAR, clock);
        draw(c, clock);
        const Vector d = sun_state().direction;
        Camera towards = c;
        towards.heading = heading_towards(d.x, d.z) + 0x0300;  // the sun off the centre
        towards.pitch = 0x0200;
        draw(towards, clock);
        draw(towards, clock);
        save_screen_pcx(output, "flare_sunset.pcx");
        show_frame();
        std::printf("flare_sunset.pcx: %d glows, light level %d, sun %s\n", flare_chain.valid ? flare_chain.count : 0,
                    tod.light_level, sky.sun_and_moon_visible ? "shown" : "hidden");
        if (!flare_chain.valid) status = 1;
    }
    free_terrain();
    free_moon(1);
    free_sun(1);
    free_sky(1);
    clear_view();
    tidyup_graphics();
    plat_destroy_window(window);
    fileio_free_path(terrain_path_object);
    fileio_free_path(output);
    fileio_free_path(data);
    return status;
}
