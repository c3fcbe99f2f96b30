// The per-frame update of the object sound emitters: 1,000 emitters of
// mixed kinds (range-gated ambient loops, positioned loops on moving
// owners, loops placed ahead of the viewer with a queue behind them) with
// a moving listener, on OpenAL Soft's offline loopback device: the emitter
// pass and the sound stage's update of one frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/sound/sstage_local.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "platform/audio.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/common/mode_state.h"
#include "sim/common/game_setup.h"
#include "sim/common/user_config.h"

namespace {

int make_sample() {
    // A sample straight from PCM: the benchmark needs no file.
    auto* record = new sSound_handle{};
    record->handle = sstage.samples.take();
    std::vector<int16_t> pcm(22050, 100);
    record->wave = audio_wave_from_pcm(pcm.data(), pcm.size(), 1, 22050);
    sstage.samples.records[record->handle] = record;
    return record->handle;
}

// Empty object and threat tables in a temporary directory, for the class
// inits to read.
void set_up_tables() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "vortak_bench_emitters";
    fs::create_directories(dir);
    std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
    std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
    fileio_setup();
    data_path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
}

struct World {
    bool ok;
    ClassRecord* mover;
    int sample;
};

// The engine, the game bases and the stage, once for every run.
const World& set_up() {
    static const World world = [] {
        block_alloc_setup();
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        if (!audio_open_loopback(44100) || sstage_init() != 1 || sstage_open() != 1) return World{false, nullptr, 0};
        set_up_tables();
        setup_objects();
        setup_world();
        init_a_mobile_class();
        sound_effects_level = 2;
        game_update = 2;
        return World{true, derive_class(class_a_mobile, "Bench_mover"), make_sample()};
    }();
    return world;
}

void BM_UpdateObjectSounds1000(benchmark::State& state) {
    const World& world = set_up();
    if (!world.ok) {
        state.SkipWithError("no loopback sound device");
        return;
    }
    ClassRecord* mover = world.mover;
    const int sample = world.sample;
    mark_object_ids();
    const int32_t viewer = new_object(mover);
    set_viewer_object(viewer);
    std::vector<int32_t> owners;
    for (int i = 0; i < 1000; ++i) {
        const int32_t owner = new_object(mover);
        BaseData* base = base_data(owner);
        base->x = (i % 40) * 40 * 1024;
        base->z = (i / 40) * 40 * 1024;
        mobile_data(owner)->words[MOBILE_VELOCITY_WORD] = 50;
        owners.push_back(owner);
        switch (i % 4) {
        case 0:
        case 1: new_ambient_sound(owner, sample, 1.0f, 10 * 1024, 300 * 1024); break;
        case 2: set_object_sound(nullptr, owner, sample, 0, 0.8f, i % 8, nullptr, 1); break;
        default: {
            ObjectSound* s = set_object_sound(nullptr, owner, sample, 0, 0.5f, 2, nullptr, 1);
            if (s != nullptr) {
                s->in_front = 1;
                queue_object_sound(s, owner, sample, 0, 0.5f, 2, nullptr, 0, 1);
            }
            break;
        }
        }
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        base_data(viewer)->x = (frame % 1000) * 1024;
        for (size_t i = 0; i < owners.size(); i += 7) base_data(owners[i])->x += 5;
        set_sound_listener(viewer);
        update_object_sounds();
        sstage_update_replay();
    }
    state.counters["emitters"] = list_count(object_sound_list());
    free_all_object_sounds();
    delete_objects_above_mark();
}
BENCHMARK(BM_UpdateObjectSounds1000);

}  // namespace

BENCHMARK_MAIN();
