// The world passes over 2,000 attached objects: the update pass with its
// countdowns, and the collision pass, in which every object measures its
// distance to the viewer as a game object's check would.
#include <benchmark/benchmark.h>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"

namespace {

constexpr int OBJECTS = 2000;

// Waits one to four frames between updates, moving a little each time.
intptr_t mover_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WorldData* data = world_data(id);
    data->base.x += 16;
    data->countdown = 1 + (id & 3);
    return 1;
}

intptr_t mover_check_collide(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    Vector delta{};
    return object_delta_distance(id, viewer_object(), &delta) < 2048 ? 1 : 0;
}

intptr_t mover_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_mobile, id);
    world_data(id)->base.flags |= OBJ_WANTS_UPDATES;
    return 1;
}

// A world of OBJECTS movers spread over a square kilometre, made once.
void set_up_world() {
    static const bool done = [] {
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        setup_objects();
        setup_world();
        ClassRecord* mover = create_class(sizeof(ClassRecord), "Mover", sizeof(MobileData), class_mobile);
        declare_method(mover, "reset", 1, mover_reset);
        declare_method(mover, "update", 1, mover_update);
        declare_method(mover, "check_collide", 1, mover_check_collide);
        for (int i = 0; i < OBJECTS; ++i) {
            const int32_t id = new_object(mover);
            WorldData* data = world_data(id);
            data->base.x = random_int(1024000);
            data->base.z = random_int(1024000);
            attach_object(id);
        }
        set_viewer_object(list_first(world_list()));
        frame_delta = 1;
        return true;
    }();
    (void)done;
}

void BM_update_pass(benchmark::State& state) {
    set_up_world();
    set_collision_checks(0);
    for (auto _ : state) update_world_objects();
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_update_pass);

void BM_update_and_collision_passes(benchmark::State& state) {
    set_up_world();
    set_collision_checks(1);
    for (auto _ : state) update_world_objects();
    set_collision_checks(0);
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_update_and_collision_passes);

void BM_draw_pass_without_shapes(benchmark::State& state) {
    set_up_world();
    for (auto _ : state) draw_world_objects();
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_draw_pass_without_shapes);

}  // namespace

BENCHMARK_MAIN();
