// Encoding 16-bit mono PCM into the IMA ADPCM WAV layout the engine reads:
// a 60-byte header (RIFF, "WAVEfmt ", a 20-byte format chunk, a "fact"
// chunk with the sample count, "data") and blocks of S samples. Each code
// is chosen by trying all eight magnitudes against the engine's own
// decoder arithmetic, so the encoder's predictor never drifts from it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dunmoss/sound/adpcm.h"

namespace soundkit {

inline constexpr int DEFAULT_SAMPLES_PER_BLOCK = 505;  // 256-byte blocks

inline void put_u16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void put_u32(std::string& out, uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

struct AdpcmState {
    int predictor = 0;
    int index = 0;
};

// The code for one sample, advancing the state exactly as the decoder will.
inline int encode_sample(AdpcmState& s, int sample) {
    const int step = adpcm_step_table[s.index];
    int best_code = 0, best_value = 0;
    long best_error = -1;
    for (int code = 0; code < 16; ++code) {
        const int difference = (step * (2 * (code & 7) + 1)) >> 3;
        int value = s.predictor + ((code & 8) ? -difference : difference);
        value = value < -32768 ? -32768 : (value > 32767 ? 32767 : value);
        const long error = std::labs(static_cast<long>(value) - sample);
        if (best_error < 0 || error < best_error) {
            best_error = error;
            best_code = code;
            best_value = value;
        }
    }
    s.predictor = best_value;
    s.index += adpcm_index_table[best_code & 7];
    s.index = s.index < 0 ? 0 : (s.index > 88 ? 88 : s.index);
    return best_code;
}

// One block of n samples (n >= 1) in adpcm_block_bytes(S) bytes; the state
// carries the step index from block to block.
inline std::string encode_block(AdpcmState& s, const int16_t* samples, int n, int block_samples) {
    std::string out;
    s.predictor = samples[0];
    put_u16(out, static_cast<uint16_t>(samples[0]));
    out += static_cast<char>(s.index);
    out += '\0';
    // A short last block keeps every code (n / 2 bytes for n - 1 codes).
    const int code_bytes = n < block_samples ? std::max(adpcm_block_bytes(n) - 4, n / 2)
                                             : adpcm_block_bytes(block_samples) - 4;
    std::string codes(static_cast<size_t>(code_bytes), '\0');
    for (int i = 1; i < n; ++i) {
        const int code = encode_sample(s, samples[i]);
        const size_t at = static_cast<size_t>((i - 1) >> 1);
        if (at < codes.size()) codes[at] = static_cast<char>(codes[at] | ((i & 1) ? code : code << 4));
    }
    return out + codes;
}

// The header for N samples of D data bytes.
inline std::string adpcm_header(uint32_t rate, int block_samples, uint32_t samples, uint32_t data_bytes) {
    std::string h = "RIFF";
    put_u32(h, 52 + data_bytes);
    h += "WAVEfmt ";
    put_u32(h, 20);
    put_u16(h, 0x11);  // IMA ADPCM
    put_u16(h, 1);
    put_u32(h, rate);
    const uint32_t block_bytes = static_cast<uint32_t>(adpcm_block_bytes(block_samples));
    put_u32(h, rate * block_bytes / static_cast<uint32_t>(block_samples));
    put_u16(h, block_bytes);
    put_u16(h, 4);
    put_u16(h, 2);
    put_u16(h, static_cast<uint32_t>(block_samples));
    h += "fact";
    put_u32(h, 4);
    put_u32(h, samples);
    h += "data";
    put_u32(h, data_bytes);
    return h;
}

// A whole file image. The last block holds the samples left over.
inline std::string encode_adpcm_wav(const std::vector<int16_t>& pcm, uint32_t rate,
                                    int block_samples = DEFAULT_SAMPLES_PER_BLOCK) {
    std::string data;
    AdpcmState state;
    for (size_t at = 0; at < pcm.size(); at += static_cast<size_t>(block_samples)) {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block_samples), pcm.size() - at));
        data += encode_block(state, pcm.data() + at, n, block_samples);
    }
    return adpcm_header(rate, block_samples, static_cast<uint32_t>(pcm.size()),
                        static_cast<uint32_t>(data.size())) + data;
}

}  // namespace soundkit
