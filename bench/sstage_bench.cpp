// The sound stage's per-frame update with all 63 instances alive, moving
// around a moving listener, on the recording double of the sound layer:
// channel scheduling, attenuation and the channel feeds of one frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/sound/sstage_local.h"
#include "platform/audio_double.h"

namespace {

void BM_UpdateReplay63(benchmark::State& state) {
    block_alloc_setup();
    setup_symbols();
    audio_double_reset();
    sstage_reset();
    if (sstage_init() != 1 || sstage_open() != 1) {
        state.SkipWithError("no stage");
        return;
    }
    // A sample straight from PCM: the benchmark needs no file.
    sSound_handle* record = new sSound_handle{};
    record->handle = sstage.samples.take();
    std::vector<int16_t> pcm(1000, 100);
    record->wave = audio_wave_from_pcm(pcm.data(), pcm.size(), 1, 22050);
    sstage.samples.records[record->handle] = record;
    std::vector<int> instances;
    for (int i = 0; i < 63; ++i) {
        const int32_t position[3] = {i * 3000, 0, i * 1000};
        instances.push_back(sstage_make_inst(record->handle, 0, 0, 1.0f, position, i % 10, -1));
    }
    sstage_update_replay();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        const int32_t listener[3] = {frame * 50, 0, 0};
        sstage_set_listener(1, listener, nullptr, nullptr, nullptr);
        for (size_t i = 0; i < instances.size(); ++i) {
            const double a = 0.01 * frame + static_cast<double>(i);
            const int32_t position[3] = {static_cast<int32_t>(200000 * std::cos(a)), 0,
                                         static_cast<int32_t>(200000 * std::sin(a))};
            sstage_update_inst(instances[i], position, nullptr, nullptr);
        }
        sstage_update_replay();
        if (frame % 256 == 0) audio_double_clear_log();
    }
    state.SetItemsProcessed(state.iterations());
    sstage_reset();
}
BENCHMARK(BM_UpdateReplay63)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
