// The ground units' update pass: 50 units (three trucks and two carriers a
// squad, the shipped "gr_truck.prm" and "gr_apc.prm") in 10 squads on
// "alpha.sao", in line through the compound's middle and back out, each
// squad with the same three enemies in sight (side 2, 1.3 to 1.9 km off:
// beyond the squads' alarm and danger distances), the whole world stepped
// one 30 ms frame per iteration: units, leaders and the Threater.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/grunit.h"
#include "sim/ai/sarge.h"
#include "sim/ai/threat.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/environment/time_of_day.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/animate.h"
#include "sim/objects/common.h"
#include "sim/weapons/guidance.h"

namespace {

constexpr int32_t M = 1024;
constexpr int SQUADS = 10, TRUCKS = 3, CARRIERS = 2, CONTACTS = 3;
constexpr int32_t FRAME_CS = 3;
// Between the compound's middle and its gate, where "alpha.sao" leads its
// squads in turn.
constexpr int32_t MIDDLE_X = 23602 * M, MIDDLE_Z = 15159 * M;

int32_t read_record(ClassRecord* c, const std::string& text, int32_t x, int32_t z) {
    const int32_t id = new_object(c);
    BaseData* b = base_data(id);
    b->x = x, b->y = 150 * M, b->z = z;
    RecordBody body{};
    body.size = static_cast<int32_t>(text.size());
    std::memcpy(body.text, text.data(), text.size());
    send2(id, getsym("fd_read"), reinterpret_cast<intptr_t>(&body));
    attach_object(id);
    return id;
}

int32_t place_enemy(int32_t x, int32_t z) {
    const int32_t id = new_object(class_a_mobile);
    BaseData* b = base_data(id);
    b->x = x, b->y = 150 * M, b->z = z;
    common_record(id)->side = 2;
    common_record(id)->type = obtype_by_name("TRUCK");
    attach_object(id);
    add_obj_to_block(id, get_block_index(x, z), 2);
    return id;
}

struct Scene {
    std::vector<int32_t> squads;
};

// The squads stand on a ring of 150 m round the compound's middle, the
// enemies 1.6 km from it to the north-east.
Scene& scene() {
    static Scene made = [] {
        data_path = fileio_new_path(VORTAK_SOURCE_DIR "/data/data/", nullptr);
        shatter_path = fileio_new_path(VORTAK_SOURCE_DIR "/data/shatter/", nullptr);
        setup_trig_tables();
        setup_symbols();
        setup_symbol_t();
        fileio_setup();
        setup_objects();
        setup_world();
        build_random_table();
        init_a_world_class();
        init_a_mobile_class();
        init_animate_class();
        mission_area = 1;
        init_Threat_class();
        setup_world_blocks(mission_area);
        new_threater();
        setup_guidance_systems("guide.dat");
        init_Grunit_class();
        init_Sarge_class();
        game_time = 1000;
        frame_delta = FRAME_CS;
        frame_ms = FRAME_CS * 10;
        tod.daylight = 1;  // the sights see by day
        Scene s;
        for (int q = 0; q < SQUADS; ++q) {
            const double angle = q * 6.2831853 / SQUADS;
            const auto cx = static_cast<int32_t>(MIDDLE_X + 150 * M * std::cos(angle));
            const auto cz = static_cast<int32_t>(MIDDLE_Z + 150 * M * std::sin(angle));
            char name[16];
            std::snprintf(name, sizeof name, "squad%d", q);
            for (int u = 0; u < TRUCKS + CARRIERS; ++u) {
                const std::string text = std::string(":ParamFile ") + (u < TRUCKS ? "gr_truck.prm" : "gr_apc.prm") +
                                         " :Sarge " + name;
                read_record(class_grunit, text, cx + (u - 2) * 15 * M, cz);
            }
            s.squads.push_back(read_record(class_sarge, std::string(":SargeData 5 ") + name + " :MyOrders alpha", cx, cz));
        }
        for (int e = 0; e < CONTACTS; ++e) {
            const double out = 0.7 + e * 0.1;
            place_enemy(static_cast<int32_t>(MIDDLE_X + 1600 * M * std::cos(out)),
                        static_cast<int32_t>(MIDDLE_Z + 1600 * M * std::sin(out)));
        }
        return s;
    }();
    return made;
}

int contacts_of(int32_t squad) {
    const SargeData* s = sarge_data(squad);
    int n = 0;
    for (ListNode* c = s->contacts->next; c != s->contacts; c = c->next) ++n;
    return n;
}

void BM_SquadsUpdatePass(benchmark::State& state) {
    const Scene& s = scene();
    // The first minute: every squad has found its enemies.
    for (int frame = 0; frame < 2000; ++frame, game_time += FRAME_CS) update_world_objects();
    std::vector<int32_t> start;
    List* world = world_list();
    for (ListNode* n = world->next; n != world; n = n->next)
        if (grunit_data(static_cast<int32_t>(n->item)) != nullptr) start.push_back(static_cast<int32_t>(n->item));
    std::vector<Vector> was;
    for (int32_t unit : start) was.push_back({base_data(unit)->x, 0, base_data(unit)->z});
    for (auto _ : state) {
        update_world_objects();
        game_time += FRAME_CS;
    }
    double moved = 0;
    for (size_t i = 0; i < start.size(); ++i)
        moved += std::hypot(double(base_data(start[i])->x - was[i].x), double(base_data(start[i])->z - was[i].z)) / M;
    int contacts = 0, members = 0;
    for (int32_t squad : s.squads) {
        contacts += contacts_of(squad);
        members += sarge_data(squad)->member_count;
    }
    state.counters["units"] = members;
    state.counters["contacts"] = contacts;
    state.counters["metres_moved"] = moved;
}
BENCHMARK(BM_SquadsUpdatePass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
