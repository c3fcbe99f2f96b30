// The flight model's frame: airborne over 1000 ms (a hundred sub-steps,
// contact tested once), and landed on its wheels beside four buildings
// (contact resolved every sub-step against the ground and four walls) at
// 20 ms and 1000 ms frames.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/bench_support.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/heli/easy_heli.h"
#include "sim/heli/vortak.h"
#include "sim/objects/a_mobile.h"
#include "sim/terrain/terrain.h"
#include "tools/shapetool/shape_model.h"

namespace {

// Times single player_fly messages from fixed starting states. scene() builds the engine, the
// terrain, four walls and a helicopter once, lets that helicopter settle, and keeps a copy of its
// record and of the global contact table. The landed benchmark copies both back before each frame,
// while the airborne one restores a second helicopter from a copy of its own. Both go through
// fly(), and both depend on the global frame_controls, which the airborne benchmark changes and
// then puts back.
constexpr int32_t M = 1024;
constexpr int32_t CELL = 102400;
constexpr int32_t HERE = 100 * CELL + 40000;

// A square wall of half side 4 m through its object's position, facing
// along +x or -x, +z or -z.
struct Wall {
    // The polygon, the table and the shape point into this same object, so a Wall must stay where
    // it was constructed; a copy would still point at the members of the first one.
    Vector points[4];
    int32_t indices[4];
    ShapePolygon polygon{};
    ShapePolygon* table[1]{};
    ViewShape shape{};
    Wall(int axis, int sign) {
        const int32_t h = 4 * M;
        for (int i = 0; i < 4; ++i) {
            // Corners 0 to 3 run (-h, -h), (h, -h), (h, h), (-h, h) in (a, b). Taken in that order
            // they wind around the positive axis; a negative sign reads them as 3, 2, 1, 0, so
            // that the winding agrees with the flipped normal.
            const int32_t a = (i == 1 || i == 2) ? h : -h, b = i >= 2 ? h : -h;
            points[i] = axis == 0 ? Vector{0, a, b} : Vector{a, b, 0};
            indices[i] = sign > 0 ? i : 3 - i;
        }
        const Vector normal = axis == 0 ? Vector{4096 * sign, 0, 0} : Vector{0, 0, 4096 * sign};
        polygon = {nullptr, 4, indices, normal, nullptr};
        table[0] = &polygon;
        shape = {4, points, 1, table, nullptr, {-h, -h, -h}, {h, h, h}, 0, 2 * h};
    }
};

std::vector<std::pair<int32_t, ViewElement*>> elements;
// Answers colln_elem for the building class with the view element stored for that id, passed as an
// integer, or 0 when the id is not in the list. A linear search is enough for four entries.
intptr_t answer_element(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    for (const auto& [building, element] : elements)
        if (building == id) return reinterpret_cast<intptr_t>(element);
    return 0;
}

// The settled state that the landed benchmark returns to. The contacts are held apart from the
// record because they live in the global vortak_contacts.
struct Scene {
    int32_t heli = 0;
    VortakData landed{};
    ContactPoint contacts[VORTAK_CONTACTS]{};
};

// frame_ms is global, so it is set here before every message and no caller inherits the frame
// length of another.
void fly(int32_t id, int32_t ms) {
    frame_ms = ms;
    send2(id, getsym("player_fly"), reinterpret_cast<intptr_t>(vortak_data(id)->main_rotor_attitude));
}

int32_t make_heli(int32_t y) {
    const int32_t id = new_object(class_vortak);
    BaseData* at = base_data(id);
    at->x = HERE, at->y = y, at->z = HERE;
    easyheli_data(id)->placed = 1;
    return id;
}

Scene& scene() {
    static Scene made = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vortak_bench_easy_heli";
        fs::create_directories(dir);
        std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
        std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
        std::ofstream(dir / "easyheli.dat") << "MAX_G 3.5\nGND_EFFECT_MULT 0.2\nMAX_SPEED 160\nDRAFT_SPEED 3000\n";
        // One triangle under every part shape name.
        shapekit::ShapeModel triangle;
        triangle.levels.emplace_back();
        triangle.levels.back().range = 100;
        triangle.levels.back().points = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
        triangle.levels.back().polygons = {{0x20, {0, 1, 2}}};
        // Every part name needs a file, and a second one with "s" before the name. A row may leave
        // a name null, and such an entry must be skipped before it is used as a path.
        for (const VortakPartRow& row : vortak_part_rows)
            for (const char* name : {row.normal, row.spinning, row.alternative})
                if (name != nullptr) {
                    std::ofstream(dir / name) << shapekit::write_fsd(triangle);
                    std::ofstream(dir / (std::string("s") + name)) << shapekit::write_fsd(triangle);
                }
        bench::set_up_view();
        setup_symbols();
        setup_symbol_t();
        fileio_setup();
        data_path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
        fileio_lookup_mode = 4;
        set_shape_dir(fileio_new_path((dir.string() + "/").c_str(), nullptr));
        setup_objects();
        setup_world();
        build_random_table();
        init_a_world_class();
        init_a_mobile_class();
        init_vortak_class();
        alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
        terrain.spacing = CELL;
        terrain.origin_x = terrain.origin_z = 0;
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES / 16; ++i) terrain.window.types[i] = 0;
        mission_clock = 1000;
        user_settings = USER_SETTINGS_START;
        frame_controls = FrameControls{0, 0, 0, CONTROL_FULL_SCALE};
        Matrix m = identity_matrix;
        move_viewer({HERE, 0, HERE}, &m);

