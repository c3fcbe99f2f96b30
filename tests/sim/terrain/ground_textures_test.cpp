#include "sim/terrain/ground_textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dunmoss/app/framework.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/view_draw.h"
#include "support/graphics.h"
#include "tests/sim/terrain/terrain_fixture.h"
#include "tools/imagekit/sur_write.h"
#include "tools/terrainmake/ground_pages.h"

using terrain_test::TerrainFixture;

namespace {

constexpr int32_t S = 102400;
const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

// Blue tells the texture, green and red the place across and down it.
sColour paint(int id, double u, double v) {
    return {static_cast<uint8_t>(id * 20), static_cast<uint8_t>(u * 255), static_cast<uint8_t>(v * 255), 255};
}
sColour paint_distance(int i, double, double) { return {static_cast<uint8_t>(200 + i), 0, 0, 255}; }

class GroundTex : public TerrainFixture {
protected:
    void SetUp() override {
        TerrainFixture::SetUp();
        block_alloc_setup();
        test_graphics::reset_3d();
        init_view();
        imagekit::install_memory_driver();
        imagekit::memory_driver() = {};
        graphics_state.config.screen_type = SCREEN_TYPE_SOFTWARE;
        graphics_state.capability_flags = 0;
        graphics_state.config.filter_mode = 2;
        graphics_state.config.mipmap_mode = 2;
        ground_mode = -1;
        ground_texture_flag = 0;
        ground_textures_reduced = 0;
        set_ground_texture_tiling(0, 0, 0, 0, 0);
        set_terrain_startup_options();
        for (int tx = -1; tx <= 0; ++tx)
            for (int tz = -1; tz <= 0; ++tz) {
                write_heights(tx, tz, [](int, int) { return 0; });
                write(terrain_files::tile_name(tx, tz, "FTC"),
                      terrain_files::ftc_bytes(std::vector<uint16_t>(32 * 32, word_)));
            }
        setup_terrain();
        set_ground_enabled(1);
        ASSERT_EQ(set_terrain_levels(12, 12, 12, 12, 1), 1);
        set_ground_texture_path(path);
    }
    void TearDown() override {
        free_terrain();
        clear_view();
        free_all_surfaces();
        install_null_driver();
        set_ground_texture_path(nullptr);
        ground_mode = -1;
        TerrainFixture::TearDown();
    }
    void save(const std::string& name, const imagekit::Picture& p, uint32_t flags = 0) {
        imagekit::SurSpec spec = imagekit::sur_spec(3, std::vector<imagekit::Picture>{p});
        spec.flags = flags;
        const imagekit::Bytes bytes = imagekit::write_sur(spec);
        write(name, std::string(bytes.begin(), bytes.end()));
    }
    // The pages, the index and the distance textures of a layout.
    void write_set(const ground_pages::Layout& l, int distance = 4) {
        save("GNDTEXA.SUR", ground_pages::page(l, 4, paint));
        save("GNDTEXB.SUR", ground_pages::page(l, 2, paint));
        save("GNDTEXC.SUR", ground_pages::page(l, 1, paint));
        save("GNDTEXD.SUR", imagekit::half_size(ground_pages::page(l, 1, paint)));
        save("GNDDIST.SUR", ground_pages::distance_page(distance, paint_distance));
        write("GNDTEX.FTI", ground_pages::fti_text(l));
    }
    void set_up(int mode) {
        ground_mode = mode;
        setup_ground_textures(Vector{10 * S, 0, 10 * S});
    }
    // The polygon a triangle of a cell gets; corners 1 (lo, lo), 3 (hi, hi), 0 (lo, hi).
    GPolygon texture(int level, int32_t x, int32_t z, uint16_t word, int8_t du = 0, int8_t dv = 0) {
        GroundTriangle t{};
        t.level = static_cast<uint8_t>(level);
        t.word = word;
        t.rotation = static_cast<uint8_t>(word >> 14);
        t.corners[0] = 1;
        t.corners[1] = 3;
        t.corners[2] = 0;
        t.cell_x = x;
        t.cell_z = z;
        t.du = du;
        t.dv = dv;
        GPolygon p{};
        ground_polygon_texture(&p, t);
        return p;
    }
    uint16_t word_ = 2;
    const ground_pages::Layout layout_{6, 16, 4};  // page C 64 x 32
};

// ---- the texture index ----------------------------------------------------------

struct FtiCase {
    const char* text;
    const char* fatal;  // none: accepted
};

TEST_F(GroundTex, IndexRulesAreEnforced) {
    const std::string square = " t 4 0 8192 0 0 8192 0 8192 8192\n";
    const FtiCase cases[] = {
        {"1 a 4 0 8192 0 0 8192 0 8192 8192\n2 b 4 0 8192 0 0 8192 0 8192 8192\n"
         "4 c 4 0 8192 0 0 8192 0 8192 8192\n",
         "Ground texture IDs not sequential in: GNDTEX.FTI"},
        {"1 a 4 0 8192 0 0 8192 0 8192 8192\n2 b 4 0 8192 0 0 8192 0 8192 8192\n"
         "2 c 4 0 8192 0 0 8192 0 8192 8192\n",
         nullptr},
        {"256 a 4 0 8192 0 0 8192 0 8192 8192\n", "Ground texture ID too large: ID=256, max=255, in: GNDTEX.FTI"},
        {"1 a 3 0 8192 0 0 8192 0\n", "Ground textures must have 4 points: ID=1 in GNDTEX.FTI"},
        {"1 a 4 0 0 0 8192 8192 8192 8192 0\n", "Texture points must start at bottom left: GNDTEX.FTI id: 1"},
        {"1 a 4 8192 8192 8192 0 0 0 0 8192\n", "Texture points must start at bottom left: GNDTEX.FTI id: 1"},
        {"1 a 4 0 8192 0 0 70000 0 8192 8192\n", "Ground texture point outside 0..65536: ID=1 in GNDTEX.FTI"},
        {"1 a 4 0 8192 0 -1 8192 0 8192 8192\n", "Ground texture point outside 0..65536: ID=1 in GNDTEX.FTI"},
        {"1 a 4 0 65536 60000 0 65536 0 65536 65536\n", "Ground texture square outside the page: ID=1"},
        {"1 a 4 0 8192", "Ground texture record cut short: ID=1 in GNDTEX.FTI"},
    };
    for (const FtiCase& c : cases) {
        write("case.fti", c.text);
        auto read = [&] {
            FileHandle* f = sfopen(path, "case.fti", "r");
            const std::vector<FtiEntry> e = read_ground_fti(f, "GNDTEX.FTI", 1024, 1024);
            sfclose(f);
            return e;
        };
        if (c.fatal != nullptr) {
            EXPECT_EXIT(read(), fatal_exit, c.fatal) << c.text;
        } else {
            EXPECT_EQ(read().size(), 3u);
        }
    }
}

TEST_F(GroundTex, SideIsThePowerOfTwoReachingTheWidth) {
    struct Case {
        int32_t width_texels, side;
    };
    for (const Case c : {Case{100, 128}, Case{256, 256}, Case{300, 512}, Case{1, 1}, Case{64, 64}}) {
        // Page C 1024 wide: a texel is 64/65536.
        const int32_t u2 = c.width_texels * 64;
        write("side.fti", "1 a 4 0 8192 0 0 " + std::to_string(u2) + " 0 " + std::to_string(u2) + " 8192\n");
        FileHandle* f = sfopen(path, "side.fti", "r");
        const std::vector<FtiEntry> e = read_ground_fti(f, "GNDTEX.FTI", 1024, 1024);
        sfclose(f);
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].side, c.side) << c.width_texels;
    }
}

