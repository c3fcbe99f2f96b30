// demo3d [--frames N] [--size WxH] <output directory>
// Writes crate565_<i>.pcx and crate555_<i>.pcx, i = 0 .. N - 1 (default 6
// frames at 640 x 480): the crate scene drawn by the software renderer on a
// 5-6-5 and on a 5-5-5 display.
#include <cstdio>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/scene/graphics_setup.h"
#include "tools/demo3d/crate_scene.h"
#include "tools/demokit/demo_host.h"

void register_program_drivers() {
    soft_register_driver();
}

namespace {

int usage(const char* why) {
    std::fprintf(stderr, "demo3d: %s\nusage: demo3d [--frames N] [--size WxH] <output directory>\n", why);
    return 2;
}

// One layout's frames; false when the display cannot be set up.
bool draw_frames(const demokit::Layout& layout, int width, int height, int frames, const FilePath* output) {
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
    demokit::Options o;
    o.frames = 6;
    const std::string error = demokit::parse_options(argc, argv, o);
    if (!error.empty()) return usage(error.c_str());
    if (o.positional.size() != 1) return usage("give one output directory");

    demokit::start_engine();
    FilePath* output = demokit::directory_path(o.positional[0]);
    if (!output) return usage("cannot use the output directory");
    const int status = demokit::run_both_layouts("demo3d", o.width, o.height, [&](const demokit::Layout& layout) {
        return draw_frames(layout, o.width, o.height, o.frames, output);
    });
    fileio_free_path(output);
    fileio_tidyup();
    return status;
}
