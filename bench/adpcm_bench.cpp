// ADPCM decoding: the block decoder alone over a second of encoded sound,
// and a whole file read and decoded through the file layer. Figures in
// samples per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/sound/adpcm.h"
#include "tools/soundkit/adpcm_encode.h"
#include "tools/soundkit/synth.h"

namespace {

// Measures ADPCM decoding at two levels over one encoded WAV image, built on first use and then
// shared. One bench passes the blocks behind the header straight to the block decoder; the other
// writes the same bytes to a temporary file and goes through the file layer. Both count decoded
// samples, so their rates compare directly.
const std::string& encoded() {
    static const std::string file = [] {
        std::vector<int16_t> pcm = soundkit::engine_loop();
        for (int i = 0; i < 9; ++i) pcm.insert(pcm.end(), pcm.begin(), pcm.begin() + soundkit::EFFECT_RATE);
        return soundkit::encode_adpcm_wav(pcm, soundkit::EFFECT_RATE);
    }();
    return file;
}

void BM_DecodeBlocks(benchmark::State& state) {
    const std::string& file = encoded();
    const uint8_t* blocks = reinterpret_cast<const uint8_t*>(file.data()) + ADPCM_HEADER_SIZE;
    const int s = soundkit::DEFAULT_SAMPLES_PER_BLOCK;
    // Whole blocks only: the integer division drops any bytes left over after the last full block.
    const size_t count = (file.size() - ADPCM_HEADER_SIZE) / adpcm_block_bytes(s);
    std::vector<int16_t> out(static_cast<size_t>(s));
    for (auto _ : state) {
        for (size_t b = 0; b < count; ++b) {
            sstage_decode_adpcm_block(blocks + b * adpcm_block_bytes(s), out.data(), s);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count) * s);
}
BENCHMARK(BM_DecodeBlocks)->Unit(benchmark::kMicrosecond);

void BM_ReadWavFile(benchmark::State& state) {
    block_alloc_setup();
    fileio_setup();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vortak_adpcm_bench";
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before the first read.
    std::ofstream(dir / "engine.wav", std::ios::binary) << encoded();
    FilePath* path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
    SoundPcm pcm;
    int64_t samples = 0;
    for (auto _ : state) {
        if (!sstage_read_adpcm_wav(path, "engine.wav", &pcm, 16)) {
            state.SkipWithError("not decoded");
            break;
        }
        samples += pcm.length / 2;
        // Each successful read yields a buffer to be freed here; without this, memory would grow
        // with the iteration count.
        block_free_hdr(pcm.data);
    }
    state.SetItemsProcessed(samples);
    fileio_free_path(path);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadWavFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