TEST_F(GroundTex, IndexFileVersionAndPresence) {
    write_set(layout_);
    write("GNDTEX.FTI", "GNDTEX 3\n");
    EXPECT_EXIT(set_up(2), fatal_exit, "Ground can only load version 4 FTI files: GNDTEX.FTI");
    std::filesystem::remove(tile_dir() / "GNDTEX.FTI");
    EXPECT_EXIT(set_up(2), fatal_exit, "Ground texture FTI file not found: GNDTEX.FTI");
    // Squares must lie inside pages B and A too: a page too small for the
    // index is refused before anything is copied from it.
    write_set(layout_);
    save("GNDTEXB.SUR", imagekit::Picture(64, 32));
    EXPECT_EXIT(set_up(2), fatal_exit, "Ground texture square outside the page: ID=3 in GNDTEX.FTI \\(GNDTEXB.SUR\\)");
    write_set(layout_);
    save("GNDTEXA.SUR", imagekit::Picture(128, 128));
    EXPECT_EXIT(set_up(2), fatal_exit, "Ground texture square outside the page: ID=3 in GNDTEX.FTI \\(GNDTEXA.SUR\\)");
}

// ---- modes, counts, distance textures -----------------------------------------------

TEST_F(GroundTex, GroundModeChoice) {
    struct Case {
        int given;
        int32_t caps, screen;
        int mode;
    };
    for (const Case c : {Case{-1, 0, SCREEN_TYPE_SOFTWARE, 2}, Case{-1, 4, SCREEN_TYPE_DIRECT3D, 2},
                         Case{-1, 0, SCREEN_TYPE_DIRECT3D, 0}, Case{3, 0, SCREEN_TYPE_SOFTWARE, 3},
                         Case{0, 4, SCREEN_TYPE_SOFTWARE, 0}})
        EXPECT_EQ(choose_ground_mode(c.given, c.caps, c.screen), c.mode) << c.given << " " << c.caps;
    EXPECT_EXIT(choose_ground_mode(5, 0, SCREEN_TYPE_SOFTWARE), fatal_exit, "Invalid ground mode -gm5");
}

