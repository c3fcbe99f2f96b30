// The whole flight frame (the game frame hook in flight, the page flip
// included) seen from the chase camera following the Vortak (mode 1): the
// helicopter drawn from all its parts at their near detail, with the game's
// own part shapes and texture atlas, over the shared flight scene (demo
// terrain and sky, 20 contacts on the threat grid). Run with
// SDL_VIDEODRIVER=dummy.
#include <benchmark/benchmark.h>

#include "bench/flight_frame_scene.h"
#include "sim/heli/chasecam.h"

namespace {

struct Chase : flight_scene::Scene {
    Chase() : Scene("vortak_chase_frame_bench", true) { init_chasecam_class(); }
    void open(int w, int h) {
        if (!Scene::open(w, h)) return;
        send2(get_chasecam(), getsym("camera_change_mode"), CHASE_FOLLOW);
    }
};

Chase& chase() {
    static Chase c;
    return c;
}

void BM_ChaseFrame(benchmark::State& state) {
    Chase& c = chase();
    c.open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    flight_scene::time_frames(state, c);
    state.counters["camera_mode"] = get_chasecam_mode();
}
BENCHMARK(BM_ChaseFrame)->Args({1024, 768})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
