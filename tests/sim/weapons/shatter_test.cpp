// Shatter files and debris: reading and caching the files (names of any
// length), the size classes of the default files, the throws' velocities and
// spins, and the debris an object breaks into.
#include <algorithm>
#include <string>

#include "dunmoss/scene/shape_types.h"
#include "sim/common/placeholder_log.h"
#include "sim/objects/wrecks.h"
#include "sim/objects/objects_fixture.h"
#include "sim/weapons/shatter.h"

namespace shatter_test {
namespace {

using namespace objects_test;

// Each thrown piece, logged as its words: shape, position, velocity, spin,
// kind, disappear and announce.
int32_t log_debris(const char* shape, const int32_t* p, const Matrix*, const int32_t* v, const int32_t* s,
                   int32_t kind, int32_t disappear, int32_t, int32_t announce) {
    // Word 0 of the logged line is the call's name, 1 the shape, 2 to 4 the position, 5 to 7 the
    // velocity, 8 to 10 the spin, 11 the kind, 12 disappear and 13 announce. The tests index by
    // these numbers, so a new field belongs at the end. A shape name with a space in it would
    // shift every later word.
    placeholder_call("new_debris %s %d %d %d %d %d %d %d %d %d %d %d %d", shape, p[0], p[1], p[2], v[0], v[1], v[2],
                     s[0], s[1], s[2], kind, disappear, announce);
    return 0;
}

// Replaces the maker of debris with log_debris, so a throw leaves lines of text to check instead
// of new objects. The random table is copied beforehand because some tests fill it with zeros to
// get exact velocities; the teardown restores the table, the maker and the switch, as all three
// are global.
class ShatterTest : public ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        reset_placeholders();
        saved_table_ = random_table;
        shatter_debris_maker = log_debris;
    }
    void TearDown() override {
        shatter_debris_maker = new_debris;
        random_table = saved_table_;
        shatter_switch = 1;
        // Objects go before the base teardown and while shape_ and geometry_ still exist, since an
        // object may point at them. An id whose object is already gone must have been taken out of
        // loose_ by its test.
        for (int32_t id : loose_) delete_object(id);
        loose_.clear();
        ObjectsFixture::TearDown();
    }
    void sha(const std::string& name, const std::string& text) { write("shatter/" + name, text); }
    int32_t object(ClassRecord* c, int32_t x, int32_t y, int32_t z, int32_t radius) {
        const int32_t id = make(c, x, y, z);
        world_data(id)->radius = radius;
        loose_.push_back(id);
        return id;
    }
    // A one-level shape whose bounds are the given sizes in metres.
    void give_shape(int32_t id, int32_t x, int32_t y, int32_t z) {
        // There is one shape per fixture, so a second call changes the bounds seen by every object
        // given a shape earlier. Bounds are stored in units of 1024 to the metre: 3 m becomes
        // 3072.
        geometry_ = ViewShape{};
        geometry_.bounds_min = {0, 0, 0};
        geometry_.bounds_max = {x * 1024, y * 1024, z * 1024};
        shape_ = ShapeLOD{};
        shape_.geometry = &geometry_;
        world_data(id)->shape = &shape_;
    }
    // The debris calls logged, split into their words.
    std::vector<std::vector<std::string>> debris() {
        std::vector<std::vector<std::string>> out;
        for (const std::string& line : placeholder_calls()) {
            std::vector<std::string> words;
            size_t start = 0;
            while (start < line.size()) {
                // The last word has no space after it, so find returns npos and min turns that
                // into the line's length; start then passes the end and stops the loop.
                const size_t end = std::min(line.find(' ', start), line.size());
                words.push_back(line.substr(start, end - start));
                start = end + 1;
            }
            if (!words.empty() && words[0] == "new_debris") out.push_back(words);
        }
        return out;
    }
    static int value(const std::vector<std::string>& words, int index) { return std::stoi(words[static_cast<size_t>(index)]); }

    std::array<int32_t, RANDOM_TABLE_SIZE> saved_table_{};
    ViewShape geometry_{};
    ShapeLOD shape_{};
    std::vector<int32_t> loose_;
};

