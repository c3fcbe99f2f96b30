// terrainview [--size WxH] [--window] [--data DIR] <terrain directory> <output directory>
// The demo terrain, textured, under the sky through the software renderer.
// The sky files come from DIR (default: two levels above the terrain
// directory). Headless (default) it writes three PCX grabs: low over the
// river with its ground shapes (terrain_low.pcx), at 600 m where level B is
// the finest drawn (terrain_600m.pcx) and a wide view of all four rings
// (terrain_wide.pcx), and reports each view's rings, triangles and ground
// shapes; then the same view at times of day in clear weather
// (sky_0500.pcx, sky_0630.pcx, sky_1200.pcx, sky_1930.pcx, sky_2330.pcx)
// and in fog (fog_0900.pcx), reporting the light. With --window it
// opens a window and flies a free camera: arrows turn and pitch, W/S move
// forwards and back, R/F climb and sink, T/Y move the clock back and on,
// N changes the weather, Escape ends.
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
#include "dunmoss/scene/graphics_setup.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/scene/view_window.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "sim/environment/horizon.h"
#include "sim/environment/moon.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/ground_textures.h"
#include "sim/terrain/terrain.h"

namespace {

constexpr int32_t METRE = 1024;
constexpr int32_t HOUR = 360000;
constexpr int32_t MINUTE = 6000;
constexpr int AREA_UTAH = 4;

int usage(const char* why) {
    std::fprintf(stderr, "terrainview: %s\nusage: terrainview [--size WxH] [--window] <terrain dir> <output dir>\n", why);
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
    int32_t x, y, z;       // world units
    int32_t pitch, heading;  // angle units, pitch > 0 looks down
};

// A frame at the clock: the sky's colours and light, the horizon behind,
// then sun, moon and ground.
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
    draw_view(draw_horizon_band, nullptr);
}

// A new weather: the sky set up again at the clock.
void set_weather(int32_t weather, int32_t clock) {
    mission_weather = weather;
    vk_setup_sky(AREA_UTAH, clock);
}

void report(const char* name, const Camera& c) {
    int32_t ground = get_terrain_height(c.x, c.z);
    std::printf("%s: viewer %d m up, %d m above the ground, finest level %c, coarsest %c, %zu triangles, "
                "%zu ground shapes shown\n",
                name, c.y / METRE, (c.y - ground) / METRE, 'A' + ground_mesh.finest, 'A' + ground_mesh.coarsest,
                ground_mesh.triangles.size(), ground_shapes_shown.size());
}

}  // namespace

