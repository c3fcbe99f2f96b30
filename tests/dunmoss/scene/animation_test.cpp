// Shape animation files written in a temporary directory and bound to a
// level made in code.
#include "dunmoss/scene/animation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "support/files.h"

namespace {

const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

// A header for `nodes` nodes of length 20 and the node entries.
std::string animation(int nodes, const std::string& entries, int length = 20) {
    // The node count is written as given and not checked against the entries, so a test can
    // promise more nodes than it supplies.
    return "# made by the test\nKVRAnimation 1 " + std::to_string(nodes) + " 0 " + std::to_string(length) + "\n" +
           entries;
}

// The path places the node in the tree: "a.b" is a child of "a". Each line in keys is a time, a
// type (0 position, 1 scale, 2 rotation) and three values, and must end in a newline, since the
// closing line follows directly.
std::string node(const std::string& path, const std::string& name, int points, const std::string& keys) {
    return path + " \"" + name + "\" " + std::to_string(points) + " 3 0 0 0\n" + keys + "0 End\n";
}

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        block_alloc_setup();
        setup_trig_tables();
        ASSERT_FALSE(temp.path().empty());
        dir = test_files::set_up_file_path(temp.path(), "");
        ASSERT_NE(dir, nullptr);
        // The previous directory is kept so that TearDown can put it back before dir is freed.
        previous_dir = set_shape_dir(dir);
        points = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}, {200, 0, 0}, {200, 50, 0}};
        geometry.point_count = static_cast<int32_t>(points.size());
        // The geometry points into the vector and does not own it, so points must not be resized
        // while a test runs.
        geometry.points = points.data();
        // Two faces, so that an instance has a view point for every point.
        faces[0] = {nullptr, 4, quad, {0, 0, 4096}, nullptr};
        faces[1] = {nullptr, 2, pair, {0, 0, 4096}, nullptr};
        table[0] = &faces[0];
        table[1] = &faces[1];
        geometry.polygon_count = 2;
        geometry.polygons = table;
        level.geometry = &geometry;
    }
    void TearDown() override {
        // Animations go first, while the level they were loaded for still exists. The shape
        // directory is restored before its path is freed, and the sender is cleared so that a
        // handler set by one test gets no messages from the next.
        for (AnimationNode* n : loaded) free_animation(n);
        set_shape_dir(previous_dir);
        fileio_free_path(dir);
        fileio_tidyup();
        set_animation_sender(nullptr);
    }

    AnimationNode* load(const std::string& text, const char* name = "test.fkf") {
        // Loading under the same name again overwrites the earlier file. The result is recorded
        // for TearDown, so a test that frees an animation itself must also clear loaded.
        test_files::write_file(temp.path() / name, text);
        AnimationNode* n = load_shape_animation(&level, name);
        if (n != nullptr) loaded.push_back(n);
        return n;
    }

    test_files::TempDir temp{"animation_test"};
    FilePath* dir = nullptr;
    FilePath* previous_dir = nullptr;
    std::vector<Vector> points;
    int32_t quad[4] = {0, 1, 3, 2};
    int32_t pair[2] = {4, 5};
    ShapePolygon faces[2];
    ShapePolygon* table[2];
    ViewShape geometry{};
    ShapeLOD level{};
    std::vector<AnimationNode*> loaded;
};

AnimationNode* child_of(const AnimationNode* n, int i) {
    // Children are list items that hold node pointers, in file order. The index must be below the
    // number of children, because the list is circular and a longer walk comes round to the head,
    // which holds no node.
    ListNode* c = n->children->next;
    while (i-- > 0) c = c->next;
    return reinterpret_cast<AnimationNode*>(c->item);
}

// The last three entries of the matrix are the translation; the first nine, which other tests
// compare separately, are the rotation.
Vector position_of(const AnimationNode* n) { return {n->matrix.m[9], n->matrix.m[10], n->matrix.m[11]}; }

