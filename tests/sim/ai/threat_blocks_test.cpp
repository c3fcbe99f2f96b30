// The world-block grid and the world threat lists: block indices by area,
// the blocks a square overlaps, filing by side, and when objects enter and
// leave the world lists.
#include "sim/ai/threat_fixture.h"

namespace threat_test {
namespace {

// Each test starts with area 1's grid set and a live Threat in threater_, so a test that switches
// the area sets area 1 again before it ends.
class ThreatBlocksTest : public ThreatFixture {};

// An index is column + row * blocks per row, and -1 means off the grid. For area 1, with 10 blocks
// of 5120 m a row, column 3 in row 2 gives 3 + 2 * 10 = 23. The offset from the origin is divided
// with truncation toward zero, so only a point a whole block before the origin turns negative.
TEST_F(ThreatBlocksTest, BlockIndicesByArea) {
    struct Case {
        int32_t area, x, z, index;
        const char* what;
    };
    const Case cases[] = {
        {1, -25600 * METRE, 0, 0, "area 1's origin"},
        {1, -25600 * METRE - 1 * METRE, 0, 0, "a metre before the origin truncates into the first column"},
        {1, -25600 * METRE - 5120 * METRE, 0, -1, "a whole block before the origin"},
        {1, -25600 * METRE, -5120 * METRE, -1, "a whole block before the origin in z"},
        {1, -25600 * METRE + 5120 * METRE * 3 + 1, 5120 * METRE * 2, 3 + 2 * 10, "column 3, row 2"},
        {1, 25600 * METRE, 0, -1, "the far edge is outside"},
        {1, 25600 * METRE - 1, 51200 * METRE - 1, 99, "the last block"},
        {3, -51200 * METRE, -25600 * METRE, 0, "area 3's origin"},
        {3, 25600 * METRE - 1, 51200 * METRE - 1, 224, "area 3's last block of 15 x 15"},
        {4, 2560 * METRE, 0, 1, "area 4's blocks are 2560 m"},
        {4, INT32_MIN, INT32_MAX, -1, "the ends of the range do not overflow"},
        {2, 0, 0, -1, "area 2 has no grid"},
        {2, 1000 * METRE, 1000 * METRE, -1, "area 2 has no grid anywhere"},
    };
    for (const Case& c : cases) {
        // get_block_index takes no area and works from the settings in force, so each case sets
        // its own area first.
        setup_world_blocks(c.area);
        EXPECT_EQ(get_block_index(c.x, c.z), c.index) << c.what;
    }
    // Areas 1 and 4 both have 10 blocks a side; the size of 2560 m is what shows that area 4's
    // settings survived the call with 7.
    setup_world_blocks(4);
    setup_world_blocks(7);
    EXPECT_EQ(world_block_settings().count, 10) << "an unknown area keeps the settings in force";
    EXPECT_EQ(world_block_settings().size, 2560 * METRE);
    setup_world_blocks(1);
}

TEST_F(ThreatBlocksTest, NoGridMeansNothingIsFiled) {
    // Area 2: a Threat made there has no blocks, and filing answers 0.
    setup_world_blocks(2);
    // The Threat from SetUp was made with area 1's grid, so it is replaced by one made while area
    // 2 is in force.
    delete_object(threater_);
    threater_ = new_threater();
    const int32_t id = make(mover_);
    EXPECT_EQ(add_obj_to_block(id, 0, 1), 0);
    EXPECT_EQ(remove_obj_from_block(id, 0, 1), 0);
    EXPECT_EQ(get_objs_on_block(0, BLOCK_ALL), nullptr);
    EXPECT_TRUE(items(get_threat_all_list()).empty()) << "nothing filed, nothing listed";
    const Vector at{0, 0, 0};
    // Starts at -1 so that the 0 checked below must have come from the query.
    intptr_t answer = -1;
    EXPECT_TRUE(targets(at, 100000, BLOCK_ALL, &answer).empty());
    EXPECT_EQ(answer, 0);
    delete_object(id);
    setup_world_blocks(1);
}

TEST_F(ThreatBlocksTest, BlocksInRangeRunRowByRowAndClampToTheGrid) {
    List* list = list_new();
    // Area 1: a 5120 m square grid from x = -25600 m.
    get_blocks_in_range(-25600 * METRE + 5120 * METRE + 300, 5120 * METRE + 300, 200, list);
    EXPECT_EQ(items(list), (std::vector<int32_t>{11}));
    list_clear(list);
    // The point is the corner shared by four blocks, so a range of 10 units reaches columns 0 and
    // 1 of rows 0 and 1.
    get_blocks_in_range(-25600 * METRE + 5120 * METRE, 5120 * METRE, 10, list);
    EXPECT_EQ(items(list), (std::vector<int32_t>{0, 1, 10, 11})) << "rows ascending z, columns ascending x";
    list_clear(list);
    // From the far corner, 3000 m back still lies within the last 5120 m of each axis, so column 9
    // and row 9 are all that remain after clamping.
    get_blocks_in_range(25600 * METRE, 51200 * METRE, 3000 * METRE, list);
    EXPECT_EQ(items(list), (std::vector<int32_t>{99})) << "clamped to the last block";
    list_clear(list);
    // Measured from the origin, the upper end in x would be INT32_MAX + 25600 * METRE, which does
    // not fit in 32 bits.
    get_blocks_in_range(0, 0, INT32_MAX, list);
    EXPECT_EQ(list_count(list), 100) << "a huge range covers the grid without overflow";
    list_free(list);
}

TEST_F(ThreatBlocksTest, FilingBySideAndTheWorldLists) {
    const int32_t enemy = unit(mover_, 1, 0, 0, 100);
    const int32_t friendly = unit(stander_, 2, 10, 0, 100);
    // Both units fall in block 5: x = 0 is 25600 m from the origin, hence column 5, and z = 100 is
    // in row 0.
    const int32_t block = get_block_index(0, 100);
    EXPECT_EQ(items(get_objs_on_block(block, BLOCK_ALL)), (std::vector<int32_t>{enemy, friendly}));
    EXPECT_EQ(items(get_objs_on_block(block, BLOCK_SIDE1)), (std::vector<int32_t>{enemy}));
    EXPECT_EQ(items(get_objs_on_block(block, BLOCK_SIDE2)), (std::vector<int32_t>{friendly}));
    EXPECT_TRUE(items(get_objs_on_block(block, BLOCK_SIDE0)).empty());
    EXPECT_EXIT(get_objs_on_block(block, 4), fatal_exit, "BAD SIDE in get_objs_on_block");
    EXPECT_EQ(add_obj_to_block(enemy, 100, 1), 0) << "beyond the last block";
    EXPECT_EQ(add_obj_to_block(enemy, -1, 1), 0);

    // First filing puts an object on the world lists; moving blocks keeps it there once.
    EXPECT_EQ(items(get_threat_all_list()), (std::vector<int32_t>{enemy, friendly}));
    EXPECT_EQ(items(get_threat_side1_list()), (std::vector<int32_t>{enemy}));
    EXPECT_EQ(items(get_threat_side2_list()), (std::vector<int32_t>{friendly}));
    // A move is a removal from the old block followed by a filing in the new one. The removal
    // leaves the world lists alone: the enemy still stands ahead of the friendly unit below.
    ASSERT_EQ(remove_obj_from_block(enemy, block, 1), 1);
    ASSERT_EQ(add_obj_to_block(enemy, block + 1, 1), 1);
    EXPECT_TRUE(items(get_objs_on_block(block, BLOCK_SIDE1)).empty());
    EXPECT_EQ(items(get_objs_on_block(block + 1, BLOCK_SIDE1)), (std::vector<int32_t>{enemy}));
    EXPECT_EQ(items(get_threat_all_list()), (std::vector<int32_t>{enemy, friendly})) << "listed once";

    // A kill takes the object off the world lists; a deleted one is purged.
    send1(enemy, getsym("kill"));
    flush_world_lists();
    // TearDown deletes every id still in loose_, so an object that a test has already disposed of
    // is taken out.
    std::erase(loose_, enemy);
    EXPECT_EQ(items(get_threat_all_list()), (std::vector<int32_t>{friendly}));
    EXPECT_TRUE(items(get_threat_side1_list()).empty());
    delete_object(friendly);
    std::erase(loose_, friendly);
    purge_threat_lists();
    EXPECT_TRUE(items(get_threat_all_list()).empty());
    EXPECT_TRUE(items(get_threat_side2_list()).empty());
}

TEST_F(ThreatBlocksTest, MovingObjectsFileThemselves) {
    // Made with make() rather than unit(), so nothing is filed until the object handles
    // terr_block_update.
    const int32_t id = make(mover_, 100, 0, 100);
    loose_.push_back(id);
    common_record(id)->side = 1;
    send1(id, getsym("terr_block_update"));
    const int32_t first = get_block_index(100, 100);
    EXPECT_EQ(items(get_objs_on_block(first, BLOCK_SIDE1)), (std::vector<int32_t>{id}));
    // One block's width in x moves the object a single column on, from first to first + 1.
    base_data(id)->x += 5120 * METRE;
    send1(id, getsym("terr_block_update"));
    EXPECT_TRUE(items(get_objs_on_block(first, BLOCK_ALL)).empty());
    EXPECT_EQ(items(get_objs_on_block(first + 1, BLOCK_SIDE1)), (std::vector<int32_t>{id}));
    EXPECT_EQ(items(get_threat_side1_list()), (std::vector<int32_t>{id}));
}

TEST_F(ThreatBlocksTest, DestroyingTheThreatFreesTheGridAndEmptiesTheLists) {
    const int32_t id = unit(mover_, 2, 0, 0, 0);
    ASSERT_EQ(items(get_threat_all_list()), (std::vector<int32_t>{id}));
    // TearDown deletes threater_ only while threat_data still finds it, so the Threat can go early
    // here. The unit stays in loose_ and is deleted after the grid has gone.
    delete_object(threater_);
    EXPECT_TRUE(items(get_threat_all_list()).empty());
    EXPECT_EQ(get_objs_on_block(0, BLOCK_ALL), nullptr);
    EXPECT_EQ(remove_obj_from_block(id, get_block_index(0, 0), 2), 0) << "a unit leaving after the grid is safe";
}

}  // namespace
}  // namespace threat_test