TEST_F(ShatterTest, FilesAreReadOnceWithTheirPiecesInOrder) {
    const std::string long_name(120, 'p');
    sha("three.sha", "# pieces\n3\n\"rock.fsd\" \"TOP\" \"DISAPPEAR\"\n"
                     "# a comment between pieces\n\"" + long_name + ".fsd\" \"NOT_TOP\" \"NOT_DISAPPEAR\"\n"
                     "\"a b.fsd\" \"NOT_TOP\" \"DISAPPEAR\"\n");
    const ShatterDesc* d = load_shatter_file("three.sha");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->pieces.size(), 3u);
    EXPECT_EQ(d->pieces[0].shape, "rock.fsd");
    EXPECT_EQ(d->pieces[0].top, 1);
    EXPECT_EQ(d->pieces[0].disappear, 1);
    EXPECT_EQ(d->pieces[1].shape, long_name + ".fsd") << "names of any length";
    EXPECT_EQ(d->pieces[1].top, 0);
    EXPECT_EQ(d->pieces[1].disappear, 0);
    EXPECT_EQ(d->pieces[2].shape, "a b.fsd");

    sha("empty.sha", "0\n");
    const ShatterDesc* empty = load_shatter_file("empty.sha");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->pieces.empty());
    // With both files gone from the disk, the loads below can succeed only from the cache, and the
    // same pointers must come back. The empty file matters separately: a cache that took "no
    // pieces" for "not loaded" would try to read it again and stop the program.
    std::filesystem::remove(temp_.path() / "shatter" / "empty.sha");
    std::filesystem::remove(temp_.path() / "shatter" / "three.sha");
    EXPECT_EQ(load_shatter_file("empty.sha"), empty) << "cached, even when empty";
    EXPECT_EQ(load_shatter_file("three.sha"), d);
    // Emptying the cache makes the next load look for the removed file. EXPECT_EXIT runs that load
    // in a child process, so the fatal exit does not end the test program.
    free_shatter_files();
    EXPECT_EXIT(load_shatter_file("three.sha"), fatal_exit, "Unable to load shatter file three.sha");
}

TEST_F(ShatterTest, MalformedFilesStopWithTheirMessages) {
    struct Case {
        const char* text;
        const char* fatal;
    };
    const Case cases[] = {
        {"1\n\"rock.fsd\" \"top\" \"DISAPPEAR\"\n",
         "Expecting TOP or NOT_TOP in shatter file <bad.sha> instead of <top>"},
        {"1\n\"rock.fsd\" \"TOP\" \"GONE\"\n", "Expecting DISAPPEAR or NOT_DISAPPEAR in shatter file <bad.sha>"},
        {"1\n\"rock.fsd\" \"TOP\"\n", "Expecting DISAPPEAR or NOT_DISAPPEAR in shatter file <bad.sha>"},
        {"1\nrock.fsd \"TOP\" \"DISAPPEAR\"\n", "Error reading shatter file <bad.sha>"},
        {"2\n\"rock.fsd\" \"TOP\" \"DISAPPEAR\"\n", "Error reading shatter file <bad.sha>"},
        {"-1\n", "Error reading shatter file <bad.sha>"},
        {"# nothing\n", "Error reading shatter file <bad.sha>"},
    };
    for (const Case& c : cases) {
        // One name serves all the cases because each load happens in the child process of
        // EXPECT_EXIT: nothing is cached in this process, and the next text is read afresh. The
        // keywords are case-sensitive, as "top" shows, and a missing third word gives the same
        // message as a wrong one.
        sha("bad.sha", c.text);
        EXPECT_EXIT(load_shatter_file("bad.sha"), fatal_exit, c.fatal) << c.text;
    }
}

TEST_F(ShatterTest, SizeClassesPickTheDefaultFiles) {
    const int32_t bare = object(stander_, 0, 0, 0, 40960);
    EXPECT_EQ(shatter_size_class(bare), 0) << "no shape";
    struct Case {
        int32_t radius, x, y, z, size_class;
    };
    // The class is the smaller of half the radius and the smallest extent, in whole metres and at
    // most 5. For the first row 4096 / 2 = 2048 units is 2 m, below the 10 m extent; for the
    // second 20 m loses to 3 m; for the last 512 units round down to 0.
    const Case cases[] = {
        {4096, 10, 12, 20, 2},   // half the radius (2 m) is the smaller
        {40960, 3, 12, 20, 3},   // the smallest extent (3 m)
        {409600, 30, 40, 50, 5}, // held to 5
        {1024, 10, 10, 10, 0},   // half a metre rounds down
    };
    for (const Case& c : cases) {
        world_data(bare)->radius = c.radius;
        give_shape(bare, c.x, c.y, c.z);
        EXPECT_EQ(shatter_size_class(bare), c.size_class) << c.radius << " " << c.x;
    }
    // Even sizes get a file with no pieces and odd sizes one piece named after the size, so
    // finding p3.fsd shows that exactly the file for class 3 was read.
    for (int size = 0; size < SHATTER_SIZE_CLASSES; ++size)
        sha("default" + std::to_string(size) + ".sha",
            std::to_string(size % 2) + "\n" + (size % 2 ? "\"p" + std::to_string(size) + ".fsd\" \"TOP\" \"DISAPPEAR\"\n" : ""));
    free_shatter_files();
    // The loop above left the radius at 1024, which would give class 0. With 40960 half the radius
    // is 20 m, so the 3 m extent decides.
    world_data(bare)->radius = 40960;
    give_shape(bare, 3, 12, 20);
    const ShatterDesc* d = get_default_shatter(bare);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->name, "default3.sha");
    ASSERT_EQ(d->pieces.size(), 1u);
    EXPECT_EQ(d->pieces[0].shape, "p3.fsd");
}

