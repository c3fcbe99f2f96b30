// SUR surface files, made by the SUR writer in a temporary directory and
// loaded through the memory driver.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/image.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/graphics/surface.h"
#include "support/image_files.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/imagekit/pcx_write.h"
#include "tools/imagekit/sur_write.h"

namespace {

using namespace imagekit;

// Bytes with runs of three and values all over 0..255, so that run-length
// streams hold runs, literals and values that must be coded as runs.
uint8_t pattern(int x, int y, int seed) { return static_cast<uint8_t>((x / 3) * 53 + y * 29 + seed * 7); }

Picture colour_picture(int w, int h, int seed = 0) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = {pattern(x, y, seed), pattern(x, y, seed + 1), pattern(x, y, seed + 2), pattern(x, y, seed + 3)};
    return p;
}

IndexedPicture indexed_picture(int w, int h, int seed = 0) {
    IndexedPicture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = pattern(x, y, seed);
    for (int i = 0; i < 256; ++i)
        p.palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3), 0};
    return p;
}

// A file of one format with a chain of `extra` levels below a w x h top.
SurSpec colour_file(int version, int w, int h, int extra, int compression = SUR_RAW) {
    return sur_spec(version, mip_chain(colour_picture(w, h), extra), compression);
}

int loads = 0;
void count_load() { ++loads; }

class SurFiles : public test_images::ImageFileTest {
protected:
    SurFiles() : ImageFileTest("sur_test") {}
    void SetUp() override {
        ImageFileTest::SetUp();
        texture_detail = 0;
        graphics_state.min_texture_width = 1;
        graphics_state.capability_flags = 0;
        graphics_state.config.screen_flags = 0;
        set_SUR_format_choice(-1);
        set_SUR_load_hook(nullptr);
    }
    void TearDown() override {
        ImageFileTest::TearDown();
        texture_detail = 0;
        set_SUR_format_choice(-1);
        set_SUR_load_hook(nullptr);
    }
    sSurface* load(const Bytes& bytes, uint16_t flags = SURFACE_TEXTURE, const std::string& name = "pic.sur") {
        save(name, bytes);
        return create_SUR_surface(path, name.c_str(), flags);
    }
    static int listed() { return surface_list == nullptr ? 0 : list_count(surface_list); }
};

// Level `level` of the surface holds `expected`, pixel for pixel.
void expect_level(const sSurface* s, int level, const Picture& expected) {
    ASSERT_EQ(s->width >> level, expected.width);
    ASSERT_EQ(s->height >> level, expected.height);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const MemoryPixel& p = memory_pixel(s, level, x, y);
            ASSERT_EQ(p.index, -1);
            ASSERT_TRUE(same_colour(p.colour, expected.at(x, y))) << "level " << level << " at " << x << "," << y;
        }
}

void expect_level(const sSurface* s, int level, const IndexedPicture& expected) {
    ASSERT_EQ(s->width >> level, expected.width);
    ASSERT_EQ(s->height >> level, expected.height);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            ASSERT_EQ(memory_pixel(s, level, x, y).index, expected.at(x, y)) << "level " << level << " at " << x << "," << y;
}

struct Layout {
    int version;
    bool indexed;
    int compression;
    int width, height, extra;
};

