// The planner's pieces on the memory driver: composing the map picture at
// each zoom level (the tiles and the overview read from disk every time, as
// the picture does), and loading a 2,000-line text into a text window 400
// pixels wide.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/image/image.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/common/game_setup.h"
#include "sim/missions/mplangui_placeholder.h"
#include "sim/screens/scrollbmp.h"
#include "sim/screens/textwin.h"
#include "tools/fontbuild/ufn_writer.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/imagekit/sur_write.h"
#include "tools/plannermake/planner_data.h"

namespace {

namespace fs = std::filesystem;

// One set of made files and the GUI objects loaded over them, shared by both benchmarks. The three
// numbers are object handles, 0 until planner() has loaded the screen.
struct Planner {
    fs::path dir;
    FilePath* path = nullptr;
    int32_t manager = 0, map = 0, text = 0;
};

void save_sur(const fs::path& file, const imagekit::Picture& picture) {
    imagekit::SurSpec spec = imagekit::sur_spec(3, {picture}, SUR_RLE_LEVEL);
    spec.levels = 0;
    imagekit::save_bytes(file.string(), imagekit::write_sur(spec));
}

// Everything is built inside the static's initialiser, so it happens once, on the first call,
// whichever benchmark makes it. The files are written first, then the runtime comes up, then the
// GUI is loaded from those files. Both benchmarks call this before their timed loops, which keeps
// the setup out of the figures.
Planner& planner() {
    static Planner p = [] {
        Planner made;
        // The process id keeps two runs at the same time from writing into each other's directory.
        made.dir = fs::temp_directory_path() / ("vortak-planner-bench-" + std::to_string(::getpid()));
        fs::create_directories(made.dir);
        const planner_data::Area& area = planner_data::AREAS[0];
        const imagekit::Picture relief = planner_data::relief(area);
        // Four 256 x 256 tiles cut from the relief: row 1, column 0 starts at x 0, y 256. The
        // seams meet at 256, 256, which place_view relies on.
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                save_sur(made.dir / (planner_data::tile_name(area, row, column) + ".sur"),
                         planner_data::crop(relief, column * 256, row * 256, 256, 256));
        save_sur(made.dir / "mc_ov.sur", relief);
        std::FILE* out = std::fopen((made.dir / "mapcol.dat").c_str(), "wb");
        const std::string map = planner_data::map_data_text(area);
        std::fwrite(map.data(), 1, map.size(), out);
        std::fclose(out);
        std::string text;
        // A line is 85 to 88 characters, about 600 pixels at 7 a glyph, so it can't fit the
        // 400-pixel window and has to wrap.
        for (int n = 0; n < 2000; ++n) text += "Line " + std::to_string(n) + " of the briefing runs on with words enough to wrap once or twice in the window.\n";
        out = std::fopen((made.dir / "long.txt").c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
        ufn::Font font;
        // Printable ASCII, 32 to 126, which covers the text above. The 84 bytes are one for each
        // pixel of a 7 x 12 glyph.
        for (int code = 32; code < 127; ++code) {
            font.glyphs.push_back(ufn::glyph_1bit(static_cast<uint16_t>(code), 7, 12, 0, std::vector<uint8_t>(84, 1)));
        }
        ufn::write_file((made.dir / "benchfont.ufn").string(), font);
        // The names map and text are the ones looked up after loading, and benchfont and
        // mapcol.dat are files written above; change them together.
        const std::string gui = "KVRPC 5\nFont f (:file benchfont)\nMplanGUI screen (:area 0 0 640 480)\n"
                                "sRegion r (:parent screen :area 35 37 400 400 :graphic Scrollbmp map "
                                "(:area 0 0 400 400 :Screen screen :MapData mapcol.dat))\n"
                                "TextWin text (:parent screen :area 0 0 400 300 :font f)\nPaths 0 1\n";
        out = std::fopen((made.dir / "planner.gui").c_str(), "wb");
        std::fwrite(gui.data(), 1, gui.size(), out);
        std::fclose(out);

        // The order matters: symbols come before anything that calls getsym, and the classes
        // before GUI_load makes objects of them.
        block_alloc_setup();
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        fileio_setup();
        imagekit::install_memory_driver();
        init_surface_list();
        graphics_state.config.width = 640;
        graphics_state.config.height = 480;
        setup_objects();
        setup_world();
        init_GUI_core_classes();
        init_GUI_widget_classes();
        init_MplanGUI_class();
        init_Scrollbmp_class();
        init_TextWin_class();
        FileRoot* root = fileio_new_root(made.dir.c_str(), nullptr);
        made.path = fileio_new_path("", root);
        // One path object serves all four globals, so pictures, fonts, map data and text are found
        // in the same directory.
        gui_files_dir = gui_fonts_dir = gui_bitmaps_dir = data_path = made.path;
        fileio_current_root = root;
        made.manager = new_object(class_gui_manager);
        send3(made.manager, getsym("GUI_load"), reinterpret_cast<intptr_t>("planner.gui"), 0);
        made.map = gui_named_object("map");
        made.text = gui_named_object("text");
        send3(made.text, getsym("set_text_file"), reinterpret_cast<intptr_t>("long.txt"), reinterpret_cast<intptr_t>(""));
        return made;
    }();
    return p;
}

// The view at a level, in the middle of the map (level 1: the overview).
void place_view(int32_t level) {
    // Level 2 gives 512 >> 1 = 256 wide from 256 - 128 + 3 = 131 to 387; level 5 gives 32 wide
    // from 243 to 275. Both span 256, so all four tiles are needed. The level must be at least 1,
    // or the shift count goes negative.
    ScrollbmpData* s = scrollbmp_data(planner().map);
    s->zoom = level;
    s->view_width = s->view_height = level == 1 ? 400 : 512 >> (level - 1);
    s->view_x = s->view_y = 256 - s->view_width / 2 + 3;  // across the tile corner
}

void BM_compose_map_view(benchmark::State& state) {
    const auto level = static_cast<int32_t>(state.range(0));
    place_view(level);
    for (auto _ : state) compose_map_view(planner().map);
    state.SetLabel("level " + std::to_string(level));
}
BENCHMARK(BM_compose_map_view)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

void BM_textwin_load_2000_lines(benchmark::State& state) {
    const int32_t text = planner().text;
    for (auto _ : state) send1(text, getsym("load_text_file"));
    // Read after the loop, so it shows what the last load left in the window.
    state.counters["lines"] = static_cast<double>(textwin_data(text)->lines->size());
}
BENCHMARK(BM_textwin_load_2000_lines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
