// PCX header layout (128 bytes, little-endian) and run-length coding.
#include "dunmoss/image/pcx_code.h"

#include <cstring>

namespace {

// Shifts instead of a memory copy give low byte first whatever the machine's byte order: 640 is
// stored as 0x80, 0x02.
void put_u16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t get_u16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

}  // namespace

// The offsets here and in pcx_unpack_header must agree, so a field moved in one has to move in the
// other.
void pcx_pack_header(const PcxHeader& h, uint8_t* bytes) {
    std::memset(bytes, 0, PCX_HEADER_SIZE);
    bytes[0] = h.manufacturer;
    bytes[1] = h.version;
    bytes[2] = h.encoding;
    bytes[3] = h.bits_per_pixel;
    put_u16(bytes + 4, h.xmin);
    put_u16(bytes + 6, h.ymin);
    put_u16(bytes + 8, h.xmax);
    put_u16(bytes + 10, h.ymax);
    put_u16(bytes + 12, h.horizontal_resolution);
    put_u16(bytes + 14, h.vertical_resolution);
    std::memcpy(bytes + 16, h.colour_map.data(), h.colour_map.size());
    bytes[64] = h.reserved;
    bytes[65] = h.planes;
    put_u16(bytes + 66, h.bytes_per_line);
    put_u16(bytes + 68, h.palette_info);
    put_u16(bytes + 70, h.screen_width);
    put_u16(bytes + 72, h.screen_height);
}

PcxHeader pcx_unpack_header(const uint8_t* bytes) {
    PcxHeader h{};
    h.manufacturer = bytes[0];
    h.version = bytes[1];
    h.encoding = bytes[2];
    h.bits_per_pixel = bytes[3];
    h.xmin = get_u16(bytes + 4);
    h.ymin = get_u16(bytes + 6);
    h.xmax = get_u16(bytes + 8);
    h.ymax = get_u16(bytes + 10);
    h.horizontal_resolution = get_u16(bytes + 12);
    h.vertical_resolution = get_u16(bytes + 14);
    std::memcpy(h.colour_map.data(), bytes + 16, h.colour_map.size());
    h.reserved = bytes[64];
    h.planes = bytes[65];
    h.bytes_per_line = get_u16(bytes + 66);
    h.palette_info = get_u16(bytes + 68);
    h.screen_width = get_u16(bytes + 70);
    h.screen_height = get_u16(bytes + 72);
    return h;
}

PcxHeader pcx_make_header(int width, int height, int planes) {
    PcxHeader h{};
    h.manufacturer = PCX_MANUFACTURER;
    h.version = PCX_VERSION;
    h.encoding = PCX_ENCODING_RLE;
    h.bits_per_pixel = 8;
    // The edges are inclusive and xmin and ymin stay zero, so a width of 640 is stored as 639.
    h.xmax = static_cast<uint16_t>(width - 1);
    h.ymax = static_cast<uint16_t>(height - 1);
    h.horizontal_resolution = static_cast<uint16_t>(width);
    h.vertical_resolution = static_cast<uint16_t>(height);
    h.planes = static_cast<uint8_t>(planes);
    // An odd width gains one byte: 5 pixels take 6 bytes per line.
    h.bytes_per_line = static_cast<uint16_t>(width + (width & 1));
    h.palette_info = 1;
    return h;
}

// Takes the longest run of equal bytes at each step and splits it into codes of at most 63.
size_t pcx_encode(const uint8_t* data, size_t count, uint8_t* out) {
    size_t written = 0;
    for (size_t i = 0; i < count;) {
        const uint8_t value = data[i];
        size_t run = 1;
        while (i + run < count && data[i + run] == value) ++run;
        i += run;
        // A lone byte of 0xC0 or more would read back as a run code, so it is written as a run of
        // one: 0xC8 becomes 0xC1, 0xC8.
        if (run == 1 && value < PCX_RUN_FLAG) {
            out[written++] = value;
            continue;
        }
        // Subtracting 1 keeps back a last run of 1 to 63 bytes, so a code of length zero is not
        // written. For 130 equal bytes there are 129 / 63 = 2 full runs and a last run of 129 % 63
        // + 1 = 4.
        for (size_t full = (run - 1) / PCX_RUN_MAX; full > 0; --full) {
            out[written++] = PCX_RUN_FLAG | PCX_RUN_MAX;
            out[written++] = value;
        }
        run = (run - 1) % PCX_RUN_MAX + 1;
        out[written++] = static_cast<uint8_t>(PCX_RUN_FLAG + run);
        out[written++] = value;
    }
    return written;
}