TEST_F(AnimationTest, TimesWrapByWholeLengths) {
    AnimationNode* a = load(animation(1, node("a", "lid", 0, "")));
    ASSERT_NE(a, nullptr);
    struct Case {
        int32_t time, wrapped;
    };
    // Times are in tenths, so length 20 is 200. Time 205 is still within the last frame and stays,
    // while 210 drops by one length to 10. Large values move by whole lengths until they fit, so
    // 2000000005 becomes 205 and not 5, and negative ones are raised, so -5 becomes 195.
    for (const Case c : {Case{205, 205}, Case{210, 10}, Case{-5, 195}, Case{2000000005, 205}, Case{-2000000000, 0}}) {
        SCOPED_TRACE(c.time);
        set_animation_time(a, c.time);
        EXPECT_EQ(a->time, c.wrapped);
        EXPECT_EQ(a->frame, c.wrapped / 10);
    }
    EXPECT_EQ(animation_length(a), 20);
    EXPECT_EQ(animation_length(nullptr), 1);
}

// Position keys 0: (0 0 0) and 10: (100 0 0), read as 0 and 50.
TEST_F(AnimationTest, PositionAndScaleKeysInterpolate) {
    AnimationNode* a = load(animation(1, node("a", "mover", 0,
                                              "0 0 0 0 0\n10 0 100 0 0\n"
                                              "5 1 4096 4096 4096\n15 1 8192 0 4096\n")));
    ASSERT_NE(a, nullptr);
    struct Case {
        int32_t time;
        int32_t x;
        Vector scale;
    };
    // Positions are read at half their file value and scales at a sixteenth, so 100 becomes 50 and
    // 4096 becomes 256. At time 25 the node is a quarter of the way, 12.5, which truncates to 12.
    const Case cases[] = {
        {25, 12, {0, 0, 0}},          // before the first scale key: zero
        {50, 25, {256, 256, 256}},    // exactly on the first scale key
        {100, 50, {256, 256, 256}},   // T = 10: on the key; the scale halfway along
        {150, 50, {512, 0, 256}},     // past the last position key: it holds
        {199, 50, {512, 0, 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        set_animation_time(a, c.time);
        EXPECT_EQ(position_of(a).x, c.x);
        // The scale at time 100 lies between two keys and is checked after the loop, so the one in
        // that row is not compared.
        if (c.time != 100) {
            EXPECT_EQ(a->scale, c.scale);
        }
    }
    set_animation_time(a, 100);
    EXPECT_EQ(a->scale, (Vector{384, 128, 256}));  // 5 → 15: halfway
}

// Keys one unit apart: times in tenths between them lie between them, for
// every kind of key. Position keys 3: (0 0 0) and 4: (200 0 0), read as 0
// and 100; scale keys 0 and 4096 (0 and 256); rotation 0 and 90 degrees.
TEST_F(AnimationTest, KeysOneUnitApartMoveWithinTheUnit) {
    AnimationNode* a = load(animation(1, node("a", "lid", 0,
                                              "3 0 0 0 0\n4 0 200 0 0\n"
                                              "3 1 0 0 0\n4 1 4096 0 0\n"
                                              "3 2 0 0 0\n4 2 0 90 0\n")));
    ASSERT_NE(a, nullptr);
    struct Case {
        int32_t time;
        int32_t x, scale_x, y_angle;
    };
    // Fractions are dropped in each column: a tenth of 256 is 25.6 and gives 25, and nine tenths
    // of 16384 is 14745.6 and gives 14745. A quarter turn is 16384, so a full turn is 65536.
    const Case cases[] = {
        {30, 0, 0, 0},         // on key 3
        {31, 10, 25, 1638},    // a tenth of the way
        {35, 50, 128, 8192},   // halfway between keys 3 and 4
        {39, 90, 230, 14745},
        {40, 100, 256, 16384},  // on key 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        set_animation_time(a, c.time);
        EXPECT_EQ(position_of(a).x, c.x);
        EXPECT_EQ(a->scale.x, c.scale_x);
        // The expected rotation is built with the same matrix routine and only the first nine
        // entries are compared, since the translation comes from the position keys.
        Matrix expected = identity_matrix;
        matrix_rotate_y(&expected, c.y_angle);
        EXPECT_TRUE(std::equal(expected.m.begin(), expected.m.begin() + 9, a->matrix.m.begin()));
    }
}

// A node of 100,000 keys (about 1.4 MB of text) loads with every key in file
// order: each key joins the end of its chain at once, so the read grows
// with the file, not with its square.
TEST_F(AnimationTest, ManyKeysLoadInFileOrder) {
    constexpr int KEYS = 100000;
    std::string keys;
    // About 14 bytes a key are needed, so this avoids copying the text again and again as it
    // grows.
    keys.reserve(KEYS * 16);
    for (int i = 0; i < KEYS; ++i) {
        // Every tenth key a rotation of one degree, the rest positions.
        keys += std::to_string(i) + (i % 10 == 9 ? " 2 0 1 0\n" : " 0 " + std::to_string(2 * i) + " 0 0\n");
    }
    // The length is raised to KEYS because the default of 20 would wrap the late times used below.
    AnimationNode* a = load(animation(1, node("a", "long", 0, keys), KEYS));
    ASSERT_NE(a, nullptr);
    const auto check_chain = [](const Keyframe* key, int count, int first_time, int step) {
        int n = 0;
        for (; key != nullptr; key = key->next, ++n) {
            // Position keys skip each time ending in 9, so one is added for every nine keys
            // passed: key 8 has time 8 and key 9 has time 10. Rotation keys sit at 9, 19, 29 and
            // so on and need no such correction.
            if (key->time != first_time + n * step + (step == 1 ? n / 9 : 0)) {
                ADD_FAILURE() << "key " << n << " has time " << key->time;
                // One misplaced key would shift those behind it, so the check stops at the first
                // instead of reporting thousands.
                return;
            }
        }
        EXPECT_EQ(n, count);
    };
    check_chain(a->position_keys, KEYS - KEYS / 10, 0, 1);
    check_chain(a->rotation_keys, KEYS / 10, 9, 10);
    EXPECT_EQ(a->scale_keys, nullptr);
    // Late in the chains: halfway between position keys 99988 and 99990,
    // on the rotation key between them.
    set_animation_time(a, 10 * 99989);
    EXPECT_EQ(position_of(a).x, 99989);
    set_animation_time(a, 10 * 99990);
    EXPECT_EQ(position_of(a).x, 99990);
}

TEST_F(AnimationTest, RotationKeysAccumulateAndInterpolateByExtraAngles) {
    AnimationNode* a = load(animation(1, node("a", "lid", 0, "0 2 0 0 0\n10 2 0 90 0\n"), 40));
    ASSERT_NE(a, nullptr);
    // Time 50 is T = 5, halfway between the keys at 0 and 10.
    set_animation_time(a, 50);
    Matrix expected = identity_matrix;
    matrix_rotate_y(&expected, 8192);  // halfway to 90 degrees
    EXPECT_TRUE(std::equal(expected.m.begin(), expected.m.begin() + 9, a->matrix.m.begin()));
    set_animation_time(a, 100);
    Matrix quarter = identity_matrix;
    matrix_rotate_y(&quarter, 16384);
    EXPECT_TRUE(std::equal(quarter.m.begin(), quarter.m.begin() + 9, a->matrix.m.begin()));
    // The second key stores its finished orientation as a matrix, and the node must match it
    // exactly when the time falls on that key.
    EXPECT_TRUE(std::equal(quarter.m.begin(), quarter.m.begin() + 9, a->rotation_keys->next->matrix->m.begin()));
}

TEST_F(AnimationTest, ChildrenFollowTheirParentsFrame) {
    AnimationNode* a = load(animation(3, node("a", "base", 2, "0 0 200 0 0\n0 2 0 90 0\n") +
                                             node("a.b", "arm", 2, "0 0 100 0 0\n") +
                                             node("a.c", "tip", 2, "")));
    // No time is set in this test: loading already places the nodes, so their matrices can be read
    // at once.
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(list_count(a->children), 2);
    const AnimationNode* b = child_of(a, 0);
    const AnimationNode* c = child_of(a, 1);
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(c->parent, a);
    // Points are handed out in file order. Base moves 0 and 1, so arm starts at 2 and tip at 4.
    EXPECT_EQ(b->first_point, 2);
    EXPECT_EQ(c->first_point, 4);
    EXPECT_EQ(c->second_offset, 6);
    EXPECT_EQ(std::string(b->name), "arm");
    // The parent stands at x = 100 turned a quarter about y; the child's 50
    // along x is turned with it.
    const Vector pa = position_of(a), pb = position_of(b);
    EXPECT_EQ(pa, (Vector{100, 0, 0}));
    EXPECT_EQ(pb.y, 0);
    // The sign of z depends on the direction of the turn, which is left open here. The tolerance
    // of 1 allows for rounding in the rotation.
    EXPECT_NEAR(std::abs(pb.z), 50, 1);
    EXPECT_NEAR(pb.x, 100, 1);
}

TEST_F(AnimationTest, InstancePointsFollowTheNodes) {
    // A file scale of 65536 is read as 4096, which leaves sizes unchanged, so only the position
    // moves the points: 200 is read as 100.
    AnimationNode* a = load(animation(1, node("a", "lid", 2, "0 0 0 0 0\n0 1 65536 65536 65536\n10 0 200 0 0\n")));
    ASSERT_NE(a, nullptr);
    ViewElement* e = create_shape_instance(&geometry, {0, 0, 0}, nullptr, 0, 1);
    ASSERT_NE(e, nullptr);
    // Updates apply only to an instance whose source is the level the animation was loaded for, so
    // this must be set before the first update.
    e->source = &level;
    set_animation_time(a, 100);
    update_animation_points(a, e);
    // The node owns points 0 and 1, whose x values 0 and 100 both move by 100. Point 2 lies beyond
    // its range.
    EXPECT_EQ(e->instance->point_table[0]->local, (Vector{100, 0, 0}));
    EXPECT_EQ(e->instance->point_table[1]->local, (Vector{200, 0, 0}));
    EXPECT_EQ(e->instance->point_table[2]->local, (Vector{0, 100, 0}));  // not the node's
    // A node without scale keys keeps its points' size.
    AnimationNode* plain = load(animation(1, node("a", "plain", 2, "10 0 200 0 0\n")), "plain.fkf");
    ASSERT_NE(plain, nullptr);
    set_animation_time(plain, 100);
    // Without scale keys the scale is 4096, full size, unlike the zero scale found before the
    // first key of a node that has some.
    EXPECT_EQ(plain->scale, (Vector{4096, 4096, 4096}));
    update_animation_points(plain, e);
    EXPECT_EQ(e->instance->point_table[1]->local, (Vector{200, 0, 0}));
    // Another level's instance is left alone.
    ShapeLOD other{};
    e->source = &other;
    // At time 0 an update would bring point 0 back to x = 0, so the unchanged 100 shows that the
    // call did nothing.
    set_animation_time(a, 0);
    update_animation_points(a, e);
    EXPECT_EQ(e->instance->point_table[0]->local, (Vector{100, 0, 0}));
    remove_view_element(e);
}

TEST_F(AnimationTest, CopiesShareKeysUntilTheLastIsFreed) {
    AnimationNode* a = load(animation(2, node("a", "lid", 1, "0 0 0 0 0\n10 0 100 0 0\n") + node("a.b", "knob", 1, "")));
    ASSERT_NE(a, nullptr);
    // The second argument decides between using the same key chains (1) and duplicating them (0).
    // The nodes themselves are new in both cases.
    AnimationNode* shared = copy_animation(a, 1, 0);
    AnimationNode* own = copy_animation(a, 0, 0);
    EXPECT_EQ(shared->position_keys, a->position_keys);
    EXPECT_NE(own->position_keys, a->position_keys);
    // The count covers extra users, so two animations on one chain give 1. The separate copy adds
    // nothing to it.
    EXPECT_EQ(a->position_keys->sharers, 1);
    EXPECT_EQ(child_of(shared, 0)->parent, shared);
    // The original goes first, so the shared keys must outlive it. Emptying loaded keeps TearDown
    // from freeing it a second time.
    free_animation(a);
    loaded.clear();
    set_animation_time(shared, 50);
    // Halfway between x = 0 and x = 50 is 25, which can only come out if the keys are still there.
    EXPECT_EQ(position_of(shared).x, 25);
    set_animation_time(own, 50);
    EXPECT_EQ(position_of(own).x, 25);
    free_animation(shared);
    free_animation(own);
}

TEST_F(AnimationTest, StateSavesAndLoadsAgain) {
    AnimationNode* a = load(animation(3, node("a", "lid", 1, "0 0 0 0 0\n10 0 100 0 0\n") + node("a.b", "knob", 1, "") +
                                             node("a.c", "hinge", 1, "")));
    ASSERT_NE(a, nullptr);
    set_animation_time(a, 75);
    AnimationNode* hinge = child_of(a, 1);
    // The change is made by hand: the flags mark the position and scale as set from outside, so
    // the save must write them out and not leave them to the keys.
    hinge->change_flags = ANIMATION_POSITION_CHANGED | ANIMATION_SCALE_CHANGED;
    hinge->matrix.m[9] = 777;
    hinge->scale = {1, 2, 3};
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    save_animation_state(a, f);
    // A stream opened for both writing and reading needs a repositioning between the two, and the
    // text is read from the start.
    std::rewind(f);
    // Zero filled, and one byte is held back from the read, so the text always ends in a
    // terminator for the comparison.
    char text[256] = {};
    ASSERT_GT(std::fread(text, 1, sizeof text - 1, f), 0u);
    // Only the flagged hinge gets a line of its own, with 777 0 0 as its position and 1 2 3 as its
    // scale. The other two nodes follow from the time 75 in the first line.
    EXPECT_STREQ(text, "17 75 2\n12 777 0 0 1 2 3 1\n");

    // Moves away from the saved time first, so that the 75 seen later must come from the file.
    set_animation_time(a, 0);
    std::rewind(f);
    EXPECT_EQ(load_animation_state(a, f), 1);
    EXPECT_EQ(a->time, 75);
    // Three quarters of the way to 50 is 37.5, which truncates to 37.
    EXPECT_EQ(position_of(a).x, 37);
    EXPECT_EQ(child_of(a, 0)->time, 75);
    EXPECT_EQ(hinge->matrix.m[9], 777);
    EXPECT_EQ(hinge->scale, (Vector{1, 2, 3}));
    std::fclose(f);

    FILE* cut = std::tmpfile();
    // The state breaks off within its first line, and the load reports that with 0 and does not
    // exit.
    std::fputs("17 ", cut);
    std::rewind(cut);
    EXPECT_EQ(load_animation_state(a, cut), 0);
    std::fclose(cut);
}

// A handler that moves the first node to time 120 and the position of the
// others by one.
intptr_t move_along(int32_t, const Symbol*, intptr_t record) {
    auto* r = reinterpret_cast<AnimationMessage*>(record);
    // The changed value is carried back to the node's target, so each target counts the messages
    // it was sent.
    r->user += 1;
    if (r->node->parent == nullptr) {
        r->time = 120;
    } else {
        r->position.x += 1;
    }
    return 1;
}

TEST_F(AnimationTest, TargetsMayMoveTheNodeInTime) {
    AnimationNode* a = load(animation(2, node("a", "lid", 1, "0 0 0 0 0\n10 0 100 0 0\n") + node("a.b", "knob", 1, "")));
    ASSERT_NE(a, nullptr);
    static const Symbol message{};
    AnimationNode* b = child_of(a, 0);
    // The target keeps the address of the message symbol, which is static and so outlasts the
    // nodes.
    a->target = {&message, 5, 0};
    b->target = {&message, 6, 0};
    set_animation_sender(move_along);
    set_animation_time(a, 30);
    EXPECT_EQ(a->time, 120);
    EXPECT_EQ(a->change_flags, ANIMATION_TIME_CHANGED | ANIMATION_TIME_IN_TENTHS);
    EXPECT_EQ(a->target.user, 2);  // sent before and after the new evaluation
    // The child takes the time its parent ended with, not the 30 that was asked for.
    EXPECT_EQ(b->time, 120);
    EXPECT_EQ(b->change_flags, ANIMATION_POSITION_CHANGED);
    // Time 120 is past the parent's last key, so the parent holds at 50; the handler then adds 1
    // to the child's own position, giving 51.
    EXPECT_EQ(position_of(b).x, 51);
}

TEST_F(AnimationTest, EndLinesAndHierarchies) {
    // A negative time ends the keys whatever word follows, just as "0 End" does. The word End with
    // no number before it is refused, as the next test shows.
    EXPECT_NE(load(animation(1, "a \"x\" 0 0 0 0 0\n-2 whatever\n")), nullptr);
    // A missing file and a file of no nodes give null, while the damaged files below end the
    // program.
    EXPECT_EQ(load_shape_animation(&level, "missing.fkf"), nullptr);
    EXPECT_EQ(load(animation(0, "")), nullptr);
    EXPECT_NE(load(animation(3, node("a", "x", 0, "") + node("a.b", "y", 0, "") + node("a.b.c", "z", 0, ""))), nullptr);
}

TEST_F(AnimationTest, RefusedFiles) {
    struct Case {
        const char* label;
        std::string text;
        const char* message;
    };
    // Messages are matched as regular expressions, so n+ stands for the run of letters in the long
    // name. That name has 32 letters, one over the limit. In the points case x takes 0 to 3 and y
    // asks for 4 to 6, but a level of 6 points ends at 5.
    const Case cases[] = {
        {"magic", "KVRShape 1 1 0 20\n", "File 'bad.fkf' Not Shape Animation File"},
        {"empty", "", "File 'bad.fkf' Not Shape Animation File"},
        {"version", "KVRAnimation 2 1 0 20\n", "Shape animation file is not version 1"},
        {"hierarchy", animation(2, node("a", "x", 0, "") + node("a.b.c", "z", 0, "")), "Bad hierarchy definition"},
        {"end word alone", animation(1, "a \"x\" 0 0 0 0 0\nEnd\n"), "Unknown Keyframe ID in FKF file"},
        {"key type", animation(1, "a \"x\" 0 0 0 0 0\n0 7 1 2 3\n0 End\n"), "Unknown Keyframe ID in FKF file"},
        {"cut short", animation(1, "a \"x\" 0 0 0 0 0\n0 0 1 2"), "Unknown Keyframe ID in FKF file"},
        {"nodes missing", animation(2, node("a", "x", 0, "")), "Shape animation file 'bad.fkf' is damaged"},
        {"points beyond the level", animation(2, node("a", "x", 4, "") + node("a.b", "y", 3, "")),
         "'bad.fkf': node 'y' moves points 4 to 6 of a level of 6"},
        {"negative points", animation(1, node("a", "x", -1, "")), "'bad.fkf': node 'x' moves points"},
        {"long name", animation(1, node("a", std::string(32, 'n'), 0, "")), "'bad.fkf': node name \"n+\" is longer than 31"},
        {"first node below a parent", animation(1, node("a.b", "x", 0, "")),
         "'bad.fkf': first node 'a.b' has no parent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test_files::write_file(temp.path() / "bad.fkf", c.text);
        // The load runs in a child process, so its exit ends only that process and the loop goes
        // on to the next case.
        EXPECT_EXIT(load_shape_animation(&level, "bad.fkf"), fatal_exit, c.message);
    }
}

}  // namespace
