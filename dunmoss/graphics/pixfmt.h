// Pixel formats: how a surface's pixels hold colours, the eight standard
// formats with their converters, and the row accessors that convert whole
// rows of a locked surface.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/graphics/graphics.h"

// Format word.
inline constexpr uint32_t PIXFMT_BITS_MASK = 0x3F;  // bits per pixel: 1, 2, 4, 8 or 16
inline constexpr uint32_t PIXFMT_INDEXED = 0x40;    // pixels index the surface's palette
inline constexpr uint32_t PIXFMT_ALPHA_1 = 0x100;   // one alpha bit
inline constexpr uint32_t PIXFMT_ALPHA_N = 0x200;   // several alpha bits
// The bits of the format word that choose a table row.
inline constexpr uint32_t PIXFMT_MATCH_MASK = 0x358;

// (surface, colour) -> pixel value; the surface gives the channel layout
// and the palette.
using PackPixel = uint32_t (*)(const sSurface* surface, sColour colour);
using UnpackPixel = void (*)(const sSurface* surface, uint32_t pixel, sColour* colour);

// Row functions of a surface lock: pixels x..x+count-1 of row y, relative
// to the locked rectangle. Colour rows carry count sColour values, index
// rows count 8-bit palette indices.
using PutColourRow = void (*)(sSurfaceLock* lock, int x, int y, int count, const sColour* colours);
using GetColourRow = void (*)(sSurfaceLock* lock, int x, int y, int count, sColour* colours);
using PutIndexRow = void (*)(sSurfaceLock* lock, int x, int y, int count, const uint8_t* indices);
using GetIndexRow = void (*)(sSurfaceLock* lock, int x, int y, int count, uint8_t* indices);

struct RowAccessors {
    PutColourRow put_rgba_row;
    GetColourRow get_rgba_row;
    PutIndexRow put_index_row;
    GetIndexRow get_index_row;
};

// Channel layout bytes: lowest bit and number of bits of each channel; 0 and
// 0 for a channel the format lacks.
struct ChannelLayout {
    uint8_t alpha_shift, alpha_width;
    uint8_t red_shift, red_width;
    uint8_t green_shift, green_width;
    uint8_t blue_shift, blue_width;

    bool operator==(const ChannelLayout&) const = default;
};

// The pixel format fields of a surface, filled by the driver's
// create_surface_store.
struct sPixelFormat {
    uint32_t format;  // PIXFMT_*
    ChannelLayout layout;
    PackPixel pack;
    UnpackPixel unpack;
    // The row accessors bind_pixel_format chose; the driver hands them to the
    // locks it fills. None for formats the driver converts itself.
    const RowAccessors* rows;
};

struct ConverterPair {
    PackPixel pack;
    UnpackPixel unpack;
};

// A row of pixel_format_table. Converter pairs by transparency kind: plain,
// colour-keyed, alpha.
struct PixelFormatDescriptor {
    uint32_t flags;  // compared with the format word under PIXFMT_MATCH_MASK
    ChannelLayout layout;
    ConverterPair plain;
    ConverterPair keyed;
    ConverterPair alpha;
};

inline constexpr int PIXEL_FORMAT_COUNT = 8;
enum PixelFormatRow : int {
    PIXFMT_ROW_X555 = 0,
    PIXFMT_ROW_565 = 1,
    PIXFMT_ROW_1555 = 2,
    PIXFMT_ROW_4444 = 3,
    PIXFMT_ROW_RGB = 4,     // any 16-bit RGB
    PIXFMT_ROW_RGB_A1 = 5,  // any 16-bit RGB with one alpha bit
    PIXFMT_ROW_RGB_AN = 6,  // any 16-bit RGB with several alpha bits
    PIXFMT_ROW_INDEX = 7,   // 8-bit palette
};
extern const std::array<PixelFormatDescriptor, PIXEL_FORMAT_COUNT> pixel_format_table;

// By pixel size: 16, 1, 2, 4 and 8 bits.
inline constexpr int ROW_ACCESSOR_COUNT = 5;
extern const std::array<RowAccessors, ROW_ACCESSOR_COUNT> row_accessor_table;

