// 2D drawing on a 640 x 480 software-rendered screen (display double):
// transparent and opaque blits of sprites onto the screen and between
// textures, and the clipped one-pass polygon fill at several sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "dunmoss/graphics/draw2d.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_surface.h"

void register_program_drivers() { soft_register_driver(); }

namespace {

constexpr int W = 640, H = 480;

// A square sprite whose pixels are half transparent in a checker of 4 x 4
// cells, in the kind's own transparency.
sSurface* make_sprite(uint16_t flags, int size) {
    sSurface* sprite = create_surface(flags, size, size, 0, 0, nullptr, nullptr);
    if (!sprite) return nullptr;
    sSurfaceLock lock{};
    lock.flags = LOCK_WRITE | LOCK_WHOLE_LEVEL;
    if (!swr_lock_surface_store(sprite, &lock)) return sprite;
    const sColour solid = {40, 200, 90, 255}, clear = {0, 0, 0, 0};
    std::vector<sColour> row(static_cast<size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) row[x] = ((x / 4 + y / 4) % 2) ? solid : clear;
        lock.rows.put_rgba_row(&lock, 0, y, size, row.data());
    }
    swr_unlock_surface_store(&lock);
    return sprite;
}

// Sprites across the whole screen, some of them cut by its edges.
void BM_BlitToScreen(benchmark::State& state) {
    const bench::Screen screen(W, H);
    if (!bench::have_display(state, screen.ready())) return;
    const int size = static_cast<int>(state.range(0));
    const int flags = static_cast<int>(state.range(1));
    sSurface* sprite = make_sprite(SURFACE_KEYED, size);
    int64_t pixels = 0;
    int x = -size / 2, y = -size / 2;
    for (auto _ : state) {
        blit_whole_surface(sprite, nullptr, x, y, flags);
        x += 37;
        if (x > W) {
            x = -size / 2;
            y = y > H ? -size / 2 : y + 29;
        }
        pixels += int64_t{size} * size;
    }
    state.SetItemsProcessed(pixels);
    destroy_surface(sprite);
}
BENCHMARK(BM_BlitToScreen)
    ->ArgNames({"size", "transparent"})
    ->Args({32, 1})
    ->Args({128, 1})
    ->Args({128, 0})
    ->Args({480, 1})
    ->Unit(benchmark::kMicrosecond);

// Texture to texture, transparency bit per pixel.
void BM_BlitTextureToTexture(benchmark::State& state) {
    const bench::Screen screen(W, H);
    if (!bench::have_display(state, screen.ready())) return;
    const int size = static_cast<int>(state.range(0));
    sSurface* from = make_sprite(SURFACE_TEXTURE, size);
    sSurface* to = make_sprite(SURFACE_TEXTURE, size);
    for (auto _ : state) blit_whole_surface(from, to, 0, 0, 1);
    state.SetItemsProcessed(state.iterations() * int64_t{size} * size);
    destroy_surface(from);
    destroy_surface(to);
}
BENCHMARK(BM_BlitTextureToTexture)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

// A diamond of the given half-height centred on the screen; the largest
// reaches past every edge and is clipped.
void BM_FillPolygon(benchmark::State& state) {
    const bench::Screen screen(W, H);
    if (!bench::have_display(state, screen.ready())) return;
    const int r = static_cast<int>(state.range(0));
    const GfxPoint diamond[] = {{W / 2, H / 2 - r}, {W / 2 + r, H / 2}, {W / 2, H / 2 + r}, {W / 2 - r, H / 2}};
    const sColour colour = {30, 60, 200, 255};
    for (auto _ : state) fill_polygon(4, diamond, &colour);
    state.SetItemsProcessed(state.iterations() * 2 * int64_t{r} * r);
}
BENCHMARK(BM_FillPolygon)->Arg(8)->Arg(64)->Arg(239)->Arg(400)->Unit(benchmark::kMicrosecond);

// Small triangles scattered over the screen, as an overlay draws them.
void BM_FillPolygonScattered(benchmark::State& state) {
    const bench::Screen screen(W, H);
    if (!bench::have_display(state, screen.ready())) return;
    const sColour colour = {200, 60, 30, 255};
    int x = 0, y = 0;
    for (auto _ : state) {
        const GfxPoint triangle[] = {{x, y}, {x + 20, y + 6}, {x + 4, y + 18}};
        fill_polygon(3, triangle, &colour);
        x = (x + 53) % W;
        y = (y + 31) % H;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillPolygonScattered)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
