// One frame of a 200-point animated shape: set_animation_time over four
// nodes of 50 points (position, scale and rotation keys) and
// update_animation_points into an instance with its own point table.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/scene/animation.h"
#include "dunmoss/scene/shape.h"

namespace {

// Builds a synthetic shape and a matching animation file, loads the animation through the normal
// file path, then times posing it. The shape's 200 points are shared out evenly between the nodes,
// so the counts written in the text follow from these two constants. Loading happens once per
// program and the instance is made once per run, which leaves only the time setting and the point
// update inside the loop.
constexpr int POINTS = 200;
constexpr int NODES = 4;

struct AnimatedShape {
    std::vector<Vector> points;
    std::vector<std::array<int32_t, 4>> indices;
    std::vector<ShapePolygon> polygons;
    std::vector<ShapePolygon*> table;
    ViewShape geometry{};
    ShapeLOD level{};

    AnimatedShape() {
        for (int i = 0; i < POINTS; ++i) points.push_back({(i % 10) * 300 - 1500, (i / 10) * 200, (i % 7) * 100});
        for (int q = 0; q < POINTS / 4; ++q) indices.push_back({4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3});
        // Sized in one go, after the index lists are complete, because the table and the polygons
        // keep pointers into these vectors; growing either one later would leave those pointers
        // dangling. Quad q takes points 4q to 4q+3, so the last, 49, takes 196 to 199.
        polygons.resize(indices.size());
        for (size_t q = 0; q < indices.size(); ++q) {
            polygons[q] = {nullptr, 4, indices[q].data(), {0, 0, 4096}, nullptr};
            table.push_back(&polygons[q]);
        }
        geometry = {POINTS, points.data(), static_cast<int32_t>(table.size()), table.data(), nullptr,
                    {-1500, 0, 0}, {1500, 4000, 700}, 0, 5000};
        level.geometry = &geometry;
        level.range = 1024000;
    }
};

std::string animation_text() {
    std::string text = "KVRAnimation 1 " + std::to_string(NODES) + " 0 40\n";
    std::string path = "n";
    for (int n = 0; n < NODES; ++n) {
        text += path + " \"part" + std::to_string(n) + "\" " + std::to_string(POINTS / NODES) + " 0 0 0 0\n";
        text += "0 0 0 400 0\n20 0 300 600 0\n40 0 0 400 0\n";
        text += "0 1 65536 65536 65536\n20 1 98304 65536 65536\n40 1 65536 65536 65536\n";
        text += "0 2 0 0 0\n10 2 0 45 0\n30 2 30 -90 0\n40 2 -30 45 0\n0 End\n";
        // Each path extends the one before (n, n.n, n.n.n, n.n.n.n), so the nodes form a single
        // chain, not four siblings.
        path += ".n";
    }
    return text;
}

AnimationNode* load_bench_animation(const AnimatedShape& shape) {
    std::string dir = "/tmp/vortak-animation-bench-XXXXXX";
    // mkdtemp overwrites the X's in place, so dir holds the real name from here on.
    if (mkdtemp(dir.data()) == nullptr) return nullptr;
    FILE* out = std::fopen((dir + "/bench.fkf").c_str(), "w");
    if (out == nullptr) return nullptr;
    std::fputs(animation_text().c_str(), out);
    std::fclose(out);
    fileio_setup();
    set_shape_dir(fileio_new_path((dir + "/").c_str(), nullptr));
    return load_shape_animation(&shape.level, "bench.fkf");
}

void BM_animation_frame(benchmark::State& state) {
    bench::set_up_view();
    static const AnimatedShape shape;
    // Loaded on the first call only; a failed load is remembered as well, and later runs skip
    // again.
    static AnimationNode* animation = load_bench_animation(shape);
    if (animation == nullptr) {
        state.SkipWithError("the animation did not load");
        return;
    }
    ViewElement* element = update_shape_instance_own_points(&shape.level, {0, 0, 5000}, nullptr, nullptr);
    int32_t t = 0;
    for (auto _ : state) {
        // 7 and 400 share no factor, so t passes through all 400 values before it repeats.
        t = (t + 7) % 400;
        set_animation_time(animation, t);
        update_animation_points(animation, element);
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
    clear_view();
}
BENCHMARK(BM_animation_frame);

}  // namespace

BENCHMARK_MAIN();
