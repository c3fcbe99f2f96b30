// wavstat: the loudness of a PCM WAV file over time, for scripts that check
// rendered sound. Prints "channels rate frames", then one line per window:
// the window's start in seconds and each channel's RMS level (0..32768).
//   wavstat [--window MS] <file.wav>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/wav.h"

int main(int argc, char** argv) {
    int window_ms = 100;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--window" && i + 1 < argc) {
            window_ms = std::atoi(argv[++i]);
        } else {
            file = argv[i];
        }
    }
    WavPcm pcm;
    if (!file || window_ms < 1 || !wav_read_pcm_file(file, &pcm)) {
        std::fprintf(stderr, "usage: wavstat [--window MS] <PCM WAV file>\n");
        return 2;
    }
    const size_t frames = pcm.samples.size() / pcm.channels;
    std::printf("%d %d %zu\n", pcm.channels, pcm.rate, frames);
    const size_t window = static_cast<size_t>(pcm.rate) * window_ms / 1000;
    for (size_t start = 0; window > 0 && start + window <= frames; start += window) {
        std::printf("%.3f", static_cast<double>(start) / pcm.rate);
        for (int c = 0; c < pcm.channels; ++c) {
            double sum = 0;
            for (size_t i = start; i < start + window; ++i) {
                const double v = pcm.samples[i * pcm.channels + c];
                sum += v * v;
            }
            std::printf(" %.1f", std::sqrt(sum / window));
        }
        std::printf("\n");
    }
    return 0;
}
