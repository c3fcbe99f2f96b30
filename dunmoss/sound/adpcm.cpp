// IMA ADPCM WAV reading and block decoding.
#include "dunmoss/sound/adpcm.h"

#include <cstring>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/alloc.h"

const int16_t adpcm_step_table[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

const int8_t adpcm_index_table[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

namespace {

uint32_t get_u32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int clamp_index(int index) { return index < 0 ? 0 : (index > 88 ? 88 : index); }

// The header fields the reader uses.
struct AdpcmHeader {
    uint32_t rate;
    int samples_per_block;  // S
    uint32_t samples;       // N
    uint32_t data_bytes;    // D
};

bool parse_header(const uint8_t* h, AdpcmHeader* out) {
    if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVEfmt", 7) != 0) return false;
    if (get_u32(h + 16) != 20 || std::memcmp(h + 40, "fact", 4) != 0 || get_u32(h + 44) != 4 ||
        std::memcmp(h + 52, "data", 4) != 0) {
        return false;
    }
    if (get_u16(h + 34) != 4 || get_u16(h + 22) != 1) return false;
    out->rate = get_u32(h + 24);
    out->samples_per_block = get_u16(h + 38);
    out->samples = get_u32(h + 48);
    out->data_bytes = get_u32(h + 56);
    return out->samples_per_block != 0;
}

// Bytes the blocks of N samples occupy: K full blocks and the partial one.
uint64_t bytes_needed(const AdpcmHeader& h) {
    const uint64_t full = h.samples / h.samples_per_block;
    const uint32_t rest = h.samples - static_cast<uint32_t>(full * h.samples_per_block);
    return full * adpcm_block_bytes(h.samples_per_block) + (rest ? adpcm_block_bytes(static_cast<int>(rest)) : 0);
}

// What is left of the file after the header; -1 when it cannot be told.
long bytes_left(FileHandle* file) {
    long here = 0, end = 0;
    if (!sfgetpos(file, &here) || !sfseek(file, 2, 0) || !sfgetpos(file, &end) || !sfsetpos(file, here)) {
        return -1;
    }
    return end - here;
}

void decode_blocks(const AdpcmHeader& h, const uint8_t* in, int16_t* out) {
    const int s = h.samples_per_block;
    const uint32_t full = h.samples / s;
    const int rest = static_cast<int>(h.samples - full * s);
    for (uint32_t k = 0; k < full; ++k) {
        sstage_decode_adpcm_block(in, out, s);
        in += adpcm_block_bytes(s);
        out += s;
    }
    if (rest) sstage_decode_adpcm_block(in, out, rest);
}

}  // namespace

void sstage_decode_adpcm_block(const uint8_t* block, int16_t* out, int n) {
    if (n < 2) return;
    int predictor = static_cast<int16_t>(get_u16(block));
    int index = clamp_index(block[2]);
    out[0] = static_cast<int16_t>(predictor);
    const uint8_t* codes = block + 4;
    for (int i = 1; i < n; ++i) {
        const int byte = codes[(i - 1) >> 1];
        const int code = (i & 1) ? (byte & 0x0F) : (byte >> 4);
        const int magnitude = code & 7;
        const int difference = (adpcm_step_table[index] * (2 * magnitude + 1)) >> 3;
        predictor += (code & 8) ? -difference : difference;
        predictor = predictor < -32768 ? -32768 : (predictor > 32767 ? 32767 : predictor);
        out[i] = static_cast<int16_t>(predictor);
        index = clamp_index(index + adpcm_index_table[magnitude]);
    }
}

int sstage_read_adpcm_wav(const FilePath* path, const char* name, SoundPcm* pcm, int bits) {
    if (!pcm || !path || !name) return 0;
    std::memset(pcm, 0, sizeof *pcm);
    FileHandle* file = sfopen(path, name, "r");
    if (!file) return 0;
    uint8_t header[ADPCM_HEADER_SIZE];
    AdpcmHeader h{};
    int ok = sfread_block(file, header, 1, sizeof header) && parse_header(header, &h) && bits == 16;
    // The blocks the header promises must be in the data chunk, and the data
    // chunk in the file: a header cannot make the reader allocate more than
    // the file can fill. A file of no samples decodes no block: an empty
    // sound.
    const long left = ok ? bytes_left(file) : -1;
    ok = ok && left >= 0 && h.data_bytes <= static_cast<uint64_t>(left) && bytes_needed(h) <= h.data_bytes;
    // One spare zero byte: with an even block size the last code of a block
    // is read from the byte after it.
    uint8_t* input = ok ? static_cast<uint8_t*>(block_alloc_zeroed(h.data_bytes + 1)) : nullptr;
    const size_t out_bytes = static_cast<size_t>(h.samples) * 2;
    int16_t* output = input ? static_cast<int16_t*>(block_alloc_hdr(out_bytes)) : nullptr;
    ok = output && (h.data_bytes == 0 || sfread_block(file, input, 1, h.data_bytes));
    if (ok) {
        // Samples no block defines (a last block of one sample) stay silent.
        std::memset(output, 0, out_bytes);
        decode_blocks(h, input, output);
        *pcm = {1, 1, h.rate, h.rate * 16 / 8, 2, 16, output, static_cast<uint32_t>(out_bytes)};
    } else if (output) {
        block_free_hdr(output);
    }
    if (input) block_free(input, h.data_bytes + 1);
    sfclose(file);
    return ok;
}
