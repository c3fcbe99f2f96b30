/*
 * Loads shape files through get_shape and checks the records, the cache and the fatal errors that
 * result. Models are built in memory, turned into the text form (FSD) or the binary form (FSB) by
 * shapekit, written to disk and then asked for by name. The shape cache, the files and
 * fileio_lookup_mode outlast a single request, which is why loops that reuse a file name call
 * release_shapes and remove the files first. A refused file ends the program, so those cases run
 * under EXPECT_EXIT in a child process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/graphics/surface.h"
#include "dunmoss/scene/shape.h"
#include "support/shape_files.h"
#include "tools/shapetool/shape_model.h"

namespace {

using shapekit::ShapeLevel;
using shapekit::ShapeModel;
using test_shapes::fatal_exit;
using test_shapes::one_level;
using test_shapes::triangle_level;

TEST(ShiftToFit, HalvesUntilTheValueNoLongerExceedsTheLimit) {
    struct Case {
        int32_t value, limit, shifts;
    };
    // A value equal to the limit needs no shift. 400002 shows the truncation: 200001 after one
    // halving is still too large, so a second brings it to 100000. INT32_MAX takes 31 halvings to
    // reach 0, and 5 against -10 goes 2, 1, 0.
    const Case cases[] = {
        {0, 200000, 0},
        {200000, 200000, 0},
        {200001, 200000, 1},
        {400001, 200000, 1},  // 200000 after one halving
        {400002, 200000, 2},
        {512000, 262144, 1},  // a 500 m range: 256000 after one halving
        {524288, 262144, 1},
        {524290, 262144, 2},
        {INT32_MAX, 0, 31},
        {-7, 0, 0},
        {5, -10, 3},  // stops at 0, which halving no longer changes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shift_to_fit(c.value, c.limit), c.shifts) << c.value << " " << c.limit;
    }
}

class ShapeFiles : public test_shapes::ShapeFileTest {};

// Two levels, negative and odd coordinates, a line, a quad, and a long
// second range that makes the level coarser.
ShapeModel mixed_model() {
    ShapeModel m;
    ShapeLevel near_level;
    near_level.range = 100;
    // The odd negative values tell rounding toward zero from rounding down: -7 halves to -3 in the
    // first case and to -4 in the second.
    near_level.points = {{-7, 3, 9}, {1001, -2001, 5}, {40, 4000, -3001}, {-5, -5, -5}};
    near_level.polygons = {{0x12, {0, 1, 2}}, {0xFD, {3, 0}}, {0x40, {0, 1, 2, 3}}};
    m.levels.push_back(triangle_level(1000, 6000, 0x33));
    m.levels.push_back(near_level);
    return m;
}

// Walks both chains in step and compares them level by level. Names are left out because they
// follow the files and so differ. A failed ASSERT leaves this helper, not the calling test, and
// keeps the loops from indexing past the shorter array.
void expect_same_records(const ShapeLOD* a, const ShapeLOD* b) {
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        const ViewShape& x = *a->geometry;
        const ViewShape& y = *b->geometry;
        EXPECT_EQ(a->range, b->range);
        ASSERT_EQ(x.point_count, y.point_count);
        for (int32_t i = 0; i < x.point_count; ++i) EXPECT_EQ(x.points[i], y.points[i]);
        EXPECT_EQ(x.bounds_min, y.bounds_min);
        EXPECT_EQ(x.bounds_max, y.bounds_max);
        EXPECT_EQ(x.shift, y.shift);
        EXPECT_EQ(x.radius, y.radius);
        ASSERT_EQ(x.polygon_count, y.polygon_count);
        for (int32_t i = 0; i < x.polygon_count; ++i) {
            const ShapePolygon& p = *x.polygons[i];
            const ShapePolygon& q = *y.polygons[i];
            EXPECT_EQ(p.colour, q.colour);
            ASSERT_EQ(p.point_count, q.point_count);
            for (int32_t k = 0; k < p.point_count; ++k) EXPECT_EQ(p.point_indices[k], q.point_indices[k]);
            EXPECT_EQ(p.normal, q.normal);
        }
    }
    // Both must run out together; a chain with an extra level leaves its pointer set here.
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

TEST_F(ShapeFiles, BothFormsGiveTheSameRecords) {
    const ShapeModel m = mixed_model();
    write("text.FSD", shapekit::write_fsd(m));
    write("binary.FSB", shapekit::write_fsb(m));
    const ShapeLOD* text = get_shape("text.fsd");
    const ShapeLOD* binary = get_shape("binary.fsd");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(binary, nullptr);
    expect_same_records(text, binary);

    // What the records hold: ranges in world units, coordinates halved toward
    // zero, the 1000 m level shifted to bring its range within 262144.
    EXPECT_EQ(text->range, 1000 * 1024);
    // 1024000 halves to 512000 and then to 256000, the first value within 262144. The point's 6000
    // is halved on reading to 3000, and the shift of 2 makes it 750.
    EXPECT_EQ(text->geometry->shift, 2);
    EXPECT_EQ(text->geometry->points[1], (Vector{750, 0, 0}));
    const ViewShape& near_shape = *text->next->geometry;
    EXPECT_EQ(near_shape.shift, 0);
    EXPECT_EQ(near_shape.points[0], (Vector{-3, 1, 4}));
    EXPECT_EQ(near_shape.bounds_min, (Vector{-3, -1000, -1500}));
    EXPECT_EQ(near_shape.bounds_max, (Vector{500, 2000, 4}));
    EXPECT_EQ(near_shape.polygons[1]->point_count, 2);
    EXPECT_EQ(near_shape.polygons[0]->colour, &system_palette.entries[0x12]);
    EXPECT_EQ(near_shape.polygons[0]->texture, nullptr);
    // Level records follow one another; only the first carries the name.
    EXPECT_STREQ(text->name, "text.fsd");
    EXPECT_STREQ(binary->name, "binary.FSD");
    EXPECT_EQ(text->next->name[0], '\0');
}

TEST_F(ShapeFiles, TheConverterRoundTripsBothForms) {
    const ShapeModel m = mixed_model();
    ShapeModel from_text, from_binary;
    ASSERT_TRUE(shapekit::read_fsd(shapekit::write_fsd(m), from_text));
    ASSERT_TRUE(shapekit::read_fsb(shapekit::write_fsb(m), from_binary));
    EXPECT_TRUE(from_text == m);
    EXPECT_TRUE(from_binary == m);
    std::string cut = shapekit::write_fsb(m);
    cut.pop_back();
    EXPECT_FALSE(shapekit::read_fsb(cut, from_binary));
}

TEST_F(ShapeFiles, PointsAreFittedByTheAlgorithm) {
    // Radius estimate 400001 (approximate length 346393 x 97 / 84): one
    // halving brings it to 200000.
    ShapeLevel wide;
    // 10 m is 10240 units, which asks for no shift, so here the radius decides.
    wide.range = 10;
    wide.points = {{692786, 0, 0}, {10, -10, 6}, {0, 0, 2}};
    wide.polygons = {{0x20, {0, 1, 2}}};
    write("wide.FSD", shapekit::write_fsd(one_level(wide)));
    const ViewShape& w = *get_shape("wide.fsd")->geometry;
    EXPECT_EQ(w.shift, 1);
    EXPECT_EQ(w.radius, 200000);
    EXPECT_EQ(w.points[1], (Vector{2, -2, 1}));  // toward zero
    // The lower bound rounds down where the point rounds toward zero, so -3 still encloses the
    // stored -2.
    EXPECT_EQ(w.bounds_min, (Vector{0, -3, 0}));  // arithmetic: -5 >> 1
    EXPECT_EQ(w.bounds_max, (Vector{173196, 0, 1}));

    // A 500 m range (512000 units) needs one halving, whatever the model.
    write("far.FSD", shapekit::write_fsd(one_level(triangle_level(500, 20))));
    const ViewShape& f = *get_shape("far.fsd")->geometry;
    EXPECT_EQ(f.shift, 1);
    EXPECT_EQ(f.points[1], (Vector{5, 0, 0}));
    EXPECT_EQ(f.radius, 5);  // 10 x 97 / 84 = 11, halved
}

TEST_F(ShapeFiles, LookupOrderFollowsModeBitOne) {
    // The text files hold range 1, the binary ones range 2.
    struct Case {
        const char* label;
        int32_t mode;
        bool text, binary;
        const char* request;
        int32_t range;  // metres, of the file read
        const char* cached_as;
    };
    // Without bit 1 (value 2 in the mode) the binary file is preferred; with it, as in mode 6, the
    // text file is. Either mode falls back on the other form when its first choice is absent. A
    // request without an extension takes the binary file even in mode 6.
    const Case cases[] = {
        {"default, both", 4, true, true, "t.fsd", 2, "t.FSD"},
        {"bit 1, both", 6, true, true, "t.fsd", 1, "t.fsd"},
        {"default, text only", 4, true, false, "t.fsd", 1, "t.fsd"},
        {"bit 1, binary only", 6, false, true, "t.fsd", 2, "t.FSD"},
        {"binary name asked", 4, true, true, "t.FSB", 2, "t.FSD"},
        {"no extension", 4, true, true, "t", 2, "t.FSD"},
        {"no extension, bit 1", 6, true, true, "t", 2, "t.FSD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A cached entry or a file left by the previous case could answer this request, so both
        // are cleared first.
        release_shapes();
        remove("t.fsd");
        remove("t.FSB");
        if (c.text) write("t.fsd", shapekit::write_fsd(one_level(triangle_level(1, 40))));
        if (c.binary) write("t.FSB", shapekit::write_fsb(one_level(triangle_level(2, 40))));
        fileio_lookup_mode = c.mode;
        const ShapeLOD* s = get_shape(c.request);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->range, c.range * 1024);
        // The cached name tells the form: a binary file is entered with the extension FSD in
        // capitals, a text file under the name as requested.
        EXPECT_STREQ(s->name, c.cached_as);
    }
}

TEST_F(ShapeFiles, ABinaryFileOfNoLevelsLeadsOnToTheText) {
    write("t.FSB", shapekit::write_fsb(ShapeModel{}));
    write("t.fsd", shapekit::write_fsd(one_level(triangle_level(1, 40))));
    // 1024 is the text file's 1 m, which shows that the empty binary file did not end the search.
    EXPECT_EQ(get_shape("t.fsd")->range, 1024);
    EXPECT_EQ(get_shape("nil"), nullptr);
}

TEST_F(ShapeFiles, EveryNameIsReadFromDiskOnce) {
    write("tank.FSB", shapekit::write_fsb(one_level(triangle_level(1, 40))));
    write("~view.tmp", shapekit::write_fsd(one_level(triangle_level(2, 40))));
    // The result is dropped because reading "tank" adds a second entry of the same cached name,
    // which later lookups find instead.
    get_shape("tank.fsd");
    const ShapeLOD* bare = get_shape("tank");
    // Both entries are cached as tank.FSD: that name finds the newer.
    const ShapeLOD* tank = get_shape("tank.fsd");
    const ShapeLOD* view = get_shape("~view.tmp");
    // "tank" is a name of its own: read once, cached beside tank.FSD.
    EXPECT_EQ(shape_cache_count(), 3);
    // With the files gone, every request is served from the cache.
    remove("tank.FSB");
    remove("~view.tmp");
    // The capitals show that lookups ignore case. With no file left, an attempt to read again
    // would end the program instead of returning the same pointer.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(get_shape("TANK.fsd"), tank);
        EXPECT_EQ(get_shape("tank"), bare);
        EXPECT_EQ(get_shape("TANK"), bare);
        EXPECT_EQ(get_shape("~view.tmp"), view);
    }
    EXPECT_EQ(shape_cache_count(), 3);
}

TEST_F(ShapeFiles, CopiesOwnTheirPointsAndFreeCleanly) {
    write("c.FSD", shapekit::write_fsd(mixed_model()));
    const ShapeLOD* shape = get_shape("c.fsd");
    for (int all = 0; all < 2; ++all) {
        for (int polygons = 0; polygons < 2; ++polygons) {
            ShapeLOD* copy = copy_shape(shape, all, polygons);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->name[0], 'c');
            EXPECT_EQ(copy->next != nullptr, all == 1);
            EXPECT_NE(copy->geometry->points, shape->geometry->points);
            EXPECT_EQ(copy->geometry->points[1], shape->geometry->points[1]);
            copy->geometry->points[1].x += 1;
            EXPECT_NE(copy->geometry->points[1], shape->geometry->points[1]);
            EXPECT_EQ(copy->geometry->polygons != shape->geometry->polygons, polygons == 1);
            // The index lists are shared with the cached shape even when the polygons are copied,
            // so a copy depends on the original staying loaded.
            EXPECT_EQ(copy->geometry->polygons[0]->point_indices, shape->geometry->polygons[0]->point_indices);
            // The flag must match the one given to copy_shape: with 0 the polygon table still
            // belongs to the cached shape and must not be freed here.
            free_shape_lods(copy, polygons);
        }
    }
    free_shape_lods(nullptr, 1);
}

// Polygons of one to four points are all accepted. One point, or points
// that span no plane or direction, give a zero normal; a line of two points
// gets its direction.
TEST_F(ShapeFiles, PolygonsOfOnePointOrNoAreaGetAZeroNormal) {
    struct Case {
        const char* label;
        std::vector<uint16_t> indices;
        Vector normal;
    };
    const Case cases[] = {
        {"one point", {1}, {0, 0, 0}},
        {"a line to the same point", {1, 1}, {0, 0, 0}},
        {"a line", {0, 1}, {4096, 0, 0}},
        {"a triangle with a repeated point", {0, 1, 1}, {0, 0, 0}},
        {"three points on a line", {0, 1, 3}, {0, 0, 0}},
        {"four times one point", {2, 2, 2, 2}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (const char* file : {"p.FSD", "p.FSB"}) {
            SCOPED_TRACE(std::string(c.label) + " in " + file);
            release_shapes();
            remove("p.FSD");
            remove("p.FSB");
            ShapeLevel level = triangle_level(1, 400);
            // Point 3 continues the line from point 0 through point 1 at x 400, which gives the
            // case of three points on a line.
            level.points.push_back({800, 0, 0});
            level.polygons = {{0x20, c.indices}, {0x21, {0, 1, 2}}};
            const ShapeModel m = one_level(level);
            write(file, file[4] == 'B' ? shapekit::write_fsb(m) : shapekit::write_fsd(m));
            // The request is the same for both forms; with both files removed above, the one just
            // written is what it finds.
            const ShapeLOD* shape = get_shape("p.fsd");
            ASSERT_NE(shape, nullptr);
            const ShapePolygon& p = *shape->geometry->polygons[0];
            ASSERT_EQ(p.point_count, static_cast<int32_t>(c.indices.size()));
            for (size_t k = 0; k < c.indices.size(); ++k) EXPECT_EQ(p.point_indices[k], c.indices[k]);
            EXPECT_EQ(p.normal, c.normal);
            EXPECT_EQ(p.colour, &system_palette.entries[0x20]);
            // The polygon after it is read as usual.
            EXPECT_EQ(shape->geometry->polygons[1]->normal, (Vector{0, 0, 4096}));
        }
    }
}

// Files that must stop the program with a message naming them.
TEST_F(ShapeFiles, MalformedFilesAreRefusedNamingTheFile) {
    // Builds a text file whose one polygon has the given indices over a triangle's three points,
    // so 3 is the first index outside.
    const auto poly = [](std::vector<uint16_t> indices, int32_t size = 40) {
        ShapeLevel level = triangle_level(1, size);
        level.polygons = {{0x20, std::move(indices)}};
        return shapekit::write_fsd(one_level(level));
    };
    // Dropping the last byte cuts the final short in two, while six bytes end inside a long, which
    // gives the two binary read errors below.
    std::string cut_binary = shapekit::write_fsb(one_level(triangle_level(1, 40)));
    cut_binary.resize(cut_binary.size() - 1);
    std::string cut_long = shapekit::write_fsb(one_level(triangle_level(1, 40)));
    cut_long.resize(6);
    ShapeLevel many = triangle_level(1, 40);
    many.points.resize(1201);
    struct Case {
        const char* file;
        std::string bytes;
        const char* message;
    };
    // The text form is a version, the word KVRShape and a level count, then for each level its
    // range, its points and its polygons, both lists led by a count. A range of 3000000 m would be
    // 3072000000 units, more than an int32_t holds.
    const Case cases[] = {
        {"a.FSD", "2 Shape 1", "Shape a.fsd - Not shape file"},
        {"a.FSD", "KVRShape 2 1", "Shape a.fsd - Not shape file"},
        {"a.FSD", "3 KVRShape 1", "Shape a.fsd - not version 1 or 2"},
        {"a.FSD", shapekit::write_fsd(one_level(many)), "Shape a.fsd - Too many points"},
        {"a.FSD", poly({}), "Shape a.fsd - Polygon with no points"},
        {"a.FSD", poly({0, 1, 2, 0, 1}), "Shape a.fsd - Poly with > 4 points"},
        {"a.FSD", poly({0, 3, 1}), "Shape a.fsd - Point index outside"},
        {"a.FSD", "2 KVRShape 1 1 3 0 0 0 1 0", "Shape a.fsd - Could not read number"},
        {"a.FSD", "2 KVRShape 1 1 3 0 0 0 1 0 x", "Shape a.fsd - Could not read number"},
        {"a.FSD", "2 KVRShape 1 1 0 1 10000 0", "Shape a.fsd - Colour word out of range"},
        {"a.FSD", "2 KVRShape 1 1 70000", "Shape a.fsd - Number out of range"},
        {"a.FSD", "2 KVRShape 1 3000000 0 0", "Shape a.fsd - Range out of bounds"},
        {"a.FSB", cut_binary, "Could not read binary short in file \"a.FSB\""},
        {"a.FSB", cut_long, "Could not read binary long in file \"a.FSB\""},
        {"a.FSD", poly({0, 1, 2}) + "", ""},  // sanity: the helper's file itself loads
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        release_shapes();
        remove("a.FSD");
        remove("a.FSB");
        write(c.file, c.bytes);
        if (c.message[0] == '\0') {
            EXPECT_NE(get_shape("a.fsd"), nullptr);
            continue;
        }
        // EXPECT_EXIT runs the load in a child process and matches the message, as a regular
        // expression, against what the child wrote to stderr, so the loop goes on after the exit.
        EXPECT_EXIT(get_shape("a.fsd"), fatal_exit, c.message);
    }
}

TEST_F(ShapeFiles, MissingAndEscapingNamesAreNotInTheProjectDirectory) {
    EXPECT_EXIT(get_shape("missing.fsd"), fatal_exit, "Shape missing.fsd - not in project directory");
    // A path that leads out of the directory gets the same message as a missing file, while a name
    // of 200 characters is stopped for its length.
    EXPECT_EXIT(get_shape("../outside.fsd"), fatal_exit, "not in project directory");
    EXPECT_EXIT(get_shape("/etc/passwd"), fatal_exit, "not in project directory");
    EXPECT_EXIT(get_shape(std::string(200, 'x').c_str()), fatal_exit, "Name too long");
}

}  // namespace
