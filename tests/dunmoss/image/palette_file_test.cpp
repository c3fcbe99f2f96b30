// Palette files and nearest colour: the system palette loaded from ".FCD"
// texts, with and without the ".FPI" inverse table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/palette_file.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/runtime/alloc.h"
#include "support/image_files.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/imagekit/palette_write.h"

namespace {

using namespace imagekit;

bool same(sColour a, sColour b) { return same_colour(a, b); }

std::vector<std::string> updates;
// Takes the place of the driver's palette store and logs the call as text. The last number is a
// count and not an end: loading entries 5 to 8 logs "system 5 4".
void record_update(sPalette* palette, int first, int count) {
    updates.push_back((palette == &system_palette ? "system " : "other ") + std::to_string(first) + " " +
                      std::to_string(count));
}

// The tests work on the global system_palette, so SetUp saves its entries and TearDown puts them
// back. Entries start as {1, 2, 3, 4}, a marker that tells an untouched entry from a cleared or
// loaded one.
class PaletteFiles : public test_images::ImageFileTest {
protected:
    PaletteFiles() : ImageFileTest("palette_test") {}
    void SetUp() override {
        ImageFileTest::SetUp();
        graphics_ops.update_palette_store = record_update;
        updates.clear();
        saved.assign(system_palette.entries, system_palette.entries + PALETTE_SIZE);
        for (int i = 0; i < PALETTE_SIZE; ++i) system_palette.entries[i] = {1, 2, 3, 4};
        // Both values steer the search in nearest_colour, as the cases of NearestColour show, so
        // they start from zero.
        graphics_state.capability_flags = 0;
        graphics_state.config.screen_flags = 0;
    }
    void TearDown() override {
        ImageFileTest::TearDown();
        drop_table();
        std::copy(saved.begin(), saved.end(), system_palette.entries);
    }
    // The size given to block_free matches the one used with block_alloc in the tests. Clearing
    // the pointer marks the palette as having no table and lets TearDown call this again after a
    // test has done so.
    static void drop_table() {
        if (system_palette.inverse_table) block_free(system_palette.inverse_table, PALETTE_INVERSE_SIZE);
        system_palette.inverse_table = nullptr;
    }
    using ImageFileTest::save;
    // Declaring this overload would hide the base class's save, which the using line keeps
    // visible; the call inside goes to that one, as its second argument is a Bytes.
    void save(const std::string& name, const std::string& text) { save(name, Bytes(text.begin(), text.end())); }

