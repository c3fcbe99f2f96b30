// Pixel formats: the eight standard formats with their converters, the row
// accessors by pixel size, and the binding of a surface to them.
#include "dunmoss/graphics/pixfmt.h"

#include <cstddef>
#include <cstring>

#include "dunmoss/graphics/surface.h"

namespace {

// Turns colours into pixel values and back, and reads and writes rows of locked surfaces in any of
// the formats the tables describe. bind_pixel_format is the entry point: it matches a surface's
// format to a row of pixel_format_table, picks a pack and unpack pair by the transparency kind,
// and picks a set of row accessors. From then on callers go through those pointers, and the colour
// accessors call back into the bound pair for each pixel. So a surface must be bound before
// colours move through its rows, and bound again when its format or transparency flags change.
constexpr sColour transparent = {0, 0, 0, 0};

// A channel of 8 bits scaled to width bits, and back. Widths above 8 or
// shifts past the pixel give no bits rather than undefined shifts.
uint32_t channel_to_bits(uint8_t value, int width, int shift) {
    // Narrow channels keep the top bits and wide ones are padded with zeros below: 200 in 5 bits
    // is 200 >> 3 = 25, in 10 bits 200 << 2 = 800. A shift of 32 or more would be undefined, so
    // such a channel adds nothing.
    if (width == 0 || shift >= 32) return 0;
    const uint32_t bits = width <= 8 ? uint32_t{value} >> (8 - width) : uint32_t{value} << (width - 8);
    return bits << shift;
}

// Low bits lost in packing come back as zero, so a full 5-bit channel of 31 reads as 248, not 255.
// Bits of higher neighbouring channels land at bit 8 or above after scaling, and the final mask
// drops them. A width of 0 therefore reads as 0.
uint8_t bits_to_channel(uint32_t pixel, int width, int shift) {
    if (shift >= 32) return 0;
    const uint32_t bits = pixel >> shift;
    return static_cast<uint8_t>((width <= 8 ? bits << (8 - width) : bits >> (width - 8)) & 0xFF);
}

// Mask of the whole alpha field: width 4 at shift 12 gives 15 << 12 = 0xF000. Width 32 is handled
// apart because 1u << 32 is undefined.
uint32_t alpha_bits(const ChannelLayout& l) {
    if (l.alpha_width == 0 || l.alpha_shift >= 32) return 0;
    const uint32_t ones = l.alpha_width >= 32 ? 0xFFFFFFFFu : (1u << l.alpha_width) - 1;
    return ones << l.alpha_shift;
}

// Bit 15 stays clear, which leaves it free for the 1555 packers to set. Red 255, green 128, blue 8
// becomes 31 << 10 | 16 << 5 | 1 = 0x7E01.
uint32_t x555_of(sColour c) {
    return (uint32_t{c.red} >> 3) << 10 | (uint32_t{c.green} >> 3) << 5 | uint32_t{c.blue} >> 3;
}

// Green keeps six bits, so it drops two low bits where red and blue drop three.
uint32_t bits_565_of(sColour c) {
    return (uint32_t{c.red} >> 3) << 11 | (uint32_t{c.green} >> 2) << 5 | uint32_t{c.blue} >> 3;
}

// Fills the low 12 bits only; the packers add the alpha nibble above them.
uint32_t bits_4444_of(sColour c) {
    return (uint32_t{c.red} >> 4) << 8 | (uint32_t{c.green} >> 4) << 4 | uint32_t{c.blue} >> 4;
}

// An index without an entry, or a surface without a usable palette, reads as transparent, so pixel
// data can never index past the entries.
sColour palette_entry(const sSurface* surface, uint32_t index) {
    const sPalette* palette = surface != nullptr ? surface->palette : nullptr;
    if (palette == nullptr || palette->entries == nullptr || index >= palette->count) return transparent;
    return palette->entries[index];
}

// Rounds down, and gives 0 for both 0 and 1. bind_pixel_format turns 1, 2, 4 and 8 bits into 0, 1,
// 2 and 3 with it.
int log2_of_bits(uint32_t bits) {
    int log = 0;
    while (bits > 1) {
        bits >>= 1;
        ++log;
    }
    return log;
}

// Address of row y of a lock; x is applied by each accessor by pixel size.
uint8_t* row_of(const sSurfaceLock* lock, int y) {
    // Widening y first keeps the byte offset of a far row from being computed in int.
    return lock->pixels + static_cast<ptrdiff_t>(y) * lock->pitch;
}

// Copying the bytes avoids any alignment demand on the address; the value is in the machine's own
// byte order.
uint16_t read_16(const uint8_t* at) {
    uint16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void write_16(uint8_t* at, uint32_t v) {
    // Anything a packer returns above bit 15 is cut off here.
    const auto narrow = static_cast<uint16_t>(v);
    std::memcpy(at, &narrow, sizeof narrow);
}

// Both converters must be bound even when only one direction is used. Accessors that get false
// return silently, and the reading ones leave the caller's buffer as it was.
bool converters_ready(const sSurfaceLock* lock) {
    return lock != nullptr && lock->surface != nullptr && lock->surface->format.pack != nullptr &&
           lock->surface->format.unpack != nullptr;
}

// Sub-byte pixels: bits per pixel 1, 2 or 4, filled from the lowest bits
// of each byte upward.
template <int Bits>
struct SubBytePixels {
    static constexpr int per_byte = 8 / Bits;
    static constexpr uint8_t mask = (1u << Bits) - 1;

    static uint8_t get(const uint8_t* row, int x) {
        // With 2 bits per pixel, x = 5 is in byte 5 / 4 = 1 at shift (5 % 4) * 2 = 2.
        return static_cast<uint8_t>((row[x / per_byte] >> ((x % per_byte) * Bits)) & mask);
    }
    static void set(uint8_t* row, int x, uint32_t value) {
        const int shift = (x % per_byte) * Bits;
        uint8_t& byte = row[x / per_byte];
        // The other pixels in the byte are kept, and the value is masked so it cannot spill into
        // them: index 18 in a 4-bit pixel is stored as 2.
        byte = static_cast<uint8_t>((byte & ~(mask << shift)) | ((value & mask) << shift));
    }

    // Indices are stored as they are, without palette or converters, so this works on an unbound
    // surface; the lock itself must be valid.
    static void put_index_row(sSurfaceLock* lock, int x, int y, int count, const uint8_t* indices) {
        uint8_t* row = row_of(lock, y);
        for (int i = 0; i < count; ++i) set(row, x + i, indices[i]);
    }
    static void get_index_row(sSurfaceLock* lock, int x, int y, int count, uint8_t* indices) {
        const uint8_t* row = row_of(lock, y);
        for (int i = 0; i < count; ++i) indices[i] = get(row, x + i);
    }
    static void put_rgba_row(sSurfaceLock* lock, int x, int y, int count, const sColour* colours) {
        if (!converters_ready(lock)) return;
        const sSurface* s = lock->surface;
        uint8_t* row = row_of(lock, y);
        // Pixels share bytes, so the row pointer cannot be advanced to x; the full position goes
        // to set, which finds byte and shift.
        for (int i = 0; i < count; ++i) set(row, x + i, s->format.pack(s, colours[i]));
    }
    static void get_rgba_row(sSurfaceLock* lock, int x, int y, int count, sColour* colours) {
        if (!converters_ready(lock)) return;
        const sSurface* s = lock->surface;
        const uint8_t* row = row_of(lock, y);
        for (int i = 0; i < count; ++i) s->format.unpack(s, get(row, x + i), &colours[i]);
    }
};

}  // namespace

// Converters.

uint32_t pack_x555(const sSurface*, sColour c) { return x555_of(c); }

// Pixel 0 is kept for transparent. A visible colour that packs to 0, such as black or (7, 7, 7),
// is stored as 1, the darkest blue, so that unpack_x555_keyed still sees it as opaque.
uint32_t pack_x555_keyed(const sSurface*, sColour c) {
    if (c.alpha == 0) return 0;
    const uint32_t v = x555_of(c);
    return v != 0 ? v : 1;
}

uint32_t pack_565(const sSurface*, sColour c) { return bits_565_of(c); }

// Same rule as pack_x555_keyed: only transparent colours give 0, and a visible black becomes 1.
uint32_t pack_565_keyed(const sSurface*, sColour c) {
    if (c.alpha == 0) return 0;
    const uint32_t v = bits_565_of(c);
    return v != 0 ? v : 1;
}

uint32_t pack_1555(const sSurface*, sColour c) { return 0x8000 | x555_of(c); }

// No substitute for black is needed: bit 15 marks visible pixels, so black is 0x8000 and
// transparent is 0.
uint32_t pack_1555_keyed(const sSurface*, sColour c) { return c.alpha == 0 ? 0 : 0x8000 | x555_of(c); }

uint32_t pack_4444(const sSurface*, sColour c) { return 0xF000 | bits_4444_of(c); }

uint32_t pack_4444_keyed(const sSurface*, sColour c) { return c.alpha == 0 ? 0 : 0xF000 | bits_4444_of(c); }

// Keeps the top four bits of alpha: 128 becomes 8, and anything below 16 becomes fully
// transparent.
uint32_t pack_4444_alpha(const sSurface*, sColour c) {
    return (uint32_t{c.alpha} >> 4) << 12 | bits_4444_of(c);
}

// Adding the channels equals or-ing them as long as the layout's fields do not overlap.
uint32_t pack_rgb(const sSurface* s, sColour c) {
    const ChannelLayout& l = s->format.layout;
    return channel_to_bits(c.red, l.red_width, l.red_shift) +
           channel_to_bits(c.green, l.green_width, l.green_shift) +
           channel_to_bits(c.blue, l.blue_width, l.blue_shift);
}

uint32_t pack_rgb_keyed(const sSurface* s, sColour c) {
    if (c.alpha == 0) return 0;
    const uint32_t v = pack_rgb(s, c);
    if (v != 0) return v;
    // Visible black becomes the lowest blue bit, the smallest change that differs from the
    // transparent 0. If blue lies outside the pixel, bit 0 is used.
    return s->format.layout.blue_shift < 32 ? 1u << s->format.layout.blue_shift : 1u;
}

uint32_t pack_rgb_a1(const sSurface* s, sColour c) {
    const uint8_t shift = s->format.layout.alpha_shift;
    // The single alpha bit is set whatever the colour's alpha; the keyed variant filters out
    // transparent colours before it gets here.
    return pack_rgb(s, c) + (shift < 32 ? 1u << shift : 0u);
}

uint32_t pack_rgb_a1_keyed(const sSurface* s, sColour c) { return c.alpha == 0 ? 0 : pack_rgb_a1(s, c); }

uint32_t pack_rgb_an(const sSurface* s, sColour c) { return pack_rgb(s, c) + alpha_bits(s->format.layout); }

uint32_t pack_rgb_an_keyed(const sSurface* s, sColour c) { return c.alpha == 0 ? 0 : pack_rgb_an(s, c); }

uint32_t pack_rgb_an_alpha(const sSurface* s, sColour c) {
    const ChannelLayout& l = s->format.layout;
    return pack_rgb(s, c) + channel_to_bits(c.alpha, l.alpha_width, l.alpha_shift);
}

// The result depends on the palette at the time of the call: pixels already packed do not follow
// later palette changes. Without a palette nearest_colour gives 0.
uint32_t pack_index(const sSurface* s, sColour c) {
    return static_cast<uint32_t>(nearest_colour(s->palette, c));
}

uint32_t pack_index_keyed(const sSurface* s, sColour c) { return c.alpha == 0 ? 0 : pack_index(s, c); }

// Each shift brings a 5-bit field to the top of its byte: green from bits 5..9 to 3..7 by >> 2,
// red from 10..14 by >> 7. Bit 15 is masked away, which lets the 1555 converters share this.
// 0x7E01 gives red 248, green 128, blue 8.
void unpack_x555(const sSurface*, uint32_t p, sColour* c) {
    *c = {static_cast<uint8_t>((p << 3) & 0xF8), static_cast<uint8_t>((p >> 2) & 0xF8),
          static_cast<uint8_t>((p >> 7) & 0xF8), 255};
}

void unpack_x555_keyed(const sSurface* s, uint32_t p, sColour* c) {
    // Only the low 16 bits decide, so stray bits above a 16-bit pixel do not make it visible.
    if ((p & 0xFFFF) == 0)
        *c = transparent;
    else
        unpack_x555(s, p, c);
}

void unpack_565(const sSurface*, uint32_t p, sColour* c) {
    *c = {static_cast<uint8_t>((p << 3) & 0xF8), static_cast<uint8_t>((p >> 3) & 0xFC),
          static_cast<uint8_t>((p >> 8) & 0xF8), 255};
}

void unpack_565_keyed(const sSurface* s, uint32_t p, sColour* c) {
    if (p == 0)
        *c = transparent;
    else
        unpack_565(s, p, c);
}

// The alpha bit is ignored on a plain surface: the colour is always opaque.
void unpack_1555(const sSurface* s, uint32_t p, sColour* c) { unpack_x555(s, p, c); }

void unpack_1555_keyed(const sSurface* s, uint32_t p, sColour* c) {
    if (p & 0x8000)
        unpack_x555(s, p, c);
    else
        *c = transparent;
}

// Green already sits in bits 4..7 and needs only the mask. A full nibble reads as 240.
void unpack_4444(const sSurface*, uint32_t p, sColour* c) {
    *c = {static_cast<uint8_t>((p << 4) & 0xF0), static_cast<uint8_t>(p & 0xF0),
          static_cast<uint8_t>((p >> 4) & 0xF0), 255};
}

void unpack_4444_keyed(const sSurface* s, uint32_t p, sColour* c) {
    // Keyed surfaces know no partial alpha: any non-zero nibble counts as fully opaque.
    if (p & 0xF000)
        unpack_4444(s, p, c);
    else
        *c = transparent;
}

void unpack_4444_alpha(const sSurface* s, uint32_t p, sColour* c) {
    unpack_4444(s, p, c);
    // Multiplying by 17 spreads 0..15 over the full 0..255: 8 gives 136 and 15 gives 255. It must
    // follow unpack_4444, which sets alpha to 255.
    c->alpha = static_cast<uint8_t>(((p >> 12) & 15) * 17);
}

void unpack_rgb(const sSurface* s, uint32_t p, sColour* c) {
    // Alpha is reported as 255 whatever the pixel holds; the variants below decide on transparency
    // themselves.
    const ChannelLayout& l = s->format.layout;
    *c = {bits_to_channel(p, l.blue_width, l.blue_shift), bits_to_channel(p, l.green_width, l.green_shift),
          bits_to_channel(p, l.red_width, l.red_shift), 255};
}

void unpack_rgb_keyed(const sSurface* s, uint32_t p, sColour* c) {
    if (p == 0)
        *c = transparent;
    else
        unpack_rgb(s, p, c);
}

void unpack_rgb_a1_keyed(const sSurface* s, uint32_t p, sColour* c) {
    const uint8_t shift = s->format.layout.alpha_shift;
    // A layout whose alpha shift lies outside the pixel has no bit to test, so every pixel reads
    // as transparent.
    if (shift < 32 && (p & (1u << shift)))
        unpack_rgb(s, p, c);
    else
        *c = transparent;
}

void unpack_rgb_an_keyed(const sSurface* s, uint32_t p, sColour* c) {
    if (p & alpha_bits(s->format.layout))
        unpack_rgb(s, p, c);
    else
        *c = transparent;
}

void unpack_rgb_an_alpha(const sSurface* s, uint32_t p, sColour* c) {
    unpack_rgb(s, p, c);
    const ChannelLayout& l = s->format.layout;
    // Replaces the 255 written by unpack_rgb with the scaled alpha field.
    c->alpha = bits_to_channel(p, l.alpha_width, l.alpha_shift);
}

void unpack_index(const sSurface* s, uint32_t p, sColour* c) { *c = palette_entry(s, p); }

void unpack_index_keyed(const sSurface* s, uint32_t p, sColour* c) {
    if (p == 0)
        *c = transparent;
    else
        *c = palette_entry(s, p);
}

// Row accessors.

void put_rgba_row_16(sSurfaceLock* lock, int x, int y, int count, const sColour* colours) {
    if (!converters_ready(lock)) return;
    const sSurface* s = lock->surface;
    uint8_t* row = row_of(lock, y) + 2 * static_cast<ptrdiff_t>(x);
    for (int i = 0; i < count; ++i) write_16(row + 2 * i, s->format.pack(s, colours[i]));
}

void get_rgba_row_16(sSurfaceLock* lock, int x, int y, int count, sColour* colours) {
    if (!converters_ready(lock)) return;
    const sSurface* s = lock->surface;
    const uint8_t* row = row_of(lock, y) + 2 * static_cast<ptrdiff_t>(x);
    for (int i = 0; i < count; ++i) s->format.unpack(s, read_16(row + 2 * i), &colours[i]);
}

void put_index_row_16(sSurfaceLock* lock, int x, int y, int count, const uint8_t* indices) {
    if (!converters_ready(lock)) return;
    const sSurface* s = lock->surface;
    uint8_t* row = row_of(lock, y) + 2 * static_cast<ptrdiff_t>(x);
    // A 16-bit pixel holds no index, so each index is looked up in the surface's palette and
    // packed as a colour. An index without an entry becomes the transparent colour, which a keyed
    // pair stores as 0.
    for (int i = 0; i < count; ++i) write_16(row + 2 * i, s->format.pack(s, palette_entry(s, indices[i])));
}

void get_index_row_16(sSurfaceLock* lock, int x, int y, int count, uint8_t* indices) {
    if (!converters_ready(lock)) return;
    const sSurface* s = lock->surface;
    const uint8_t* row = row_of(lock, y) + 2 * static_cast<ptrdiff_t>(x);
    for (int i = 0; i < count; ++i) {
        sColour c;
        s->format.unpack(s, read_16(row + 2 * i), &c);
        // The way back is a search, so the index read need not be the one written: packing drops
        // low colour bits, and equal entries cannot be told apart. Transparent pixels give index 0
        // without a search.
        indices[i] = c.alpha == 0 ? 0 : static_cast<uint8_t>(nearest_colour(s->palette, c));
    }
}

void put_rgba_row_8(sSurfaceLock* lock, int x, int y, int count, const sColour* colours) {
    if (!converters_ready(lock)) return;
    const sSurface* s = lock->surface;
    uint8_t* row = row_of(lock, y) + x;
    // The packed value is cut to one byte; the palette index converters are the pairs meant for
    // this size.
    for (int i = 0; i < count; ++i) row[i] = static_cast<uint8_t>(s->format.pack(s, colours[i]));
}

void get_rgba_row_8(sSurfaceLock* lock, int x, int y, int count, sColour* colours) {
    if (!converters_ready(lock)) return;
    const sSurface* s = lock->surface;
    const uint8_t* row = row_of(lock, y) + x;
    for (int i = 0; i < count; ++i) s->format.unpack(s, row[i], &colours[i]);
}

void put_index_row_8(sSurfaceLock* lock, int x, int y, int count, const uint8_t* indices) {
    // The pixels are the indices, so bytes are copied without converters. The test also stops a
    // negative count from turning into a huge size_t.
    if (count > 0) std::memcpy(row_of(lock, y) + x, indices, static_cast<size_t>(count));
}

void get_index_row_8(sSurfaceLock* lock, int x, int y, int count, uint8_t* indices) {
    if (count > 0) std::memcpy(indices, row_of(lock, y) + x, static_cast<size_t>(count));
}

// The wrappers fix the pixel size at compile time, giving row_accessor_table one ordinary function
// per size and operation.
void put_rgba_row_1(sSurfaceLock* l, int x, int y, int n, const sColour* c) { SubBytePixels<1>::put_rgba_row(l, x, y, n, c); }
void get_rgba_row_1(sSurfaceLock* l, int x, int y, int n, sColour* c) { SubBytePixels<1>::get_rgba_row(l, x, y, n, c); }
void put_index_row_1(sSurfaceLock* l, int x, int y, int n, const uint8_t* i) { SubBytePixels<1>::put_index_row(l, x, y, n, i); }
void get_index_row_1(sSurfaceLock* l, int x, int y, int n, uint8_t* i) { SubBytePixels<1>::get_index_row(l, x, y, n, i); }
void put_rgba_row_2(sSurfaceLock* l, int x, int y, int n, const sColour* c) { SubBytePixels<2>::put_rgba_row(l, x, y, n, c); }
void get_rgba_row_2(sSurfaceLock* l, int x, int y, int n, sColour* c) { SubBytePixels<2>::get_rgba_row(l, x, y, n, c); }
void put_index_row_2(sSurfaceLock* l, int x, int y, int n, const uint8_t* i) { SubBytePixels<2>::put_index_row(l, x, y, n, i); }
void get_index_row_2(sSurfaceLock* l, int x, int y, int n, uint8_t* i) { SubBytePixels<2>::get_index_row(l, x, y, n, i); }
void put_rgba_row_4(sSurfaceLock* l, int x, int y, int n, const sColour* c) { SubBytePixels<4>::put_rgba_row(l, x, y, n, c); }
void get_rgba_row_4(sSurfaceLock* l, int x, int y, int n, sColour* c) { SubBytePixels<4>::get_rgba_row(l, x, y, n, c); }
void put_index_row_4(sSurfaceLock* l, int x, int y, int n, const uint8_t* i) { SubBytePixels<4>::put_index_row(l, x, y, n, i); }
void get_index_row_4(sSurfaceLock* l, int x, int y, int n, uint8_t* i) { SubBytePixels<4>::get_index_row(l, x, y, n, i); }

// Tables.

namespace {

// The zero red width is what find_pixel_format_row takes as "matches every layout".
constexpr ChannelLayout any_layout = {0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

// Each row holds match flags, layout, then the plain, keyed and alpha pairs. Order matters: the
// exact layouts must stand before the any_layout rows with the same flags, or the general
// converters would always win. Formats that cannot store graded alpha repeat their keyed pair in
// the alpha place.
const std::array<PixelFormatDescriptor, PIXEL_FORMAT_COUNT> pixel_format_table = {{
    {0x010, {0, 0, 10, 5, 5, 5, 0, 5}, {pack_x555, unpack_x555}, {pack_x555_keyed, unpack_x555_keyed},
     {pack_x555_keyed, unpack_x555_keyed}},
    {0x010, {0, 0, 11, 5, 5, 6, 0, 5}, {pack_565, unpack_565}, {pack_565_keyed, unpack_565_keyed},
     {pack_565_keyed, unpack_565_keyed}},
    {0x110, {15, 1, 10, 5, 5, 5, 0, 5}, {pack_1555, unpack_1555}, {pack_1555_keyed, unpack_1555_keyed},
     {pack_1555_keyed, unpack_1555_keyed}},
    {0x210, {12, 4, 8, 4, 4, 4, 0, 4}, {pack_4444, unpack_4444}, {pack_4444_keyed, unpack_4444_keyed},
     {pack_4444_alpha, unpack_4444_alpha}},
    {0x010, any_layout, {pack_rgb, unpack_rgb}, {pack_rgb_keyed, unpack_rgb_keyed},
     {pack_rgb_keyed, unpack_rgb_keyed}},
    {0x110, any_layout, {pack_rgb_a1, unpack_rgb}, {pack_rgb_a1_keyed, unpack_rgb_a1_keyed},
     {pack_rgb_a1_keyed, unpack_rgb_a1_keyed}},
    {0x210, any_layout, {pack_rgb_an, unpack_rgb}, {pack_rgb_an_keyed, unpack_rgb_an_keyed},
     {pack_rgb_an_alpha, unpack_rgb_an_alpha}},
    {0x048, any_layout, {pack_index, unpack_index}, {pack_index_keyed, unpack_index_keyed},
     {pack_index_keyed, unpack_index_keyed}},
}};

// The order is tied to the index computed in bind_pixel_format: 0 for formats that are not
// indexed, then 1, 2, 4 and 8 bits at 1 to 4.
const std::array<RowAccessors, ROW_ACCESSOR_COUNT> row_accessor_table = {{
    {put_rgba_row_16, get_rgba_row_16, put_index_row_16, get_index_row_16},
    {put_rgba_row_1, get_rgba_row_1, put_index_row_1, get_index_row_1},
    {put_rgba_row_2, get_rgba_row_2, put_index_row_2, get_index_row_2},
    {put_rgba_row_4, get_rgba_row_4, put_index_row_4, get_index_row_4},
    {put_rgba_row_8, get_rgba_row_8, put_index_row_8, get_index_row_8},
}};

int find_pixel_format_row(const sPixelFormat& format) {
    for (int row = 0; row < PIXEL_FORMAT_COUNT; ++row) {
        const PixelFormatDescriptor& d = pixel_format_table[row];
        if ((format.format & PIXFMT_MATCH_MASK) != d.flags) continue;
        // The first fitting row wins. A 0x010 format with green 6 bits wide fails the first row,
        // fits the second if the rest agrees with 565, and otherwise falls through to the general
        // row.
        if (d.layout.red_width == 0 || d.layout == format.layout) return row;
    }
    return -1;
}

// Returns 1 when bound. On 0 the surface's pointers are left untouched, since every check comes
// before the first assignment. The format's flags and layout must be filled in beforehand.
int bind_pixel_format(sSurface* surface) {
    if (surface == nullptr) return 0;
    const uint16_t kind = surface->flags & SURFACE_TRANSPARENCY_MASK;
    // Colour-keyed and alpha at once has no converter pair.
    if (kind == SURFACE_TRANSPARENCY_MASK) return 0;
    const int row = find_pixel_format_row(surface->format);
    if (row < 0) return 0;
    const PixelFormatDescriptor& d = pixel_format_table[row];
    const ConverterPair& pair = kind == SURFACE_KEYED ? d.keyed : kind == SURFACE_ALPHA ? d.alpha : d.plain;
    surface->format.pack = pair.pack;
    surface->format.unpack = pair.unpack;
    const uint32_t bits = surface->format.format & PIXFMT_BITS_MASK;
    // A 4-bit indexed format gives 1 + 2 = 3, the 4-bit accessors. The table ends at 8 bits, so an
    // indexed format must not be deeper than that.
    surface->format.rows = (surface->format.format & PIXFMT_INDEXED)
                               ? &row_accessor_table[1 + log2_of_bits(bits)]
                               : &row_accessor_table[0];
    return 1;
}
