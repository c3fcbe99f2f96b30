// One AI update (do_ai: the ten scores, the choice and the mode's steering
// through new_auto_fly) of 48 helicopters spread over 10 km, half of them
// following a formation slot and half fighting a target in range.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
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
#include "sim/ai/aimodes.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/heli/flier.h"
#include "sim/heli/vortak.h"
#include "sim/objects/a_mobile.h"
#include "sim/terrain/terrain.h"

namespace {

// Times one AI pass over a fleet that is built once and reused by later runs. The set-up writes
// small data files, brings up the object, world and AI layers, lays flat ground by hand and
// creates a class carrying the flier and AI widgets. That class answers the AI's questions with
// fixed replies from the functions here, so no real weapons or mission are needed. The lists of
// helicopters and targets run in parallel, and a helicopter's position in them decides its orders.
constexpr int32_t M = 1024;
constexpr int32_t CELL = 102400;
constexpr int32_t HERE = 100 * CELL;
constexpr int HELICOPTERS = 48;

// Becomes new_heli.dat. The type name in it has to match the "VORTAK" passed to
// setup_my_flier_data when the fleet is made.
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

// Becomes weight.dat, with one row for each of the ten modes.
const char* const WEIGHTS = R"(STAND_BY 0 1 10 0 0 0 0
TAKE_OFF 0 1 0 0 0 0 0
FLY_TO 20 5 400 0 0 0 0
FOLLOW_FORMATION 20 5 500 0 0 0 0
NORMAL_BYPASS 30 10 700 100 100 3000 650
SUPPRESS_BYPASS 30 10 750 300 0 3000 500
AVOID_MISSILE 50 3 1500 0 0 0 0
WAIT 0 1 1000 0 0 0 0
LAND 0 1 1100 0 0 0 0
FREE_FIGHT 30 10 800 450 -50 3000 200
)";

// The a_mobile part comes first because the class derives from class_a_mobile; the two widgets are
// found by the offsets given when the class is set up.
struct BenchHeli {
    AMobileData amobile;
    FlierData flier;
    AiWidgetData ai;
};

std::vector<int32_t> ids;
std::vector<int32_t> targets;

// A linear search. An id not yet listed gives 0, which matters during set-up: a helicopter joins
// the list only after its set-up messages, and index 0 is even, so fill_records does not touch the
// target list for it.
int32_t index_of(int32_t id) {
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) return static_cast<int32_t>(i);
    return 0;
}

// Works out everything from the index. Odd ones get a target, even ones none, and every sixth is a
// leader. Index 9, for example, has targets[9], is no leader, has its reference 2000 M along x and
// 6000 M along z from HERE, and 90 in slot[1].
intptr_t fill_records(int32_t id, intptr_t params_address, intptr_t orders_address, intptr_t, intptr_t) {
    const int32_t i = index_of(id);
    auto& p = *reinterpret_cast<AiParams*>(params_address);
    auto& o = *reinterpret_cast<AiOrders*>(orders_address);
    p = AiParams{};
    p.skill = 60;
    p.height = 40 * M;
    p.leader = i % 6 == 0 ? 1 : 0;
    if (i % 2 == 1) {
        p.target = targets[static_cast<size_t>(i)];
        p.target_class = THREAT;
    }
    o = AiOrders{};
    o.dest[0] = HERE + 5000 * M, o.dest[2] = HERE + 5000 * M;
    o.height = 40 * M, o.speed = 500;
    o.formation = 1;
    o.reference[0] = HERE + (i % 7) * 1000 * M, o.reference[2] = HERE + (i % 5) * 1500 * M;
    o.reference_velocity[2] = 100;
    o.slot[0] = 150, o.slot[1] = 30 * (i % 6);
    for (int32_t& e : o.engagement) e = ENGAGE_ENGAGE;
    return 1;
}
intptr_t answer_one(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }
intptr_t answer_zero(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }
// Writes through the two addresses passed as integers: 50 M as the minimum and 1000 M as the
// maximum. The targets stand about 671 M away, inside that span.
intptr_t ranges(int32_t, intptr_t, intptr_t minimum, intptr_t maximum, intptr_t) {
    *reinterpret_cast<int32_t*>(minimum) = 51200;
    *reinterpret_cast<int32_t*>(maximum) = 1024000;
    return 1;
}

