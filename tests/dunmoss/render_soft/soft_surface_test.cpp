// The software renderer's surfaces and render state: the converters of both
// layouts, stores and their levels, lock checks that hold for every caller,
// row functions, the screen lock, texture selection, render flags and
// translucency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "dunmoss/render_soft/soft_local.h"
#include "dunmoss/scene/graphics_setup.h"
#include "platform/display.h"
#include "platform/window.h"
#include "support/files.h"
#include "support/soft_screen.h"
#include "support/graphics.h"
#include "tools/imagekit/bytes.h"
#include "tools/imagekit/pcx_write.h"

// The renderer under test is the program's driver.
void register_program_drivers() { soft_register_driver(); }

namespace {

using test_graphics::lock_of;

// The size is used twice, for the window opened in SetUp and for the graphics set up inside it, so
// the two agree.
constexpr int W = 64, H = 48;
constexpr uint16_t PLAIN = 0, KEYED = SURFACE_KEYED, TEXTURE = SURFACE_TEXTURE;

// Everything but the flags stays zero, with no size and no store. The converter tests can
// therefore run without a window or a driver, and their results rest on the flags and the colour
// or pixel alone.
sSurface kind(uint16_t flags) {
    sSurface s{};
    s.flags = flags;
    return s;
}

// Plain, keyed and texture surfaces give the top bit of 555, or bit 5 of 565, different meanings,
// so one colour can pack to several pixel values. The table covers each kind in both layouts.
TEST(SoftConverters, PackEachKindInEachLayout) {
    struct Case {
        bool five_five_five;
        uint16_t flags;
        sColour colour;  // blue, green, red, alpha
        uint32_t pixel;
    };
    // Worked case for 555: blue 0x08, green 0x10 and red 0x18 shift right by three to 1, 2 and 3,
    // and 0x8000 + (3 << 10) + (2 << 5) + 1 is 0x8C41. For 565, green keeps six bits: 0x04 >> 2 is
    // 1, red 0x10 >> 3 is 2, giving (2 << 11) + (1 << 5) + 1 = 0x1021.
    const Case cases[] = {
        {true, PLAIN, {0, 0, 0, 255}, 0x8000},
        {true, PLAIN, {255, 255, 255, 0}, 0xFFFF},
        {true, KEYED, {0, 0, 0, 255}, 0x8000},  // opaque black is never 0
        {true, KEYED, {255, 255, 255, 0}, 0},
        {true, TEXTURE, {255, 0, 0, 0}, 0x001F},  // transparent texel: bit 15 clear
        {true, TEXTURE, {255, 0, 0, 128}, 0x801F},
        {true, TEXTURE | KEYED, {255, 255, 255, 0}, 0x7FFF},  // texture wins
        {true, PLAIN, {0x08, 0x10, 0x18, 255}, 0x8C41},
        {false, PLAIN, {0, 0, 0, 255}, 0},
        {false, PLAIN, {0x08, 0x04, 0x10, 255}, 0x1021},
        {false, PLAIN, {0, 0xFC, 0, 255}, 0x07E0},
        {false, KEYED, {0, 0, 0, 255}, 0x20},  // opaque black is never 0
        {false, KEYED, {0, 3, 0, 255}, 0x20},
        {false, KEYED, {9, 9, 9, 0}, 0},
        {false, KEYED, {255, 255, 255, 255}, 0xFFFF},
        // Texels keep five bits of green; bit 5 is the transparency bit.
        {false, TEXTURE, {0, 0xFC, 0, 255}, 0x07E0},
        {false, TEXTURE, {0, 0xFC, 0, 0}, 0x07C0},
        {false, TEXTURE, {255, 255, 255, 0}, 0xFFDF},
        {false, TEXTURE, {0, 0, 0, 255}, 0x0020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.five_five_five ? "555 " : "565 ") << c.flags << " "
                                        << std::hex << c.pixel);
        const sSurface s = kind(c.flags);
        EXPECT_EQ(c.five_five_five ? swr_pack_555(&s, c.colour) : swr_pack_565(&s, c.colour), c.pixel);
    }
}

