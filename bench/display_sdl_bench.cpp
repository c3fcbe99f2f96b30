// The software renderer's display on SDL, headless: presenting a finished
// 16-bit frame and filling the whole screen with one colour.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/bench_support.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/render_soft/soft_driver.h"

// Registers the software renderer, then times two operations on its SDL display: presenting a
// frame and filling the screen. Each bench opens its own window at the size given by its arguments
// and is skipped unless frames reach that window by copying. The main function picks the video
// driver before any bench can open a window.
void register_program_drivers() { soft_register_driver(); }

namespace {

// What these figures measure is the copy of each frame into the window.
bool copies_to_window(const bench::Screen& screen) {
    return screen.ready() && swr_display.method == SwrPresentation::window_copy;
}

void BM_PresentFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const bench::Screen screen(width, height);
    if (!bench::have_display(state, copies_to_window(screen))) return;
    const sColour grey = {128, 128, 128, 255};
    // Filled once outside the loop, so that only presenting is timed.
    clear_rows(0, height - 1, &grey);
    for (auto _ : state) benchmark::DoNotOptimize(graphics_ops.flip_frame());
    state.SetItemsProcessed(state.iterations());
    // Two bytes a pixel: 640 x 480 gives 614,400 bytes a frame.
    state.SetBytesProcessed(state.iterations() * int64_t{width} * height * 2);
}
BENCHMARK(BM_PresentFrame)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

void BM_FillScreen(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const bench::Screen screen(width, height);
    if (!bench::have_display(state, copies_to_window(screen))) return;
    sColour colour = {0, 0, 0, 255};
    for (auto _ : state) {
        // A new colour each pass, so no fill repeats the one before it.
        ++colour.red;
        clear_rows(0, height - 1, &colour);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{width} * height * 2);
}
BENCHMARK(BM_FillScreen)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a driver already set in the environment; dummy is only the default.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
