// demoscreen <data directory> <output.pcx> [555|565]
//
// Sets up the engine's graphics with the software renderer at 640 x 480 (on
// SDL's dummy display unless a display is asked for), draws the title
// picture, the 2D primitives and text in the default font, and writes the
// screen as a PCX grab.
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/draw2d.h"
#include "dunmoss/graphics/font.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/scene/graphics_setup.h"
#include "platform/display.h"
#include "platform/system.h"
#include "platform/window.h"

void register_program_drivers() { soft_register_driver(); }

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

intptr_t window_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return plat_default_window_proc(window, message, wparam, lparam);
}

sColour rgb(int r, int g, int b) {
    return {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 255};
}

// A path object for a directory given on the command line (paths without
// roots need an absolute directory).
FilePath* directory(const std::string& dir) {
    char full[FILEIO_MAX_PATH];
    if (!realpath(dir.c_str(), full)) return nullptr;
    return fileio_new_path((std::string(full) + "/").c_str(), nullptr);
}

// The title picture, or a plain gradient when the demo data is not made.
void draw_background(const std::string& data) {
    sSurface* picture = create_SUR_surface(directory(data + "/gui"), "loading.sur", 0);
    if (picture) {
        stretch_blit_surface(picture, 0, 0, picture->width, picture->height, nullptr, 0, 0, WIDTH,
                             HEIGHT);
        return;
    }
    for (int y = 0; y < HEIGHT; ++y) {
        const sColour c = rgb(20 + y / 6, 30 + y / 5, 70 + y / 8);
        draw_hline(0, WIDTH - 1, y, &c);
    }
}

void draw_primitives() {
    const sColour panel = rgb(16, 24, 20), frame = rgb(200, 180, 120), green = rgb(90, 230, 110),
                  red = rgb(230, 70, 60), amber = rgb(250, 190, 60), white = rgb(240, 240, 240);
    fill_rectangle(20, 250, 300, 460, &panel);
    draw_line(20, 250, 300, 250, &frame);
    draw_line(300, 250, 300, 460, &frame);
    draw_line(300, 460, 20, 460, &frame);
    draw_line(20, 460, 20, 250, &frame);
    // A radar scope: rings, a sweep line and contacts.
    draw_circle(160, 355, 90, &green);
    draw_circle(160, 355, 60, &green);
    draw_circle(160, 355, 30, &green);
    draw_line(160, 355, 230, 300, &green);
    fill_circle(120, 320, 4, &red);
    fill_circle(200, 390, 4, &amber);
    const GfxPoint arrow[] = {{160, 262}, {170, 282}, {160, 276}, {150, 282}};
    fill_polygon(4, arrow, &white);
    // Dashed rules: a pattern run covers 16 pixels.
    for (int x = 40; x < 280; x += 16) {
        draw_pattern_hline(x, 438, 16, 0xF0F0, &frame);
        draw_pattern_hline(x, 444, 16, 0xCCCC, &amber);
    }
    // Stroke text and digits, as the cockpit's instruments draw them.
    set_stroke_text_size(8, 12, 3);
    draw_stroke_text(340, 260, "ALT 0450 M", &amber);
    for (int d = 0; d < 10; ++d) draw_digit(340 + d * (digit_glyph_advance() + 2), 290, d, &green);
}

void draw_texts(const std::string& data) {
    if (setup_fonts(directory(data + "/fonts")) != 1 || !load_font(nullptr, "san8") ||
        !select_font("san8")) {
        std::fprintf(stderr, "demoscreen: no font san8 in %s/fonts\n", data.c_str());
        return;
    }
    const sColour white = rgb(240, 240, 240), amber = rgb(250, 190, 60);
    draw_text("VORTAK - engine demo screen", 340, 330, &white);
    draw_text("Software renderer, 640 x 480, 16 bits", 340, 350, &white);
    draw_text("Picture, lines, circles, discs, polygons,", 340, 370, &amber);
    draw_text("stroke text, digits and bitmap text.", 340, 384, &amber);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: demoscreen <data directory> <output.pcx> [555|565]\n");
        return 2;
    }
    const std::string data = argv[1];
    const std::string output = argv[2];
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    plat_set_program_path(argv[0]);
    if (argc > 3) plat_display_set_layout(std::strcmp(argv[3], "555") == 0 ? PlatPixelLayout::rgb555
                                                                              : PlatPixelLayout::rgb565);
    block_alloc_setup();
    setup_symbols();
    fileio_setup();
    setup_SUR();
    init_image_buffers();

    const PlatWindowDesc desc = {"demoscreen", PlatWindowStyle::main, WIDTH, HEIGHT, false, true,
                                 window_proc};
    PlatWindow* window = plat_create_window(desc);
    if (!window) return 1;
    ScreenConfig config = {SCREEN_TYPE_SOFTWARE, WIDTH, HEIGHT, 16, 0, 0, 0, 0, ""};
    if (setup_graphics(&config) != 1) {
        std::fprintf(stderr, "demoscreen: graphics set-up failed\n");
        return 1;
    }
    set_clip_window(0, WIDTH - 1, 0, HEIGHT - 1);
    draw_background(data);
    draw_primitives();
    draw_texts(data);

    const size_t slash = output.rfind('/');
    const std::string out_dir = slash == std::string::npos ? "." : output.substr(0, slash);
    const std::string out_name = slash == std::string::npos ? output : output.substr(slash + 1);
    save_screen_pcx(directory(out_dir), out_name.c_str());
    show_frame();
    tidyup_graphics();
    plat_destroy_window(window);
    fileio_tidyup();
    free_image_buffers();
    freesym();
    return 0;
}