// Unpacking is not an exact inverse of packing: the channels have lost their low bits, and alpha
// comes back as 0 or 255, so the texel packed from alpha 128 reads as 255.
TEST(SoftConverters, UnpackEachKindInEachLayout) {
    struct Case {
        bool five_five_five;
        uint16_t flags;
        uint32_t pixel;
        sColour colour;
    };
    // The expected channels match five bits widened by repeating their top bits below: 31 gives
    // 248 + 7 = 255 and 1 gives 8. Green in 565 is widened from six bits with the lowest one
    // cleared, so full green is 62, which gives 248 + 3 = 251.
    const Case cases[] = {
        {true, PLAIN, 0x7FFF, {255, 255, 255, 255}},
        {true, PLAIN, 0x0421, {8, 8, 8, 255}},
        {true, PLAIN, 0x0000, {0, 0, 0, 255}},
        {true, KEYED, 0x0000, {0, 0, 0, 0}},
        {true, KEYED, 0x8000, {0, 0, 0, 255}},
        {true, TEXTURE, 0x001F, {255, 0, 0, 0}},
        {true, TEXTURE, 0x801F, {255, 0, 0, 255}},
        {false, PLAIN, 0xFFFF, {255, 251, 255, 255}},  // green from its top five bits
        {false, PLAIN, 0x07E0, {0, 251, 0, 255}},
        {false, PLAIN, 0x0821, {8, 0, 8, 255}},  // the lowest green bit reads as 0
        {false, KEYED, 0x0000, {0, 0, 0, 0}},
        {false, KEYED, 0x0020, {0, 0, 0, 255}},
        {false, TEXTURE, 0x0020, {0, 0, 0, 255}},
        {false, TEXTURE, 0xFFDF, {255, 251, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.five_five_five ? "555 " : "565 ") << c.flags << " "
                                        << std::hex << c.pixel);
        const sSurface s = kind(c.flags);
        // The four starting values occur in none of the expected colours, so a channel the
        // converter fails to write makes the case fail.
        sColour out{1, 2, 3, 4};
        if (c.five_five_five)
            swr_unpack_555(&s, c.pixel, &out);
        else
            swr_unpack_565(&s, c.pixel, &out);
        EXPECT_EQ(out.blue, c.colour.blue);
        EXPECT_EQ(out.green, c.colour.green);
        EXPECT_EQ(out.red, c.colour.red);
        EXPECT_EQ(out.alpha, c.colour.alpha);
    }
}

// A driver set up in a window, in the layout of the test's choice.
class SoftSurface : public ::testing::Test {
protected:
    static void SetUpTestSuite() { soft_screen::go_headless(); }
    void SetUp() override {
        window = soft_screen::open_window("surfaces", W, H);
        ASSERT_NE(window, nullptr);
        set_up(PlatPixelLayout::rgb565);
    }
    // The layout is chosen before the graphics are set up, because the set-up decides which
    // converters new surfaces get. A test may call this again for another layout, but has to call
    // tidyup_graphics first.
    void set_up(PlatPixelLayout layout) {
        plat_display_set_layout(layout);
        ASSERT_EQ(soft_screen::set_up(W, H), 1);
    }
    // The graphics were set up inside the window, so they are taken down before it is destroyed.
    void TearDown() override {
        tidyup_graphics();
        plat_destroy_window(window);
    }
    // Every pixel of level 0, read straight from the store.
    static std::vector<uint16_t> pixels_of(sSurface* s) {
        // The zeros for position and size are placeholders: with LOCK_WHOLE_LEVEL the lock fills
        // in the real width and height, which the loop then uses. The tests release their own
        // locks before calling this, since a lock on the whole level overlaps any other on it.
        sSurfaceLock lock = lock_of(LOCK_READ | LOCK_WHOLE_LEVEL, 0, 0, 0, 0, 0);
        EXPECT_EQ(graphics_ops.lock_surface_store(s, &lock), 1);
        std::vector<uint16_t> out;
        // The pitch counts bytes, not pixels, so the row address is worked out on the byte pointer
        // before the cast to 16-bit pixels. Copying just lock.width pixels of a row keeps any
        // padding out of the result.
        for (int y = 0; y < lock.height; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(lock.pixels + y * lock.pitch);
            out.insert(out.end(), row, row + lock.width);
        }
        graphics_ops.unlock_surface_store(&lock);
        return out;
    }
    PlatWindow* window = nullptr;
};

