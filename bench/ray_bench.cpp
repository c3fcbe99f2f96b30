// ray_test_view over a view of 1,000 shape instances (boxes of six faces
// spread over a kilometre ahead of the viewer): a ray along the view axis,
// and rays fanned across it.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "dunmoss/scene/ray.h"

namespace {

constexpr int32_t HALF = 2048;  // a 4 m box

// The shape holds pointers into this object's own arrays, and so do its polygons, so a copied or
// moved Box would still refer to the original's storage.
struct Box {
    std::array<Vector, 8> points{};
    // Corner indices into points, in the same order as the normals below: face 0 joins corners 4,
    // 5, 1 and 0, all at z = -h, and pairs with {0, 0, -4096}.
    std::array<std::array<int32_t, 4>, 6> faces = {{{4, 5, 1, 0}, {6, 7, 3, 2}, {7, 4, 0, 3},
                                                     {5, 6, 2, 1}, {7, 6, 5, 4}, {0, 1, 2, 3}}};
    std::array<ShapePolygon, 6> polygons{};
    std::array<ShapePolygon*, 6> table{};
    ViewShape shape{};

    Box() {
        const int32_t h = HALF;
        points = {{{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}}};
        const std::array<Vector, 6> normals = {
            {{0, 0, -4096}, {0, 0, 4096}, {-4096, 0, 0}, {4096, 0, 0}, {0, 4096, 0}, {0, -4096, 0}}};
        for (size_t i = 0; i < 6; ++i) {
            polygons[i] = {nullptr, 4, faces[i].data(), normals[i], nullptr};
            table[i] = &polygons[i];
        }
        shape = {8, points.data(), 6, table.data(), nullptr, {-h, -h, -h}, {h, h, h}, 0, 2 * h};
    }
};

void fill_view(const Box& box, int count) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> across(-200000, 200000);
    std::uniform_int_distribution<int32_t> ahead(10000, 1000000);
    for (int i = 0; i < count; ++i) {
        // Braces evaluate left to right, fixing the order of the random draws; heights stay within
        // 25000 either way.
        new_shape_instance(&box.shape, {across(random), across(random) / 8, ahead(random)}, nullptr, i, 0);
    }
    draw_view(nullptr, nullptr);  // puts every element in its bucket
}

void BM_ray_test_view(benchmark::State& state) {
    bench::set_up_view();
    // Static, so repeated calls by the benchmark library share one box whose address stays valid.
    static const Box box;
    fill_view(box, static_cast<int>(state.range(0)));
    int hits = 0;
    int k = 0;
    for (auto _ : state) {
        // Sideways slope runs from -512/4096 at k = 0, through straight ahead at k = 32, to
        // 496/4096 at k = 63.
        const Vector direction = {(k % 64 - 32) * 16, 0, 4096};
        Vector hit{};
        hits += ray_test_view({0, 0, 0}, direction, 1024000, hit, nullptr) != nullptr;
        k = (k + 1) % 64;
    }
    state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    clear_view();
}
BENCHMARK(BM_ray_test_view)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
