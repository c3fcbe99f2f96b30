// Pixel formats: the converters of the standard formats, the choice of a
// table row, and the row accessors over locked memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dunmoss/graphics/pixfmt.h"
#include "dunmoss/graphics/surface.h"

namespace {

// The fields are pairs of shift and width, in the order alpha, red, green, blue. In 565 red has 5
// bits from bit 11, green 6 from bit 5 and blue 5 from bit 0. An alpha width of 0 means the pixel
// has no alpha bits.
constexpr ChannelLayout layout_555 = {0, 0, 10, 5, 5, 5, 0, 5};
constexpr ChannelLayout layout_565 = {0, 0, 11, 5, 5, 6, 0, 5};
constexpr ChannelLayout layout_4444 = {12, 4, 8, 4, 4, 4, 0, 4};
constexpr ChannelLayout layout_655 = {0, 0, 10, 6, 5, 5, 0, 5};   // red 6 bits
constexpr ChannelLayout layout_a3 = {13, 3, 8, 5, 4, 4, 0, 4};    // 3-bit alpha on top
constexpr ChannelLayout layout_1_rgb = {0, 1, 11, 5, 6, 5, 1, 5}; // alpha bit 0, blue from bit 1

// These two are the awkward colours for keyed formats. Opaque black would pack to 0, the
// transparent pixel, and clear white has full colour bits that must be dropped.
constexpr sColour opaque_black = {0, 0, 0, 255};
constexpr sColour clear_white = {255, 255, 255, 0};
constexpr sColour sample = {0xFF, 0x80, 0x10, 0x00};  // blue, green, red, alpha

// A surface with just what the converters read. The tests call the converters directly, so nothing
// has to be bound first.
sSurface surface_with(ChannelLayout layout) {
    sSurface s{};
    s.format.format = 16;
    s.format.layout = layout;
    return s;
}

TEST(PixelFormat, PackTable) {
    struct Case {
        const char* name;
        PackPixel pack;
        ChannelLayout layout;
        sColour colour;
        uint32_t pixel;
    };
    // Channels lose their low bits and move to their shift. For the 565 sample, red 0x10 gives 2,
    // green 0x80 gives 32 and blue 0xFF gives 31, which makes 0x141F. Where a keyed format has no
    // alpha bits, opaque black becomes the lowest blue bit: 1 in 565, but 1 << 1 where blue starts
    // at bit 1. With alpha bits, those already keep black apart from 0.
    const Case cases[] = {
        {"x555 white", pack_x555, layout_555, {255, 255, 255, 255}, 0x7FFF},
        {"x555 keyed opaque black", pack_x555_keyed, layout_555, opaque_black, 1},
        {"x555 keyed transparent", pack_x555_keyed, layout_555, clear_white, 0},
        {"565 sample", pack_565, layout_565, sample, (0x10u >> 3) << 11 | (0x80u >> 2) << 5 | 0x1F},
        {"565 keyed opaque black", pack_565_keyed, layout_565, opaque_black, 1},
        {"565 keyed transparent", pack_565_keyed, layout_565, clear_white, 0},
        {"1555 opaque black", pack_1555, layout_555, opaque_black, 0x8000},
        {"1555 ignores alpha", pack_1555, layout_555, clear_white, 0xFFFF},
        {"1555 keyed transparent", pack_1555_keyed, layout_555, clear_white, 0},
        {"1555 keyed opaque black", pack_1555_keyed, layout_555, opaque_black, 0x8000},
        {"4444 sample", pack_4444, layout_4444, sample, 0xF18F},
        {"4444 alpha sample", pack_4444_alpha, layout_4444, sample, 0x018F},
        {"4444 keyed transparent", pack_4444_keyed, layout_4444, sample, 0},
        {"4444 keyed opaque black", pack_4444_keyed, layout_4444, opaque_black, 0xF000},
        {"rgb 565 layout", pack_rgb, layout_565, sample, (0x10u >> 3) << 11 | (0x80u >> 2) << 5 | 0x1F},
        {"rgb 655 layout", pack_rgb, layout_655, {8, 8, 8, 255}, (8u >> 2) << 10 | 1u << 5 | 1},
        {"rgb keyed opaque black", pack_rgb_keyed, layout_1_rgb, opaque_black, 1u << 1},
        {"rgb keyed transparent", pack_rgb_keyed, layout_1_rgb, clear_white, 0},
        {"rgb a1 black", pack_rgb_a1, layout_1_rgb, opaque_black, 1},
        {"rgb a1 keyed transparent", pack_rgb_a1_keyed, layout_1_rgb, clear_white, 0},
        {"rgb an black", pack_rgb_an, layout_a3, opaque_black, 7u << 13},
        {"rgb an keyed opaque black", pack_rgb_an_keyed, layout_a3, opaque_black, 7u << 13},
        {"rgb an alpha half", pack_rgb_an_alpha, layout_a3, {0, 0, 0, 0x80}, 4u << 13},
        {"rgb an alpha clear", pack_rgb_an_alpha, layout_a3, clear_white, 0x1FFF},
    };
    for (const Case& c : cases) {
        const sSurface s = surface_with(c.layout);
        EXPECT_EQ(c.pack(&s, c.colour), c.pixel) << c.name;
    }
}

TEST(PixelFormat, UnpackTable) {
    struct Case {
        const char* name;
        UnpackPixel unpack;
        ChannelLayout layout;
        uint32_t pixel;
        sColour colour;
    };
    // Colour bits return to the top of the byte with zeros below, so a full 5-bit blue reads as
    // 0xF8, not 0xFF. Four-bit alpha is repeated instead: 0xA becomes 0xAA. Three-bit alpha 4
    // becomes 0x80. The keyed x555 case has a bit above the 16 set, which must not make the pixel
    // count as non-zero.
    const Case cases[] = {
        {"x555 blue", unpack_x555, layout_555, 0x001F, {0xF8, 0, 0, 255}},
        {"x555 keyed zero", unpack_x555_keyed, layout_555, 0x10000, {0, 0, 0, 0}},
        {"565 green", unpack_565, layout_565, 0x07E0, {0, 0xFC, 0, 255}},
        {"565 keyed zero", unpack_565_keyed, layout_565, 0, {0, 0, 0, 0}},
        {"1555 blue without bit 15", unpack_1555, layout_555, 0x001F, {0xF8, 0, 0, 255}},
        {"1555 keyed without bit 15", unpack_1555_keyed, layout_555, 0x7FFF, {0, 0, 0, 0}},
        {"1555 keyed red", unpack_1555_keyed, layout_555, 0xFC00, {0, 0, 0xF8, 255}},
        {"4444", unpack_4444, layout_4444, 0x0F18, {0x80, 0x10, 0xF0, 255}},
        {"4444 keyed no alpha", unpack_4444_keyed, layout_4444, 0x0FFF, {0, 0, 0, 0}},
        {"4444 alpha", unpack_4444_alpha, layout_4444, 0xA000, {0, 0, 0, 0xAA}},
        {"rgb 565 layout", unpack_rgb, layout_565, 0xF800, {0, 0, 0xF8, 255}},
        {"rgb keyed zero", unpack_rgb_keyed, layout_565, 0, {0, 0, 0, 0}},
        {"rgb a1 keyed clear bit", unpack_rgb_a1_keyed, layout_1_rgb, 0xFFFE, {0, 0, 0, 0}},
        {"rgb a1 keyed set bit", unpack_rgb_a1_keyed, layout_1_rgb, 0x0003, {0x08, 0, 0, 255}},
        {"rgb an keyed no alpha", unpack_rgb_an_keyed, layout_a3, 0x1FFF, {0, 0, 0, 0}},
        {"rgb an alpha", unpack_rgb_an_alpha, layout_a3, 0x8000 | 0x0F00, {0, 0, 0x78, 0x80}},
    };
    for (const Case& c : cases) {
        const sSurface s = surface_with(c.layout);
        // Filled with values that no case expects, so a channel the converter fails to write shows
        // up in the comparison.
        sColour out = {1, 2, 3, 4};
        c.unpack(&s, c.pixel, &out);
        EXPECT_EQ(std::memcmp(&out, &c.colour, sizeof out), 0)
            << c.name << ": " << int{out.blue} << " " << int{out.green} << " " << int{out.red} << " "
            << int{out.alpha};
    }
}

TEST(PixelFormat, IndexedConvertersUseTheSurfacePalette) {
    std::vector<sColour> entries(PALETTE_SIZE, sColour{0, 0, 0, 0});
    // Colours here are in the order blue, green, red, and the fourth byte of a palette entry holds
    // flags. Entries left at zero, such as entry 0, carry no flags.
    entries[7] = {10, 20, 30, 3};
    entries[9] = {200, 200, 200, 3};
    sPalette palette = {PALETTE_SIZE, entries.data(), nullptr, nullptr, nullptr};
    sSurface s{};
    s.format.format = 0x48;
    s.palette = &palette;

    sColour out;
    unpack_index(&s, 7, &out);
    EXPECT_EQ(out.red, 30);
    unpack_index(&s, 300, &out);  // beyond the palette: nothing is read
    EXPECT_EQ(out.alpha, 0);
    unpack_index_keyed(&s, 0, &out);
    EXPECT_EQ(out.alpha, 0);
    // No entry equals this colour, so the nearest one is chosen: entry 9 differs by at most 2 in
    // each channel. The keyed version looks at alpha first and gives index 0 for a transparent
    // colour.
    EXPECT_EQ(pack_index(&s, {198, 201, 199, 255}), 9u);
    EXPECT_EQ(pack_index_keyed(&s, {198, 201, 199, 0}), 0u);
}

TEST(PixelFormat, BindChoosesTheTableRow) {
    struct Case {
        const char* name;
        uint32_t format;
        ChannelLayout layout;
        uint16_t flags;
        int result;
        PackPixel pack;
        int accessor_row;
    };
    // The choice rests on format, channel layout and surface flags together. Format 0x10 alone
    // isn't enough: 5-5-5 and 5-6-5 have converters of their own, while 6-5-5 takes the generic
    // ones. Where no row fits, the result is 0 and both the converter and the row accessors must
    // stay null.
    const Case cases[] = {
        {"x555", 0x10, layout_555, 0, 1, pack_x555, 0},
        {"565", 0x10, layout_565, SURFACE_KEYED, 1, pack_565_keyed, 0},
        {"6-5-5 is generic", 0x10, layout_655, 0, 1, pack_rgb, 0},
        {"4444 alpha", 0x210, layout_4444, SURFACE_ALPHA, 1, pack_4444_alpha, 0},
        {"3-bit alpha is generic", 0x210, layout_a3, SURFACE_ALPHA, 1, pack_rgb_an_alpha, 0},
        {"one alpha bit keyed", 0x110, layout_1_rgb, SURFACE_KEYED, 1, pack_rgb_a1_keyed, 0},
        {"8-bit palette", 0x48, {}, 0, 1, pack_index, 4},
        {"4-bit palette fits no row", 0x44, {}, 0, 0, nullptr, -1},
        {"32 bits fit no row", 0x20, {24, 8, 16, 8, 8, 8, 0, 8}, 0, 0, nullptr, -1},
        {"keyed and alpha at once", 0x10, layout_565, SURFACE_KEYED | SURFACE_ALPHA, 0, nullptr, -1},
    };
    for (const Case& c : cases) {
        sSurface s{};
        s.flags = c.flags;
        s.format.format = c.format;
        s.format.layout = c.layout;
        EXPECT_EQ(bind_pixel_format(&s), c.result) << c.name;
        EXPECT_EQ(s.format.pack, c.pack) << c.name;
        // The 16-bit formats share accessor row 0, and the 8-bit palette uses row 4. A row of -1
        // in the case means that none may be bound.
        if (c.accessor_row >= 0)
            EXPECT_EQ(s.format.rows, &row_accessor_table[c.accessor_row]) << c.name;
        else
            EXPECT_EQ(s.format.rows, nullptr) << c.name;
    }
}

// A lock over a plain byte buffer, as a driver would fill it.
struct MemoryLock {
    // Owns the memory that lock.pixels points into. Resizing it after construction could move the
    // bytes and leave the lock pointing at freed memory.
    std::vector<uint8_t> bytes;
    sSurfaceLock lock{};
    // An empty fill gives a zeroed buffer of pitch * rows bytes. Otherwise the fill is the buffer,
    // and its size has to agree with pitch and rows, as no check is made.
    MemoryLock(sSurface* surface, int pitch, int rows, std::vector<uint8_t> fill = {})
        : bytes(fill.empty() ? std::vector<uint8_t>(static_cast<size_t>(pitch * rows)) : std::move(fill)) {
        lock.pixels = bytes.data();
        lock.pitch = pitch;
        lock.surface = surface;
    }
};

TEST(PixelFormat, SubBytePixelsKeepTheirNeighbours) {
    struct Case {
        const char* name;
        PutIndexRow put;
        GetIndexRow get;
        int x;
        std::vector<uint8_t> indices;
        std::vector<uint8_t> before, after;  // the row's bytes
    };
    // Pixels fill a byte from its low bits upwards. For 2 bits at x 1, index 3 goes to bits 2 and
    // 3 (0x0C) and index 2 to bits 4 and 5 (0x20), giving 0x2C. For 4 bits at x 1, 0xA takes the
    // high half of the first byte and 0x5 the low half of the next, so 0x33 0x33 becomes 0xA3
    // 0x35.
    const Case cases[] = {
        {"1 bit", put_index_row_1, get_index_row_1, 3, {1, 1}, {0x81, 0x00}, {0x99, 0x00}},
        {"1 bit into the next byte", put_index_row_1, get_index_row_1, 7, {0, 1}, {0xFF, 0x00}, {0x7F, 0x01}},
        {"2 bits", put_index_row_2, get_index_row_2, 1, {3, 2}, {0x00, 0xFF}, {0x2C, 0xFF}},
        {"4 bits odd start", put_index_row_4, get_index_row_4, 1, {0xA, 0x5}, {0x33, 0x33}, {0xA3, 0x35}},
        {"8 bits", put_index_row_8, get_index_row_8, 1, {7, 8}, {1, 2, 3}, {1, 7, 8}},
    };
    for (const Case& c : cases) {
        // Index rows are stored as they are, with no colour conversion, so these accessors get a
        // lock without a surface.
        MemoryLock m(nullptr, static_cast<int>(c.before.size()), 1, c.before);
        c.put(&m.lock, c.x, 0, static_cast<int>(c.indices.size()), c.indices.data());
        EXPECT_EQ(std::vector<uint8_t>(m.bytes.begin(), m.bytes.begin() + static_cast<long>(c.after.size())),
                  c.after)
            << c.name;
        // The 0xEE fill is no index used in the cases, so the comparison also shows that each
        // element was written.
        std::vector<uint8_t> back(c.indices.size(), 0xEE);
        c.get(&m.lock, c.x, 0, static_cast<int>(back.size()), back.data());
        EXPECT_EQ(back, c.indices) << c.name;
    }
}

TEST(PixelFormat, SixteenBitRowsConvertThroughTheSurface) {
    std::vector<sColour> entries(PALETTE_SIZE, sColour{0, 0, 0, 0});
    entries[5] = {0, 0, 248, 3};  // pure red, flagged
    sPalette palette = {PALETTE_SIZE, entries.data(), nullptr, nullptr, nullptr};
    sSurface s = surface_with(layout_565);
    s.flags = SURFACE_KEYED;
    s.palette = &palette;
    // Binding has to come before the lock is filled, because it chooses the accessors that are
    // copied into the lock below.
    ASSERT_EQ(bind_pixel_format(&s), 1);

    MemoryLock m(&s, 8, 2);  // 4 pixels a row
    const sColour row[3] = {opaque_black, clear_white, {0, 0, 255, 255}};
    m.lock.rows = *s.format.rows;
    // Writes three pixels from x 1 in row 1. That row starts at byte 8, one pitch in, and its
    // first pixel must keep its zero.
    m.lock.rows.put_rgba_row(&m.lock, 1, 1, 3, row);
    uint16_t pixels[4];
    std::memcpy(pixels, m.bytes.data() + 8, sizeof pixels);
    EXPECT_EQ(pixels[0], 0);       // untouched
    EXPECT_EQ(pixels[1], 1);       // opaque black is never the transparent 0
    EXPECT_EQ(pixels[2], 0);       // transparent
    EXPECT_EQ(pixels[3], 0xF800);

    sColour back[3];
    // Pixel value 1 isn't 0, so the black written above reads back as opaque. Only the exact value
    // 0 is transparent.
    m.lock.rows.get_rgba_row(&m.lock, 1, 1, 3, back);
    EXPECT_EQ(back[0].alpha, 255);
    EXPECT_EQ(back[1].alpha, 0);
    EXPECT_EQ(back[2].red, 0xF8);

    uint8_t indices[3] = {9, 9, 9};
    // Reading indices goes through colour: 0xF800 unpacks to red 0xF8, which is 248 and matches
    // entry 5 exactly.
    m.lock.rows.get_index_row(&m.lock, 1, 1, 3, indices);
    EXPECT_EQ(indices[1], 0);  // transparent pixels read as index 0
    EXPECT_EQ(indices[2], 5);

    const uint8_t put[2] = {5, 0};
    // The other direction looks each index up in the palette and packs the colour found. Entry 5
    // has flags, so it counts as opaque and gives 0xF800.
    m.lock.rows.put_index_row(&m.lock, 0, 0, 2, put);
    std::memcpy(pixels, m.bytes.data(), sizeof pixels);
    EXPECT_EQ(pixels[0], 0xF800);
    EXPECT_EQ(pixels[1], 0);  // entry 0 carries flag byte 0: transparent
}

}  // namespace
