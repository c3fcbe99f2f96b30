// The PCX header and the PCX run-length code, shared by the image reader,
// the screen grab and the data tools.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int PCX_HEADER_SIZE = 128;
inline constexpr uint8_t PCX_MANUFACTURER = 10;
inline constexpr uint8_t PCX_VERSION = 5;     // 256-colour palette or 24-bit planes
inline constexpr uint8_t PCX_ENCODING_RLE = 1;
// An 8-bit picture's palette: the file's last 769 bytes, this marker and 256
// red, green, blue triples.
inline constexpr uint8_t PCX_PALETTE_MARKER = 12;
inline constexpr int PCX_PALETTE_SIZE = 1 + 3 * 256;

// A byte at or above this is a run: its low six bits count the next byte.
inline constexpr uint8_t PCX_RUN_FLAG = 0xC0;
inline constexpr int PCX_RUN_MAX = 63;

struct PcxHeader {
    uint8_t manufacturer;
    uint8_t version;
    uint8_t encoding;
    uint8_t bits_per_pixel;  // per plane
    uint16_t xmin, ymin, xmax, ymax;  // inclusive: width = xmax - xmin + 1
    uint16_t horizontal_resolution, vertical_resolution;
    std::array<uint8_t, 48> colour_map;
    uint8_t reserved;
    uint8_t planes;
    uint16_t bytes_per_line;  // per plane
    uint16_t palette_info;
    uint16_t screen_width, screen_height;
};

// Bytes 74 to 127 are zero filler.
void pcx_pack_header(const PcxHeader& header, uint8_t* bytes);  // PCX_HEADER_SIZE bytes out
PcxHeader pcx_unpack_header(const uint8_t* bytes);              // PCX_HEADER_SIZE bytes in

// The header of a run-length coded picture of `planes` 8-bit planes, each
// line of a plane padded to an even byte count.
PcxHeader pcx_make_header(int width, int height, int planes);

// The longest code of `count` bytes: every byte a run of one.
constexpr size_t pcx_code_bound(size_t count) { return 2 * count; }
// Codes `count` bytes as one stream into `out` (room for pcx_code_bound
// bytes); returns the bytes written.
size_t pcx_encode(const uint8_t* data, size_t count, uint8_t* out);