// Every version and compression puts each level's pixels in place, through
// the index rows for indexed files and the colour rows for BGRA files.
TEST_F(SurFiles, LayoutsLoadEveryLevel) {
    const Layout layouts[] = {
        {0, false, SUR_RAW, 16, 8, 2},      {0, true, SUR_RLE_LEVEL, 24, 12, 2}, {0, false, SUR_RLE_ROW, 9, 7, 1},
        {1, false, SUR_RLE_LEVEL, 16, 16, 1}, {1, true, SUR_RLE_ROW, 12, 6, 1}, {2, true, SUR_RAW, 32, 8, 3},
        {2, false, SUR_RAW, 16, 4, 2},      {3, false, SUR_RLE_ROW, 70, 66, 3}, {3, true, SUR_RLE_LEVEL, 130, 3, 1},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE("version " + std::to_string(l.version) + (l.indexed ? " indexed" : " bgra") + " compression " +
                     std::to_string(l.compression));
        const auto colours = mip_chain(colour_picture(l.width, l.height, l.version), l.extra);
        const auto indices = mip_chain(indexed_picture(l.width, l.height, l.version), l.extra);
        const SurSpec spec = l.indexed ? sur_spec(l.version, indices, l.compression) : sur_spec(l.version, colours, l.compression);
        sSurface* s = load(write_sur(spec));
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->mip_levels, l.extra);
        for (int k = 0; k <= l.extra; ++k) {
            if (l.indexed)
                expect_level(s, k, indices[k]);
            else
                expect_level(s, k, colours[k]);
        }
        if (l.indexed) {
            // A palette of its own; entry 0 is the transparent one.
            EXPECT_NE(s->palette->entries, system_palette.entries);
            EXPECT_EQ(s->palette->entries[0].alpha, 0);
            EXPECT_EQ(s->palette->entries[7].alpha, 255);
            EXPECT_EQ(s->palette->entries[7].blue, 7);
            EXPECT_EQ(s->palette->entries[7].red, 7 * 3);
        }
        free_SUR_surface(s);
    }
    EXPECT_EQ(listed(), 0);
}

// A picture (not a texture) takes only the top level whatever the file
// holds, and keeps its size whatever the texture detail.
TEST_F(SurFiles, PicturesIgnoreTextureDetail) {
    texture_detail = 2;
    for (int version : {0, 2, 3}) {
        const SurSpec spec = colour_file(version, 16, 8, 2);
        sSurface* s = load(write_sur(spec), 0);
        ASSERT_NE(s, nullptr) << version;
        EXPECT_EQ(s->width, 16);
        EXPECT_EQ(s->mip_levels, 0);
        expect_level(s, 0, spec.formats[0].colour_levels[0]);
    }
}

struct Detail {
    int version;
    int detail;
    int min_width;
    int width, levels, first_level;  // expected: top width, extra levels, file level at the top
};

// Texture detail drops the largest levels; the minimum texture width trims
// the chain. Version 3 files hold the chain down to one pixel and slide
// along it; versions 0 to 2 lose levels.
TEST_F(SurFiles, TextureDetailChoosesLevels) {
    const Detail cases[] = {
        {2, 0, 1, 64, 3, 0},  {2, 1, 1, 32, 2, 1},  {2, 5, 1, 8, 0, 3},  {2, 0, 16, 64, 2, 0},
        {0, 1, 1, 32, 2, 1},  {1, 2, 1, 16, 1, 2},  {3, 0, 1, 64, 3, 0},  {3, 1, 1, 32, 3, 1},
        {3, 5, 1, 8, 3, 3},   {3, 9, 1, 8, 3, 3},   {3, 1, 4, 32, 3, 1}, {3, 2, 4, 32, 3, 1},
        {3, 2, 8, 64, 3, 0},
    };
    for (const Detail& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " detail " + std::to_string(c.detail) + " min " +
                     std::to_string(c.min_width));
        texture_detail = c.detail;
        graphics_state.min_texture_width = c.min_width;
        const auto chain = mip_chain(colour_picture(64, 64), 6);
        SurSpec spec = sur_spec(c.version, c.version == 3 ? chain : std::vector<Picture>(chain.begin(), chain.begin() + 4));
        spec.levels = 3;
        spec.texel_size = 5;
        sSurface* s = load(write_sur(spec));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->width, c.width);
        EXPECT_EQ(s->mip_levels, c.levels);
        EXPECT_EQ(s->texel_size, 5 * 1024 << c.first_level);
        EXPECT_EQ(s->log2_width, std::countr_zero(static_cast<unsigned>(c.width)));
        for (int k = 0; k <= c.levels; ++k) expect_level(s, k, chain[c.first_level + k]);
        free_SUR_surface(s);
    }
}

