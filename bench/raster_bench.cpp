// The software rasteriser: texture spans of every pixel mode in both
// families (Mpixels per second: items per second / 10^6), small triangles
// through draw_3d_polygon (set-up bound), a fixed stream of mixed-size
// perspective-textured triangles (pixels per second), and the demo scene's
// frame at 640 x 480 and 1024 x 768, on the platform double's in-memory
// display. Every bench runs once per compiled path of the rasteriser
// (reference, baseline, avx2 where the processor has it), named
// BM_<what>/<path>/..., so one run compares them.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_raster_paths.h"
#include "dunmoss/render_soft/soft_spans.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "dunmoss/runtime/alloc.h"
#include "tests/support/raster_path.h"
#include "tools/demo3d/crate_scene.h"

void register_program_drivers() {
    soft_register_driver();
}

namespace {

// Registers bench(state, path, args...) once per path this processor runs.
template <class... Args>
void register_per_path(const std::string& what, const std::string& rest,
                       void (*bench)(benchmark::State&, SwrRasterPath, Args...), Args... args) {
    for (const RasterPathName& p : RASTER_PATHS) {
        if (!swr_raster_path_available(p.path)) continue;
        const std::string name = what + "/" + p.name + (rest.empty() ? "" : "/" + rest);
        benchmark::RegisterBenchmark(name.c_str(), bench, p.path, args...);
    }
}

// ---- spans -------------------------------------------------------------------

constexpr int TARGET_WIDTH = 1024, TARGET_HEIGHT = 768;
constexpr int TEXTURE_SIDE = 256;
constexpr int SPAN = 640;

struct SpanBench {
    std::vector<uint16_t> target;
    std::vector<uint16_t> texels;
    std::vector<uint16_t> copy;
    SwrSpanContext context{};