// The level argument counts the levels beyond level 0. With 15 there are sixteen, the last of them
// 32768 >> 15 = 1 pixel wide; with 16 there would be seventeen, and creation fails.
TEST_F(SoftSurface, StoresHoldUpToSixteenLevelsEachOfItsOwnSize) {
    sSurface* deepest = create_surface(SURFACE_TEXTURE, 32768, 2, 15, 0, nullptr, nullptr);
    EXPECT_NE(deepest, nullptr);
    EXPECT_EQ(create_surface(SURFACE_TEXTURE, 65535, 2, 16, 0, nullptr, nullptr), nullptr);

    sSurface* texture = create_surface(SURFACE_TEXTURE, 16, 8, 2, 0, nullptr, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format.format, 16u);
    // SetUp chose the 565 layout, so the surface has to carry the 565 converter.
    EXPECT_EQ(texture->format.pack, swr_pack_565);
    struct Level {
        int level, width, height, pitch;
    };
    // Each level halves the one before it, and the pitch is two bytes per pixel without padding:
    // 16 pixels make 32 bytes, 8 make 16 and 4 make 8.
    for (const Level l : {Level{0, 16, 8, 32}, Level{1, 8, 4, 16}, Level{2, 4, 2, 8}}) {
        SCOPED_TRACE(l.level);
        // The rectangle at 5, 5 of 99 x 99 fits in none of the levels. The lock succeeds because
        // LOCK_WHOLE_LEVEL replaces it with the level's own area, as the checks of width and
        // height confirm.
        sSurfaceLock lock = lock_of(LOCK_WRITE | LOCK_WHOLE_LEVEL, l.level, 5, 5, 99, 99);
        ASSERT_EQ(graphics_ops.lock_surface_store(texture, &lock), 1);
        EXPECT_EQ(lock.width, l.width);
        EXPECT_EQ(lock.height, l.height);
        EXPECT_EQ(lock.pitch, l.pitch);
        EXPECT_EQ(lock.flags & LOCK_NOT_HELD, 0u);
        EXPECT_EQ(lock.surface, texture);
        // Writing the whole level stays inside its block (checked by the sanitizer).
        std::vector<sColour> row(l.width, sColour{1, 2, 3, 255});
        for (int y = 0; y < lock.height; ++y) lock.rows.put_rgba_row(&lock, 0, y, l.width, row.data());
        graphics_ops.unlock_surface_store(&lock);
        // Unlocking marks the caller's own record, so LOCK_NOT_HELD in it tells whether the lock
        // still stands.
        EXPECT_NE(lock.flags & LOCK_NOT_HELD, 0u);
    }
}

// The largest block the block allocator asked its heap for while `run` ran.
size_t largest_heap_request = 0;
// Keeps the size of the largest single request, not a total, and passes the request on to malloc.
// That is why std::free is the matching release function in largest_allocation.
void* recording_heap(size_t size) {
    largest_heap_request = std::max(largest_heap_request, size);
    return std::malloc(size);
}

// The record is reset before the heap is installed, so requests from earlier calls do not count.
// The heap is in place just while run executes; a run that threw would leave it installed.
template <typename Run>
size_t largest_allocation(Run run) {
    largest_heap_request = 0;
    block_alloc_set_heap(recording_heap, std::free);
    run();
    block_alloc_set_heap(nullptr, nullptr);
    return largest_heap_request;
}

// The bound lies far from both outcomes: the smallest surface refused below would need over 256
// MiB, while the tables and headers of a small picture stay well under 4 MiB.
constexpr size_t FEW_MEGABYTES = size_t{4} << 20;

