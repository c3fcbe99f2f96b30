// One step of the loading bar on a 640 x 480 software-rendered screen
// (display double): the message pump, the strip copied into the 800 x 600
// background, the background stretched over the screen and the frame shown.
// The world loader takes one step per object it reads.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

#include "bench/bench_support.h"
#include "dunmoss/app/app_window.h"
#include "dunmoss/files/fileio.h"
#include "sim/common/game_setup.h"
#include "sim/common/loading_bar.h"
#include "tools/imagekit/sur_write.h"

namespace {

constexpr int W = 640, H = 480;

// A temporary "gui" directory with the background and the bar pictures.
std::string make_pictures() {
    char pattern[] = "/tmp/vortak-loadbar-XXXXXX";
    const std::string dir = std::string(mkdtemp(pattern) ? pattern : "/tmp") + "/";
    imagekit::Picture background(800, 600, {90, 60, 30, 255});
    imagekit::Picture bar(764, 18, {20, 220, 40, 255});
    for (const auto& [name, picture] : {std::pair{"loading.sur", &background}, {"loadbar.sur", &bar}}) {
        const imagekit::Bytes bytes = imagekit::write_sur(imagekit::sur_spec(3, {*picture}));
        FILE* out = std::fopen((dir + name).c_str(), "wb");
        if (out) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }
    return dir;
}

void BM_update_loading_bar(benchmark::State& state) {
    soft_screen::go_headless();
    bench::Screen screen(W, H);
    if (!bench::have_display(state, screen.ready())) return;
    fileio_setup();
    const std::string dir = make_pictures();
    gui_path = fileio_new_path(dir.c_str(), nullptr);
    main_window.active = 1;
    const int32_t total = 100000;
    start_loading_bar(total, "loading.sur", LOADING_BAR_COUNTED);
    for (auto _ : state) {
        if (loading_bar.step >= total) start_loading_bar(total, "loading.sur", LOADING_BAR_COUNTED);
        benchmark::DoNotOptimize(update_loading_bar());
    }
    state.SetItemsProcessed(state.iterations());
    tidyup_loading_bar();
    fileio_tidyup();
}
BENCHMARK(BM_update_loading_bar)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
