// The whole flight frame (the game frame hook in flight, the page flip
// included) in the cockpit view of a Vortak with the full HUD: its flight
// group (the pilot's flag and the full flight model) and the radar read-out
// with 20 contacts on the threat grid, through the software renderer on
// SDL's dummy display over the demo set of the flight frame's benchmark.
// Also the HUD's pass alone. Run with SDL_VIDEODRIVER=dummy.
#include <benchmark/benchmark.h>

#include "bench/flight_frame_scene.h"
#include "sim/common/user_config.h"
#include "sim/controls/controls.h"
#include "sim/heli/hud.h"

namespace {

// The shared flight scene with the cockpit's HUD: the pilot's flag (the
// full flight model and the flight group), the radar read-out on.
struct Cockpit : flight_scene::Scene {
    Cockpit() : Scene("vortak_hud_frame_bench", false) {}
    void open(int w, int h) {
        if (!Scene::open(w, h)) return;
        vortak_data(player)->pilot = 1;
        user_settings[CFG_HUD_RADAR] = 1;
        init_hud();
        cockpit_view.zoom_level = 2;
    }
};

Cockpit& cockpit() {
    static Cockpit c;
    return c;
}

void BM_CockpitFrameWithHud(benchmark::State& state) {
    Cockpit& c = cockpit();
    c.open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    flight_scene::time_frames(state, c);
}
BENCHMARK(BM_CockpitFrameWithHud)->Args({1024, 768})->Unit(benchmark::kMillisecond);

// The HUD's pass by itself, over the frame the last run left on the screen.
void BM_HudPass(benchmark::State& state) {
    Cockpit& c = cockpit();
    c.open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    c.fly();
    do_game_frame();
    for (auto _ : state) draw_hud();
}
BENCHMARK(BM_HudPass)->Args({1024, 768})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