// Reloading all textures for another detail gives the chain the file gives
// at creation, in both directions, for every version.
TEST_F(SurFiles, ReloadForNewDetail) {
    for (int version : {0, 1, 2, 3}) {
        SCOPED_TRACE(version);
        texture_detail = 1;
        // A version 3 file holds its chain down to one pixel.
        const auto chain = mip_chain(colour_picture(256, 32), version == 3 ? 5 : 3);
        SurSpec spec = sur_spec(version, chain);
        spec.levels = 3;
        sSurface* s = load(write_sur(spec));
        sSurface* picture = load(write_sur(colour_file(version, 8, 8, 1)), 0, "flat.sur");
        ASSERT_NE(s, nullptr);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(s->width, 128);
        EXPECT_EQ(s->mip_levels, version == 3 ? 3 : 2);

        ASSERT_EQ(reload_SUR_surfaces(0), 1);
        EXPECT_EQ(texture_detail, 0);
        EXPECT_EQ(s->width, 256);
        EXPECT_EQ(s->mip_levels, 3);
        EXPECT_EQ(s->texel_size, 1024);
        for (int k = 0; k <= 3; ++k) expect_level(s, k, chain[k]);

        ASSERT_EQ(reload_SUR_surfaces(1), 1);
        EXPECT_EQ(s->width, 128);
        expect_level(s, 0, chain[1]);
        EXPECT_EQ(picture->width, 8);  // pictures are not reloaded
        free_SUR_surface(s);
        free_SUR_surface(picture);
    }
}

struct Relevel {
    int version;
    int min_width_at_creation, min_width_at_reload;
    int header_levels, detail;
    int width, levels;  // after the reload
};

// Reloading every texture starts from the surface as it stands, not from
// the header: a chain trimmed at creation stays trimmed. Version 2 drops
// levels from the top of what the surface kept (its levels plus the stored
// skip); version 3 slides along its file with its level count unchanged;
// versions 0 and 1 drop levels like version 2, since their files hold no
// levels below those their headers name.
TEST_F(SurFiles, ReloadingAllTexturesStartsFromTheSurface) {
    const Relevel cases[] = {
        // 64 wide, five levels named, a minimum of 8 keeps three.
        {2, 8, 2, 5, 1, 32, 2},
        {3, 8, 2, 5, 1, 32, 3},
        {0, 8, 2, 5, 1, 32, 2},
        // Made whole at detail 0, then dropped two levels.
        {0, 1, 1, 3, 2, 16, 1},
        {1, 1, 1, 3, 2, 16, 1},
        {2, 1, 1, 3, 2, 16, 1},
    };
    for (const Relevel& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " levels " + std::to_string(c.header_levels));
        texture_detail = 0;
        graphics_state.min_texture_width = c.min_width_at_creation;
        const auto chain = mip_chain(colour_picture(64, 64), 6);
        SurSpec spec = sur_spec(c.version, c.version == 3 ? chain
                                                          : std::vector<Picture>(chain.begin(), chain.begin() + 1 + c.header_levels));
        spec.levels = c.header_levels;
        sSurface* s = load(write_sur(spec));
        ASSERT_NE(s, nullptr);
        graphics_state.min_texture_width = c.min_width_at_reload;
        ASSERT_EQ(reload_SUR_surfaces(c.detail), 1);
        EXPECT_EQ(s->width, c.width);
        ASSERT_EQ(s->mip_levels, c.levels);
        for (int k = 0; k <= c.levels; ++k) expect_level(s, k, chain[c.detail + k]);
        free_SUR_surface(s);
    }
}

TEST_F(SurFiles, ReloadOneSurfaceReadsTheFileAgain) {
    sSurface* s = load(write_sur(colour_file(3, 16, 16, 2)));
    ASSERT_NE(s, nullptr);
    const SurSpec bigger = colour_file(3, 32, 8, 1, SUR_RLE_LEVEL);
    save("pic.sur", write_sur(bigger));
    ASSERT_EQ(reload_SUR_surface(s), 1);
    EXPECT_EQ(s->width, 32);
    EXPECT_EQ(s->height, 8);
    EXPECT_EQ(s->mip_levels, 1);
    expect_level(s, 1, bigger.formats[0].colour_levels[1]);

    graphics_state.min_texture_width = 64;
    EXPECT_EQ(reload_SUR_surface(s), 0);
    EXPECT_EQ(s->width, 32);  // refused before anything changed
    EXPECT_EQ(reload_SUR_surface(nullptr), 0);
}

