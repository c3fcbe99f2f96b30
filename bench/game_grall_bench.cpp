// Armed vehicles and the road network: 30 vehicles aiming at held targets
// each frame with their turrets and barrels following; the path network
// built over 500 waypoints (100 roads of five meeting end to start); one
// road cut into two links.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/grall.h"
#include "sim/ai/grall_local.h"
#include "sim/ai/pathnet.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/animate.h"
#include "sim/scenery/roads.h"
#include "sim/weapons/guidance.h"

namespace {

constexpr int32_t M = 1024;
constexpr int VEHICLES = 30;
constexpr int ROADS = 100, ROAD_POINTS = 5;

// Runs its body once and does nothing on later calls; a second run would append another sight and
// gun row to the tables. The class calls from a_world up to Grall go from base to derived, in the
// order in which grall's record nests the others.
void scene() {
    static const bool made = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vortak_bench_grall";
        fs::create_directories(dir);
        std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
        std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
        setup_symbols();
        setup_symbol_t();
        fileio_setup();
        data_path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
        setup_objects();
        setup_world();
        build_random_table();
        init_a_world_class();
        init_a_mobile_class();
        init_animate_class();
        init_Grunit_class();
        init_Grall_class();
        init_Grartic_class();
        init_minimal_class();
        init_wpt_class();
        GuidanceSystem sight{};
        // Both ranges exceed the distance of the targets make_battery sets: 300 m across, 100 m up
        // and 1000 m ahead is about 1049 m, against 3000 m for the gun and 4000 m for the sight.
        sight.range = 4000 * M;
        guidance_table.push_back(sight);
        GrWeaponSystem gun{};
        gun.max_range = 3000 * M;
        gun.lower_bound = -1000 * M;
        gun.upper_bound = 3000 * M;
        gun.muzzle_speed = 1000;
        gr_weapon_table.push_back(gun);
        return true;
    }();
    (void)made;
}

struct Battery {
    std::vector<int32_t> vehicles;
};

// Vehicles on a line, each with a turret and barrel, each aiming at a
// helicopter 1 km off and 100 m up that circles slowly.
Battery make_battery() {
    Battery b;
    for (int i = 0; i < VEHICLES; ++i) {
        const int32_t id = new_object(class_grall);
        BaseData* base = base_data(id);
        base->x = i * 50 * M;
        const int32_t turret_angles[3] = {0, 0, 0};
        const int32_t turret = new_grartic(id, nullptr, turret_angles, 1);
        const int32_t barrel = new_grartic(id, nullptr, turret_angles, 0);
        GrallData* g = grall_data(id);
        g->turret_part = turret;
        g->barrel_part = barrel;
        g->turret_speed = 163;
        g->turret_offset[1] = 2 * M;
        g->barrel_offset[2] = M;
        object_strength(g->grunit.animate.amobile.mobile.world) = 100;
        const int32_t target = new_object(class_a_mobile);
        BaseData* t = base_data(target);
        t->x = i * 50 * M + 300 * M, t->y = 100 * M, t->z = 1000 * M;
        g->target = target;
        b.vehicles.push_back(id);
    }
    return b;
}

void BM_ThirtyVehiclesAiming(benchmark::State& state) {
    scene();
    const Battery b = make_battery();
    int32_t frame = 0, ready = 0;
    for (auto _ : state) {
        ++frame;
        for (const int32_t id : b.vehicles) {
            GrallData& g = *grall_data(id);
            BaseData* t = base_data(g.target);
            // Bit 6 of the frame count flips every 64 frames. Frames 1 to 63 move the target by
            // -2520 in all and frames 64 to 127 by +2560, so x stays between -2520 and +40 units
            // of its start, a swing of about 2.5 m, however long the run.
            t->x += (frame & 64) != 0 ? 40 : -40;  // the targets drift, so the aim moves
            int32_t angles[3];
            ready += grall_aim_at_target(id, g, angles, 1) ? 1 : 0;
            send1(g.turret_part, grall_msg.special_update);
            send1(g.barrel_part, grall_msg.special_update);
        }
    }
    benchmark::DoNotOptimize(ready);
    for (const int32_t id : b.vehicles) {
        const GrallData& g = *grall_data(id);
        // The ids are copied into the list before the first deletion, and the vehicle goes last
        // because g refers to its record.
        for (const int32_t part : {g.target, g.turret_part, g.barrel_part}) delete_object(part);
        delete_object(id);
    }
}
BENCHMARK(BM_ThirtyVehiclesAiming)->Unit(benchmark::kMicrosecond);

