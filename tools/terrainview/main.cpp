// terrainview [--size WxH] [--window] <terrain directory> <output directory>
// The demo terrain through the software renderer. Headless (default) it
// writes three PCX grabs: low over the river with its ground shapes
// (terrain_low.pcx), at 600 m where level B is the finest drawn
// (terrain_600m.pcx) and a wide view of all four rings (terrain_wide.pcx),
// and reports each view's rings, triangles and ground shapes. With --window
// it opens a window and flies a free camera: arrows turn and pitch, W/S
// move forwards and back, R/F climb and sink, Escape ends.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/maths/matrix.h"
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
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"

void register_program_drivers() { soft_register_driver(); }

namespace {

constexpr int32_t METRE = 1024;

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
    return fileio_new_path(std::filesystem::absolute(dir).string().c_str(), nullptr);
}

struct Camera {
    int32_t x, y, z;       // world units
    int32_t pitch, heading;  // angle units, pitch > 0 looks down
};

void draw(const Camera& c) {
    Matrix m = identity_matrix;
    matrix_from_angles(&m, {c.pitch, c.heading, 0});
    const Vector viewer{c.x, c.y, c.z};
    move_viewer(viewer, &m);
    update_ground(viewer);
    const sColour sky = {235, 200, 150, 255};
    set_view_background(1, &sky);
    draw_view(nullptr, nullptr);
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
    std::string terrain_dir, out_dir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return usage("bad --size");
        } else if (a == "--window") {
            windowed = true;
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
    FilePath* terrain_path_object = path_of(terrain_dir);
    FilePath* output = path_of(out_dir);
    if (terrain_path_object == nullptr || output == nullptr) return usage("cannot use the directories");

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
    set_fog(SKY_FOG_KIND, 0xFFDCC8B4u, 3000 * METRE, 9000 * METRE, 0);
    set_shape_dir(terrain_path_object);
    set_shape_texture_dir(terrain_path_object);  // the ground shapes' texture images lie beside them
    set_terrain_path(terrain_path_object);
    setup_terrain();
    set_ground_enabled(1);
    set_terrain_levels(12, 12, 12, 12, 1);

    // The river runs along z = 128 + 40 sin(i / 37) samples (see terrainmake).
    const int32_t S = terrain.spacing;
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
            draw(c);
            draw(c);  // ground shapes settle on the displayed mesh
            save_screen_pcx(output, names[k]);
            show_frame();
            report(names[k], c);
        }
    } else {
        Camera c = views[0];
        c.y = get_terrain_height(c.x, c.z) + 200 * METRE;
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
            draw(c);
            show_frame();
        }
    }
    free_terrain();
    clear_view();
    tidyup_graphics();
    plat_destroy_window(window);
    fileio_free_path(terrain_path_object);
    fileio_free_path(output);
    fileio_tidyup();
    return status;
}
