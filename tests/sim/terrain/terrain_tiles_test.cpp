/*
 * Checks how terrain tiles get from files into the window: their names, the header and size
 * checks, the shape lists and the paging as the viewer moves. Tests write small tile files, call
 * setup_terrain to fix the sample spacing, and then load one tile directly or move the viewer with
 * place. The names recorded in opened show which files a move read and in what order. Spacing is
 * set once, and later tiles must agree with it.
 */
#include <gtest/gtest.h>

#include "tests/sim/terrain/terrain_fixture.h"

using terrain_test::opened;
using terrain_test::TerrainFixture;

namespace {

TEST(TileNames, FormatsEachCoordinate) {
    struct Case { int tx, tz; const char* pattern; const char* name; };
    // Each coordinate becomes a sign character, 0 or an underscore, followed by at least two
    // digits: 5 gives 005, -3 gives _03 and 123 gives 0123.
    const Case cases[] = {
        {0, 0, "T%s%s.FTD", "T000000.FTD"},   {5, -3, "T%s%s.FTS", "T005_03.FTS"},
        {0, -1, "T%s%s.FTD", "T000_01.FTD"},  {-12, 7, "T%s%s.FTD", "T_12007.FTD"},
        {123, -456, "T%s%s.FTC", "T0123_456.FTC"},
    };
    for (const Case& c : cases) EXPECT_EQ(make_tile_file_name(c.pattern, c.tx, c.tz), c.name);
}

using TileFiles = TerrainFixture;

TEST_F(TileFiles, SetUpReadsGapFromFirstTile) {
    write_heights(0, 0, [](int, int) { return 0; }, 50);
    setup_terrain();
    EXPECT_EQ(terrain.spacing, 51200);
    // With a 50 m gap a tile is 128 * 51200 = 6553600 units wide, and the sort bias is one and a
    // half spacings. The origin follows from the far-off starting tile: -1000 * 128 - 128 =
    // -128128.
    EXPECT_EQ(terrain.tile_size_x, 50 << 17);
    EXPECT_EQ(terrain.shape_sort_bias, 76800);
    EXPECT_EQ(terrain.current_tx, -1000);
    EXPECT_EQ(terrain.origin_x, -128128);
}

TEST_F(TileFiles, MissingFirstTileKeepsDefaultGap) {
    setup_terrain();
    EXPECT_EQ(terrain.spacing, 102400);
    place(0, 0);
    EXPECT_EQ(get_terrain_height(1000, 1000), 0);
    EXPECT_EQ(get_terrain_type(1000, 1000), 1);
}

TEST_F(TileFiles, SizeAndGapMismatchesAreFatal) {
    setup_terrain();
    write_heights(1, 0, [](int, int) { return 0; }, 50);
    // The set-up found no tile and kept 100 m, so a gap of 50 is refused. EXPECT_DEATH runs the
    // load in a child process, which leaves this process's terrain as it was for the next case.
    EXPECT_DEATH(load_terrain_tile(1, 0, 0, 0), "Cannot change terrain tile size in T001000.FTD");
    write(terrain_files::tile_name(2, 0, "FTD"), terrain_files::ftd_bytes({}, 100, 64));
    EXPECT_DEATH(load_terrain_tile(2, 0, 0, 0), "Wrong terrain file size");
    write(terrain_files::tile_name(3, 0, "FTD"), std::string(128, '\0'));
    EXPECT_DEATH(load_terrain_tile(3, 0, 0, 0), "Wrong terrain file size");
    write(terrain_files::tile_name(4, 0, "FTD"), terrain_files::ftd_bytes(std::vector<int16_t>(100), 100));
    EXPECT_DEATH(load_terrain_tile(4, 0, 0, 0), "Wrong terrain file size in T004000.FTD");
    // Tile 5 has no .FTD, which is no error, so loading goes on to the .FTC. Its 32 x 32 words of
    // two bytes need 2048 bytes, far more than 100.
    write(terrain_files::tile_name(5, 0, "FTC"), std::string(100, '\1'));
    EXPECT_DEATH(load_terrain_tile(5, 0, 0, 0), "Wrong terrain file size in T005000.FTC");
}

// A later tile's GAP= is compared with the set-up spacing in whole metres:
// no value, however large, may pass as the same spacing or overflow.
TEST_F(TileFiles, AnyOtherGapInALaterTileIsFatal) {
    setup_terrain();
    const char* gaps[] = {
        "18014398509482084",     // 100 + 2^54: times 1024 wraps to the set-up spacing
        "9223372036854775807",   // the largest the header number can be
        "-9223372036854775808",
        "4294967396",            // 100 + 2^32
        "0",
    };
    int tx = 6;
    for (const char* gap : gaps) {
        std::string bytes = terrain_files::ftd_bytes(std::vector<int16_t>(128 * 128), 100);
        const std::string head = std::string("SIZE=128 GAP=") + gap;
        // Clears the 128-byte header before the new text goes in, so nothing of the old GAP= is
        // left behind it. The samples after it stay valid, leaving the gap as the only fault.
        bytes.replace(0, 128, std::string(128, '\0'));
        bytes.replace(0, head.size(), head);
        const std::string name = terrain_files::tile_name(tx, 0, "FTD");
        write(name, bytes);
        EXPECT_DEATH(load_terrain_tile(tx, 0, 0, 0), "Cannot change terrain tile size in " + name) << gap;
        ++tx;
    }
}

// A shapes file may hold 4 MB of text; one byte more is refused by name.
TEST_F(TileFiles, ShapesFilesPastTheLimitAreRefused) {
    setup_terrain();
    constexpr size_t LIMIT = 4 << 20;
    std::string text = "x 1\n2 2 0 1\n";
    text.resize(LIMIT, ' ');
    write(terrain_files::tile_name(7, 0, "FTS"), text);
    load_tile_shapes("T007000.FTS", terrain.tile);
    // File rows count from the opposite edge: row 2 is stored in row 127 - 2 = 125.
    ASSERT_NE(terrain.tile.cells[125 * 128 + 2], nullptr) << "the whole 4 MB is read";
    free_rep_tile(terrain.tile.cells[125 * 128 + 2]);
    text += ' ';
    write(terrain_files::tile_name(8, 0, "FTS"), text);
    EXPECT_DEATH(load_tile_shapes("T008000.FTS", terrain.tile), "Wrong terrain file size in T008000.FTS");
}

TEST_F(TileFiles, ShapesFileVersionsAndStreams) {
    setup_terrain();
    // Version 2: column 3, row 127, shape 11 with bit 12 and rotation 1, height 20 - 50.
    parse_tile_shapes("a.FTS", "x 2\n3 0 1 4107 20\n", terrain.tile);
    RepTile* t = terrain.tile.cells[127 * 128 + 3];
    ASSERT_NE(t, nullptr);
    // The rotation sits above the shape number, from bit 14: 4107 + (1 << 14) = 20491.
    EXPECT_EQ(t->flags, 20491);
    EXPECT_EQ(t->height, -30);
    free_rep_tile(t);
    // Version 1, a record split across lines, then a truncated one.
    parse_tile_shapes("b.FTS", "x 1\n4 5\n0 7\n9 9 1\n", terrain.tile);
    t = terrain.tile.cells[(127 - 5) * 128 + 4];
    ASSERT_NE(t, nullptr);
    // Version 1 records have four numbers and no height, so the height is 0. Line breaks do not
    // end a record, but the last one, with only three numbers, makes none.
    EXPECT_EQ(t->flags, 7);
    EXPECT_EQ(t->height, 0);
    EXPECT_EQ(terrain.tile.cells[(127 - 9) * 128 + 9], nullptr);
    free_rep_tile(t);
    EXPECT_DEATH(parse_tile_shapes("c.FTS", "x 3\n", terrain.tile), "unknown fts version 3");
}

TEST_F(TileFiles, ShapeLinesOutsideTheTileAreSkipped) {
    setup_terrain();
    uint32_t live = terrain.live_rep_tiles;
    parse_tile_shapes("d.FTS", "x 1\n128 0 0 1\n-1 3 0 1\n0 128 0 1\n2 2 0 1\n", terrain.tile);
    // Columns 128 and -1 and row 128 fall outside 0 to 127, so of the four lines only the last
    // makes a record.
    EXPECT_EQ(terrain.live_rep_tiles, live + 1);
    EXPECT_NE(terrain.tile.cells[125 * 128 + 2], nullptr);
    free_rep_tile(terrain.tile.cells[125 * 128 + 2]);
}

TEST_F(TileFiles, PagingMovesQuartersAndReadsInOrder) {
    setup_terrain();
    const int32_t T = terrain.tile_size_x;
    // Each tile's heights name the tile so moved quarters can be recognised.
    for (int tx = -2; tx <= 3; ++tx)
        for (int tz = -2; tz <= 3; ++tz) write_heights(tx, tz, [tx, tz](int, int) { return tx * 10 + tz; });
    auto names = [](std::initializer_list<const char*> tiles) {
        std::vector<std::string> out;
        for (const char* t : tiles)
            for (const char* e : {".FTD", ".FTC", ".FTS"}) out.push_back(std::string(t) + e);
        return out;
    };
    opened.clear();
    place(0, 0);
    EXPECT_EQ(opened, names({"T000000", "T000_01", "T_01000", "T_01_01"}));
    EXPECT_EQ(terrain.origin_x, -128);
    opened.clear();
    place(T / 2 - 1, 0);  // still nearest tile 0
    EXPECT_TRUE(opened.empty());
    place(T / 2, 0);  // one tile towards +x at the half-tile line
    // The window now spans tiles 0 and 1 in x. Tile 0's data moves from the right half to the
    // left, and only the two tiles of the new column are read.
    EXPECT_EQ(opened, names({"T001000", "T001_01"}));
    EXPECT_EQ(window_height(0, -1), -1);  // moved in from the right half
    EXPECT_EQ(window_height(127, 127), 0);
    EXPECT_EQ(window_height(128, 0), 10);  // read
    opened.clear();
    place(T / 2, T / 2);  // +z
    EXPECT_EQ(opened, names({"T001001", "T000001"}));
    opened.clear();
    place(-T / 2 - 1 + T, T / 2);  // -x back to tile 0
    EXPECT_EQ(opened, names({"T_01001", "T_01000"}));
    opened.clear();
    place(0, -T / 2 - 1 + T);  // -z
    EXPECT_EQ(opened, names({"T000_01", "T_01_01"}));
    EXPECT_EQ(window_height(-128, -128), -11);
    EXPECT_EQ(window_height(127, 127), 0);
    opened.clear();
    place(2 * T, 0);  // two tiles at once: all four
    // A jump from tile 0 to tile 2 leaves no tile shared between the old window and the new one,
    // so nothing can be moved.
    EXPECT_EQ(opened, names({"T002000", "T002_01", "T001000", "T001_01"}));
    opened.clear();
    reset_terrain_window();
    EXPECT_EQ(get_terrain_height(2 * T, 0), NO_HEIGHT);
    place(2 * T, 0);
    EXPECT_EQ(opened.size(), 12u);
}

TEST_F(TileFiles, FlyingAcrossTenTilesKeepsRecordsBounded) {
    setup_terrain();
    for (int tx = -1; tx <= 11; ++tx)
        for (int tz = -1; tz <= 0; ++tz)
            write(terrain_files::tile_name(tx, tz, "FTS"), terrain_files::fts_text({{1, 1, 0, 1, 0}, {2, 2, 0, 1, 0}}));
    uint32_t base = terrain.live_rep_tiles;
    uint32_t most = 0;
    for (int32_t x = 0; x <= 10 * terrain.tile_size_x; x += terrain.tile_size_x / 4) {
        place(x, 0);
        // Counted after each quarter-tile step. Records of tiles left behind must have been
        // released by then, or the peak would pass 8; falling below base would wrap the unsigned
        // difference to a huge value and fail too.
        most = std::max(most, terrain.live_rep_tiles - base);
    }
    EXPECT_EQ(most, 8u);  // four tiles of two records
    reset_terrain_window();
    EXPECT_EQ(terrain.live_rep_tiles, base);
}

}  // namespace
