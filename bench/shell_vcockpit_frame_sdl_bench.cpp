// The whole flight frame (the game frame hook in flight, the page flip
// included) from the Vortak's virtual cockpit over the shared flight scene:
// the textured cockpit model around the eye with its light layer, helmet
// and needle lines, both horizon displays following the turn, the flood
// light on and the radar display alerted with eight marks. Run with
// SDL_VIDEODRIVER=dummy.
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench/flight_frame_scene.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/controls/controls.h"
#include "sim/heli/cockpit.h"
#include "sim/heli/vortak_views.h"
#include "tools/shapetool/cockpit_shapes.h"

namespace {

constexpr int RADAR_MARKS = 8;

struct VirtualCockpit : flight_scene::Scene {
    int32_t cockpit = 0;
    int32_t flood = 1;
    VirtualCockpit() : Scene("vortak_vcockpit_frame_bench", false) {
        for (const shapekit::DemoFile& f : shapekit::cockpit_shape_files())
            std::ofstream(dir / f.name, std::ios::binary) << f.bytes;
        fileio_lookup_mode = 4;  // the texture's name in any case, as the game looks it up
        fileio_free_path(set_shape_texture_dir(fileio_new_path((dir.string() + "/").c_str(), nullptr)));
        init_cockpit_class();
    }
    void open(int w, int h) {
        if (!Scene::open(w, h)) return;
        VortakData* v = vortak_data(player);
        if (v->cockpit == 0) v->cockpit = cockpit = new_cockpit(player);
        cockpit_view.state = cockpit_view.virtual_flag = 1;
        heli_view_links.cockpit_light = &flood;
        PradarRecord& r = v->radar_display;
        if (r.contacts == nullptr) r.contacts = list_new();
        for (int i = 0; i < RADAR_MARKS; ++i) {
            auto* c = new PradarContact{};
            c->layout = 4;
            c->x = pradar_layouts[4].centre_x + (i - RADAR_MARKS / 2) * 40;
            c->y = pradar_layouts[4].centre_y + (i % 3) * 50;
            c->launch_blink = i == 0;
            list_append(reinterpret_cast<ListItem>(c), r.contacts);
        }
        r.alert = 1;
    }
    // The helicopter's own update sends the cockpit its frame; the scene
    // moves the helicopter itself.
    void fly() {
        Scene::fly();
        static Symbol* special_update = getsym("special_update");
        send1(cockpit, special_update);
    }
};

VirtualCockpit& scene() {
    static VirtualCockpit s;
    return s;
}

void BM_VirtualCockpitFrame(benchmark::State& state) {
    VirtualCockpit& s = scene();
    s.open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    flight_scene::time_frames(state, s);
    const CockpitData* c = cockpit_data(s.cockpit);
    state.counters["model_shown"] = c != nullptr && c->amobile.mobile.world.instance != nullptr;
    state.counters["needles"] = cockpit_shared.needle_count;
}
BENCHMARK(BM_VirtualCockpitFrame)->Args({1024, 768})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
