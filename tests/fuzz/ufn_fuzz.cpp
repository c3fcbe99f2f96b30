// Fonts from outside: any bytes as a ".ufn" file must give a refused font or
// one whose every glyph measures, draws and caches within its bitmap and
// within the render target.
#include <cstdint>
#include <string>

#include "dunmoss/graphics/font.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/graphics.h"

namespace {

constexpr int SCREEN_W = 64, SCREEN_H = 48;

void exercise(sFont* font) {
    const sColour colour = {10, 20, 30, 255};
    std::string text;
    for (int code = 1; code < 256; ++code) text += static_cast<char>(code);
    int16_t width = 0, height = 0;
    current_font = font;
    for (int mode = 0; mode < 2; ++mode) {
        set_font_cr_newline(mode);
        font_text_extent(font, text.c_str(), &width, &height);
        draw_text(text.c_str(), -3, 2, &colour);
    }
    if (cache_font(font, SURFACE_KEYED, 3, 2) == FONT_CACHE_OK) {
        draw_text(text.c_str(), 5, -1, &colour);
        const sColour other = {1, 2, 3, 4};
        draw_text(text.c_str(), 0, 10, &other);
        rerender_glyph_cache(font);
    }
    current_font = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = fuzz::set_up_files("ufn");
    // Every write outside its surface aborts (see tools/imagekit/memory_driver.h).
    static sSurface* const screen = test_graphics::setup_memory_screen(SCREEN_W, SCREEN_H);
    (void)screen;
    if (!fuzz::write_file(files.dir + "fuzz.ufn", data, size)) return 0;

    FileHandle* file = sfopen(files.path, "fuzz.ufn", "rb");
    if (!file) return 0;
    sFont* font = read_font(file);
    sfclose(file);
    if (font) {
        exercise(font);
        destroy_font(font);
    }
    return 0;
}