TEST_F(GroundTex, VideoTextureCounts) {
    struct Case {
        int mode;
        std::vector<int32_t> sides;
        VideoTextureCounts counts;
    };
    const Case cases[] = {
        {1, {64, 64, 32, 32}, {150, 64, 10, 32}},           // 160 less 40 / 4
        {1, {64, 32, 32, 32, 32}, {145, 64, 15, 32}},       // four small: 60 / 4
        {0, {64, 32}, {10, 256, 0, 0}},
        {4, {128, 128}, {40, 128, 0, 0}},
    };
    for (const Case& c : cases) {
        const VideoTextureCounts n = video_texture_counts(c.mode, c.sides, 10);
        EXPECT_EQ(n.big, c.counts.big) << c.mode;
        EXPECT_EQ(n.big_side, c.counts.big_side);
        EXPECT_EQ(n.small, c.counts.small);
        EXPECT_EQ(n.small_side, c.counts.small_side);
    }
}

TEST_F(GroundTex, DistanceTextureSizes) {
    struct Case {
        int w, h, count;
    };
    for (const Case c : {Case{64, 64, 1}, Case{128, 64, 2}, Case{128, 128, 4}}) {
        write_set(layout_, c.count);
        set_up(2);
        EXPECT_EQ(ground_textures.distance_count, c.count) << c.w << "x" << c.h;
        // A block asking for a texture the file lacks gets texture 0.
        GroundTexture* d = get_ground_texture(3, 0, 0, static_cast<uint16_t>(2 | (3 << 12)));
        EXPECT_EQ(d, &ground_textures.distance[c.count == 4 ? 3 : 0]);
    }
    write_set(layout_);
    save("GNDDIST.SUR", imagekit::Picture(64, 128));
    EXPECT_EXIT(set_up(2), fatal_exit, "gnddist.sur must be 64x64, 128x64 or 128x128");
}

// ---- records and texture coordinates ---------------------------------------------

// An index naming one picture under every id: the split mode makes the 21
// surfaces of that one square (1 of level C, 4 of B, 16 of A), shared by all
// ids. Squares merely shifted against each other would each need their own:
// an index covering page C more than four times over is refused.
TEST_F(GroundTex, OnePictureUnderManyIdsSharesItsSurfaces) {
    write_set(layout_);
    // Page C is 64 x 32: the left half, a 32 x 32 square at (0, 0).
    auto index = [](int ids, int shift) {
        std::string text = "GNDTEX 4\n";
        for (int id = 1; id <= ids; ++id) {
            const int u = (id - 1) * shift * 1024;  // texels of 1/64 of the page's width
            text += std::to_string(id) + " same 4 " + std::to_string(u) + " 65536 " + std::to_string(u) + " 0 " +
                    std::to_string(u + 32768) + " 0 " + std::to_string(u + 32768) + " 65536\n";
        }
        return text;
    };
    write("GNDTEX.FTI", index(255, 0));
    set_up(2);
    EXPECT_EQ(ground_textures.count, 255);
    std::set<sSurface*> own;
    for (int id = 1; id <= 255; ++id) {
        own.insert(ground_textures.c[static_cast<size_t>(id - 1)]->source);
        for (int k = 0; k < 4; ++k) own.insert(ground_textures.b[static_cast<size_t>(id * 4 + k)]->source);
        for (int k = 0; k < 16; ++k) own.insert(ground_textures.a[static_cast<size_t>(id * 16 + k)]->source);
    }
    EXPECT_EQ(own.size(), 21u);
    EXPECT_NE(ground_textures.a[255 * 16 + 5]->source, ground_textures.a[255 * 16 + 6]->source);
    EXPECT_EQ(ground_textures.a[1 * 16 + 5]->source, ground_textures.a[255 * 16 + 5]->source);
    free_terrain();  // each shared surface destroyed once
    // Eight shifted squares of 32 x 32 cover page C four times: accepted;
    // nine are refused, naming the index.
    write("GNDTEX.FTI", index(8, 1));
    set_up(2);
    EXPECT_EQ(ground_textures.count, 8);
    free_terrain();
    write("GNDTEX.FTI", index(9, 1));
    EXPECT_EXIT(set_up(2), fatal_exit, "Ground texture squares cover page C more than 4 times over in: GNDTEX.FTI");
}

