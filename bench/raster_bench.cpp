// The software rasteriser: texture spans of every pixel mode in both
// families (Mpixels per second: items per second / 10^6), small triangles
// through draw_3d_polygon (set-up bound), and the demo scene's frame at
// 640 x 480 and 1024 x 768, on the platform double's in-memory display.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_spans.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "dunmoss/runtime/alloc.h"
#include "tools/demo3d/crate_scene.h"

void register_program_drivers() {
    soft_register_driver();
}

namespace {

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

void BM_span(benchmark::State& state, SwrPixelMode mode, bool perspective) {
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
            const std::string label =
                std::string("BM_span/") + (perspective ? "perspective/" : "affine/") + name;
            benchmark::RegisterBenchmark(label.c_str(), BM_span, mode, perspective);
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
void BM_small_triangles(benchmark::State& state) {
    const bench::Screen screen(640, 480);
    if (!bench::have_display(state, screen.ready())) return;
    select_random_texture();
    const int side = static_cast<int>(state.range(0));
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
BENCHMARK(BM_small_triangles)->Arg(4)->Arg(8)->Arg(16);

// The demo's frames: sky, floor and crate, the viewer stepping along its
// walk (six positions, the last ones across the near plane).
void BM_demo_frame(benchmark::State& state) {
    const bench::Screen screen(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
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
BENCHMARK(BM_demo_frame)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    block_alloc_setup();
    register_spans();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