        // Four buildings, 10 m off on each side, their walls facing it.
        static ClassRecord* house = derive_class(class_a_world, "BenchHouse");
        declare_method(house, "colln_elem", 1, answer_element);
        // Walls and places are paired by index, each wall facing back to the helicopter: the one
        // at +10 m in x has its normal along -x. Centred at 2 m with a half side of 4 m, they
        // reach from -2 m to 6 m. They are static because the instances made below refer to their
        // shapes.
        static Wall walls[4] = {Wall(0, -1), Wall(0, 1), Wall(1, -1), Wall(1, 1)};
        const Vector places[4] = {{HERE + 10 * M, 2 * M, HERE}, {HERE - 10 * M, 2 * M, HERE},
                                  {HERE, 2 * M, HERE + 10 * M}, {HERE, 2 * M, HERE - 10 * M}};
        placeholder_block_objects = list_new();
        for (int i = 0; i < 4; ++i) {
            const int32_t id = new_object(house);
            base_data(id)->x = places[i].x, base_data(id)->y = places[i].y, base_data(id)->z = places[i].z;
            // Covers the whole wall, whose corners lie about 5.7 m from its centre.
            world_data(id)->radius = 8 * M;
            elements.emplace_back(id, new_shape_instance(&walls[i].shape, places[i], nullptr, 0, 0));
            list_append(id, placeholder_block_objects);
        }

        Scene s;
        s.heli = make_heli(1080 + 100);
        // 300 frames of 20 ms give the helicopter six seconds to come to rest before its state is
        // copied.
        for (int i = 0; i < 300; ++i) fly(s.heli, 20);
        std::memcpy(&s.landed, vortak_data(s.heli), sizeof s.landed);
        std::memcpy(s.contacts, vortak_contacts, sizeof s.contacts);
        return s;
    }();
    return made;
}

void BM_PlayerFlyAirborne1000ms(benchmark::State& state) {
    Scene& s = scene();
    // Made after scene(), which sets up the class that make_heli() needs. Being static, the
    // helicopter is created once, however often the benchmark is entered.
    static const int32_t id = make_heli(500 * M);
    VortakData start{};
    std::memcpy(&start, vortak_data(id), sizeof start);
    frame_controls = FrameControls{2000, -1000, 1500, 0};
    (void)s;
    for (auto _ : state) {
        // Without this, each iteration would fly on from the end of the last one and time a
        // different stretch of flight.
        std::memcpy(vortak_data(id), &start, sizeof start);
        fly(id, 1000);
        benchmark::DoNotOptimize(base_data(id)->y);
    }
    // Puts back the controls under which the landed helicopter settled, since the next benchmark
    // reads the same global.
    frame_controls = FrameControls{0, 0, 0, CONTROL_FULL_SCALE};
}
BENCHMARK(BM_PlayerFlyAirborne1000ms)->Unit(benchmark::kMicrosecond);

void BM_PlayerFlyLandedBesideBuildings(benchmark::State& state) {
    Scene& s = scene();
    const auto ms = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        std::memcpy(vortak_data(s.heli), &s.landed, sizeof s.landed);
        std::memcpy(vortak_contacts, s.contacts, sizeof s.contacts);
        fly(s.heli, ms);
        benchmark::DoNotOptimize(easyheli_data(s.heli)->contact_count);
    }
    // Reports the contacts left by the last frame, which shows whether the run really measured a
    // helicopter touching something.
    state.counters["touching"] = easyheli_data(s.heli)->contact_count;
}
BENCHMARK(BM_PlayerFlyLandedBesideBuildings)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
