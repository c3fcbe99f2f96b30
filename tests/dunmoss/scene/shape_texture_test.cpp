/*
 * Checks how a shape gets its textures: fit_texture_coords scales texel pairs to 65536 units, and
 * get_shape reads the shape's .FTI index, loads the SUR or PCX images it names and ties its
 * records to polygons by id. The fixture writes these files, and the tests look at the pairs, the
 * surfaces and the texture cache that shapes share. Files must be in place before get_shape runs,
 * and a test that reloads one shape name in the same process calls release_shapes first.
 */
#include "dunmoss/scene/shape_texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dunmoss/graphics/surface.h"
#include "dunmoss/scene/shape.h"
#include "support/shape_files.h"
#include "tools/imagekit/pcx_write.h"
#include "tools/imagekit/sur_write.h"

namespace {

using shapekit::TextureIndex;
using shapekit::TextureRecord;
using test_shapes::fatal_exit;
using test_shapes::one_level;
using test_shapes::triangle_level;

TEST(FitTextureCoords, ClampsToTheWidthAndScalesTo65536) {
    struct Case {
        int width;
        TexturePair in, out;
    };
    // At width 256 a texel is 65536 / 256 = 256 units, so 255 gives 65280; -1 is raised to 0 and
    // 300 lowered to 255. Both u and v are held to the width. At width 100, 70 is cut to 63, and
    // 63 * 1024 = 64512. At 131072 a texel is half a unit, and 131071 rounds down to 65535.
    const Case cases[] = {
        {256, {255, 64}, {65280, 16384}},
        {256, {-1, 300}, {0, 65280}},
        {64, {63, 0}, {64512, 0}},
        {100, {70, 63}, {64512, 64512}},  // k = 6: a 64-texel span
        {1, {5, 0}, {0, 0}},
        {131072, {131071, 2}, {65535, 1}},  // finer than the unit
    };
    for (const Case& c : cases) {
        TextureDef def{};
        def.uv.fill(c.in);
        fit_texture_coords(&def, c.width);
        for (const TexturePair& p : def.uv) {
            EXPECT_EQ(p.u, c.out.u) << c.width;
            EXPECT_EQ(p.v, c.out.v) << c.width;
        }
    }
}

class ShapeTextures : public test_shapes::ShapeFileTest {
protected:
    // A shape of one textured triangle per id, each colour word id << 8.
    void write_shape(const std::string& name, std::vector<uint16_t> ids) {
        shapekit::ShapeLevel level = triangle_level(10, 40);
        level.polygons.clear();
        // The id goes in the high byte, so only ids up to 255 survive the cast; 250 gives 64000 +
        // 32.
        for (uint16_t id : ids) level.polygons.push_back({static_cast<uint16_t>(id << 8 | 0x20), {0, 1, 2}});
        write(name, shapekit::write_fsd(one_level(level)));
    }
    void write_pcx(const std::string& name, int width, int height) {
        save(name, imagekit::write_pcx(imagekit::Picture(width, height, {10, 20, 30, 255})));
    }
    void write_sur(const std::string& name, int side) {
        save(name, imagekit::write_sur(imagekit::sur_spec(3, std::vector<imagekit::Picture>{
                                                                  imagekit::Picture(side, side, {1, 2, 3, 255})})));
    }
    static const ShapeTextureRecord& texture_of(const ShapeLOD* s, int polygon) {
        return *s->geometry->polygons[polygon]->texture;
    }
};

// Whole texels of 16.16 pairs.
std::array<int32_t, 2> texels(int32_t u, int32_t v) {
    return {u << 16, v << 16};
}

TEST_F(ShapeTextures, EveryIndexVersionGivesItsPairs) {
    write_sur("wood.SUR", 64);
    write_pcx("wood.PCX", 64, 64);
    write_pcx("s.PCX", 64, 32);
    struct Case {
        const char* label;
        TextureIndex index;
        TexturePair first, second;  // of the record's first two pairs, after loading
    };
    // Version 4 pairs are already in 65536 units and come out unchanged. The older ones are 16.16
    // texels scaled by the width: 63 gives 63 * 65536 / 64 = 64512. In the 64 by 32 PCX, v = 16
    // still gives 16384, which is 16 / 64 and not 16 / 32.
    TextureRecord v4{1, {{0, 0}, {65536, 100}}, "wood", 0, 0};
    TextureRecord v3{1, {texels(63, 0), texels(32, 16)}, "wood.PCX", 64, 64};
    TextureRecord v2{1, {texels(63, 0), texels(32, 16)}, "", 0, 0};
    const Case cases[] = {
        {"version 4", {4, "", 0, 0, {v4}}, {0, 0}, {65536, 100}},
        {"version 3", {3, "", 0, 0, {v3}}, {64512, 0}, {32768, 16384}},
        {"version 2, no extension", {2, "wood", 64, 64, {v2}}, {64512, 0}, {32768, 16384}},
        {"version 2, named", {2, "wood.pcx", 64, 64, {v2}}, {64512, 0}, {32768, 16384}},
        {"unnamed, the shape's PCX", {1, "", 64, 32, {v2}}, {64512, 0}, {32768, 16384}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases reuse one shape name, so the shape of the previous case has to go before its
        // files are replaced.
        release_shapes();
        write("s.FTI", shapekit::write_fti(c.index));
        write_shape("s.FSD", {1});
        const ShapeLOD* s = get_shape("s.fsd");
        const ShapeTextureRecord& t = texture_of(s, 0);
        ASSERT_NE(t.surface, nullptr);
        EXPECT_EQ(s->geometry->texture_surface, t.surface);
        EXPECT_EQ(t.uv[0].u, c.first.u);
        EXPECT_EQ(t.uv[0].v, c.first.v);
        EXPECT_EQ(t.uv[1].u, c.second.u);
        EXPECT_EQ(t.uv[1].v, c.second.v);
        EXPECT_EQ(t.uv[2].u, 0);  // pairs the record does not give
        EXPECT_EQ(list_count(s->textures), 1);
    }
}

TEST_F(ShapeTextures, AVersion2IndexOfA256TexelImage) {
    write_pcx("big.pcx", 256, 8);
    // In texels the pairs are (255, 64) and (-1, 256). The width is the limit for v too, so 64
    // passes although the image is only 8 high, and 256 is lowered to 255, giving 65280.
    TextureIndex index{2, "big.pcx", 256, 8, {{1, {{16711680, 4194304}, {-65536, 16777216}}, "", 0, 0}}};
    write("s.FTI", shapekit::write_fti(index));
    write_shape("s.FSD", {1});
    const ShapeTextureRecord& t = texture_of(get_shape("s.fsd"), 0);
    EXPECT_EQ(t.uv[0].u, 65280);
    EXPECT_EQ(t.uv[0].v, 16384);
    EXPECT_EQ(t.uv[1].u, 0);
    EXPECT_EQ(t.uv[1].v, 65280);
}

TEST_F(ShapeTextures, ShapesUsingOneImageShareOneEntry) {
    write_sur("wood.SUR", 32);
    TextureIndex index{4, "", 0, 0, {{1, {{0, 0}}, "wood", 0, 0}, {2, {{7, 7}}, "wood", 0, 0}}};
    write("a.FTI", shapekit::write_fti(index));
    write("b.FTI", shapekit::write_fti(index));
    write_shape("a.FSD", {1, 2});
    write_shape("b.FSD", {2});
    const ShapeLOD* a = get_shape("a.fsd");
    const ShapeLOD* b = get_shape("b.fsd");
    EXPECT_EQ(texture_of(a, 0).surface, texture_of(b, 0).surface);
    ASSERT_EQ(list_count(texture_cache()), 1);
    const auto* entry = reinterpret_cast<const TextureEntry*>(list_first(texture_cache()));
    // Both indexes name the image twice, yet the count is one per shape, not one per record.
    EXPECT_EQ(entry->references, 2);
    EXPECT_EQ(entry->kind, TEXTURE_KIND_SUR);
    EXPECT_STREQ(entry->name, "wood.SUR");
    EXPECT_EQ(list_first(a->textures), list_first(b->textures));
    EXPECT_EQ(texture_of(b, 0).uv[0].u, 7);
}

TEST_F(ShapeTextures, TheLaterRecordOfAnIdWins) {
    write_sur("wood.SUR", 32);
    write("s.FTI", shapekit::write_fti({4, "", 0, 0, {{1, {{1, 1}}, "wood", 0, 0}, {1, {{2, 2}}, "wood", 0, 0}}}));
    write_shape("s.FSD", {1});
    EXPECT_EQ(texture_of(get_shape("s.fsd"), 0).uv[0].u, 2);
}

// A shape of 60,000 polygons over an index of 20,000 records: each polygon
// finds its record without walking the index, and the last record of an id
// still wins wherever its earlier ones stand.
TEST_F(ShapeTextures, LargeIndexesAreLookedUpByIdOnce) {
    write_sur("wood.SUR", 32);
    TextureIndex index{4, "", 0, 0, {}};
    index.records.push_back({1, {{1, 1}}, "wood", 0, 0});
    // The loop gives ids 2 to 201. Id 3 therefore stands in many records before its last one, id 1
    // only at the very front and id 250 only at the very end. The index has 1 + 19997 + 2 = 20000
    // records.
    for (int32_t i = 0; i < 19997; ++i) index.records.push_back({2 + i % 200, {{2, 2}}, "wood", 0, 0});
    index.records.push_back({3, {{3, 3}}, "wood", 0, 0});
    index.records.push_back({250, {{4, 4}}, "wood", 0, 0});
    write("s.FTI", shapekit::write_fti(index));
    std::vector<uint16_t> ids(60000, 1);
    ids[100] = 3;
    ids[200] = 250;
    ids[300] = 2;
    write_shape("s.FSD", ids);
    const ShapeLOD* s = get_shape("s.fsd");
    ASSERT_NE(s, nullptr);
    const struct {
        int polygon;
        int32_t u;
    } cases[] = {{0, 1}, {59999, 1}, {100, 3}, {200, 4}, {300, 2}};
    for (const auto& c : cases) EXPECT_EQ(texture_of(s, c.polygon).uv[0].u, c.u) << c.polygon;
}

TEST_F(ShapeTextures, TheCacheKeysOnTheWholeName) {
    write_sur("abcdefghij.SUR", 16);
    set_current_texture_list(nullptr);
    EXPECT_NE(load_shape_texture("abcdefghij.SUR", 0, 0), nullptr);
    // Sharing the first 15 characters is not being the same image.
    EXPECT_EQ(load_shape_texture("abcdefghij.SUR.other", 0, 0), nullptr);
    EXPECT_EQ(load_shape_texture(std::string(300, 'a').c_str(), 0, 0), nullptr);
    // The two failed loads leave no entry behind.
    EXPECT_EQ(list_count(texture_cache()), 1);
}

TEST_F(ShapeTextures, BadIndexesStopTheShapeLoad) {
    write_sur("wood.SUR", 32);
    write_pcx("wide.PCX", 512, 256);
    TextureRecord five{1, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, "wood", 0, 0};
    struct Case {
        const char* label;
        std::string index;  // none: no index file
        std::vector<uint16_t> ids;
        const char* message;
    };
    // In "second image missing" the polygon uses id 1 only, yet the absent image of id 2 stops the
    // load: every image the index names must load, not just those in use.
    const Case cases[] = {
        {"no index", "", {1}, "Cannot load .FTI file in s.fsd"},
        {"missing id", shapekit::write_fti({4, "", 0, 0, {{1, {}, "wood", 0, 0}}}), {9},
         "Bad texture id \\(9\\) in s.fsd"},
        {"five pairs", shapekit::write_fti({4, "", 0, 0, {five}}), {1}, "more than|at most 4"},
        {"second image missing",
         shapekit::write_fti({4, "", 0, 0, {{1, {}, "wood", 0, 0}, {2, {}, "gone", 0, 0}}}), {1},
         "Cannot load .FTI file in s.fsd"},
        {"PCX too big", shapekit::write_fti({2, "wide.PCX", 512, 256, {{1, {}, "", 0, 0}}}), {1},
         "texture too big: 512, 256 in s.fsd"},
        {"name too long", "T 4 1 " + std::string(300, 'n') + " 0", {1}, "Texture name too long in s.FTI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        remove("s.FTI");
        if (!c.index.empty()) write("s.FTI", c.index);
        write_shape("s.FSD", c.ids);
        // EXPECT_EXIT runs the load in a child process, so this one survives the fatal exit and
        // holds no shape to release between cases. The message is a regular expression, hence the
        // escaped brackets around the 9.
        EXPECT_EXIT(get_shape("s.fsd"), fatal_exit, c.message);
    }
}

TEST_F(ShapeTextures, CutAndOddIndexesEndTheirRecords) {
    write_sur("wood.SUR", 32);
    // A record whose pairs are cut short is not made; neither is one after
    // a word that is no number. The records before them are.
    const char* indexes[] = {"T 4 1 wood 1 5 5 2 wood 2 1", "T 4 1 wood 1 5 5 x", "T 4 1 wood 1 5 5 2"};
    // The texts read version 4, then id 1, image wood and one pair (5, 5). In the first, id 2
    // announces two pairs but supplies a single number; the others break off at the next id or
    // just after it. The load still has to succeed.
    for (const char* index : indexes) {
        SCOPED_TRACE(index);
        release_shapes();
        write("s.FTI", index);
        write_shape("s.FSD", {1});
        EXPECT_EQ(texture_of(get_shape("s.fsd"), 0).uv[0].u, 5);
    }
}

TEST_F(ShapeTextures, PlainShapesOpenNoIndex) {
    // A triangle without a texture id needs no index; the bad one beside it shows that the file is
    // left alone.
    write("s.FSD", shapekit::write_fsd(one_level(triangle_level(10, 40))));
    write("s.FTI", "garbage that would not load");
    EXPECT_NE(get_shape("s.fsd"), nullptr);
    // The cache may not have been made yet, and a null list counts as empty.
    EXPECT_EQ(texture_cache() == nullptr ? 0 : list_count(texture_cache()), 0);
}

}  // namespace