void make_fleet() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "vortak_bench_aimodes";
    fs::create_directories(dir);
    std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
    std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
    std::ofstream(dir / "new_heli.dat") << TYPES;
    std::ofstream(dir / "weight.dat") << WEIGHTS;
    block_alloc_setup();
    setup_trig_tables();
    setup_symbols();
    setup_symbol_t();
    fileio_setup();
    // Set before the object and AI set-up below, and after the files it leads to have been
    // written.
    data_path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
    fileio_lookup_mode = 4;
    setup_objects();
    setup_world();
    build_random_table();
    init_a_world_class();
    init_a_mobile_class();
    new_read_heli_data();
    init_ai_modes();
    // Flat ground made directly in the window: every height is zero and the class probe gives 0
    // everywhere, so no terrain files are read.
    alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
    terrain.gap = 100;
    terrain.spacing = CELL;
    terrain.origin_x = terrain.origin_z = 0;
    for (int i = 0; i < 4; ++i) terrain.ring_sizes[i] = 12;
    for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES; ++i) terrain.window.heights[i] = 0;
    terrain_class_probe = [](int32_t, int32_t) { return 0; };
    // A fixed frame of 20 ms, held in both units: milliseconds and hundredths of a second.
    frame_ms = 20;
    frame_delta = 2;
    // Needs class_a_mobile, so it follows init_a_mobile_class. The object size is that of the
    // whole BenchHeli, to leave room for both widgets.
    ClassRecord* c =
        create_class(sizeof(ClassRecord), "BenchAi", static_cast<int32_t>(sizeof(BenchHeli)), class_a_mobile);
    setup_flier_widget(c, static_cast<int32_t>(offsetof(BenchHeli, flier)));
    setup_aiwidget(c, static_cast<int32_t>(offsetof(BenchHeli, ai)));
    // The count includes the object itself: here the id and two addresses. The functions take five
    // parameters whatever the count.
    declare_method(c, "get_ai_params_and_orders", 3, fill_records);
    declare_method(c, "are_engines_on", 1, answer_one);
    declare_method(c, "get_wpn", 2, answer_zero);
    declare_method(c, "can_you_fire_me", 2, answer_one);
    declare_method(c, "is_wpn_in_constraints", 2, answer_zero);
    declare_method(c, "get_wpn_ranges", 4, ranges);
    ClassRecord* t = derive_class(class_a_mobile, "BenchTarget");
    for (int i = 0; i < HELICOPTERS; ++i) {
        const int32_t id = new_object(c);
        send4(id, getsym("setup_my_flier_data"), reinterpret_cast<intptr_t>("VORTAK"), 1100, 910);
        send1(id, getsym("inform_avoidance_handler"));
        send2(id, getsym("setup_ai"), reinterpret_cast<intptr_t>(wingman_mode_table()));
        // Scales the low 16 bits of a table entry to 0 up to, but not including, range: 0x8000
        // with 10000 M gives 5000 M. The product needs 64 bits. Each helicopter uses three entries
        // of its own, one per axis.
        const auto share = [i](int k, int64_t range) {
            return static_cast<int32_t>((random_table[static_cast<size_t>(i * 3 + k)] & 0xFFFF) * range / 65536);
        };
        BaseData& at = *base_data(id);
        at.x = HERE + share(0, 10000 * M), at.y = 50 * M + share(1, 100 * M), at.z = HERE + share(2, 10000 * M);
        // Even helicopters get a target object too, though fill_records never hands it to them, so
        // that both lists keep the same indices.
        const int32_t target = new_object(t);
        BaseData& tat = *base_data(target);
        tat.x = at.x + 600 * M, tat.y = at.y, tat.z = at.z - 300 * M;
        ids.push_back(id);
        targets.push_back(target);
    }
}

void BM_AiUpdateAll(benchmark::State& state) {
    // The library may call this function several times; the test keeps a second fleet from being
    // added. It must also come before the getsym below, since make_fleet sets up the symbols.
    if (ids.empty()) make_fleet();
    static Symbol* do_ai_message = getsym("do_ai");
    // One iteration updates the whole fleet, so the time reported is for 48 updates, not one.
    for (auto _ : state)
        for (int32_t id : ids) benchmark::DoNotOptimize(send1(id, do_ai_message));
    state.SetLabel("48 helicopters, half in formation, half fighting");
}
BENCHMARK(BM_AiUpdateAll)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
