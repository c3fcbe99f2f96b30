// The software renderer's display on SDL, headless: presenting a finished
// 16-bit frame and filling the whole screen with one colour.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/runtime/alloc.h"
#include "platform/window.h"

void register_program_drivers() { soft_register_driver(); }

namespace {

intptr_t plain_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return plat_default_window_proc(window, message, wparam, lparam);
}

// A windowed software renderer of the given size for the length of a bench.
class Screen {
public:
    Screen(int width, int height) {
        const PlatWindowDesc desc = {"bench", PlatWindowStyle::main, width, height, false, true,
                                     plain_proc};
        window_ = plat_create_window(desc);
        ScreenConfig config = {SCREEN_TYPE_SOFTWARE, width, height, 16, 0, 0, 0, 0, ""};
        ready_ = window_ && setup_graphics(&config) == 1 &&
                 swr_display.method == SwrPresentation::window_copy;
    }
    ~Screen() {
        tidyup_graphics();
        plat_destroy_window(window_);
    }
    bool ready() const { return ready_; }

private:
    PlatWindow* window_ = nullptr;
    bool ready_ = false;
};

void BM_PresentFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Screen screen(width, height);
    if (!screen.ready()) {
        state.SkipWithError("no display");
        return;
    }
    const sColour grey = {128, 128, 128, 255};
    clear_rows(0, height - 1, &grey);
    for (auto _ : state) benchmark::DoNotOptimize(graphics_ops.flip_frame());
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t{width} * height * 2);
}
BENCHMARK(BM_PresentFrame)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

void BM_FillScreen(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Screen screen(width, height);
    if (!screen.ready()) {
        state.SkipWithError("no display");
        return;
    }
    sColour colour = {0, 0, 0, 255};
    for (auto _ : state) {
        ++colour.red;
        clear_rows(0, height - 1, &colour);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{width} * height * 2);
}
BENCHMARK(BM_FillScreen)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    block_alloc_setup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
