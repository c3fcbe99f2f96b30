// Movie decoding plus conversion into 16-bit pixels, per frame at 640x480
// (and the 320x240 movie doubled to 640x480), on a movie made by our
// encoder at start-up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/media.h"

namespace {

// Times decoding a frame and converting it to 16-bit pixels, on a movie encoded just before the
// loop. fill paints a moving pattern for the encoder, its sums wrapping at 256: x 250 in frame 10
// gives 280, stored as 24. movie_file writes the movie to the temporary directory, and the
// benchmark opens, loops over and finally deletes it.
void fill(int frame, int width, int height, uint8_t* rgb, void*) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = rgb + 3 * (static_cast<size_t>(y) * width + x);
            p[0] = static_cast<uint8_t>(x + frame * 3);
            p[1] = static_cast<uint8_t>(y * 2 - frame);
            p[2] = static_cast<uint8_t>((x ^ y) + frame);
        }
    }
}

std::string movie_file(int width, int height) {
    // The width is part of the name, so the 640 and 320 movies get separate files.
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("vortak_movie_bench_" + std::to_string(width) + ".mkv")).string();
    MediaMovieSpec spec;
    spec.width = width;
    spec.height = height;
    spec.fps = 15;
    spec.frames = 60;
    spec.fill = fill;
    // An empty name means that encoding failed; the caller then skips opening and reports an
    // error.
    return media_write_movie(file.c_str(), spec) ? file : std::string();
}

void BM_DecodeAndConvert(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), scale = static_cast<int>(state.range(1));
    const std::string file = movie_file(width, width * 3 / 4);
    MediaMovieInfo info;
    MediaMovie* movie = file.empty() ? nullptr : media_movie_open(file.c_str(), &info);
    if (!movie) {
        state.SkipWithError("no movie");
        return;
    }
    // Two bytes a pixel: width 320 at scale 2 gives a pitch of 1280 bytes and, over 480 rows, a
    // buffer of 614400 bytes, the same as for 640 at scale 1.
    const int pitch = info.width * scale * 2;
    std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * info.height * scale);
    for (auto _ : state) {
        // The movie has 60 frames, so long runs reach its end. Rewinding and decoding the first
        // frame again happen off the clock, and the conversion below still has a frame to work on.
        if (media_movie_next_frame(movie) != 1) {
            state.PauseTiming();
            media_movie_rewind(movie);
            media_movie_next_frame(movie);
            state.ResumeTiming();
        }
        media_movie_convert16(movie, pixels.data(), pitch, info.width * scale, info.height * scale, 6);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
    media_movie_close(movie);
    std::remove(file.c_str());
}
BENCHMARK(BM_DecodeAndConvert)->Args({640, 1})->Args({320, 2})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