    SpanBench()
        : target(size_t{TARGET_WIDTH} * TARGET_HEIGHT, 0x4210),
          texels(size_t{TEXTURE_SIDE} * TEXTURE_SIDE),
          copy(TARGET_WIDTH) {
        std::mt19937 random(11);
        // One texel in eight transparent (5-6-5 flag: bit 5).
        for (uint16_t& t : texels) {
            t = static_cast<uint16_t>(random());
            t = (random() % 8 == 0) ? (t & ~0x20) : (t | 0x20);
        }
        context.pixels = reinterpret_cast<uint8_t*>(target.data());
        context.pitch = 2 * TARGET_WIDTH;
        context.width = TARGET_WIDTH;
        context.height = TARGET_HEIGHT;
        context.texels = texels.data();
        context.mask_u = TEXTURE_SIDE - 1;
        context.mask_v = TEXTURE_SIDE - 1;
        context.log2_width = 8;
        context.texture_width = TEXTURE_SIDE;
        context.texel_count = TEXTURE_SIDE * TEXTURE_SIDE;
        context.tint = {192, 128, 256};
        context.span_copy = copy.data();
    }
};

void BM_span(benchmark::State& state, SwrRasterPath path, SwrPixelMode mode, bool perspective) {
    const UseRasterPath use(path);
    SpanBench b;
    const SwrSpanLoop loop = swr_span_loop(SwrLayout::rgb565, perspective, mode);
    int y = 0;
    for (auto _ : state) {
        // A slanted walk through the texture, a little magnified.
        const float shift = static_cast<float>(y) * 0.37f;
        const float w0 = perspective ? 1.0f / 300.0f : 1.0f, w1 = perspective ? 1.0f / 900.0f : 1.0f;
        const SwrSpanEnds ends{100.0f,
                               shift * w0,
                               (20.0f + shift) * w0,
                               w0,
                               100.0f + SPAN,
                               (shift + 400.0f) * w1,
                               (shift + 130.0f) * w1,
                               w1};
        loop(b.context, y, ends);
        y = y + 1 == TARGET_HEIGHT ? 0 : y + 1;
    }
    benchmark::DoNotOptimize(b.target.data());
    state.SetItemsProcessed(state.iterations() * (SPAN + 1));
}

void register_spans() {
    using enum SwrPixelMode;
    const std::pair<SwrPixelMode, const char*> modes[] = {
        {plain, "plain"},
        {keyed, "keyed"},
        {smoothed, "smoothed"},
        {average, "average"},
        {additive, "additive"},
        {tinted_plain, "tinted_plain"},
        {tinted_keyed, "tinted_keyed"},
        {tinted_smoothed, "tinted_smoothed"},
        {tinted_average, "tinted_average"},
        {tinted_additive, "tinted_additive"},
    };
    for (const bool perspective : {false, true}) {
        for (const auto& [mode, name] : modes) {
            register_per_path("BM_span", std::string(perspective ? "perspective/" : "affine/") + name,
                              BM_span, mode, perspective);
        }
    }
}

// ---- the driver on the double's display ------------------------------------------

// A 64 x 64 texture of random opaque texels, selected.
sSurface* select_random_texture() {
    sSurface* texture = create_surface(SURFACE_TEXTURE, 64, 64, 0, 1024, nullptr, nullptr);
    if (!texture) return nullptr;
    auto* store = static_cast<SwrStore*>(texture->store);
    std::mt19937 random(5);
    for (int i = 0; i < 64 * 64; ++i) store->levels[0][i] = static_cast<uint16_t>(random() | 0x20);
    graphics_ops.set_texture(texture, 0);
    return texture;
}

DriverVertex corner(int x, int y, int u, int v) {
    return {4 * x, 4 * y, 200, u << 12, v << 12, {255, 255, 255, 255}, 0, 0};
}

// Triangles of a few pixels each: the set-up, not the spans, dominates.
void BM_small_triangles(benchmark::State& state, SwrRasterPath path, int side) {
    const UseRasterPath use(path);
    const bench::Screen screen(640, 480);
    if (!bench::have_display(state, screen.ready())) return;
    select_random_texture();
    std::mt19937 random(3);
    std::vector<std::array<DriverVertex, 3>> triangles;
    for (int i = 0; i < 1024; ++i) {
        const int x = static_cast<int>(random() % 600), y = static_cast<int>(random() % 440);
        triangles.push_back({corner(x, y, 0, 0), corner(x + side, y, 4, 0), corner(x, y + side, 0, 4)});
    }
    size_t i = 0;
    for (auto _ : state) {
        graphics_ops.draw_3d_polygon(3, triangles[i].data());
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}

// ---- the mixed stream -----------------------------------------------------------

constexpr int STREAM_TRIANGLES = 2000;
constexpr int STREAM_TEXTURE = 256;

// A fixed stream of perspective-textured triangles on a 640 x 480 screen,
// from seed 25: a tenth with 200-pixel edges, a third with 60, the rest
// 16 (equilateral, turned at random); each corner 1 to 50 m away; texture
// coordinates of a 256 x 256 texture, repeated up to twice across a
// triangle. Pixels are the triangles' areas, so the figure compares with
// any rasteriser drawing the same stream.
struct MixedStream {
    std::vector<std::array<DriverVertex, 3>> triangles;
    double pixels = 0.0;
};

MixedStream make_mixed_stream() {
    MixedStream stream;
    std::mt19937 random(25);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Raw depth: 1/1024 m over 2^8, the depth shift of an element not yet drawn.
    const int shift = 8;
    for (int i = 0; i < STREAM_TRIANGLES; ++i) {
        const float draw = unit(random);
        const float edge = draw < 0.1f ? 200.0f : (draw < 0.1f + 1.0f / 3.0f ? 60.0f : 16.0f);
        const float radius = edge / std::sqrt(3.0f);
        const float cx = radius + unit(random) * (639.0f - 2.0f * radius);
        const float cy = radius + unit(random) * (479.0f - 2.0f * radius);
        const float turn = unit(random) * 2.0f * std::numbers::pi_v<float>;
        std::array<DriverVertex, 3> t{};
        for (int k = 0; k < 3; ++k) {
            const float a = turn + static_cast<float>(k) * 2.0f * std::numbers::pi_v<float> / 3.0f;
            const float metres = 1.0f + 49.0f * unit(random);
            t[static_cast<size_t>(k)] = {static_cast<int32_t>(4.0f * (cx + radius * std::cos(a))),
                                         static_cast<int32_t>(4.0f * (cy + radius * std::sin(a))),
                                         static_cast<int32_t>(metres * 1024.0f) >> shift,
                                         static_cast<int32_t>(unit(random) * 2.0f * 65536.0f),
                                         static_cast<int32_t>(unit(random) * 2.0f * 65536.0f),
                                         {255, 255, 255, 255},
                                         0,
                                         0};
        }
        stream.pixels += edge * edge * std::sqrt(3.0f) / 4.0f;
        stream.triangles.push_back(t);
    }
    return stream;
}

void BM_mixed_stream(benchmark::State& state, SwrRasterPath path) {
    const UseRasterPath use(path);
    const bench::Screen screen(640, 480);
    if (!bench::have_display(state, screen.ready())) return;
    sSurface* texture =
        create_surface(SURFACE_TEXTURE, STREAM_TEXTURE, STREAM_TEXTURE, 0, 1024, nullptr, nullptr);
    if (!texture) return;
    auto* store = static_cast<SwrStore*>(texture->store);
    std::mt19937 random(7);
    for (int i = 0; i < STREAM_TEXTURE * STREAM_TEXTURE; ++i)
        store->levels[0][i] = static_cast<uint16_t>(random() | 0x20);
    graphics_ops.set_texture(texture, 0);
    set_render_flag(RENDER_FLAG_PERSPECTIVE, 1);
    const MixedStream stream = make_mixed_stream();
    for (auto _ : state)
        for (const auto& t : stream.triangles) graphics_ops.draw_3d_polygon(3, t.data());
    state.counters["pixels_per_second"] =
        benchmark::Counter(stream.pixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * STREAM_TRIANGLES);
}

// The demo's frames: sky, floor and crate, the viewer stepping along its
// walk (six positions, the last ones across the near plane).
void BM_demo_frame(benchmark::State& state, SwrRasterPath path, int width, int height) {
    const UseRasterPath use(path);
    const bench::Screen screen(width, height);
    if (!bench::have_display(state, screen.ready())) return;
    // As the demo draws: smoothing allowed, mip-maps by distance, and
    // textured polygons near the viewer subdivided.
    select_texture_modes(2, 4);
    set_render_flag(RENDER_FLAG_PERSPECTIVE, 0);
    demo3d::CrateScene scene;
    demo3d::build_crate_scene(scene);
    int frame = 0;
    for (auto _ : state) {
        demo3d::place_viewer(frame, 6);
        demo3d::draw_crate_frame();
        show_frame();
        frame = frame == 5 ? 0 : frame + 1;
    }
    clear_view();
    state.SetItemsProcessed(state.iterations());
}

void register_scenes() {
    for (const int side : {4, 8, 16}) register_per_path("BM_small_triangles", std::to_string(side), BM_small_triangles, side);
    register_per_path("BM_mixed_stream", "", BM_mixed_stream);
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1024, 768}})
        register_per_path("BM_demo_frame", std::to_string(w) + "x" + std::to_string(h), BM_demo_frame, w, h);
}

}  // namespace

int main(int argc, char** argv) {
    block_alloc_setup();
    register_spans();
    register_scenes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
