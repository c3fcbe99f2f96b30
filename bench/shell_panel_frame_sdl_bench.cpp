// The whole flight frame (the game frame hook in flight, the page flip
// included) with the 2D panel on, the user's mode 1024 x 768: the panel in
// its own 640 x 480 mode, and with that mode not offered by the driver (the
// panel then drawn in the user's mode). The panel's pictures, five warning
// lights, three radar contacts, the dials and the horizon ball, over the
// demo set of the flight frame's benchmark, through the software renderer
// on SDL's dummy display; and the panel's own passes alone. Run with
// SDL_VIDEODRIVER=dummy.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/flight_frame_scene.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"
#include "sim/common/game_setup.h"
#include "sim/controls/controls.h"
#include "sim/heli/cockpit2d.h"
#include "sim/heli/dials.h"
#include "sim/heli/pradar.h"
#include "sim/heli/warning_lights.h"
#include "tools/shapetool/dial_shapes.h"

namespace {

// A plain picture (not a texture), as the cockpit's are.
void picture(const std::filesystem::path& file, int width, int height, sColour colour) {
    imagekit::save_bytes(file.string(), imagekit::write_sur(imagekit::sur_spec(3, {imagekit::Picture(width, height, colour)})));
}

struct Panel : flight_scene::Scene {
    Panel() : Scene("vortak_panel_frame_bench", false) {
        for (const shapekit::DemoFile& f : shapekit::dial_shape_files())
            std::ofstream(dir / f.name, std::ios::binary) << f.bytes;
        picture(dir / "cockpit.sur", 640, 480, {60, 62, 58, 255});
        picture(dir / "cock2.sur", 118, 118, {90, 96, 94, 255});
        picture(dir / "alt.sur", 16, 160, {0, 0, 0, 255});
        picture(dir / "comp.sur", 8, 100, {0, 0, 0, 255});
        picture(dir / "cockdead.sur", 160, 120, {40, 10, 10, 255});
        for (int32_t light = 0; light < WARNING_LIGHTS; ++light)
            for (int layout = 0; layout < WARNING_LIGHT_LAYOUTS; ++layout)
                picture(dir / warning_light_file(light, layout), 26, 26, {20, 170, 250, 255});
        cockpit_path = path;
        init_dial_class();
    }
    void open(int w, int h) {
        if (!Scene::open(w, h)) return;
        init_cockpit();
        load_needle_shape();
        init_dials();
        for (const int32_t light : {1, 5, 9, 14, 22}) toggle_warning_light(light, 1);
        cockpit_view.zoom_level = 2;
    }
    // Three contacts on the panel's radar screen for the runs, then none.
    void add_contacts() {
        PradarRecord& radar = vortak_data(player)->radar_display;
        if (radar.contacts == nullptr) radar.contacts = list_new();
        radar.alert = 1;
        for (int i = 0; i < 3; ++i)
            list_append(reinterpret_cast<ListItem>(new PradarContact{player, 0, 69, 0, 540 + 10 * i, 250, 1, 0, 0, 0, 3}),
                        radar.contacts);
    }
    void drop_contacts() { free_pradar(&vortak_data(player)->radar_display); }
    // The panel on, the driver offering its mode or not.
    void show_panel(bool offered) {
        GraphicsDriver* d = graphics_state.driver;
        List* modes = d->display_modes;
        List* none = list_new();
        if (!offered) d->display_modes = none;
        cockpit_panel_shown = 1;
        enter_cockpit_screen_mode();
        d->display_modes = modes;
        list_free(none);
    }
    void hide_panel() {
        cockpit_panel_shown = 0;
        leave_cockpit_screen_mode();
    }
};

Panel& panel() {
    static Panel p;
    return p;
}

void BM_PanelFrame(benchmark::State& state) {
    Panel& p = panel();
    p.open(1024, 768);
    const bool offered = state.range(0) != 0;
    p.show_panel(offered);
    p.add_contacts();
    flight_scene::time_frames(state, p);
    p.drop_contacts();
    state.counters["panel_mode"] = cockpit_screen_mode_in_use();
    state.counters["screen_width"] = graphics_state.config.width;
    p.hide_panel();
}
// 1: in the panel's 640 x 480 mode; 0: that mode refused, in 1024 x 768.
BENCHMARK(BM_PanelFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The panel's own drawing of a frame: the background pass, the needles and
// the bezel, over the frame the last run left (in the user's mode).
void BM_PanelPasses(benchmark::State& state) {
    Panel& p = panel();
    p.open(1024, 768);
    p.show_panel(false);
    p.add_contacts();
    p.fly();
    do_game_frame();
    for (auto _ : state) {
        draw_blits();
        draw_cockpit_dials();
        draw_horizon_bezel();
    }
    p.drop_contacts();
    p.hide_panel();
}
BENCHMARK(BM_PanelPasses)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