// The table row that fits the surface's format word and layout, or -1.
int find_pixel_format_row(const sPixelFormat& format);
// Chooses the surface's converters (by its transparency kind) and row
// accessors; 0 when no row fits or the surface is both keyed and alpha,
// leaving the surface unchanged.
int bind_pixel_format(sSurface* surface);

// Converters.
uint32_t pack_x555(const sSurface* surface, sColour colour);
uint32_t pack_x555_keyed(const sSurface* surface, sColour colour);
uint32_t pack_565(const sSurface* surface, sColour colour);
uint32_t pack_565_keyed(const sSurface* surface, sColour colour);
uint32_t pack_1555(const sSurface* surface, sColour colour);
uint32_t pack_1555_keyed(const sSurface* surface, sColour colour);
uint32_t pack_4444(const sSurface* surface, sColour colour);
uint32_t pack_4444_keyed(const sSurface* surface, sColour colour);
uint32_t pack_4444_alpha(const sSurface* surface, sColour colour);
uint32_t pack_rgb(const sSurface* surface, sColour colour);
uint32_t pack_rgb_keyed(const sSurface* surface, sColour colour);
uint32_t pack_rgb_a1(const sSurface* surface, sColour colour);
uint32_t pack_rgb_a1_keyed(const sSurface* surface, sColour colour);
uint32_t pack_rgb_an(const sSurface* surface, sColour colour);
uint32_t pack_rgb_an_keyed(const sSurface* surface, sColour colour);
uint32_t pack_rgb_an_alpha(const sSurface* surface, sColour colour);
uint32_t pack_index(const sSurface* surface, sColour colour);
uint32_t pack_index_keyed(const sSurface* surface, sColour colour);

void unpack_x555(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_x555_keyed(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_565(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_565_keyed(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_1555(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_1555_keyed(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_4444(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_4444_keyed(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_4444_alpha(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_rgb(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_rgb_keyed(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_rgb_a1_keyed(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_rgb_an_keyed(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_rgb_an_alpha(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_index(const sSurface* surface, uint32_t pixel, sColour* colour);
void unpack_index_keyed(const sSurface* surface, uint32_t pixel, sColour* colour);

// Row accessors. Sub-byte pixels fill each byte from its lowest bits up.
void put_rgba_row_16(sSurfaceLock* lock, int x, int y, int count, const sColour* colours);
void get_rgba_row_16(sSurfaceLock* lock, int x, int y, int count, sColour* colours);
void put_index_row_16(sSurfaceLock* lock, int x, int y, int count, const uint8_t* indices);
void get_index_row_16(sSurfaceLock* lock, int x, int y, int count, uint8_t* indices);
void put_rgba_row_1(sSurfaceLock* lock, int x, int y, int count, const sColour* colours);
void get_rgba_row_1(sSurfaceLock* lock, int x, int y, int count, sColour* colours);
void put_index_row_1(sSurfaceLock* lock, int x, int y, int count, const uint8_t* indices);
void get_index_row_1(sSurfaceLock* lock, int x, int y, int count, uint8_t* indices);
void put_rgba_row_2(sSurfaceLock* lock, int x, int y, int count, const sColour* colours);
void get_rgba_row_2(sSurfaceLock* lock, int x, int y, int count, sColour* colours);
void put_index_row_2(sSurfaceLock* lock, int x, int y, int count, const uint8_t* indices);
void get_index_row_2(sSurfaceLock* lock, int x, int y, int count, uint8_t* indices);
void put_rgba_row_4(sSurfaceLock* lock, int x, int y, int count, const sColour* colours);
void get_rgba_row_4(sSurfaceLock* lock, int x, int y, int count, sColour* colours);
void put_index_row_4(sSurfaceLock* lock, int x, int y, int count, const uint8_t* indices);
void get_index_row_4(sSurfaceLock* lock, int x, int y, int count, uint8_t* indices);
void put_rgba_row_8(sSurfaceLock* lock, int x, int y, int count, const sColour* colours);
void get_rgba_row_8(sSurfaceLock* lock, int x, int y, int count, sColour* colours);
void put_index_row_8(sSurfaceLock* lock, int x, int y, int count, const uint8_t* indices);
void get_index_row_8(sSurfaceLock* lock, int x, int y, int count, uint8_t* indices);