    std::vector<sColour> saved;
};

TEST_F(PaletteFiles, ColoursAndFlags) {
    // A count comes first, then that many lines of index, red, green and blue in hex, then a
    // second count with lines of index and flag. sColour stores blue first, so "5 FF 80 00"
    // becomes {0x00, 0x80, 0xFF} with flag 3, the value a listed colour gets when no flag line
    // names it. Entry 9 is named there and gets 0x41.
    save("COLS.FCD",
         "# test palette\r\n"
         "4\r\n"
         "0,10,20,30\r\n"
         "5 FF 80 00\r\n"
         "300,1,2,3\r\n"  // outside any range: read and ignored
         "9,a,B,c\r\n"
         "2\r\n"
         "9,41\r\n"
         "0,7\r\n");
    ASSERT_EQ(load_palette_file(path, "COLS.FCD", 0, 255), 1);
    const sColour* e = system_palette.entries;
    EXPECT_TRUE(same(e[0], {0x30, 0x20, 0x10, 7})) << "entry 0's colour is set, its flag only by the flag list";
    EXPECT_TRUE(same(e[5], {0x00, 0x80, 0xFF, 3}));
    EXPECT_TRUE(same(e[9], {0x0C, 0x0B, 0x0A, 0x41}));
    EXPECT_TRUE(same(e[7], {0, 0, 0, 0})) << "unlisted entries are cleared";
    EXPECT_EQ(updates, std::vector<std::string>{"system 0 256"});

    // Only first..last changes.
    for (int i = 0; i < PALETTE_SIZE; ++i) system_palette.entries[i] = {1, 2, 3, 4};
    updates.clear();
    // Both ends are included. Entry 9 is in the file but beyond 8, so it keeps its marker, while
    // the unlisted entry 6 is cleared.
    ASSERT_EQ(load_palette_file(path, "COLS.FCD", 5, 8), 1);
    EXPECT_TRUE(same(e[0], {1, 2, 3, 4}));
    EXPECT_TRUE(same(e[5], {0x00, 0x80, 0xFF, 3}));
    EXPECT_TRUE(same(e[6], {0, 0, 0, 0}));
    EXPECT_TRUE(same(e[9], {1, 2, 3, 4}));
    EXPECT_EQ(updates, std::vector<std::string>{"system 5 4"});

    // A missing file changes nothing.
    EXPECT_EQ(load_palette_file(path, "NONE.FCD", 0, 255), 0);
    EXPECT_TRUE(same(e[0], {1, 2, 3, 4}));

    // A file that ends inside an entry keeps the entries before it.
    save("CUT.FCD", "3\n1,11,11,11\n2,22,22");
    // The count promises three entries, but the text stops inside the second: the load still
    // succeeds, and entry 2 stays cleared rather than half set.
    ASSERT_EQ(load_palette_file(path, "CUT.FCD", 0, 255), 1);
    EXPECT_TRUE(same(e[1], {0x11, 0x11, 0x11, 3}));
    EXPECT_TRUE(same(e[2], {0, 0, 0, 0}));
}

TEST_F(PaletteFiles, InverseTableBesideTheFile) {
    const Palette palette = standard_palette();
    save("COLS.FCD", write_fcd(palette));
    const Bytes table = make_inverse_table(palette);
    save("COLS.FPI", table);
    ASSERT_EQ(load_palette_file(path, "COLS.FCD", 0, 255), 1);
    ASSERT_NE(system_palette.inverse_table, nullptr);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), system_palette.inverse_table));

    // Every listed colour finds itself or a colour nearer to the middle of
    // its 15-bit cell, so no further than twice that middle's distance.
    for (int i = 1; i < PALETTE_SIZE; ++i) {
        if (!(palette[i].alpha & 1)) continue;
        const sColour found = system_palette.entries[nearest_colour(&system_palette, palette[i])];
        const int dr = found.red - palette[i].red, dg = found.green - palette[i].green, db = found.blue - palette[i].blue;
        // A cell is 8 levels wide, so a colour lies at most 4 from its middle in each channel, a
        // squared distance of 3 * 16 = 48. The entry found is no further from the middle than
        // that, so the two are at most twice the distance apart, which squared is 4 * 48 = 192.
        ASSERT_LE(dr * dr + dg * dg + db * db, 4 * 3 * 4 * 4) << i;
        ASSERT_NE(found.alpha, 0) << i;
    }

    // A short table is no table; so is a missing one.
    save("COLS.FPI", Bytes(100, 1));
    // The palette itself still loads; the table from the load before must be dropped, not kept.
    ASSERT_EQ(load_palette_file(path, "COLS.FCD", 0, 255), 1);
    EXPECT_EQ(system_palette.inverse_table, nullptr);
    save("COLS.FPI", table);
    // Puts a good table back first, so that the null after the removal shows it was dropped.
    ASSERT_EQ(load_palette_file(path, "COLS.FCD", 0, 255), 1);
    std::filesystem::remove(top / "COLS.FPI");
    ASSERT_EQ(load_palette_file(path, "COLS.FCD", 0, 255), 1);
    EXPECT_EQ(system_palette.inverse_table, nullptr);

    // A name with a directory in it: the table is looked for by its base
    // name in the directory object itself.
    std::filesystem::create_directories(top / "pal");
    save("pal/IR.FCD", write_fcd(palette));
    // A table of the right size beside the palette file must not be picked up. Its bytes are 7, so
    // the comparison at the end also tells it from the one in the top directory.
    save("pal/IR.FPI", Bytes(PALETTE_INVERSE_SIZE, 7));
    ASSERT_EQ(load_palette_file(path, "pal\\IR.FCD", 0, 255), 1);
    EXPECT_EQ(system_palette.inverse_table, nullptr);
    save("IR.FPI", table);
    ASSERT_EQ(load_palette_file(path, "pal\\IR.FCD", 0, 255), 1);
    ASSERT_NE(system_palette.inverse_table, nullptr);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), system_palette.inverse_table));
}

struct Nearest {
    const char* what;
    bool system;            // the system palette, else a surface's own
    bool table;             // the system palette has an inverse table (every byte 77)
    int32_t caps;
    int32_t screen_flags;
    sColour colour;
    int expected;
};

// Palette used below: entries 0..255 grey i with flag 0, except
//   3: the reserved colour (253, 7, 249), flagged
//   4: (250, 10, 250), flagged
//   12, 13: both (100, 100, 100)
//   200: (0, 0, 255), flagged
//   250: (255, 255, 255)
void fill_test_palette(sColour* e) {
    // Entry i is grey level i, which makes the expected index of a grey easy to read.
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        const auto g = static_cast<uint8_t>(i);
        e[i] = {g, g, g, 0};
    }
    e[3] = {249, 7, 253, 1};
    e[4] = {250, 10, 250, 1};
    e[12] = e[13] = {100, 100, 100, 0};
    e[200] = {255, 0, 0, 1};
    // This white and the one at 255 lie outside 10 to 245, so white gives 245 there. With 1 to 254
    // open, 250 is found and 255 is still out of reach.
    e[250] = {255, 255, 255, 0};
}

