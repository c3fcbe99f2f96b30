// Plain PCM WAV files: the reader the mixer uses for the waves it opens by
// file name, shared by the sound layer and its double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Largest PCM payload a file may bring (16 MiB of sound is minutes).
inline constexpr size_t WAV_PCM_MAX_BYTES = 16u << 20;

struct WavPcm {
    int channels = 0;  // 1 or 2
    int rate = 0;      // Hz
    std::vector<int16_t> samples;  // interleaved; 8-bit data widened to 16
};

// Parses a RIFF WAVE image with a "fmt " chunk of format 1 (PCM), 8 or 16
// bits, 1 or 2 channels, 1..192000 Hz, and a "data" chunk; other chunks are
// skipped. A data chunk longer than the image is cut to what is there.
// False for anything else.
bool wav_parse_pcm(const uint8_t* bytes, size_t size, WavPcm* out);
// Reads a file (at most WAV_PCM_MAX_BYTES plus headers) and parses it.
bool wav_read_pcm_file(const char* path, WavPcm* out);
// The bytes of a 16-bit PCM WAV file holding `samples`.
std::vector<uint8_t> wav_make_pcm16(const int16_t* samples, size_t frames, int channels, int rate);