// Pages assembled from tiles are surfaces of the ground's own, released as
// such: the SUR loader is not asked about them, so it traces no "surf is
// corrupt" for them. Pages A (256 x 128) and B (128 x 64) from 64 x 64
// tiles, page C read whole; split, kept, split again.
TEST_F(GroundTex, TiledPagesAreReleasedWithoutTheLoadersWarning) {
    write_set(layout_);
    const auto save_tiles = [&](const char* base, const imagekit::Picture& page) {
        for (int i = 0; i < page.height / 64; ++i)
            for (int j = 0; j < page.width / 64; ++j) {
                imagekit::Picture tile(64, 64);
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x) tile.at(x, y) = page.at(j * 64 + x, i * 64 + y);
                save(base + std::to_string(i * (page.width / 64) + j) + ".sur", tile);
            }
    };
    save_tiles("GNDTEXA", ground_pages::page(layout_, 4, paint));
    save_tiles("GNDTEXB", ground_pages::page(layout_, 2, paint));
    set_ground_texture_tiling(1, 256, 128, 64, 64);
    setenv("VORTAK_TRACE", "1", 1);
    ::testing::internal::CaptureStderr();
    set_up(2);
    const bool split_released = std::all_of(ground_textures.pages.begin(), ground_textures.pages.end(),
                                            [](const sSurface* p) { return p == nullptr; });
    set_up(3);
    ASSERT_NE(ground_textures.pages[0], nullptr);
    EXPECT_EQ(ground_textures.pages[0]->width, 256) << "page A assembled at its size";
    EXPECT_EQ(ground_textures.pages[1]->width, 128) << "page B assembled from half the tiles";
    set_up(2);
    free_terrain();
    const std::string trace = ::testing::internal::GetCapturedStderr();
    unsetenv("VORTAK_TRACE");
    set_ground_texture_tiling(0, 0, 0, 0, 0);
    EXPECT_TRUE(split_released) << "the split mode lets every page go";
    EXPECT_EQ(trace.find("surf is corrupt"), std::string::npos) << trace;
}

// Until the game's start-up options are on, -gm and -gt choose nothing.
TEST_F(GroundTex, StartUpOptionsLetTheCommandLineChoose) {
    write_set(layout_);
    ground_textures.command_line_mode = ground_textures.command_line_reduced = false;
    ground_mesh.double_buffered = false;
    ground_mode = 3;
    ground_texture_flag = 1;
    setup_ground_textures(Vector{10 * S, 0, 10 * S});
    EXPECT_EQ(ground_textures.mode, 2) << "the software renderer's own choice";
    EXPECT_STREQ(ground_textures.page_names[0], "GNDTEXA.SUR");
    free_terrain();
    set_terrain_startup_options();
    EXPECT_TRUE(ground_mesh.double_buffered);
    setup_ground_textures(Vector{10 * S, 0, 10 * S});
    EXPECT_EQ(ground_textures.mode, 3);
    EXPECT_STREQ(ground_textures.page_names[0], "GNDTEXB.SUR");
    ground_texture_flag = 0;
}