TEST_F(PaletteFiles, NearestColour) {
    // Colours are written blue first. For the reserved colour, entry 4 differs by 1, 3 and 3, a
    // squared distance of 19. For grey 90 among flagged entries, 200 wins with 165, 90 and 90
    // (43425) over entry 4 with 160, 80 and 160 (57600). Grey 100 matches entries 12, 13 and 100,
    // and the lowest is taken.
    const Nearest cases[] = {
        {"table ignores the fourth byte", true, true, 0, 0, {1, 2, 3, 0}, 77},
        {"no table, fourth byte without bit 1", true, false, 0, 0, {100, 100, 100, 1}, 0},
        {"no table: entries 10..245 only", true, false, 0, 0, {255, 255, 255, 2}, 245},
        {"no table, full screen: 1..254", true, false, 0, SCREEN_FLAG_FULL_SCREEN, {255, 255, 255, 2}, 250},
        {"no table: exact match, lowest index", true, false, 0, 0, {100, 100, 100, 2}, 12},
        {"surface: reserved colour never chosen", false, false, 0, 0, {249, 7, 253, 255}, 4},
        {"surface: exact black is 0", false, false, 0, 0, {0, 0, 0, 255}, 0},
        {"surface: nearest by distance", false, false, 0, 0, {250, 0, 0, 255}, 200},
        {"surface: flagged entries only", false, false, GFX_CAP_FORMAT_PREF_0, 0, {90, 90, 90, 255}, 200},
        {"surface: flagged search switched off", false, false, GFX_CAP_FORMAT_PREF_0 | GFX_CAP_FLAGGED_SEARCH_OFF, 0,
         {90, 90, 90, 255}, 90},
    };
    sSurface* surface = create_surface(0, 2, 2, 0, 0, nullptr, nullptr);
    ASSERT_NE(surface, nullptr);
    sColour entries[PALETTE_SIZE];
    fill_test_palette(entries);
    set_palette_entries(surface, 0, PALETTE_SIZE, entries);
    for (const Nearest& c : cases) {
        fill_test_palette(system_palette.entries);
        // Without this a case that wants no table would inherit the 77s of an earlier one.
        drop_table();
        if (c.table) {
            system_palette.inverse_table = static_cast<uint8_t*>(block_alloc(PALETTE_INVERSE_SIZE));
            std::fill_n(system_palette.inverse_table, PALETTE_INVERSE_SIZE, 77);
        }
        graphics_state.capability_flags = c.caps;
        graphics_state.config.screen_flags = c.screen_flags;
        EXPECT_EQ(nearest_colour(c.system ? &system_palette : surface->palette, c.colour), c.expected) << c.what;
    }

    // A flagged search with nothing flagged gives 0.
    for (sColour& e : entries) e.alpha = 0;
    // Entry 90 matches the colour asked for exactly, but without a flag it does not count.
    set_palette_entries(surface, 0, PALETTE_SIZE, entries);
    graphics_state.capability_flags = GFX_CAP_FORMAT_PREF_0;
    EXPECT_EQ(nearest_colour(surface->palette, {90, 90, 90, 255}), 0);
    EXPECT_EQ(nearest_colour(nullptr, {1, 1, 1, 1}), 0);
}

TEST_F(PaletteFiles, InverseTableIndexing) {
    drop_table();
    system_palette.inverse_table = static_cast<uint8_t*>(block_alloc(PALETTE_INVERSE_SIZE));
    // The added i >> 8 matters because i * 7 alone repeats in a byte after 256 entries; with it,
    // the cells checked below hold different values, so a swapped channel shows. For {7, 8, 16}
    // the shifts give blue 0, green 1 and red 2, hence cell 2080; the 7 also shows that channels
    // are cut and not rounded.
    for (int i = 0; i < PALETTE_INVERSE_SIZE; ++i) system_palette.inverse_table[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    // (red >> 3) * 1024 + (green >> 3) * 32 + (blue >> 3)
    for (const auto& [colour, index] : std::vector<std::pair<sColour, int>>{
             {{0, 0, 0, 0}, 0}, {{255, 0, 0, 0}, 31}, {{0, 255, 0, 0}, 31 * 32}, {{0, 0, 255, 0}, 31 * 1024},
             {{7, 8, 16, 0}, 2 * 1024 + 32}, {{255, 255, 255, 255}, 32767}})
        EXPECT_EQ(nearest_colour(&system_palette, colour), system_palette.inverse_table[index]) << index;
}

}  // namespace
