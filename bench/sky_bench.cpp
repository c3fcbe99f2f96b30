// The sky's frame: update_sky and update_sun for a viewer climbing through
// the blend band of a 10 x 10 tile deck, over textures kept by the memory
// driver.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/sky.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/imagekit/sur_write.h"

namespace {

using namespace imagekit;

// The deck's textures in a fresh directory, read through the ground
// texture path.
void set_up_textures() {
    static const bool done = [] {
        std::string dir = "/tmp/vortak-sky-bench-XXXXXX";
        if (mkdtemp(dir.data()) == nullptr) return false;
        fileio_setup();
        Picture cloud(64, 64, {200, 200, 200, 255});
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) cloud.at(x, y).alpha = static_cast<uint8_t>((x * 7 + y * 3) & 255);
        SurSpec spec = sur_spec(3, mip_chain(cloud, 2));
        spec.flags = SURFACE_TEXTURE | SURFACE_ALPHA;
        save_bytes(dir + "/cloud.sur", write_sur(spec));
        save_bytes(dir + "/sun.sur", write_sur(spec));
        set_ground_texture_path(fileio_new_path((dir + "/").c_str(), nullptr));
        return true;
    }();
    (void)done;
}

void BM_update_sky_and_sun(benchmark::State& state) {
    bench::set_up_view();
    imagekit::install_memory_driver();
    set_up_textures();
    frame_ms = 20;
    setup_sky(0, 0, 0, 10, 1, "cloud.sur", 100, 0);
    setup_sun(0, 5120000, "sun.sur");
    set_sun_direction(300, 0);
    int32_t y = 700 * 1024;
    for (auto _ : state) {
        // Up through the band, the deck and above it, and round again.
        y = y > 1500 * 1024 ? 700 * 1024 : y + 2048;
        const Vector viewer = {y, y, 136};
        update_sky(viewer);
        update_sun(viewer);
    }
    free_sun(1);
    free_sky(1);
    install_null_driver();
}
BENCHMARK(BM_update_sky_and_sun);

}  // namespace

BENCHMARK_MAIN();