int main(int argc, char** argv) {
    int width = 640, height = 480;
    bool windowed = false;
    std::string terrain_dir, out_dir, data_dir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return usage("bad --size");
        } else if (a == "--window") {
            windowed = true;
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
    if (!windowed) setenv("SDL_VIDEODRIVER", "dummy", 0);
    block_alloc_setup();
    fileio_setup();
    if (data_dir.empty()) data_dir = (std::filesystem::absolute(terrain_dir) / ".." / ".." / "data").lexically_normal().string();
    FilePath* terrain_path_object = path_of(terrain_dir);
    FilePath* output = path_of(out_dir);
    FilePath* data = path_of(data_dir);
    if (terrain_path_object == nullptr || output == nullptr || data == nullptr)
        return usage("cannot use the directories");

    const PlatWindowDesc desc = {"terrainview", PlatWindowStyle::main, width, height, false, true, window_proc};
    PlatWindow* window = plat_create_window(desc);
    if (!window) {
        std::fprintf(stderr, "terrainview: no window\n");
        return 1;
    }
    plat_display_set_layout(PlatPixelLayout::rgb565);
    ScreenConfig config = {SCREEN_TYPE_SOFTWARE, width, height, 16, 0, 0, 2, 4, ""};
    if (!setup_graphics(&config)) {
        std::fprintf(stderr, "terrainview: no display\n");
        return 1;
    }
    set_render_flag(RENDER_FLAG_PERSPECTIVE, 1);
    set_view_range(12000 * METRE);
    set_far_clip(12000 * METRE);  // the outer ring lies up to about 5 km away
    set_shape_dir(terrain_path_object);
    set_shape_texture_dir(terrain_path_object);  // the ground shapes' texture images lie beside them
    set_terrain_path(terrain_path_object);
    setup_terrain();
    set_ground_enabled(1);
    set_terrain_levels(12, 12, 12, 12, 1);
    set_ground_texture_path(terrain_path_object);
    set_ground_texture_tiling(1, 1024, 1024, 512, 512);
    set_ground_texture_count_base(10);
    build_random_table();
    read_sky_params("skytex.dat", data);
    read_sky_colours("gamecol.dat", data);
    int32_t clock = 12 * HOUR;
    set_weather(WEATHER_CLEAR, clock);

    // The river runs along z = 128 + 40 sin(i / 37) samples (see terrainmake).
    const int32_t S = terrain.spacing;
    setup_ground_textures(Vector{int32_t(60 * S), 0, int32_t(163 * S)});
    const Camera views[] = {
        {int32_t(60 * S), 0, int32_t(163 * S), -0x0A00, 0},                  // low over the river, looking north
        {int32_t(100 * S), 0, int32_t(40 * S), -0x0C00, 0x2000},             // 600 m up
        {int32_t(128 * S), 0, int32_t(20 * S), -0x1200, 0},                  // wide: all four rings
    };
    const int32_t heights_above[] = {60 * METRE, 600 * METRE, 2500 * METRE};
    const char* names[] = {"terrain_low.pcx", "terrain_600m.pcx", "terrain_wide.pcx"};
    int status = 0;
    if (!windowed) {
        for (int k = 0; k < 3; ++k) {
            Camera c = views[k];
            terrain.viewer_x = c.x;
            terrain.viewer_z = c.z;
            page_terrain_tiles();
            int32_t g = get_terrain_height(c.x, c.z);
            c.y = (g == NO_HEIGHT ? 0 : g) + heights_above[k];
            draw(c, clock);
            draw(c, clock);  // ground shapes settle on the displayed mesh
            save_screen_pcx(output, names[k]);
            show_frame();
            report(names[k], c);
        }
        // The sky over the day: looking east along the river from 300 m.
        struct SkyView {
            const char* name;
            int32_t weather, clock;
        };
        const SkyView sky_views[] = {
            {"sky_0500.pcx", WEATHER_CLEAR, 5 * HOUR},       {"sky_0630.pcx", WEATHER_CLEAR, 6 * HOUR + 30 * MINUTE},
            {"sky_1200.pcx", WEATHER_CLEAR, 12 * HOUR},      {"sky_1930.pcx", WEATHER_CLEAR, 19 * HOUR + 30 * MINUTE},
            {"sky_2330.pcx", WEATHER_CLEAR, 23 * HOUR + 30 * MINUTE}, {"fog_0900.pcx", WEATHER_FOG, 9 * HOUR},
        };
        Camera c = {int32_t(40 * S), 0, int32_t(128 * S), -0x0300, 0x4000};
        terrain.viewer_x = c.x;
        terrain.viewer_z = c.z;
        page_terrain_tiles();
        c.y = get_terrain_height(c.x, c.z) + 300 * METRE;
        for (const SkyView& v : sky_views) {
            if (v.weather != mission_weather) set_weather(v.weather, v.clock);
            draw(c, v.clock);
            draw(c, v.clock);
            save_screen_pcx(output, v.name);
            show_frame();
            std::printf("%s: light level %d, daylight %d, sun %s, sky %06X, horizon %06X, ground %06X\n", v.name,
                        tod.light_level, tod.daylight, sun_state().direction.y > 0 ? "up" : "down",
                        tod.sky_colour & 0xFFFFFF, tod.horizon_colour & 0xFFFFFF, tod.ground_colour & 0xFFFFFF);
        }
    } else {
        Camera c = views[0];
        c.y = get_terrain_height(c.x, c.z) + 200 * METRE;
        bool weather_key = false;
        // Virtual keys: Escape 0x1B, arrows 0x25-0x28, letters by their capitals.
        for (bool running = true; running;) {
            PlatMessage msg{};
            while (plat_peek_message(&msg, true)) {
                if (msg.message == WM_QUIT) running = false;
                plat_dispatch_message(&msg);
            }
            PlatKeyboardState kb{};
            plat_keyboard_state(&kb);
            const uint8_t* keys = kb.down;
            if (keys[0x1B] || !plat_window_exists(window)) break;
            if (keys[0x25]) c.heading -= 0x100;
            if (keys[0x27]) c.heading += 0x100;
            if (keys[0x26]) c.pitch -= 0x80;
            if (keys[0x28]) c.pitch += 0x80;
            int32_t speed = (keys['W'] ? 40 : 0) - (keys['S'] ? 40 : 0);
            c.x += int32_t(int64_t(speed) * METRE * sin_angle(c.heading) / 4096);
            c.z += int32_t(int64_t(speed) * METRE * cos_angle(c.heading) / 4096);
            c.y += (keys['R'] ? 10 : 0) * METRE - (keys['F'] ? 10 : 0) * METRE;
            clock += (keys['Y'] ? 2 * MINUTE : 0) - (keys['T'] ? 2 * MINUTE : 0);
            if (clock < 0) clock += 24 * HOUR;
            if (keys['N'] && !weather_key) set_weather((mission_weather + 1) % WEATHER_TYPES, clock);
            weather_key = keys['N'] != 0;
            draw(c, clock);
            show_frame();
        }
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
    fileio_tidyup();
    return status;
}