TEST_F(GroundTex, LevelTablesPointAtTheSquaresOfEachPage) {
    write_set(layout_);
    set_up(3);
    EXPECT_EQ(ground_textures.count, 6);
    // Texture 6: page C origin (16, 16), side 16.
    const GroundTexture* c = ground_textures.c[5];
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->su, 16);
    EXPECT_EQ(c->sv, 16);
    EXPECT_EQ(c->slot.width, 16);
    struct Square {
        int index;
        int32_t u, v;
    };
    // B: row 0 (nearest z = 0) at the larger v.
    for (const Square s : {Square{0, 32, 48}, Square{1, 48, 48}, Square{2, 32, 32}, Square{3, 48, 32}}) {
        const GroundTexture* b = ground_textures.b[6 * 4 + s.index];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->su, s.u) << s.index;
        EXPECT_EQ(b->sv, s.v) << s.index;
    }
    for (const Square s : {Square{0, 64, 112}, Square{3, 112, 112}, Square{12, 64, 64}, Square{15, 112, 64}}) {
        const GroundTexture* a = ground_textures.a[6 * 16 + s.index];
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->su, s.u) << s.index;
        EXPECT_EQ(a->sv, s.v) << s.index;
    }
}

TEST_F(GroundTex, SplitCoordinatesWithRotationMirrorAndTheFarSwitch) {
    write_set(layout_);
    set_up(2);
    // The viewer stands at sample (10, 10).
    struct Case {
        const char* name;
        int level;
        int32_t x, z;
        uint16_t word;
        std::array<TexturePair, 3> uv;  // corners (lo, lo), (hi, hi), (lo, hi)
    };
    const Case cases[] = {
        {"near A", 0, 10, 10, 2, {{{0, 0}, {65280, 65280}, {0, 65280}}}},
        {"near A, u mirrored", 0, 10, 10, 2 | TYPE_MIRROR, {{{65535, 0}, {255, 65280}, {65535, 65280}}}},
        {"near A, v mirrored", 0, 10, 10, 2 | TYPE_MIRROR | 0x4000, {{{0, 65535}, {65280, 255}, {0, 255}}}},
        // d = 20 > 4: level B's square, the half by parity (x even: lower u; z even: larger v).
        {"far A", 0, 30, 10, 2, {{{0, 32767}, {32640, 65407}, {0, 65407}}}},
        {"far A, odd", 0, 31, 11, 2, {{{32767, 0}, {65407, 32640}, {32767, 32640}}}},
        {"far B", 1, 40, 10, 2, {{{0, 0}, {32640, 32640}, {0, 32640}}}},
        {"level C", 2, 40, 40, 2, {{{0, 0}, {65280, 65280}, {0, 65280}}}},
    };
    for (const Case& c : cases) {
        const GPolygon p = texture(c.level, c.x, c.z, c.word);
        ASSERT_NE(p.texture, nullptr) << c.name;
        EXPECT_EQ(p.point_count, 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(p.uv[k].u, c.uv[k].u) << c.name << " corner " << k;
            EXPECT_EQ(p.uv[k].v, c.uv[k].v) << c.name << " corner " << k;
        }
    }
    // The far cell draws from the coarser level's own surface: (10, 10)
    // lies in row 1, column 1 of level B's squares.
    const uint16_t word = 2;
    EXPECT_EQ(texture(0, 30, 10, word).texture, ground_textures.b[2 * 4 + 3]->source);
    EXPECT_EQ(texture(1, 40, 10, word).texture, ground_textures.c[1]->source);
    EXPECT_EQ(texture(1, 10, 10, word).texture, ground_textures.b[2 * 4 + 3]->source);
    EXPECT_EQ(texture(0, 10, 10, word).texture, ground_textures.a[2 * 16 + 10]->source);
    // Each split square holds its page's texels: texture 2's first A square.
    sSurface* own = ground_textures.a[2 * 16]->source;
    sSurfaceLock lock = test_graphics::lock_of(LOCK_READ, 0, 0, 0, 16, 16);
    ASSERT_TRUE(lock_surface(own, &lock));
    sColour first{};
    lock.rows.get_rgba_row(&lock, 0, 15, 1, &first);
    unlock_surface(&lock);
    EXPECT_EQ(first.blue, 40);
}

