// The whole flight frame (the game frame hook in flight, the page flip
// included) through the Vortak's sensor turret in the thermal view, against
// the same frame from the cockpit with the sensor off, over the shared
// flight scene. In the thermal view, with heat on, a heat source is added
// ahead of the helicopter every 25 frames (a shape drawn green over the
// scene, the green wash while it is fresh, the background darkening and
// recovering), so five or six live at once. Run with SDL_VIDEODRIVER=dummy.
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench/flight_frame_scene.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/shape.h"
#include "sim/environment/time_of_day.h"
#include "sim/environment/view_detail.h"
#include "sim/heli/sensor.h"
#include "sim/weapons/ir_source.h"
#include "tools/shapetool/shape_model.h"

namespace {

constexpr int HEAT_EVERY = 25;              // frames between heat sources
constexpr int32_t HEAT_AHEAD = 300 * 1024;  // along the view

struct Thermal : flight_scene::Scene {
    int frame = 0;
    bool heat = true;
    Thermal() : Scene("vortak_thermal_frame_bench", false) {
        init_sensor_class();
        init_Irwhiteout_class();
        shapekit::ShapeModel glow;  // a 10 m square, seen from either side
        glow.levels.emplace_back();
        glow.levels.back().range = 1000;
        glow.levels.back().points = {{-10240, -10240, 0}, {10240, -10240, 0}, {10240, 10240, 0}, {-10240, 10240, 0}};
        glow.levels.back().polygons = {{0x20, {0, 1, 2, 3}}, {0x20, {3, 2, 1, 0}}};
        std::ofstream(dir / "heatglow.fsd", std::ios::binary) << shapekit::write_fsd(glow);
    }
    void open(int w, int h) {
        if (!Scene::open(w, h)) return;
        VortakData* v = vortak_data(player);
        v->sensor = new_sensor(player);
        v->sensor_elevation = -1500;  // a little down, onto the ground ahead
    }
    int whiteout_frames = 0;  // frames drawn after an update with a wash
    void show_sensor(int32_t on) {
        if (SensorData* s = sensor_data(vortak_data(player)->sensor)) s->view = on;
    }
    // One frame along the circle; in the thermal view a fresh heat source
    // ahead every HEAT_EVERY frames.
    void fly() {
        Scene::fly();
        // The mission clock's sky step: in the thermal view the IR colours
        // and the thermal routines.
        update_sky_time_of_day(demo_scene::NOON, 0);
        whiteout_frames += ir_whiteout_level() > 0;
        if (++frame % HEAT_EVERY != 0 || !heat || get_sensor_view() == 0) return;
        // Straight along the sensor's last view, 300 m out.
        Vector along{};
        vector_times_matrix(Vector{0, 0, HEAT_AHEAD}, along, &view_state.viewer_matrix);
        const Vector& eye = view_state.viewer_position;
        const int32_t at[3] = {eye.x + along.x, eye.y + along.y, eye.z + along.z};
        add_ir_source(at, get_shape("heatglow.fsd"), 4.0f);
    }
};

Thermal& thermal() {
    static Thermal t;
    return t;
}

// The frame's figures and what the view showed at the end.
void time_thermal_frames(benchmark::State& state, Thermal& t) {
    t.whiteout_frames = 0;
    flight_scene::time_frames(state, t);
    state.counters["ir_view"] = ir_view;
    state.counters["washed_frames"] = t.whiteout_frames;
    const auto* sources = ir_sources();
    state.counters["heat_sources"] = sources != nullptr ? static_cast<double>(sources->size()) : 0.0;
}

void BM_PlainCockpitFrame(benchmark::State& state) {
    Thermal& t = thermal();
    t.open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    t.show_sensor(0);
    time_thermal_frames(state, t);
}
BENCHMARK(BM_PlainCockpitFrame)->Args({1024, 768})->Unit(benchmark::kMillisecond);

void BM_ThermalSensorFrame(benchmark::State& state) {
    Thermal& t = thermal();
    t.open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    t.show_sensor(1);
    t.heat = state.range(2) != 0;
    time_thermal_frames(state, t);
    t.show_sensor(0);
}
// The last argument: heat sources added (1) or none (0).
BENCHMARK(BM_ThermalSensorFrame)->Args({1024, 768, 1})->Args({1024, 768, 0})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