// 100 roads of five waypoints on a 10 x 10 lattice, each starting where the
// one before it ends: 500 waypoints, shared junctions.
std::vector<int32_t> make_roads() {
    std::vector<int32_t> starts;
    for (int r = 0; r < ROADS; ++r) {
        int32_t previous = 0;
        for (int p = 0; p < ROAD_POINTS; ++p) {
            const int32_t w = new_object(class_wpt);
            WptData* d = wpt_data(w);
            // Road 23 runs from x = 1200 m to 1600 m at z = 800 m, and its last waypoint lies on
            // the first of road 24. The tenth road of a row meets no successor, so the lattice is
            // ten separate chains of ten roads with 90 shared points.
            d->minimal.base.x = (r % 10) * 400 * M + p * 100 * M;
            d->minimal.base.z = (r / 10) * 400 * M;
            // Zero means no waypoint yet: the first of a road goes into starts, and each later one
            // is linked both ways with the one before.
            if (previous != 0) {
                wpt_data(previous)->next = w;
                wpt_data(w)->previous = previous;
            } else {
                starts.push_back(w);
            }
            previous = w;
        }
    }
    return starts;
}

// The network is freed while its waypoints still exist. Each next is read before its waypoint is
// deleted, and the walk ends at zero.
void free_roads(const std::vector<int32_t>& starts) {
    free_pathnet();
    for (int32_t w : starts)
        while (w != 0) {
            const int32_t next = wpt_data(w)->next;
            delete_object(w);
            w = next;
        }
}

void BM_PathNetworkOf500Waypoints(benchmark::State& state) {
    scene();
    const std::vector<int32_t> starts = make_roads();
    for (auto _ : state) {
        *pathnet_road_starts() = starts;
        benchmark::DoNotOptimize(build_pathnet());
        // Freeing stays out of the measured time, yet has to happen in each pass so that every
        // build starts without a network.
        state.PauseTiming();
        free_pathnet();
        state.ResumeTiming();
    }
    state.counters["waypoints"] = ROADS * ROAD_POINTS;
    free_roads(starts);
}
BENCHMARK(BM_PathNetworkOf500Waypoints)->Unit(benchmark::kMicrosecond);

// The middle road cut between its second and third waypoints: its link
// deleted and the two pieces linked, as a hit road does.
void BM_OneRoadCut(benchmark::State& state) {
    scene();
    const std::vector<int32_t> starts = make_roads();
    *pathnet_road_starts() = starts;
    build_pathnet();
    // Road 50 starts at x = 0, z = 2000 m; the cut falls between its points at 100 m and 200 m and
    // leaves pieces of two and three waypoints.
    const int32_t start = starts[ROADS / 2];
    const int32_t second = wpt_data(start)->next;
    const int32_t third = wpt_data(second)->next;
    for (auto _ : state) {
        delete_pnet_link(wpt_data(start)->link);
        wpt_data(second)->next = 0;
        wpt_data(third)->previous = 0;
        benchmark::DoNotOptimize(create_pnet_link(start));
        PnetLink* piece = create_pnet_link(third);
        state.PauseTiming();
        // Puts the road back untimed: the links of both pieces go, the waypoints are joined both
        // ways, and only then is one link made from the start, so that it covers the whole road
        // again. The next pass deletes that link, and free_roads needs the joined chain to reach
        // the third waypoint.
        delete_pnet_link(wpt_data(start)->link);
        delete_pnet_link(piece);
        wpt_data(second)->next = third;
        wpt_data(third)->previous = second;
        create_pnet_link(start);
        state.ResumeTiming();
    }
    free_roads(starts);
}
BENCHMARK(BM_OneRoadCut)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