TEST_F(GroundTex, PageAndVideoCoordinates) {
    write_set(layout_);
    set_up(3);
    // Texture 2 lies at (16, 0) of page C, side 16. Cell (10, 10) shows its
    // level-A square in row 2, column 2: page A origin (4 x 16 + 2 x 16,
    // 4 x 0 + (3 - 2) x 16) = (96, 16). Page A is 256 x 128: o = 16 - 8 and
    // v is doubled (width / height = 2).
    struct Corner {
        int32_t u, v;
    };
    GPolygon p = texture(0, 10, 10, 2);
    EXPECT_EQ(p.texture, ground_textures.pages[0]);
    // u = 96 << 8 + (16 x cu << 8 >> 8); v = 2 x (16 << 8 + (16 x cv << 8 >> 8)).
    const Corner page[3] = {{24576, 8192}, {28656, 16352}, {24576, 16352}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(p.uv[k].u, page[k].u) << "page corner " << k;
        EXPECT_EQ(p.uv[k].v, page[k].v) << "page corner " << k;
    }
    // Far (d = 20 > 4): level B's square of (30, 10) in row 1, column 1:
    // page B origin (2 x 16 + 16, 2 x 0 + 0) = (48, 0), 128 x 64 (o = 9); the
    // half with the lower u (x even) and the larger v (z even), t = 8.
    p = texture(0, 30, 10, 2);
    EXPECT_EQ(p.texture, ground_textures.pages[1]);
    const Corner far[3] = {{24576, 2 * 4096}, {24576 + 4080, 2 * (4096 + 4080)}, {24576, 2 * (4096 + 4080)}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(p.uv[k].u, far[k].u) << "far corner " << k;
        EXPECT_EQ(p.uv[k].v, far[k].v) << "far corner " << k;
    }
    free_terrain();
    // Mode 1: 10 x (256 / 16)^2 video textures of 16 x 16, each square filled
    // into one on first use at (0, 0): b = 4, m = 12, u = 16 x cu << 4.
    set_ground_texture_count_base(10);
    set_up(1);
    EXPECT_EQ(ground_textures.video.size(), 10u * 256u);
    p = texture(0, 10, 10, 2);
    const GroundTexture* r = ground_textures.a[2 * 16 + 10];
    ASSERT_TRUE(r->slot.flags & GROUND_SLOT_PLACED);
    EXPECT_EQ(p.texture, r->slot.surface);
    ASSERT_EQ(r->slot.x, 0);
    ASSERT_EQ(r->slot.y, 0);
    const Corner video[3] = {{0, 0}, {65280, 65280}, {0, 65280}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(p.uv[k].u, video[k].u) << "video corner " << k;
        EXPECT_EQ(p.uv[k].v, video[k].v) << "video corner " << k;
    }
}

TEST_F(GroundTex, LevelASquaresMissingFromThePageUseLevelB) {
    // Page A holding only the upper half: textures of the lower row have no A squares.
    write_set(layout_);
    imagekit::Picture a = ground_pages::page(layout_, 4, paint);
    imagekit::Picture upper(a.width, a.height / 2);
    for (int y = 0; y < upper.height; ++y)
        for (int x = 0; x < upper.width; ++x) upper.at(x, y) = a.at(x, y);
    save("GNDTEXA.SUR", upper);
    set_up(2);
    EXPECT_TRUE(ground_textures.partial_a);
    EXPECT_NE(ground_textures.a[2 * 16], nullptr);
    EXPECT_EQ(ground_textures.a[6 * 16], nullptr);
    // Near as it is, the cell draws the quarter of texture 6's level-B
    // square it covers (x even: the lower u; z even: the larger v), not the
    // whole square squeezed into one cell.
    const GPolygon p = texture(0, 10, 10, 6);
    EXPECT_EQ(p.texture, ground_textures.b[6 * 4 + 3]->source);
    const TexturePair quarter[3] = {{0, 32767}, {32640, 65407}, {0, 65407}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(p.uv[k].u, quarter[k].u) << k;
        EXPECT_EQ(p.uv[k].v, quarter[k].v) << k;
    }
    const GPolygon odd = texture(0, 11, 11, 6);
    EXPECT_EQ(odd.uv[0].u, 32767);
    EXPECT_EQ(odd.uv[0].v, 0);
}

// ---- the select-texture wrapper --------------------------------------------------

std::vector<std::pair<int, int>> modes_set;
std::vector<sSurface*> selected;
void record_modes(int filter, int mip) {
    modes_set.push_back({filter, mip});
    graphics_state.driver_kept->filter_mode = filter;
    graphics_state.driver_kept->mipmap_mode = mip;
}
int record_select(sSurface* s, int) {
    selected.push_back(s);
    return 1;
}