TEST_F(ShatterTest, EveryObjectReadsAShatterFile) {
    sha("named.sha", "1\n\"n.fsd\" \"NOT_TOP\" \"DISAPPEAR\"\n");
    const int32_t plain = object(stander_, 0, 0, 0, 0);
    // A body that names no shatter file still gets one, chosen by size: with radius 0 the class is
    // 0.
    ASSERT_EQ(read_body(plain, ""), plain);
    ASSERT_NE(common_record(plain)->shatter, nullptr);
    EXPECT_EQ(common_record(plain)->shatter->name, "default0.sha");
    const int32_t named = object(mover_, 0, 0, 0, 0);
    ASSERT_EQ(read_body(named, ":Shatter named.sha"), named);
    ASSERT_NE(common_record(named)->shatter, nullptr);
    EXPECT_EQ(common_record(named)->shatter->pieces.at(0).shape, "n.fsd");
    // The object is made inside the statement that EXPECT_EXIT runs in the child, so it never
    // enters this process's loose_ list.
    EXPECT_EXIT(read_body(object(mover_, 0, 0, 0, 0), ":Shatter missing.sha"), fatal_exit,
                "Unable to load shatter file missing.sha");
}

TEST_F(ShatterTest, ThrowsOfTheSmallestSize) {
    // Size 0 counts as 1024: k = 2, m = 3; each component between 2 and 5.
    random_table_index = 0;
    // Even turns throw top pieces, odd turns the others. Horizontal speeds may have either sign,
    // hence the absolute values; only a top piece's vertical speed must be positive. Other pieces
    // have the vertical range doubled, 4 to 10. Spin is limited to 32767 / 2000 = 16 for top
    // pieces and 32767 / 200 = 163 for the rest.
    for (int i = 0; i < 400; ++i) {
        const bool top = i % 2 == 0;
        const ShatterThrow t = shatter_throw(0, top);
        for (int axis : {0, 2}) {
            EXPECT_GE(std::abs(t.velocity[axis]), 2);
            EXPECT_LE(std::abs(t.velocity[axis]), 5);
        }
        if (top) {
            EXPECT_GE(t.velocity[1], 2) << "a top piece always starts upward";
            EXPECT_LE(t.velocity[1], 5);
            EXPECT_LE(std::abs(t.spin[0]), 16);
        } else {
            EXPECT_GE(std::abs(t.velocity[1]), 4);
            EXPECT_LE(std::abs(t.velocity[1]), 10);
            EXPECT_LE(std::abs(t.spin[0]), 163);
        }
    }
    // Both kinds of piece must take the same number of values. The table and its index are shared,
    // so a different count would shift every random value drawn afterwards.
    EXPECT_EQ(random_table_index, (400 * 6) % RANDOM_TABLE_SIZE) << "six values a piece";
}