// The load routine runs again whenever a driver re-creates stores; a file
// changed on disk since must not be written past the surface's levels.
TEST_F(SurFiles, LoadRefusesAFileThatNoLongerFits) {
    sSurface* s = load(write_sur(colour_file(0, 8, 8, 1, SUR_RLE_LEVEL)));
    ASSERT_NE(s, nullptr);
    for (const SurSpec& changed : {colour_file(0, 16, 16, 1), colour_file(0, 8, 8, 0), colour_file(2, 8, 4, 1)}) {
        save("pic.sur", write_sur(changed));
        EXPECT_EQ(s->load(s, s->load_data), 0);
    }
    save("pic.sur", write_sur(colour_file(0, 8, 8, 1, SUR_RLE_ROW)));
    EXPECT_EQ(s->load(s, s->load_data), 1);
}

struct Choice {
    bool texture;
    int forced;           // -1 automatic
    int32_t caps;         // driver capability flags
    int32_t screen_flags;
    std::vector<int> kinds;  // kinds the file offers
    int expected;         // kind loaded, -1 none
};

// Each kind is a picture of its own colour, so the loaded colour tells which
// format the loader chose.
TEST_F(SurFiles, FormatChoiceFollowsThePreferenceOrders) {
    const Choice cases[] = {
        {false, -1, 0, 0, {0, 1, 2, 3}, 1},
        {false, -1, 0, SCREEN_FLAG_PALETTISED, {0, 1, 2, 3}, 3},
        {false, 1, 0, 0, {2, 3}, 2},
        {false, 2, 0, 0, {0, 1, 2, 3}, -1},
        {true, -1, GFX_CAP_FORMAT_PREF_0, 0, {0, 1, 2, 3}, 3},
        {true, -1, GFX_CAP_FORMAT_PREF_1, 0, {0, 1, 2, 3}, 2},
        {true, -1, 0, 0, {0, 1, 2, 3}, 1},
        {true, -1, GFX_CAP_FORMAT_PREF_3, 0, {3, 2, 1, 0}, 0},
        {true, 1, 0, 0, {0, 1}, 1},
        {true, 3, 0, 0, {3, 2}, 2},
        {true, 4, 0, 0, {0}, -1},
        {true, 0, 0, 0, {0}, 0},
        {false, 1, 0, 0, {0}, 0},
        {true, 2, 0, 0, {}, -1},
    };
    for (const Choice& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.kinds) + " choice " + std::to_string(c.forced));
        graphics_state.capability_flags = c.caps;
        graphics_state.config.screen_flags = c.screen_flags;
        set_SUR_format_choice(c.forced);
        SurSpec spec = colour_file(3, 4, 4, 0);
        spec.formats.clear();
        for (int kind : c.kinds) {
            SurFormatSpec f;
            f.kind = kind;
            f.colour_levels = {Picture(4, 4, {static_cast<uint8_t>(kind), 0, 0, 255})};
            spec.formats.push_back(f);
        }
        sSurface* s = load(write_sur(spec), c.texture ? SURFACE_TEXTURE : 0);
        if (c.expected < 0) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(memory_pixel(s, 0, 3, 3).colour.blue, c.expected);
        free_SUR_surface(s);
    }
}

struct FlagCase {
    int version;
    uint16_t caller;
    uint32_t file;
    int kind;
    uint16_t expected;
};

