// The 3D view's frame: re-bucketing, frustum tests and far-to-near drawing of
// custom elements whose draw routine does nothing, with the null driver.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/bench_support.h"

namespace {

int draw_nothing(ViewElement*, int32_t, int32_t) { return 1; }

// Elements spread over the view's range, most of them in front of the viewer.
void fill_view(int count) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> across(-400000, 400000);
    std::uniform_int_distribution<int32_t> ahead(-100000, 1000000);
    for (int i = 0; i < count; ++i) {
        new_custom_element(draw_nothing, {across(random), across(random) / 8, ahead(random)},
                           nullptr, 2000, i, 0);
    }
    add_light({0, 0, 20000}, 0xFFFFFFFF, 12, nullptr);
    add_light({5000, 0, 300000}, 0xFFFFFFFF, 12, nullptr);
}

void BM_draw_view(benchmark::State& state) {
    bench::set_up_view();
    fill_view(static_cast<int>(state.range(0)));
    for (auto _ : state) draw_view(nullptr, nullptr);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    clear_view();
}
BENCHMARK(BM_draw_view)->Arg(1000)->Arg(10000);

// The viewer flies forward 100 m a frame, so elements change buckets.
void BM_draw_view_moving_viewer(benchmark::State& state) {
    bench::set_up_view();
    fill_view(static_cast<int>(state.range(0)));
    Matrix identity = identity_matrix;
    int32_t z = 0;
    for (auto _ : state) {
        z = z >= 900000 ? 0 : z + 102400;
        move_viewer({0, 0, z}, &identity);
        draw_view(nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    clear_view();
}
BENCHMARK(BM_draw_view_moving_viewer)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