TEST_F(GroundTex, SelectTextureOverrideForGroundSurfaces) {
    write_set(layout_);
    graphics_ops.set_texture = record_select;
    graphics_ops.set_texture_modes = record_modes;
    graphics_state.driver_kept->filter_mode = 2;
    graphics_state.driver_kept->mipmap_mode = 2;
    set_up(2);
    ASSERT_EQ(graphics_ops.set_texture, ground_texture_select);
    sSurface* ground = ground_textures.a[2 * 16]->source;
    sSurface* other = create_surface(SURFACE_TEXTURE, 8, 8, 0, 0, nullptr, nullptr);
    modes_set.clear();
    selected.clear();
    graphics_ops.set_texture(ground, 0);
    graphics_ops.set_texture(ground, 0);  // already (1, 1)
    graphics_ops.set_texture(nullptr, 0);  // straight through
    graphics_ops.set_texture(other, 0);
    graphics_ops.set_texture(other, 0);
    EXPECT_EQ(modes_set, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
    EXPECT_EQ(selected, (std::vector<sSurface*>{ground, ground, nullptr, other, other}));
    free_terrain();
    EXPECT_EQ(graphics_ops.set_texture, record_select);
}

// ---- lost surfaces ---------------------------------------------------------------

TEST_F(GroundTex, LostSurfacesReloadAsTheirKindNeeds) {
    write_set(layout_);
    set_up(2);
    const int builds = ground_mesh.builds;
    // A lost distance texture is split again at once.
    sSurface* distance = ground_textures.distance[0].source;
    ASSERT_EQ(distance->load, distance_texture_reload);
    distance->load(distance, distance->load_data);
    EXPECT_FALSE(ground_textures.resetup_request);
    EXPECT_TRUE(ground_mesh.rebuild_request);
    // A lost split surface runs the whole set-up at the next update_ground.
    sSurface* split = ground_textures.a[2 * 16]->source;
    ASSERT_EQ(split->load, split_surface_reload);
    split->load(split, split->load_data);
    EXPECT_TRUE(ground_textures.resetup_request);
    update_ground({10 * S, 0, 10 * S});
    EXPECT_FALSE(ground_textures.resetup_request);
    EXPECT_NE(ground_textures.a[2 * 16]->source, nullptr);
    EXPECT_GT(ground_mesh.builds, builds);
    // Mode 1: a lost video texture makes only the video textures again.
    free_terrain();
    set_up(1);
    sSurface* video = ground_textures.video[0];
    ASSERT_EQ(video->load, video_texture_reload);
    GroundTexture* a = ground_textures.a[2 * 16 + 10];
    (void)texture(0, 10, 10, 2);
    ASSERT_TRUE(a->slot.flags & GROUND_SLOT_PLACED);
    video->load(video, video->load_data);
    update_ground({10 * S, 0, 10 * S});
    EXPECT_FALSE(ground_textures.video_request);
    EXPECT_EQ(ground_textures.a[2 * 16 + 10], a) << "the records stay";
    // The rebuilt ground placed it again, in one of the new video textures.
    const auto& video_now = ground_textures.video;
    EXPECT_NE(std::find(video_now.begin(), video_now.end(), a->slot.surface), video_now.end());
}

// ---- the texel lookup --------------------------------------------------------------

TEST_F(GroundTex, TexelAtACellsLeftEdge) {
    write_set(layout_);
    set_up(2);
    place(10 * S, 10 * S);
    // Cell (8, 9) of a rotation-0 block: left edge x = 8 S, far edge 10 S.
    struct Case {
        int32_t z;
        int32_t v;
    };
    // At the near edge the formula gives the side itself: the last texel.
    for (const Case c : {Case{9 * S, 15}, Case{9 * S + 1, 15}, Case{9 * S + S / 2, 8}, Case{10 * S - 1, 0}}) {
        int32_t u = -1, v = -1;
        const GroundTextureRecord* r = get_ground_texel(8 * S, c.z, 1, 0, &u, &v);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->side, 16);
        EXPECT_EQ(u, 0);
        EXPECT_EQ(v, c.v) << c.z;
        EXPECT_EQ(v, std::min(static_cast<int32_t>(int64_t{16} * (10 * S - c.z) / S), 15));
    }
    uint32_t colour = 0;
    EXPECT_EQ(get_ground_colour(8 * S, 9 * S, 1, &colour), 1);
    EXPECT_EQ(colour & 0xFF, 40u) << "texture 2's blue";
}

}  // namespace
