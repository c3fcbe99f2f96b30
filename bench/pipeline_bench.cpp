// Shapes through the polygon pipeline: transform, back-face culling,
// lighting, clipping and the driver calls of the null driver, which draws
// nothing. One shape is a box of 96 quadrilaterals on 98 points.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/shape_types.h"
#include "dunmoss/graphics/surface.h"

namespace {

constexpr int GRID = 4;        // quadrilaterals along each edge of a face
constexpr int32_t HALF = 400;  // half the box's edge, world units

// A box whose faces are grids of quadrilaterals, normals outward.
struct BoxShape {
    std::vector<Vector> points;
    std::vector<std::array<int32_t, 4>> indices;
    std::vector<ShapePolygon> polygons;
    std::vector<ShapePolygon*> table;
    ViewShape shape{};

    int32_t point_index(const Vector& p) {
        for (size_t i = 0; i < points.size(); ++i) {
            if (points[i] == p) return static_cast<int32_t>(i);
        }
        points.push_back(p);
        return static_cast<int32_t>(points.size() - 1);
    }

    BoxShape() {
        const int32_t step = 2 * HALF / GRID;
        std::vector<Vector> normals;
        for (int axis = 0; axis < 3; ++axis) {
            for (int32_t side : {-1, 1}) {
                Vector normal = {0, 0, 0};
                (axis == 0 ? normal.x : axis == 1 ? normal.y : normal.z) = side * 4096;
                for (int i = 0; i < GRID; ++i) {
                    for (int j = 0; j < GRID; ++j) {
                        std::array<int32_t, 4> quad{};
                        const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                        for (int k = 0; k < 4; ++k) {
                            const int32_t a = -HALF + (i + corners[side > 0 ? k : 3 - k][0]) * step;
                            const int32_t b = -HALF + (j + corners[side > 0 ? k : 3 - k][1]) * step;
                            const int32_t c = side * HALF;
                            const Vector p = axis == 0   ? Vector{c, a, b}
                                             : axis == 1 ? Vector{b, c, a}
                                                         : Vector{a, b, c};
                            quad[static_cast<size_t>(k)] = point_index(p);
                        }
                        indices.push_back(quad);
                        normals.push_back(normal);
                    }
                }
            }
        }
        polygons.resize(indices.size());
        for (size_t i = 0; i < indices.size(); ++i) {
            ShapePolygon& p = polygons[i];
            p.colour = &system_palette.entries[100];
            p.point_count = 4;
            p.point_indices = indices[i].data();
            p.normal = normals[i];
            table.push_back(&p);
        }
        shape.point_count = static_cast<int32_t>(points.size());
        shape.points = points.data();
        shape.polygon_count = static_cast<int32_t>(polygons.size());
        shape.polygons = table.data();
        shape.radius = HALF * 2;
    }
};

// Boxes ahead of the viewer, turned every way; `spread` sets how far off
// the view axis they lie, so that more or fewer cross the window's sides.
void place_boxes(const BoxShape& box, std::vector<Matrix>& matrices, int count, int32_t spread,
                 int32_t nearest, int32_t depth_range) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> across(-spread, spread);
    std::uniform_int_distribution<int32_t> ahead(nearest, nearest + depth_range);
    std::uniform_int_distribution<int32_t> angle(0, 0xFFFF);
    matrices.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Matrix& m = matrices[static_cast<size_t>(i)];
        m = identity_matrix;
        matrix_from_angles(&m, {angle(random), angle(random), angle(random)});
        const int32_t z = ahead(random);
        const auto x = static_cast<int32_t>(int64_t{across(random)} * z / 100000);
        const auto y = static_cast<int32_t>(int64_t{across(random)} * z / 200000);
        new_shape_instance(&box.shape, {x, y, z}, &m, 0, 1);
    }
}

void run_frames(benchmark::State& state, int32_t spread, int32_t nearest, int32_t depth_range) {
    bench::set_up_view();
    BoxShape box;
    std::vector<Matrix> matrices;
    const int count = static_cast<int>(state.range(0));
    place_boxes(box, matrices, count, spread, nearest, depth_range);
    draw_view(nullptr, nullptr);
    // draw_view marks the planes each visible element's sphere crosses.
    int crossing = 0;
    for (const ViewElement* head : view_state.buckets) {
        if (head == nullptr) continue;
        const ViewElement* e = head;
        do {
            if ((e->flags & ELEMENT_CROSSING_BITS) != 0) ++crossing;
            e = e->next;
        } while (e != head);
    }
    state.counters["crossing"] = crossing;
    for (auto _ : state) {
        draw_view(nullptr, nullptr);
        show_frame();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["shapes/s"] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                                    benchmark::Counter::kIsRate);
    clear_view();
}

// Every box well inside the window: the unclipped drawer.
void BM_shapes_inside(benchmark::State& state) { run_frames(state, 20000, 20000, 200000); }
BENCHMARK(BM_shapes_inside)->Arg(200);

// Large boxes close to the eye and across the window's edges: most take the
// clipping drawers.
void BM_shapes_clipped(benchmark::State& state) { run_frames(state, 100000, 300, 4000); }
BENCHMARK(BM_shapes_clipped)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