// Sizes are worked out in 64 bits: a 65535 x 32769 surface is over 4 GiB
// of 16-bit pixels, not the 64 KiB a 32-bit product leaves, and the store
// refuses it before allocating anything.
TEST_F(SoftSurface, SurfacesLargerThanAStoreHoldsAreRefused) {
    struct Size {
        int width, height, levels;
    };
    // The first size needs 65535 * 32769 * 2 = 4295032830 bytes, which cut to 32 bits leaves
    // 65534. The last, 16384 x 8193, is one row more than 256 MiB and would fit in 32 bits, so it
    // is refused for its size and not for wrapping.
    for (const Size size : {Size{65535, 32769, 0}, Size{65535, 65535, 0}, Size{65535, 65535, 15},
                            Size{16384, 8193, 0}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const size_t largest = largest_allocation([&] {
            EXPECT_EQ(create_surface(size.levels ? TEXTURE : PLAIN, size.width, size.height, size.levels, 0, nullptr,
                                     nullptr),
                      nullptr);
        });
        EXPECT_LT(largest, FEW_MEGABYTES);
    }
    // A side of 65535 is no reason for refusal in itself: at 2 pixels wide the surface needs just
    // 2 * 65535 * 2 = 262140 bytes.
    sSurface* tall = create_surface(PLAIN, 2, 65535, 0, 0, nullptr, nullptr);
    ASSERT_NE(tall, nullptr);
    sSurfaceLock lock = lock_of(LOCK_WRITE | LOCK_WHOLE_LEVEL, 0, 0, 0, 0, 0);
    ASSERT_EQ(graphics_ops.lock_surface_store(tall, &lock), 1);
    const std::vector<sColour> row(2, sColour{1, 2, 3, 255});
    lock.rows.put_rgba_row(&lock, 0, 65534, 2, row.data());  // the last row lies inside the block
    graphics_ops.unlock_surface_store(&lock);
    destroy_surface(tall);
}

// A SUR picture whose pixels lie in an image file is checked before any
// surface is made: a header naming 65535 x 32769 or 65535 x 65535 over a
// small image is refused without a large allocation or a write outside a
// block (the sanitizer watches).
TEST_F(SoftSurface, LinkedSurPicturesAreCheckedBeforeCreation) {
    const test_files::TempDir temp("soft_sur");
    ASSERT_EQ(fileio_setup(), 1);
    FilePath* path = fileio_new_path(temp.dir_name().c_str(), nullptr);
    ASSERT_NE(path, nullptr);
    // The linked picture is 16 x 16, so the 16 x 17 case below asks for a single row more than it
    // holds and the 16 x 16 case fits exactly.
    imagekit::IndexedPicture strip(16, 16);
    ASSERT_TRUE(imagekit::save_bytes((temp.path() / "strip.pcx").string(), imagekit::write_pcx(strip)));

    // Builds a SUR file that ends with its header, with no pixel data after it. The order of the
    // calls is the layout of the file, so a field added, dropped or resized shifts all that follow
    // it.
    const auto sur_file = [&](int width, int height, const char* linked) {
        imagekit::Bytes b = {'S', 'S', 'U', 'R', 'F', 'A', 'C', 'E'};
        imagekit::put_u16(b, 3);
        imagekit::put_zeros(b, 16);
        imagekit::put_u16(b, width);
        imagekit::put_u16(b, height);
        imagekit::put_u16(b, 0);  // no extra levels
        imagekit::put_u16(b, 1);
        imagekit::put_u16(b, 1);  // one tag
        imagekit::put_u32(b, 0);
        imagekit::put_zeros(b, 216);
        imagekit::put_u16(b, 0);
        imagekit::put_u32(b, 262);
        imagekit::put_u16(b, SUR_PIXEL_BGRA);
        imagekit::put_u16(b, 32);
        // The name field has a fixed 16 bytes, filled up with zeros. A longer name would make the
        // copy run past the end of the vector.
        imagekit::Bytes name(16, 0);
        std::copy(linked, linked + std::strlen(linked), name.begin());
        b.insert(b.end(), name.begin(), name.end());
        imagekit::put_u16(b, SUR_RAW);
        return b;
    };
    struct Case {
        int width, height;
        const char* linked;
        bool made;
    };
    const Case cases[] = {
        {65535, 32769, "strip.pcx", false},
        {65535, 65535, "strip.pcx", false},
        {65535, 32769, "", false},  // pixels in the file itself, which has none
        {16, 17, "strip.pcx", false},
        {16, 16, "strip.pcx", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " + c.linked);
        // The file is rewritten under the same name for each case, so the surface is made from the
        // header of the current case.
        ASSERT_TRUE(imagekit::save_bytes((temp.path() / "big.sur").string(), sur_file(c.width, c.height, c.linked)));
        sSurface* made = nullptr;
        // The result goes out through the captured variable, since largest_allocation returns the
        // size of the largest request instead.
        const size_t largest = largest_allocation([&] { made = create_SUR_surface(path, "big.sur", 0); });
        // The bound applies to the accepted picture too, which needs little memory at 16 x 16.
        EXPECT_LT(largest, FEW_MEGABYTES);
        EXPECT_EQ(made != nullptr, c.made);
        // This runs for the refused cases as well, where made is still null.
        free_SUR_surface(made);
    }
    // The path was made by the file system, so it is freed before the file system is tidied up.
    // The temporary directory goes last, when temp leaves its scope.
    fileio_free_path(path);
    fileio_tidyup();
}

// The driver's own callers (fills, texture selection, the screen lock) get
// the same checks as the engine's lock_surface.
TEST_F(SoftSurface, LocksOutsideTheSurfaceOrAlreadyHeldAreRefused) {
    // Level 0 is 16 x 8 and level 1 is 8 x 4; there is no level 2. The refused locks below are
    // measured against these sizes.
    sSurface* s = create_surface(SURFACE_TEXTURE, 16, 8, 1, 0, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    sSurfaceLock held = lock_of(LOCK_WRITE, 0, 0, 0, 4, 4);
    ASSERT_EQ(graphics_ops.lock_surface_store(s, &held), 1);
    // The rectangles miss by little: 13 + 4 reaches column 17 of 16, 5 + 4 reaches row 9 of 8, and
    // 5 rows are asked of the 4 in level 1. A level that does not exist is refused even with
    // LOCK_WHOLE_LEVEL, and so is asking to read and write in one lock.
    const sSurfaceLock refused[] = {
        lock_of(LOCK_WRITE, 0, -1, 0, 4, 4), lock_of(LOCK_WRITE, 0, 0, -1, 4, 4),
        lock_of(LOCK_WRITE, 0, 13, 0, 4, 4), lock_of(LOCK_WRITE, 0, 0, 5, 4, 4),
        lock_of(LOCK_WRITE, 0, 0, 0, -4, 4), lock_of(LOCK_WRITE, 1, 0, 0, 8, 5),
        lock_of(LOCK_WRITE, 2, 0, 0, 1, 1),  lock_of(LOCK_WRITE | LOCK_WHOLE_LEVEL, 2, 0, 0, 0, 0),
        lock_of(LOCK_READ | LOCK_WRITE, 0, 0, 0, 1, 1),
    };
    // The loop takes a copy, because a refused lock still writes to the record it was given and
    // the table is constant.
    for (sSurfaceLock lock : refused) {
        SCOPED_TRACE(testing::Message() << lock.mip_level << " " << lock.x << "," << lock.y << " "
                                        << lock.width << "x" << lock.height);
        // A refusal has to leave the record marked as not held and without a pixel pointer, so
        // that a caller who ignores the result cannot write through an old address.
        EXPECT_EQ(graphics_ops.lock_surface_store(s, &lock), 0);
        EXPECT_NE(lock.flags & LOCK_NOT_HELD, 0u);
        EXPECT_EQ(lock.pixels, nullptr);
    }
    // The same record again while it is held would be listed twice.
    EXPECT_EQ(graphics_ops.lock_surface_store(s, &held), 0);
    // Here the refusal must leave the record as it was, unlike a refusal of a fresh one. Marking
    // it as not held would lose a lock that is still in the surface's list.
    EXPECT_EQ(list_count(s->locks), 1);
    EXPECT_EQ(held.flags & LOCK_NOT_HELD, 0u);
    EXPECT_EQ(held.width, 4);
    // A lock the engine holds keeps others out of its area.
    sSurfaceLock engine = lock_of(LOCK_WRITE, 0, 8, 0, 8, 8);
    ASSERT_EQ(lock_surface(s, &engine), 1);
    // This rectangle covers both the lock held by the driver and the one held by the engine. The
    // fill is refused as a whole and does not paint the free columns 4 to 7 between them.
    const GfxRect across{0, 0, 16, 8};
    const sColour white{255, 255, 255, 255};
    graphics_ops.fill_surface_rect(s, 0, &across, &white);
    // Each lock is released through the interface that took it, and both are gone before pixels_of
    // locks the whole level.
    unlock_surface(&engine);
    graphics_ops.unlock_surface_store(&held);
    // The comparison with zeros also relies on a new surface starting out with all its pixels 0.
    EXPECT_EQ(pixels_of(s), std::vector<uint16_t>(16 * 8, 0));
    // A fill reaching outside the surface writes nothing.
    const GfxRect outside{8, 4, 9, 4};
    graphics_ops.fill_surface_rect(s, 0, &outside, &white);
    EXPECT_EQ(pixels_of(s), std::vector<uint16_t>(16 * 8, 0));
    const GfxRect inside{8, 4, 8, 4};
    graphics_ops.fill_surface_rect(s, 0, &inside, &white);
    // Index 127 is the pixel at 15, 7, the bottom right corner of the filled area, while index 0
    // lies outside it.
    EXPECT_EQ(pixels_of(s)[16 * 8 - 1], 0xFFFF);
    EXPECT_EQ(pixels_of(s)[0], 0);
}

// Row positions count from the corner of the locked rectangle, and rows are clipped to it on both
// sides. The lock is in the middle of the surface, so a stray write would land on a visible pixel
// and not outside the block.
TEST_F(SoftSurface, RowsNeverWriteOutsideTheirRectangle) {
    sSurface* s = create_surface(0, 16, 8, 0, 0, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    sSurfaceLock lock = lock_of(LOCK_WRITE, 0, 2, 2, 4, 4);
    ASSERT_EQ(graphics_ops.lock_surface_store(s, &lock), 1);
    // The ten colours match the count passed below, so the source is long enough even for the
    // parts that are clipped away.
    std::vector<sColour> row(10, sColour{255, 255, 255, 255});
    lock.rows.put_rgba_row(&lock, -2, 0, 10, row.data());
    lock.rows.put_rgba_row(&lock, 3, 1, 10, row.data());
    lock.rows.put_rgba_row(&lock, 0, 4, 10, row.data());
    lock.rows.put_rgba_row(&lock, 0, -1, 10, row.data());
    graphics_ops.unlock_surface_store(&lock);
    std::vector<uint16_t> expected(16 * 8, 0);
    // The row at -2 covers columns -2 to 7 of the lock and keeps 0 to 3, which are surface columns
    // 2 to 5 of row 2. The row at 3, 1 keeps one pixel, surface 5, 3. Rows 4 and -1 lie outside
    // the four locked rows and leave nothing.
    for (int x = 2; x < 6; ++x) expected[2 * 16 + x] = 0xFFFF;
    expected[3 * 16 + 5] = 0xFFFF;
    EXPECT_EQ(pixels_of(s), expected);
}

// Index rows go through the palette; reading finds the first entry equal in
// all four bytes, and leaves the byte alone when there is none.
TEST_F(SoftSurface, IndexRowsMatchPaletteEntriesExactly) {
    struct Case {
        PlatPixelLayout layout;
        uint8_t read[3];  // entries 30 (black), 245 (white), 35 (blue)
    };
    // Black and white occur earlier in the palette than the entries written, so 30 reads back as
    // 10, and 245 as 29 in 555. In 565, white unpacks with green 251, which equals no entry, so
    // the filler 0x77 remains.
    const Case cases[] = {
        {PlatPixelLayout::rgb555, {10, 29, 35}},
        {PlatPixelLayout::rgb565, {10, 0x77, 35}},  // white reads back with green 251
    };
    for (const Case& c : cases) {
        // SetUp has already set up the graphics in 565, so they are taken down before each case,
        // the first included. The window stays open throughout.
        tidyup_graphics();
        set_up(c.layout);
        sSurface* s = create_surface(0, 4, 1, 0, 0, nullptr, nullptr);
        ASSERT_NE(s, nullptr);
        sSurfaceLock lock = lock_of(LOCK_WRITE | LOCK_WHOLE_LEVEL, 0, 0, 0, 0, 0);
        ASSERT_EQ(graphics_ops.lock_surface_store(s, &lock), 1);
        const uint8_t written[3] = {30, 245, 35};
        lock.rows.put_index_row(&lock, 0, 0, 3, written);
        uint8_t read[3] = {0x77, 0x77, 0x77};
        // The lock was taken for writing, and the row can be read back through it without a second
        // lock.
        lock.rows.get_index_row(&lock, 0, 0, 3, read);
        graphics_ops.unlock_surface_store(&lock);
        EXPECT_EQ(read[0], c.read[0]);
        EXPECT_EQ(read[1], c.read[1]);
        EXPECT_EQ(read[2], c.read[2]);
    }
}

// The two locks do not overlap, so both can be held at once, and destroying the store has to go
// through the whole list rather than end just one.
TEST_F(SoftSurface, DestroyingAStoreEndsItsLocks) {
    sSurface* s = create_surface(0, 8, 8, 0, 0, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    sSurfaceLock a = lock_of(LOCK_READ, 0, 0, 0, 2, 2), b = lock_of(LOCK_WRITE, 0, 4, 4, 2, 2);
    ASSERT_EQ(graphics_ops.lock_surface_store(s, &a), 1);
    ASSERT_EQ(graphics_ops.lock_surface_store(s, &b), 1);
    // This destroys the store and not the surface, so s can still be examined afterwards.
    graphics_ops.destroy_surface_store(s);
    EXPECT_EQ(s->store, nullptr);
    EXPECT_EQ(list_count(s->locks), 0);
    for (const sSurfaceLock* l : {&a, &b}) {
        EXPECT_NE(l->flags & LOCK_NOT_HELD, 0u);
        EXPECT_EQ(l->surface, nullptr);
        EXPECT_EQ(l->pixels, nullptr);
    }
    // The surface has no store any more, so a new lock is refused even though the record was
    // properly released.
    EXPECT_EQ(graphics_ops.lock_surface_store(s, &a), 0);
}

// Setting a render state returns the value it had before. State 1 is the scene type, where the
// value 2 is SCENE_3D, as the second call shows by returning it.
TEST_F(SoftSurface, EnteringThreeDLocksTheRenderTargetOnce) {
    sSurface* screen = swr_kept.render_target;
    set_draw_mode(SCENE_NONE);
    EXPECT_EQ(graphics_ops.set_render_state(1, 2), SCENE_NONE);
    // Entering 3D again while already in it must not take a second lock, so the list still has one
    // entry.
    EXPECT_EQ(graphics_ops.set_render_state(1, 2), SCENE_3D);
    EXPECT_TRUE(swr_state.screen_locked);
    EXPECT_EQ(list_count(screen->locks), 1);
    // A state other than the scene type leaves the scene, and with it the screen lock, untouched.
    EXPECT_EQ(graphics_ops.set_render_state(4, 9), 4);
    EXPECT_EQ(swr_state.scene_type, SCENE_3D);
    EXPECT_EQ(graphics_ops.set_render_state(1, 1), SCENE_3D);
    EXPECT_FALSE(swr_state.screen_locked);
    EXPECT_EQ(list_count(screen->locks), 0);
    // Leaving 2D for none keeps a lock taken on demand.
    ASSERT_EQ(swr_lock_screen(), 1);
    // Value 3 leaves the lock alone, while value 1 released it above, so releasing depends on the
    // scene being left and not on every change of state.
    graphics_ops.set_render_state(1, 3);
    EXPECT_TRUE(swr_state.screen_locked);
    // Switching the render target releases it.
    EXPECT_EQ(graphics_ops.set_render_target(screen), screen);
    EXPECT_FALSE(swr_state.screen_locked);
}

// Selecting a texture works out in advance what the drawers need from the chosen level. One 32 x
// 16 texture with three further levels goes through all cases, so state left over from one case
// would show up in the next.
TEST_F(SoftSurface, SetTextureComputesTheLevelState) {
    sSurface* t = create_surface(SURFACE_TEXTURE | SURFACE_KEYED, 32, 16, 3, 0, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    t->flags |= SURFACE_RESIDENT | SURFACE_CHANGED;
    // The counter gets an unusual value so that the last_frame_used check below can tell a fresh
    // stamp from a leftover one.
    graphics_state.frame_counter = 77;
    struct Case {
        int32_t render_flags;
        int32_t mipmap_mode, filter_mode;
        int asked_level;
        bool selected;
        int level, width, height, log2_width;
        bool keyed, smoothing, tint;
    };
    // Flag 0x0020 turns texturing on. Filter mode 1 leaves smoothing off, while 2 and 3 turn it
    // on. The surface is keyed throughout, yet the state is keyed only in the case with flags
    // 0x0460. At level 2 the size is 32 >> 2 = 8 by 16 >> 2 = 4, and the log2 of the width is 3.
    const Case cases[] = {
        {0x0000, 4, 1, 1, false, 0, 0, 0, 0, false, false, false},  // no texturing
        {0x0020, 0, 1, 2, true, 0, 32, 16, 5, false, false, false},  // no mip-mapping: level 0
        {0x0460, 4, 2, 2, true, 2, 8, 4, 3, true, true, true},
        {0x0020, 8, 3, 3, true, 3, 4, 2, 2, false, true, false},
        {0x0020, 8, 1, 4, false, 0, 0, 0, 0, false, false, false},  // no such level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.render_flags << " level " << c.asked_level);
        graphics_ops.set_render_flags(c.render_flags);
        swr_kept.mipmap_mode = c.mipmap_mode;
        swr_kept.filter_mode = c.filter_mode;
        // The result is 1 whether or not a texture ends up selected, so current_texture is what
        // tells the two apart.
        EXPECT_EQ(graphics_ops.set_texture(t, c.asked_level), 1);
        EXPECT_EQ(swr_kept.current_texture, c.selected ? t : nullptr);
        // With no texture selected there is no level state to compare.
        if (!c.selected) continue;
        const SwrTexture& state = swr_state.texture;
        EXPECT_EQ(state.level, c.level);
        EXPECT_EQ(state.width, c.width);
        EXPECT_EQ(state.height, c.height);
        EXPECT_EQ(state.width_f, static_cast<float>(c.width));
        // The sides are powers of two, so a mask of side minus one wraps a coordinate: at width 8
        // the mask is 7, and column 9 becomes 1.
        EXPECT_EQ(state.mask_u, static_cast<uint32_t>(c.width - 1));
        EXPECT_EQ(state.mask_v, static_cast<uint32_t>(c.height - 1));
        EXPECT_EQ(state.log2_width, c.log2_width);
        // This is minus the number of texels in the level: at 8 x 4 it is -(4 << 3) = -32.
        EXPECT_EQ(state.negative_texels, -(c.height << c.log2_width));
        EXPECT_EQ(state.keyed, c.keyed);
        EXPECT_EQ(state.smoothing, c.smoothing);
        EXPECT_EQ(state.tint, c.tint);
        EXPECT_NE(state.texels, nullptr);
        EXPECT_EQ(list_count(t->locks), 0);  // the texture lock is never outstanding
        EXPECT_EQ(t->last_frame_used, 77u);
        EXPECT_EQ(t->flags & SURFACE_CHANGED, 0);
    }
    graphics_ops.set_render_flags(0x20);
    // The texture is selected when it is destroyed, so the selection has to be cleared with it;
    // otherwise current_texture would point to a freed surface.
    ASSERT_EQ(graphics_ops.set_texture(t, 0), 1);
    destroy_surface(t);
    EXPECT_EQ(swr_kept.current_texture, nullptr);
}

TEST_F(SoftSurface, TranslucencyFollowsTheRenderFlagsAndTheMode) {
    struct Case {
        int32_t render_flags;
        int32_t mode;
        SwrTranslucency expected;
    };
    // Flag 0x0080 is needed for any translucency, and 0x8000 alone gives none. Modes 1 to 3
    // average, but with 0x8000 added mode 3 becomes additive. Modes 0 and -1 turn it off, and so
    // does mode 4 in the case shown.
    const Case cases[] = {
        {0x0000, 1, SwrTranslucency::off},     {0x8000, 3, SwrTranslucency::off},
        {0x0080, -1, SwrTranslucency::off},    {0x0080, 0, SwrTranslucency::off},
        {0x0080, 1, SwrTranslucency::average}, {0x0080, 2, SwrTranslucency::average},
        {0x0080, 3, SwrTranslucency::average}, {0x8080, 3, SwrTranslucency::additive},
        {0x8080, 4, SwrTranslucency::off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.render_flags << " mode " << c.mode);
        graphics_ops.set_render_flags(c.render_flags);
        graphics_state.translucency_mode = c.mode;
        // This is set again in each round because set_translucency clears it when translucency is
        // on. Without that, the last case would find it already false.
        swr_state.texture.keyed = true;
        graphics_ops.set_translucency();
        EXPECT_EQ(swr_state.translucency, c.expected);
        EXPECT_EQ(swr_state.texture.keyed, c.expected == SwrTranslucency::off);
    }
}

TEST_F(SoftSurface, RenderFlagsAndTextureModes) {
    graphics_ops.set_render_flags(0x0021);
    // The result tells whether the flags were set before, as 1 or 0: 0x0021 contains 0x0020, so it
    // is 1, and clearing that bit leaves 0x0001.
    EXPECT_EQ(graphics_ops.change_render_flags(0x0020, 0), 1);
    EXPECT_EQ(swr_kept.render_flags, 0x0001);
    EXPECT_EQ(graphics_ops.change_render_flags(0x0030, 2), 0);  // any non-zero is on
    EXPECT_EQ(swr_kept.render_flags, 0x0031);
    EXPECT_EQ(graphics_ops.change_render_flags(0x0011, 1), 1);
    EXPECT_EQ(swr_kept.render_flags, 0x0031);
    // Unlike change_render_flags, this replaces the whole set and returns the complete former
    // value.
    EXPECT_EQ(graphics_ops.set_render_flags(0x4000), 0x0031);
    struct Modes {
        int filter, mipmap, stored_filter, stored_mipmap;
    };
    // Values are reduced to a few stored modes, and combined ones do not simply follow their
    // highest bit: filter 8 is stored as 2, but 9, which is 8 + 1, as 1. Mip-map mode 8 is stored
    // as 0, but 12, which is 8 + 4, as 4.
    for (const Modes m : {Modes{8, 16, 2, 4}, Modes{32, 1, 2, 1}, Modes{9, 12, 1, 4}, Modes{4, 8, 4, 0}}) {
        graphics_ops.set_texture_modes(m.filter, m.mipmap);
        EXPECT_EQ(swr_kept.filter_mode, m.stored_filter);
        EXPECT_EQ(swr_kept.mipmap_mode, m.stored_mipmap);
    }
}

}  // namespace
