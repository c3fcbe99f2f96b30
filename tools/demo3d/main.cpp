// demo3d [--frames N] [--size WxH] <output directory>
// Writes crate565_<i>.pcx and crate555_<i>.pcx, i = 0 .. N - 1 (default 6
// frames at 640 x 480): the crate scene drawn by the software renderer on a
// 5-6-5 and on a 5-5-5 display.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/scene/graphics_setup.h"
#include "platform/display.h"
#include "platform/window.h"
#include "tools/demo3d/crate_scene.h"

void register_program_drivers() {
    soft_register_driver();
}

namespace {

int usage(const char* why) {
    std::fprintf(stderr, "demo3d: %s\nusage: demo3d [--frames N] [--size WxH] <output directory>\n", why);
    return 2;
}

intptr_t window_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return plat_default_window_proc(window, message, wparam, lparam);
}

struct Layout {
    PlatPixelLayout display;
    const char* name;
};

// One layout's frames; false when the display cannot be set up.
bool draw_frames(const Layout& layout, int width, int height, int frames, const FilePath* output) {
    plat_display_set_layout(layout.display);
    // Smoothing allowed (filter 2), mip-maps by distance (4).
    ScreenConfig config = {SCREEN_TYPE_SOFTWARE, width, height, 16, 0, 0, 2, 4, ""};
    if (!setup_graphics(&config)) return false;
    // Leave perspective to the subdivider, so textured polygons near the
    // viewer are cut into pieces before they are clipped.
    set_render_flag(RENDER_FLAG_PERSPECTIVE, 0);
    demo3d::CrateScene scene;
    demo3d::build_crate_scene(scene);
    for (int i = 0; i < frames; ++i) {
        demo3d::place_viewer(i, frames);
        demo3d::draw_crate_frame();
        const std::string name = std::string("crate") + layout.name + "_" + std::to_string(i) + ".pcx";
        save_screen_pcx(output, name.c_str());
        show_frame();
    }
    clear_view();
    tidyup_graphics();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 6, width = 640, height = 480;
    std::string directory;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--frames") {
            frames = std::atoi(next);
            ++i;
        } else if (a == "--size") {
            if (std::sscanf(next, "%dx%d", &width, &height) != 2) return usage("bad --size");
            ++i;
        } else if (directory.empty()) {
            directory = a;
        } else {
            return usage(("unknown argument " + a).c_str());
        }
    }
    if (directory.empty()) return usage("give an output directory");
    if (frames < 1 || width < 64 || height < 48) return usage("bad frame count or size");

    setenv("SDL_VIDEODRIVER", "dummy", 0);
    block_alloc_setup();
    fileio_setup();
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    const std::string root_dir = std::filesystem::absolute(directory).string();
    FileRoot* root = fileio_new_root(root_dir.c_str(), nullptr);
    FilePath* output = root ? fileio_new_path("", root) : nullptr;
    if (!output) return usage("cannot use the output directory");

    const PlatWindowDesc desc = {"demo3d", PlatWindowStyle::main, width, height, false, true, window_proc};
    PlatWindow* window = plat_create_window(desc);
    if (!window) {
        std::fprintf(stderr, "demo3d: no window\n");
        return 1;
    }
    int status = 0;
    for (const Layout& layout :
         {Layout{PlatPixelLayout::rgb565, "565"}, Layout{PlatPixelLayout::rgb555, "555"}}) {
        if (!draw_frames(layout, width, height, frames, output)) {
            std::fprintf(stderr, "demo3d: the %s display could not be set up\n", layout.name);
            status = 1;
        }
    }
    plat_destroy_window(window);
    fileio_free_path(output);
    fileio_tidyup();
    return status;
}
