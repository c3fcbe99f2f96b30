// The reader of the game's sound-effect files: mono 4-bit IMA ADPCM WAV in
// one fixed 60-byte header layout, decoded whole into 16-bit PCM.
#pragma once

#include <cstdint>

struct FilePath;

inline constexpr int ADPCM_HEADER_SIZE = 60;

// The PCM description the reader fills (the format part of a sample record).
struct SoundPcm {
    uint16_t format_tag;       // 1: PCM
    uint16_t channels;         // 1
    uint32_t rate;             // Hz
    uint32_t bytes_per_second;
    uint16_t block_align;      // 2
    uint16_t bits;             // 16
    int16_t* data;             // from block_alloc_hdr; the caller frees it
    uint32_t length;           // in bytes: 2 x samples
};

// Decodes `name` in `path` into `pcm` (cleared first, filled on success).
// Output bits must be 16. 1 when decoded, 0 otherwise.
int sstage_read_adpcm_wav(const FilePath* path, const char* name, SoundPcm* pcm, int bits);
// Decodes one block into n samples; with n below 2 nothing is written. Reads
// 4 + n / 2 bytes of the block.
void sstage_decode_adpcm_block(const uint8_t* block, int16_t* out, int n);
// Bytes in a block of `samples` samples: the first sample, the step index,
// a reserved byte, then two 4-bit codes a byte.
inline int adpcm_block_bytes(int samples) { return ((samples - 1) >> 1) + 4; }

// The IMA step table (89 entries) and index table, shared with our encoder.
extern const int16_t adpcm_step_table[89];
extern const int8_t adpcm_index_table[8];
