// The autopilot's per-frame work for 48 registered helicopters: the
// avoidance pass with them spread over 10 km (few pairs inside the 200 m
// box) and packed within 400 m (every pair tested, one group of 48), and
// one autopilot step of each of them.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/heli/flier.h"
#include "sim/heli/vortak.h"
#include "sim/objects/a_mobile.h"
#include "sim/terrain/terrain.h"

namespace {

// Times the autopilot's messages on one fleet that is built once and kept. fleet() writes the type
// table, loads it, lays flat ground, creates the helicopters and registers each with the avoidance
// handler. Before its timed loop each benchmark calls place(), which overwrites positions and
// velocities, so the fleet can be reused at another spread. The avoidance benchmark then sends one
// message per iteration, the autopilot benchmark one per helicopter.
constexpr int32_t M = 1024;
constexpr int32_t CELL = 102400;
constexpr int32_t HERE = 100 * CELL;
constexpr int HELICOPTERS = 48;

// Each quoted label is followed by its value. The name VORTAK must match the one that fleet()
// sends with setup_my_flier_data.
const char* const TYPES = R"("AutoFlier Data File v1" "Number Of AutoFlier Types:" 1
"AutoFlier Type 1" "Name Of AutoFlier Type(Max 8 chars):" "VORTAK"
"Max ground speed in Knots(Limit 300):" 160 "Ground 0-100 Knots in ? secs at max acceleration:" 8
"Time to get maximum ground acceleration:" 2 "Max sidewards speed in Knots(Limit 300):" 60
"Max backwards speed in Knots(Limit 300):" 40 "Max vertical speed in Knots(Limit 100):" 30
"Vertical 0-100 Knots in ? secs at max acceleration:" 4 "Time to get maximum vertical acceleration:" 1
"Max rate of yaw rotation in degs/sec:" 45 "Time to get max rate of yaw rotation in secs:" 1
"Max pitch angle in degs:" 30 "Pitch offset range for targetting in degs (Limit 20):" 10
"Max rate of pitch rotation in degs/sec:" 30 "Time to get max rate of pitch rotation in secs:" 1
"Max roll angle in degs:" 40 "Max rate of roll rotation in degs/sec:" 45
"Time to get max rate of roll rotation in secs:" 1
)";

// Both vectors share one index. The destinations are kept here because an order holds only a
// pointer to its three coordinates, which must still be there when the message is handled.
struct Fleet {
    std::vector<int32_t> ids;
    std::vector<std::array<int32_t, 3>> destinations;
};

Fleet& fleet() {
    static Fleet made = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vortak_bench_flier";
        fs::create_directories(dir);
        std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
        std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
        std::ofstream(dir / "new_heli.dat") << TYPES;
        block_alloc_setup();
        setup_trig_tables();
        setup_symbols();
        setup_symbol_t();
        fileio_setup();
        data_path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
        fileio_lookup_mode = 4;
        setup_objects();
        setup_world();
        build_random_table();
        init_a_world_class();
        init_a_mobile_class();
        // Reads the type table, so it comes after new_heli.dat is written and data_path is set,
        // and before a helicopter asks for its type by name.
        new_read_heli_data();
        alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
        terrain.gap = 100;
        terrain.spacing = CELL;
        terrain.origin_x = terrain.origin_z = 0;
        for (int i = 0; i < 4; ++i) terrain.ring_sizes[i] = 12;
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES; ++i) terrain.window.heights[i] = 0;
        terrain_class_probe = [](int32_t, int32_t) { return 0; };
        frame_ms = 20;
        // The object is an AMobileData with a FlierData straight behind it. The offset given to
        // setup_flier_widget() must match this layout, or the widget would write over the mobile's
        // own data.
        ClassRecord* c = create_class(sizeof(ClassRecord), "BenchFlier",
                                      static_cast<int32_t>(sizeof(AMobileData) + sizeof(FlierData)), class_a_mobile);
        setup_flier_widget(c, static_cast<int32_t>(sizeof(AMobileData)));
        Fleet f;
        for (int i = 0; i < HELICOPTERS; ++i) {
            const int32_t id = new_object(c);
            send4(id, getsym("setup_my_flier_data"), reinterpret_cast<intptr_t>("VORTAK"), 1100, 910);
            send1(id, getsym("inform_avoidance_handler"));
            f.ids.push_back(id);
            // Destinations lie 60 m up on a grid of 7 by 5 points. Helicopter 12 gets x = 5 * 1000
            // m and z = 2 * 1500 m from HERE; from 35 on the points repeat.
            f.destinations.push_back({HERE + (i % 7) * 1000 * M, 60 * M, HERE + (i % 5) * 1500 * M});
        }
        return f;
    }();
    return made;
}

// Positions within `extent` of the centre, a third of them moving.
void place(int32_t extent) {
    Fleet& f = fleet();
    for (int i = 0; i < HELICOPTERS; ++i) {
        MobileData& m = *mobile_data(f.ids[static_cast<size_t>(i)]);
        const auto share = [i](int k, int64_t range) {
            // Scales the low 16 bits of a table entry to 0 up to just under range: 0x8000 with 400
            // m gives 200 m. The 64-bit range keeps the product from overflowing, as 65535 *
            // 10,240,000 is far beyond 32 bits. Each helicopter uses its own three entries, so a
            // smaller extent gives the same layout drawn closer.
            return static_cast<int32_t>((random_table[static_cast<size_t>(i * 3 + k)] & 0xFFFF) * range / 65536);
        };
        m.world.base.x = HERE + share(0, extent);
        // Heights run from 50 m to 150 m whatever the extent, so packing the fleet closes it up
        // only in x and z.
        m.world.base.y = 50 * M + share(1, 100 * M);
        m.world.base.z = HERE + share(2, extent);
        m.words[MOBILE_VELOCITY_WORD] = i % 3 == 0 ? 150 : 0;
        m.words[MOBILE_VELOCITY_WORD + 2] = i % 3 == 0 ? -100 : 0;
    }
}

void BM_AvoidancePass(benchmark::State& state) {
    const Fleet& f = fleet();
    place(static_cast<int32_t>(state.range(0)) * M);
    static Symbol* pass = getsym("update_avoidance_handler");
    // One message to the first helicopter runs the pass for all that registered. Packed, 48
    // helicopters make 48 * 47 / 2 = 1128 pairs.
    for (auto _ : state) benchmark::DoNotOptimize(send1(f.ids[0], pass));
    state.SetLabel(state.range(0) == 400 ? "packed within 400 m" : "spread over 10 km");
}
BENCHMARK(BM_AvoidancePass)->Arg(10000)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_AutoFlyAll(benchmark::State& state) {
    Fleet& f = fleet();
    // Placed once, outside the loop, so whatever a step changes carries over into the next
    // iteration.
    place(10000 * M);
    static Symbol* fly = getsym("new_auto_fly");
    for (auto _ : state) {
        for (size_t i = 0; i < f.ids.size(); ++i) {
            FlierOrder order{};
            order.dest = f.destinations[i].data();
            // Mixes the orders: 24 helicopters have climb set and 6 have weave, and those 6 are
            // among the 24, since a multiple of 8 is even.
            order.climb = i % 2 == 0 ? 1 : 0;
            order.speed_limit = -1;
            order.weave = i % 8 == 0 ? 1 : 0;
            benchmark::DoNotOptimize(send2(f.ids[i], fly, reinterpret_cast<intptr_t>(&order)));
        }
    }
}
BENCHMARK(BM_AutoFlyAll)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
