// Text drawing at 640 x 480 through the software renderer, on the platform
// double's display: one screenful of text per iteration, drawn with
// glyph-cached fonts (one blit per glyph) and, for comparison, plotted pixel
// by pixel. Fonts are the shipped ones in data/fonts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/font.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/scene/view_window.h"
#include "tests/support/soft_screen.h"

void register_program_drivers() { soft_register_driver(); }

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;
const char* const LINE = "The quick brown fox jumps over the lazy dog, 0123456789 times!";
const char* const FONT_NAMES[] = {"san8", "fontm", "vkf12y", "vkf12g"};  // 1, 16, 8 and 24-bit glyphs

bool set_up() {
    static const bool ready = [] {
        soft_screen::go_headless();
        fileio_setup();
        if (soft_screen::open_window("font bench", WIDTH, HEIGHT) == nullptr) return false;
        if (soft_screen::set_up(WIDTH, HEIGHT) != 1) return false;
        set_clip_window(0, WIDTH - 1, 0, HEIGHT - 1);
        const std::filesystem::path dir =
            std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "fonts";
        FilePath* path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
        if (path == nullptr) return false;
        const bool fonts = setup_fonts(path) == 1;  // the fonts keep their own copy
        fileio_free_path(path);
        return fonts;
    }();
    return ready;
}

// Draws lines of text down the whole screen; returns the glyphs drawn.
int64_t draw_screenful(const sColour& colour) {
    const int line = font_height(nullptr);
    int64_t glyphs = 0;
    for (int y = 0; y + line <= HEIGHT; y += line) {
        draw_text(LINE, 0, y, &colour);
        glyphs += static_cast<int64_t>(std::char_traits<char>::length(LINE));
    }
    return glyphs;
}

void BM_Text(benchmark::State& state) {
    const char* name = FONT_NAMES[state.range(0)];
    const bool cached = state.range(1) != 0;
    if (!set_up()) {
        state.SkipWithError("no software renderer or fonts");
        return;
    }
    sFontEntry* entry = load_font(nullptr, name);
    if (entry == nullptr) {
        state.SkipWithError("font missing");
        return;
    }
    // As the GUI caches its fonts: one row of 256 cells, colour-keyed.
    if (cached && cache_font(entry->font, SURFACE_KEYED, 256, 1) != FONT_CACHE_OK) {
        state.SkipWithError("cache not made");
        return;
    }
    select_font(name);
    const sColour colour = {200, 255, 120, 255};
    int64_t glyphs = 0;
    for (auto _ : state) {
        glyphs += draw_screenful(colour);
    }
    state.SetItemsProcessed(glyphs);
    state.SetLabel(std::string(name) + (cached ? " cached" : " plotted"));
    if (cached) {
        const sGlyphCache* cache = entry->font->cache;
        state.counters["fell_back"] = static_cast<double>(cache->fell_back);
        state.counters["taken"] = static_cast<double>(cache->taken);
    }
    uncache_font(entry->font);
}
BENCHMARK(BM_Text)->ArgsProduct({{0, 1, 2, 3}, {1, 0}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
