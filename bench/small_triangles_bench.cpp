// Small triangles through draw_3d_polygon, where the cost per triangle, not
// per pixel, decides: 50,000 textured triangles from a seeded generator on a
// 640 x 480 5-6-5 screen, plain mode, every edge 4, 8 or 16 pixels (an
// equilateral triangle turned at random), and a stream of mixed sizes.
// Each corner lies 1 to 50 m away; the 256 x 256 texture repeats twice
// across every triangle, from a random offset. Triangles per second are the
// items per second; pixels per second count the triangles' areas, so the
// figure compares with any rasteriser drawing the same stream. Every bench
// runs once per compiled path of the rasteriser (BM_<what>/<path>/...).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_raster_paths.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "dunmoss/runtime/alloc.h"
#include "platform/display.h"
#include "tests/support/raster_path.h"

void register_program_drivers() {
    soft_register_driver();
}

namespace {

constexpr int SCREEN_W = 640, SCREEN_H = 480;
constexpr int TEXTURE_SIDE = 256;
constexpr int TRIANGLES = 50000;

struct Stream {
    std::vector<std::array<DriverVertex, 3>> triangles;
    double pixels = 0.0;
};

// edge > 0: every triangle has that edge; 0: edges log-uniform from 2 to
// 128 pixels.
Stream make_stream(float edge_pixels, unsigned seed) {
    Stream stream;
    stream.triangles.reserve(TRIANGLES);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
    constexpr int DEPTH_SHIFT = 8;  // raw depth: 1/1024 m over 2^8
    for (int i = 0; i < TRIANGLES; ++i) {
        const float edge = edge_pixels > 0.0f ? edge_pixels : std::exp2(1.0f + 6.0f * unit(random));
        const float radius = edge / std::sqrt(3.0f);
        const float cx = radius + unit(random) * (SCREEN_W - 1 - 2.0f * radius);
        const float cy = radius + unit(random) * (SCREEN_H - 1 - 2.0f * radius);
        const float turn = unit(random) * TWO_PI;
        const auto u0 = static_cast<int32_t>(unit(random) * 65536.0f);
        const auto v0 = static_cast<int32_t>(unit(random) * 65536.0f);
        std::array<DriverVertex, 3> t{};
        for (int k = 0; k < 3; ++k) {
            const float a = turn + static_cast<float>(k) * TWO_PI / 3.0f;
            const float metres = 1.0f + 49.0f * unit(random);
            // Two repeats of the texture along two of the sides.
            t[static_cast<size_t>(k)] = {static_cast<int32_t>(4.0f * (cx + radius * std::cos(a))),
                                         static_cast<int32_t>(4.0f * (cy + radius * std::sin(a))),
                                         static_cast<int32_t>(metres * 1024.0f) >> DEPTH_SHIFT,
                                         u0 + (k == 1 ? 2 * 65536 : 0),
                                         v0 + (k == 2 ? 2 * 65536 : 0),
                                         {255, 255, 255, 255},
                                         0,
                                         0};
        }
        stream.pixels += edge * edge * std::sqrt(3.0f) / 4.0f;
        stream.triangles.push_back(t);
    }
    return stream;
}

// A 256 x 256 texture of random opaque texels, selected.
sSurface* select_texture() {
    sSurface* texture = create_surface(SURFACE_TEXTURE, TEXTURE_SIDE, TEXTURE_SIDE, 0, 1024, nullptr, nullptr);
    if (!texture) return nullptr;
    auto* store = static_cast<SwrStore*>(texture->store);
    std::mt19937 random(7);
    for (int i = 0; i < TEXTURE_SIDE * TEXTURE_SIDE; ++i)
        store->levels[0][i] = static_cast<uint16_t>(random() | 0x20);
    graphics_ops.set_texture(texture, 0);
    return texture;
}

void BM_small_stream(benchmark::State& state, SwrRasterPath path, float edge) {
    const UseRasterPath use(path);
    plat_display_set_layout(PlatPixelLayout::rgb565);
    const bench::Screen screen(SCREEN_W, SCREEN_H);
    if (!bench::have_display(state, screen.ready())) return;
    sSurface* texture = select_texture();
    if (!texture) return;
    const Stream stream = make_stream(edge, 48);
    for (auto _ : state)
        for (const auto& t : stream.triangles) graphics_ops.draw_3d_polygon(3, t.data());
    state.counters["pixels_per_second"] =
        benchmark::Counter(stream.pixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ns_per_triangle"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * TRIANGLES,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.SetItemsProcessed(state.iterations() * TRIANGLES);
    destroy_surface(texture);
}

void register_streams() {
    for (const RasterPathName& p : RASTER_PATHS) {
        if (!swr_raster_path_available(p.path)) continue;
        for (const float edge : {4.0f, 8.0f, 16.0f, 0.0f}) {
            const std::string size = edge > 0.0f ? std::to_string(static_cast<int>(edge)) : "mixed";
            const std::string name = std::string("BM_small_stream/") + p.name + "/" + size;
            benchmark::RegisterBenchmark(name.c_str(), BM_small_stream, p.path, edge);
        }
    }
}

// One pass of a stream outside the benchmark's timers, for a profiler that
// cannot run them: --profile=<edge, 0 for mixed>,<passes>,<path: reference,
// baseline or avx2>.
int profile_stream(const char* spec) {
    float edge = 8.0f;
    int passes = 1;
    char path_name[16] = "avx2";
    if (std::sscanf(spec, "%f,%d,%15s", &edge, &passes, path_name) < 1) return 2;
    SwrRasterPath path = SwrRasterPath::avx2;
    for (const RasterPathName& p : RASTER_PATHS)
        if (std::strcmp(p.name, path_name) == 0) path = p.path;
    const UseRasterPath use(path);
    if (!use.ok()) return 2;
    plat_display_set_layout(PlatPixelLayout::rgb565);
    const bench::Screen screen(SCREEN_W, SCREEN_H);
    if (!screen.ready()) return 2;
    sSurface* texture = select_texture();
    if (!texture) return 2;
    const Stream stream = make_stream(edge, 48);
    for (int i = 0; i < passes; ++i)
        for (const auto& t : stream.triangles) graphics_ops.draw_3d_polygon(3, t.data());
    destroy_surface(texture);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    block_alloc_setup();
    if (argc == 2 && std::strncmp(argv[1], "--profile=", 10) == 0) return profile_stream(argv[1] + 10);
    register_streams();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