TEST_F(ShatterTest, ThrowsFromAPoint) {
    sha("two.sha", "2\n\"up.fsd\" \"TOP\" \"NOT_DISAPPEAR\"\n\"down.fsd\" \"NOT_TOP\" \"DISAPPEAR\"\n");
    const ShatterDesc* d = load_shatter_file("two.sha");
    throw_shatter_pieces(nullptr, nullptr, 0, d);
    EXPECT_TRUE(debris().empty()) << "no position, no debris";
    // Known values: every entry 0 gives e = m, velocity m + k = S / 200.
    std::fill(random_table.begin(), random_table.end(), 0);
    const Vector at{100, 200, 300};
    // With size 8000 the full speed is 8000 / 200 = 40. A table of zeros also puts each spin at
    // its negative limit: -32767 / 2000 is -16 and -32767 / 200 is -163, both cut toward zero.
    throw_shatter_pieces(&at, nullptr, 8000, d);
    const auto calls = debris();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0][1], "up.fsd");
    EXPECT_EQ(value(calls[0], 2), 100);
    EXPECT_EQ(value(calls[0], 5), 40 / 4) << "a top piece's horizontal speed is a quarter";
    EXPECT_EQ(value(calls[0], 6), 40);
    EXPECT_EQ(value(calls[0], 7), 40 / 4);
    EXPECT_EQ(value(calls[0], 8), -32767 / 2000);
    EXPECT_EQ(value(calls[1], 5), 40);
    EXPECT_EQ(value(calls[1], 6), 80) << "other pieces go up twice as fast";
    EXPECT_EQ(value(calls[1], 9), -32767 / 200);
    for (const auto& c : calls) {
        EXPECT_EQ(value(c, 11), 1) << "flag 1";
        EXPECT_EQ(value(c, 13), 0) << "not announced";
    }
    EXPECT_EQ(value(calls[0], 12), 0);
    EXPECT_EQ(value(calls[1], 12), 1);
}

TEST_F(ShatterTest, ObjectsBreakIntoAnnouncedPieces) {
    sha("two.sha", "2\n\"up.fsd\" \"TOP\" \"NOT_DISAPPEAR\"\n\"down.fsd\" \"NOT_TOP\" \"DISAPPEAR\"\n");
    const ShatterDesc* d = load_shatter_file("two.sha");
    std::fill(random_table.begin(), random_table.end(), 0);
    // A moving object lying on its side: its top points along -x.
    const int32_t mover = object(mover_, 10000, 2000, 0, 8000);
    // 4096 stands for one in the matrix. Its second row is where the local y axis points, here
    // (-1, 0, 0), so half the radius of 8000 upward becomes 4000 toward -x and the top piece
    // starts at 10000 - 4000 = 6000.
    world_data(mover)->matrix = {{0, 4096, 0, -4096, 0, 0, 0, 0, 4096, 0, 0, 0}};
    world_data(mover)->orientation = &world_data(mover)->matrix;
    mobile_data(mover)->words[MOBILE_VELOCITY_WORD] = 7;
    shatter_object(mover, d);
    // A building: its top is straight above it.
    const int32_t building = object(stander_, 0, 0, 5000, 8000);
    shatter_object(building, d);
    const auto calls = debris();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(value(calls[0], 2), 10000 - 4000) << "top point turned with the object";
    EXPECT_EQ(value(calls[0], 3), 2000);
    // Only the starting point is turned with the object. The throw's 40 stays along world x and
    // the object's 7 is added to it, giving 47; a throw turned by this matrix would point toward
    // -x.
    EXPECT_EQ(value(calls[0], 5), 40 + 7) << "the object's velocity is carried";
    EXPECT_EQ(value(calls[1], 2), 10000) << "other pieces start at the object";
    EXPECT_EQ(value(calls[1], 5), 40 + 7);
    EXPECT_EQ(value(calls[2], 3), 4000);
    EXPECT_EQ(value(calls[2], 4), 5000);
    EXPECT_EQ(value(calls[2], 5), 40) << "top pieces of an object keep their full speed";
    EXPECT_EQ(value(calls[3], 3), 0);
    for (const auto& c : calls) EXPECT_EQ(value(c, 13), 1) << "announced";
}

TEST_F(ShatterTest, AKilledObjectShattersUnlessSwitchedOff) {
    sha("one.sha", "1\n\"bit.fsd\" \"NOT_TOP\" \"DISAPPEAR\"\n");
    const int32_t id = object(stander_, 0, 0, 0, 2048);
    ASSERT_EQ(read_body(id, ":Shatter one.sha"), id);
    shatter_switch = 0;
    send1(id, getsym("kill"));
    EXPECT_TRUE(debris().empty());
    // The log is not cleared between the two kills, so a count of 1 at the end also confirms that
    // the first object added nothing.
    shatter_switch = 1;
    const int32_t other = object(stander_, 0, 0, 0, 2048);
    ASSERT_EQ(read_body(other, ":Shatter one.sha"), other);
    send1(other, getsym("kill"));
    EXPECT_EQ(debris().size(), 1u);
    // Finishes the removal of the killed objects. Their ids are then dropped from loose_, or the
    // teardown would try to delete them a second time.
    flush_world_lists();
    std::erase(loose_, id);
    std::erase(loose_, other);
}

}  // namespace
}  // namespace shatter_test