TEST_F(SurFiles, SurfaceFlagsMergeCallerAndFile) {
    const FlagCase cases[] = {
        {3, SURFACE_TEXTURE | SURFACE_KEYED, 0x0802, 0, SURFACE_TEXTURE | 0x0802},
        {3, SURFACE_MERGE_FLAGS | SURFACE_TEXTURE | SURFACE_KEYED, 0x0802, 0,
         SURFACE_MERGE_FLAGS | SURFACE_TEXTURE | SURFACE_KEYED | 0x0800},
        {3, 0, 0x10001, 0, SURFACE_KEYED},         // only the low 16 bits count
        {1, 0, 0, 1, SURFACE_KEYED},               // the old layout's kind is also flags
        {1, SURFACE_ALPHA, 0x0800, 0, 0x0800},
    };
    for (const FlagCase& c : cases) {
        SurSpec spec = colour_file(c.version, 4, 4, 0);
        spec.flags = c.file;
        spec.formats[0].kind = c.kind;
        set_SUR_format_choice((c.caller & SURFACE_TEXTURE) ? 3 : 1);
        sSurface* s = load(write_sur(spec), c.caller);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->flags, c.expected) << std::hex << c.caller << " " << c.file;
        free_SUR_surface(s);
    }
}

// Byte offsets of the header fields that the refusal cases change.
constexpr size_t VERSION = 8, WIDTH = 26, HEIGHT = 28, LEVELS = 30, TAGS = 34, FIRST_TAG = 256;
constexpr size_t FORMAT = 256 + 6;  // the SurfFormat of a one-format file
constexpr size_t PIXEL_TYPE = FORMAT, BITS = FORMAT + 2, COMPRESSION = FORMAT + 20;

struct Refusal {
    const char* what;
    size_t at;  // a 16-bit field set to value; SIZE_MAX: cut the file to `value` bytes
    unsigned value;
};

// Every malformed file is refused with no surface made and nothing left
// allocated; none may be read past its levels.
TEST_F(SurFiles, MalformedFilesAreRefused) {
    const Refusal refusals[] = {
        {"version 4", VERSION, 4},
        {"tag table of 5", TAGS, 5},
        {"no tags", TAGS, 0},
        {"identifier", 0, 0x5858},
        {"zero width", WIDTH, 0},
        {"zero height", HEIGHT, 0},
        {"more levels than the file holds", LEVELS, 5},
        {"tag past the end", FIRST_TAG + 2, 60000},
        {"console compression", COMPRESSION, 3},
        {"unknown compression", COMPRESSION, 9},
        {"pixel type", PIXEL_TYPE, 1},
        {"BGRA of 24 bits", BITS, 24},
        {"header cut short", SIZE_MAX, 200},
        {"pixels cut short", SIZE_MAX, 256 + 6 + 22 + 100},
        {"huge picture, small file", WIDTH, 60000},
    };
    const Bytes good = write_sur(colour_file(3, 16, 8, 2, SUR_RLE_LEVEL));
    for (const Refusal& r : refusals) {
        Bytes bytes = good;
        if (r.at == SIZE_MAX)
            bytes.resize(r.value);
        else
            set_u16(bytes, r.at, r.value);
        EXPECT_EQ(load(bytes), nullptr) << r.what;
    }
    SurSpec indexed = sur_spec(0, mip_chain(indexed_picture(8, 8), 1));
    indexed.formats[0].bits_override = 16;
    EXPECT_EQ(load(write_sur(indexed)), nullptr) << "indexed of 16 bits";
    SurSpec interleaved = colour_file(2, 8, 8, 1);
    interleaved.formats[0].compression = SUR_RLE_LEVEL;
    EXPECT_EQ(load(write_sur(interleaved)), nullptr) << "version 2 run-length coded";
    EXPECT_EQ(load(good, SURFACE_TEXTURE, "sixteen_chars.su"), nullptr) << "name too long to reload by";
    EXPECT_EQ(create_SUR_surface(path, "missing.sur", 0), nullptr);

    graphics_state.min_texture_width = 32;
    EXPECT_EQ(load(good), nullptr) << "narrower than the minimum texture width";
    EXPECT_NE(load(good, 0), nullptr) << "pictures have no minimum width";
    EXPECT_EQ(listed(), 1);
}

// A file level whose stream is hand-made.
Bytes hand_made(int compression, int width, int height, int extra, const Bytes& data) {
    SurSpec spec = sur_spec(0, mip_chain(indexed_picture(width, height), extra), compression);
    Bytes bytes = write_sur(spec);
    bytes.resize(256 + 6 + 22 + 768);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

std::vector<int> level_indices(const sSurface* s, int level) {
    std::vector<int> out;
    for (int y = 0; y < s->height >> level; ++y)
        for (int x = 0; x < s->width >> level; ++x) out.push_back(memory_pixel(s, level, x, y).index);
    return out;
}

TEST_F(SurFiles, RunLengthCode) {
    // 192 is a literal, 193 repeats once, 255 repeats 63 times.
    Bytes stream = {192, 193, 7, 255, 0, 5};
    sSurface* s = load(hand_made(SUR_RLE_LEVEL, 66, 1, 0, stream));
    ASSERT_NE(s, nullptr);
    std::vector<int> expected = {192, 7};
    expected.insert(expected.end(), 63, 0);
    expected.push_back(5);
    EXPECT_EQ(level_indices(s, 0), expected);

    // A run reaching past its level ends there; the next level's stream
    // starts with the next byte.
    s = load(hand_made(SUR_RLE_LEVEL, 4, 2, 1, {255, 9, 1, 2}));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(level_indices(s, 0), std::vector<int>(8, 9));
    EXPECT_EQ(level_indices(s, 1), (std::vector<int>{1, 2}));

    // Likewise a run reaching past its row.
    s = load(hand_made(SUR_RLE_ROW, 4, 2, 0, {255, 9, 3, 4, 5, 6}));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(level_indices(s, 0), (std::vector<int>{9, 9, 9, 9, 3, 4, 5, 6}));

    // A stream that ends with the file.
    EXPECT_EQ(load(hand_made(SUR_RLE_LEVEL, 66, 1, 0, {255, 9})), nullptr);
}

// A linked image: the pixels come from an image file, the skipped levels'
// strip passed over.
TEST_F(SurFiles, LinkedImageTakesItsStrip) {
    IndexedPicture strip = indexed_picture(14, 8);
    save("strip.pcx", write_pcx(strip));
    SurSpec spec = sur_spec(2, mip_chain(indexed_picture(8, 8), 2));
    spec.formats[0].linked = "strip.pcx";
    texture_detail = 1;
    sSurface* s = load(write_sur(spec));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(is_SUR_surface(s), 0);  // a file surface, freed all the same by free_SUR_surface
    EXPECT_EQ(s->width, 4);
    EXPECT_EQ(s->mip_levels, 1);
    EXPECT_EQ(memory_pixel(s, 0, 0, 0).index, strip.at(8, 0));
    EXPECT_EQ(memory_pixel(s, 0, 3, 3).index, strip.at(11, 3));
    EXPECT_EQ(memory_pixel(s, 1, 1, 1).index, strip.at(13, 1));
    free_SUR_surface(s);
    EXPECT_EQ(listed(), 0);

    // The name field is 16 bytes with no room for a terminator; a name that
    // fills it cannot be kept for reloads and is refused.
    save("abcdefghijkl.pcx", write_pcx(strip));
    spec.formats[0].linked = "abcdefghijkl.pcx";
    EXPECT_EQ(load(write_sur(spec)), nullptr);
}

// Files written byte by byte from the format table rather than by our
// writer, which shares the reader's ideas of what a file holds: a 256-byte
// header, one tag (kind 0) and the SurfFormat right after it.
Bytes table_header(int version, int width, int height, int levels, int pixel_type, int bits, int compression) {
    Bytes b;
    for (const char c : std::string("SSURFACE")) put_u8(b, static_cast<uint8_t>(c));
    put_u16(b, version);
    put_zeros(b, 16);
    put_u16(b, width);
    put_u16(b, height);
    put_u16(b, levels);
    put_u16(b, 1);  // texel size
    put_u16(b, 1);  // one tag
    put_u32(b, 0);  // flags
    put_zeros(b, 216);
    put_u16(b, 0);    // kind
    put_u32(b, 262);  // SurfFormat offset
    put_u16(b, pixel_type);
    put_u16(b, bits);
    put_zeros(b, 16);  // channel masks
    put_u16(b, compression);
    if (pixel_type == SUR_PIXEL_INDEXED)
        for (int plane = 0; plane < 3; ++plane)
            for (int i = 0; i < 256; ++i) put_u8(b, plane == 0 ? i : plane == 1 ? 255 - i : 0);
    return b;
}

Bytes with(Bytes head, const Bytes& data) {
    head.insert(head.end(), data.begin(), data.end());
    return head;
}

Bytes repeated(const Bytes& part, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<int> ints(const Bytes& bytes) { return std::vector<int>(bytes.begin(), bytes.end()); }

struct TableFile {
    const char* what;
    Bytes file;
    int width, height, levels;            // of the surface made
    std::vector<std::vector<int>> rows;   // indices, level by level, row by row
};

// Each file holds exactly the bytes its streams need, so it loads, and
// without its last byte it is refused.
TEST_F(SurFiles, FilesFromTheFormatTableLoadAtTheirLeastSize) {
    const Bytes ramp16 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const Bytes row_of_fives = {0xC8, 5};  // a run of 8
    const TableFile files[] = {
        // 64 bytes: a run of 63 and a literal; then 16, 4 and 1 byte.
        {"uniform 8x8 texture, run length per level",
         with(table_header(3, 8, 8, 3, SUR_PIXEL_INDEXED, 8, SUR_RLE_LEVEL), {0xFF, 5, 5, 0xD0, 5, 0xC4, 5, 5}),
         8, 8, 3, {std::vector<int>(64, 5), std::vector<int>(16, 5), std::vector<int>(4, 5), {5}}},
        {"uniform 8x8 texture, run length per row",
         with(table_header(0, 8, 8, 3, SUR_PIXEL_INDEXED, 8, SUR_RLE_ROW),
              with(with(repeated(row_of_fives, 8), repeated({0xC4, 5}, 4)), {0xC2, 5, 0xC2, 5, 5})),
         8, 8, 3, {std::vector<int>(64, 5), std::vector<int>(16, 5), std::vector<int>(4, 5), {5}}},
        // Level 2 of a 16 x 2 texture is 4 x 0: its row in each record is
        // still there, its level has no rows.
        {"16x2 texture ending in a level of no rows, rows interleaved",
         with(table_header(2, 16, 2, 2, SUR_PIXEL_INDEXED, 8, SUR_RAW),
              with(with(ramp16, {20, 21, 22, 23, 24, 25, 26, 27, 40, 41, 42, 43}),
                   with(ramp16, {30, 31, 32, 33, 34, 35, 36, 37, 50, 51, 52, 53}))),
         16, 2, 2, {ints(with(ramp16, ramp16)), {20, 21, 22, 23, 24, 25, 26, 27}, {}}},
        {"16x2 texture ending in a level of no rows, levels in sequence",
         with(table_header(3, 16, 2, 2, SUR_PIXEL_INDEXED, 8, SUR_RAW),
              with(with(ramp16, ramp16), {20, 21, 22, 23, 24, 25, 26, 27})),
         16, 2, 2, {ints(with(ramp16, ramp16)), {20, 21, 22, 23, 24, 25, 26, 27}, {}}},
        // Levels 3 to 5 of a 4 x 4 texture have no columns; the chain is
        // trimmed to the levels that have.
        {"4x4 texture naming levels past its width",
         with(table_header(0, 4, 4, 5, SUR_PIXEL_INDEXED, 8, SUR_RLE_LEVEL), {0xD0, 9, 0xC4, 8, 7}),
         4, 4, 2, {std::vector<int>(16, 9), {8, 8, 8, 8}, {7}}},
    };
    for (const TableFile& f : files) {
        SCOPED_TRACE(f.what);
        sSurface* s = load(f.file);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->width, f.width);
        EXPECT_EQ(s->height, f.height);
        ASSERT_EQ(s->mip_levels, f.levels);
        for (int k = 0; k <= f.levels; ++k) EXPECT_EQ(level_indices(s, k), f.rows[k]) << k;
        free_SUR_surface(s);
        Bytes cut = f.file;
        cut.pop_back();
        EXPECT_EQ(load(cut), nullptr);
    }
    EXPECT_EQ(listed(), 0);
}

// A 1 x 1 colour picture: four planes of one literal byte each.
TEST_F(SurFiles, OnePixelPictureFromTheFormatTable) {
    for (int compression : {SUR_RAW, SUR_RLE_LEVEL, SUR_RLE_ROW}) {
        SCOPED_TRACE(compression);
        const Bytes file = with(table_header(0, 1, 1, 0, SUR_PIXEL_BGRA, 32, compression), {10, 20, 30, 40});
        sSurface* s = load(file, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(same_colour(memory_pixel(s, 0, 0, 0).colour, sColour{10, 20, 30, 40}));
        free_SUR_surface(s);
        EXPECT_EQ(load(Bytes(file.begin(), file.end() - 1), 0), nullptr);
    }
}

// A surface reloads itself when a driver re-creates its store (a new screen
// mode, a lost surface), long after the path it was made through may have
// been freed and its root with it, as a mission's start replaces them.
TEST_F(SurFiles, SurfacesReloadAfterTheirPathAndRootAreFreed) {
    IndexedPicture strip = indexed_picture(14, 8);
    save("strip.pcx", write_pcx(strip));
    SurSpec linked = sur_spec(2, mip_chain(indexed_picture(8, 8), 2));
    linked.formats[0].linked = "strip.pcx";
    save("linked.sur", write_sur(linked));
    save("pic.sur", write_sur(colour_file(3, 16, 16, 2)));
    struct Case {
        const char* what;
        sSurface* (*make)(FilePath* directory);
    };
    const Case cases[] = {
        {"SUR file", [](FilePath* d) { return create_SUR_surface(d, "pic.sur", SURFACE_TEXTURE); }},
        {"SUR file linked to a PCX", [](FilePath* d) { return create_SUR_surface(d, "linked.sur", SURFACE_TEXTURE); }},
        {"PCX file", [](FilePath* d) { return create_file_surface(0, 14, 8, 0, 0, d, "strip.pcx", 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileRoot* root = fileio_new_root(top.c_str(), nullptr);
        FilePath* directory = fileio_new_path("", root);
        ASSERT_NE(directory, nullptr);
        sSurface* s = c.make(directory);
        ASSERT_NE(s, nullptr);
        const MemoryPixel before = memory_pixel(s, 0, 3, 3);
        fileio_free_path(directory);
        fileio_free_root(root);
        fill_memory_level(s, 0, sColour{1, 2, 3, 4});  // the store lost
        EXPECT_EQ(s->load(s, s->load_data), 1);
        EXPECT_EQ(memory_pixel(s, 0, 3, 3).index, before.index);
        EXPECT_TRUE(same_colour(memory_pixel(s, 0, 3, 3).colour, before.colour));
        if (is_SUR_surface(s)) {
            EXPECT_EQ(reload_SUR_surface(s), 1);
        }
        free_SUR_surface(s);
    }
    EXPECT_EQ(listed(), 0);
}

TEST_F(SurFiles, IdentityHookAndFreeing) {
    loads = 0;
    set_SUR_load_hook(count_load);
    sSurface* s = load(write_sur(colour_file(2, 8, 8, 1)));
    ASSERT_NE(s, nullptr);
    EXPECT_GE(loads, 8 + 3);  // a call per row record and per stage
    EXPECT_EQ(is_SUR_surface(s), 1);
    sSurface* plain = create_surface(0, 4, 4, 0, 0, nullptr, nullptr);
    EXPECT_EQ(is_SUR_surface(plain), 0);
    EXPECT_EQ(is_SUR_surface(nullptr), 0);
    free_SUR_surface(plain);  // not a SUR surface: left alone
    EXPECT_EQ(listed(), 2);
    free_SUR_surface(s);
    EXPECT_EQ(listed(), 1);
    EXPECT_EQ(setup_SUR(), 1);
}

}  // namespace
