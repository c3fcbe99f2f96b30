// Repeated scenery: the block grid per area, the hand-out of the blocks that
// come into the viewer's window, spreading over copies, the grid generator,
// damage into placements and the world-file record.
#include <map>

#include "repeat_fixture.h"
#include "sim/terrain/ground_shapes.h"

namespace {

using namespace repeat_test;

// Unlike the other suites here, this one sets up no grid, so a test that needs one calls
// setup_repeat_blocks for its own area.
class RepeatTest : public RepeatFixture {};

// ---- the grid -----------------------------------------------------------------

TEST_F(RepeatTest, GridPerArea) {
    struct Case {
        int32_t area, blocks_per_side, x_origin, z_origin;
        const char* directory;
    };
    const Case cases[] = {{1, 26, -25600 * METRE, 0, "cluster\\co"},
                          {3, 39, -51200 * METRE, -25600 * METRE, "cluster\\ru"},
                          {4, 13, 0, 0, "cluster\\utah"}};
    for (const Case& c : cases) {
        // The grid is not freed between the areas, so each call has to replace the grid of the one
        // before.
        setup_repeat_blocks(c.area);
        const RepeatGrid& g = repeat_grid();
        EXPECT_EQ(g.blocks_per_side, c.blocks_per_side) << c.area;
        EXPECT_EQ(g.block_size, BLOCK) << c.area;
        EXPECT_EQ(g.x_origin, c.x_origin) << c.area;
        EXPECT_EQ(g.z_origin, c.z_origin) << c.area;
        EXPECT_EQ(g.cluster_directory, c.directory) << c.area;
        EXPECT_NE(g.cluster_path, nullptr) << c.area;
        EXPECT_EQ(repeat_block_count(), c.blocks_per_side * c.blocks_per_side) << c.area;
    }
}

// Areas the table does not know have no grid, whatever came before.
TEST_F(RepeatTest, UnknownAreaHasNoGrid) {
    for (int32_t area : {2, 0, 5, -1}) {
        // A valid grid is built first, so anything the unknown area fails to clear would show in
        // the checks below.
        setup_repeat_blocks(4);
        setup_repeat_blocks(area);
        EXPECT_EQ(repeat_grid().block_size, 0) << area;
        EXPECT_EQ(repeat_block_count(), 0) << area;
        EXPECT_EQ(repeat_block_of(1000, 1000), -1) << area;
        EXPECT_EQ(repeat_block_list(0), nullptr) << area;
        List* list = locations({{0, 0}});
        list_append(reinterpret_cast<ListItem>(new_location_record(0, 0, 0, identity_matrix, 0)), list);
        const int32_t id = make_repeat();
        normal_inform_blocks_about_object(id, list);  // dropped, not fatal
        EXPECT_EQ(list_count(list), 0);
        make_random_locations(list, 16);
        EXPECT_EQ(list_count(list), 0);
        // The plain list_free suits a list already emptied. Lists that still hold location records
        // go to free_location_list in the other tests.
        list_free(list);
        // Without this flag update_repeat_objects stops with a fatal error before it looks at the
        // grid.
        clusters_placed = 1;
        update_repeat_objects();  // nothing to hand out, and no fatal
    }
}

TEST_F(RepeatTest, AreaOneCornerBlocks) {
    setup_repeat_blocks(1);
    const int32_t west = -25600 * METRE;
    struct Case {
        int32_t x, z, block;
    };
    // Block numbers are column + 26 * row, so the far corner is 25 + 26 * 25 = 675. The division
    // truncates toward zero, so points less than a whole block outside the west or south edge
    // still fall in column or row 0. A block and a metre west gives column -1 and no block.
    const Case cases[] = {{west, 0, 0},
                          {west - METRE, 0, 0},             // 1 m further west
                          {west, -METRE, 0},                // 1 m further south
                          {west - BLOCK - METRE, 0, -1},    // a whole block west
                          {west + 25 * BLOCK, 25 * BLOCK, 25 + 26 * 25},
                          {west + 26 * BLOCK, 0, -1},
                          {west + BLOCK, 2 * BLOCK, 1 + 26 * 2}};
    for (const Case& c : cases) EXPECT_EQ(repeat_block_of(c.x, c.z), c.block) << c.x << " " << c.z;
}

TEST_F(RepeatTest, UpdateWithoutClustersOrGridIsFatal) {
    // The bodies run in child processes, so a grid or flag set in one of them does not reach the
    // next.
    EXPECT_EXIT(
        {
            setup_repeat_blocks(4);
            update_repeat_objects();
        },
        fatal_exit, "Haven't called setup_cluster");
    // A grid that was never set up is fatal here, whereas an area without a grid, as in
    // UnknownAreaHasNoGrid, is passed over quietly.
    EXPECT_EXIT(
        {
            clusters_placed = 1;
            update_repeat_objects();
        },
        fatal_exit, "No repeat_class_lists in update_repeat_objects");
    // Five blocks west is well beyond the one block that truncation forgives, so the location has
    // no block. The message names the dense variant for this call of the normal one too.
    EXPECT_EXIT(
        {
            setup_repeat_blocks(4);
            List* list = list_new();
            list_append(reinterpret_cast<ListItem>(new_location_record(-5 * BLOCK, 0, 0, identity_matrix, 0)), list);
            normal_inform_blocks_about_object(make_repeat(), list);
        },
        fatal_exit, "Bad block in dense_inform_blocks_about_object");
}

TEST_F(RepeatTest, FreeingForgetsClustersAndGrid) {
    setup_repeat_blocks(4);
    clusters_placed = 1;
    free_repeat_blocks();
    // The flag goes with the grid, so after freeing, clusters must be placed again before the next
    // update.
    EXPECT_EQ(clusters_placed, 0);
    EXPECT_EQ(repeat_block_count(), 0);
}

// ---- the hand-out ---------------------------------------------------------------

std::vector<int32_t> handed;  // blocks of the records handed out, in order

// Stands in for the real "repeat_object_update". The block is worked out afresh from the record's
// location, so the log tells where the placement lies and not which list it came from. The log is
// a global because a method is a plain function without a test object.
intptr_t log_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t record) {
    const auto* r = reinterpret_cast<const block_record*>(record);
    handed.push_back(repeat_block_of(r->location.x, r->location.z));
    return id;
}

// With a placement in each of area 1's 676 blocks, the logged blocks are exactly those the update
// handed out, in their order. All placements share one owner of a derived class, whose method logs
// instead of showing anything.
class HandOutTest : public RepeatFixture {
protected:
    void SetUp() override {
        RepeatFixture::SetUp();
        logger_ = derive_class(class_repeat, "RepeatLog");
        declare_method(logger_, "repeat_object_update", 5, log_update);
        retired().push_back(logger_);
        setup_repeat_blocks(1);
        clusters_placed = 1;
        owner_ = new_object(logger_);
        // The owner is not attached to the world, so it goes on the list of objects that TearDown
        // deletes itself.
        loose_.push_back(owner_);
        // One placement in every block.
        for (int32_t b = 0; b < repeat_block_count(); ++b) {
            auto* r = static_cast<block_record*>(block_alloc(sizeof(block_record)));
            // Splits the block number back into column and row: 270 is column 10, row 10.
            const Vector at = centre(b % 26, b / 26);
            *r = block_record{owner_, location_record{at.x, 0, at.z, identity_matrix, 0}};
            // From here the record belongs to the grid's list; the test does not free it.
            list_append(reinterpret_cast<ListItem>(r), repeat_block_list(b));
        }
        // The log outlives each test, so it has to be emptied at the start.
        handed.clear();
    }
    // The log is cleared first, so the result holds what this one move handed out and nothing from
    // earlier moves.
    std::vector<int32_t> step(int32_t column, int32_t row) {
        handed.clear();
        view_from(column, row);
        update_repeat_objects();
        return handed;
    }
    // Columns form the outer loop because the tests compare order as well as content: window(8,
    // 12, 8, 12) starts with 216, 242, 268. Blocks off the grid are left out, as the update is
    // expected to do.
    static std::vector<int32_t> window(int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
        std::vector<int32_t> out;
        for (int32_t c = c0; c <= c1; ++c)
            for (int32_t r = r0; r <= r1; ++r)
                if (c >= 0 && r >= 0 && c < 26 && r < 26) out.push_back(c + 26 * r);
        return out;
    }
    ClassRecord* logger_ = nullptr;
    int32_t owner_ = 0;
};

TEST_F(HandOutTest, TwentyFiveThenFiveBlocks) {
    EXPECT_EQ(step(10, 10), window(8, 12, 8, 12));      // first frame: the whole window, column by column
    EXPECT_EQ(step(10, 10), std::vector<int32_t>{});    // same block: nothing
    // The window reaches two blocks each way. From column 10 to 11 it moves from 8..12 to 9..13,
    // and only column 13 was not in it before.
    EXPECT_EQ(step(11, 10), window(13, 13, 8, 12));     // a step east: the new eastern column only
    EXPECT_EQ(step(10, 10), window(8, 8, 8, 12));       // back: the western column again
    EXPECT_EQ(step(10, 11), window(8, 12, 13, 13));     // a step north
    // Columns 18 to 22 share nothing with the old 8 to 12, so all 25 blocks are new.
    EXPECT_EQ(step(20, 20), window(18, 22, 18, 22));    // a jump: all of the new window
}

TEST_F(HandOutTest, LeavingTheGrid) {
    // From column 1 the window already covers columns 0 and 1, yet the next step expects them
    // again: stepping off the grid starts afresh. The centre of column -2 lies 1.5 blocks west of
    // the edge, which truncates to -1, so the window is -3..1 and columns 0 and 1 remain.
    step(1, 10);
    // Two blocks west of the grid: the window's in-grid blocks once.
    EXPECT_EQ(step(-2, 10), window(0, 1, 8, 12));  // column -1: truncated toward zero
    EXPECT_EQ(step(-2, 11), std::vector<int32_t>{});  // still outside: nothing
    EXPECT_EQ(step(-3, 12), std::vector<int32_t>{});
    // Columns 0 and 1 were handed out earlier, but nothing is remembered from outside, so the
    // whole window -2..2, cut to 0..2, comes again.
    EXPECT_EQ(step(0, 12), window(0, 2, 10, 14));     // back in: a fresh window
}

TEST_F(HandOutTest, RecordsOfMissingOwnersAreDropped) {
    List* list = repeat_block_list(10 + 26 * 10);
    auto* orphan = static_cast<block_record*>(block_alloc(sizeof(block_record)));
    *orphan = block_record{0, location_record{centre(10, 10).x, 0, centre(10, 10).z, identity_matrix, 0}};
    list_append(reinterpret_cast<ListItem>(orphan), list);
    auto* gone = static_cast<block_record*>(block_alloc(sizeof(block_record)));
    *gone = block_record{owner_ + 1000, orphan->location};
    list_append(reinterpret_cast<ListItem>(gone), list);
    EXPECT_EQ(list_count(list), 3);
    // When the block comes into the window, both the record with owner 0 and the one whose owner
    // id has no object are taken out of the list, leaving the good one.
    step(10, 10);
    EXPECT_EQ(list_count(list), 1);
}

// ---- spreading --------------------------------------------------------------

TEST_F(RepeatTest, RandomRepeatSpreadsCopiesFiveBlocksApart) {
    setup_repeat_blocks(4);
    const int32_t id = make_repeat();
    List* list = list_new();
    // 169 is 13 * 13, so the spacing is 26214400 / 13 = 2016492. Thirteen steps reach 26214396,
    // still inside the grid, which is where the fourteenth row and column come from.
    make_random_locations(list, 169);
    const int made = list_count(list);
    EXPECT_EQ(made, 14 * 14);  // 13 steps of grid / 13 fall 4 units short of the edge: a 14th fits
    // An object shows one placement at a time, so no two placements of one owner may be in the 5
    // by 5 window together. What doesn't fit the first owner goes to copies, and the list is used
    // up on the way.
    normal_inform_blocks_about_object(id, list);
    EXPECT_EQ(list_count(list), 0);
    list_free(list);
    std::map<int32_t, std::vector<int32_t>> by_owner;
    for (auto [block, record] : placements()) by_owner[record->owner].push_back(block);
    EXPECT_GT(by_owner.size(), 1u);
    EXPECT_TRUE(by_owner.count(id));
    size_t total = 0;
    for (const auto& [owner, blocks] : by_owner) {
        total += blocks.size();
        ASSERT_NE(repeat_data(owner), nullptr);
        EXPECT_NE(base_data(owner)->flags & OBJ_ATTACHED, 0u);
        EXPECT_EQ(repeat_data(owner)->amobile.world_block, -1);
        for (size_t i = 0; i < blocks.size(); ++i)
            for (size_t k = i + 1; k < blocks.size(); ++k) {
                const int32_t dc = std::abs(blocks[i] % 13 - blocks[k] % 13);
                const int32_t dr = std::abs(blocks[i] / 13 - blocks[k] / 13);
                // Two blocks fit one window when both distances are at most 4, so at least one of
                // them must be larger.
                EXPECT_TRUE(dc > 4 || dr > 4) << owner << ": " << blocks[i] << " " << blocks[k];
            }
    }
    // Together with the emptied list this shows that no placement was lost or filed twice.
    EXPECT_EQ(total, static_cast<size_t>(made));
}

TEST_F(RepeatTest, FourDensePlacementsInOneBlockNeedFourOwners) {
    setup_repeat_blocks(4);
    const int32_t id = make_repeat();
    // Four placements in one block can't share an owner, so the original takes one and three
    // copies take the rest. Dense spreading repeats its pattern every three blocks: columns 3 and
    // 6 may share an owner, although the normal spreading would keep them apart.
    List* list = locations({{3, 3}, {3, 3}, {3, 3}, {3, 3}, {6, 3}});
    dense_inform_blocks_about_object(id, list);
    EXPECT_EQ(list_count(list), 0);
    list_free(list);
    std::set<int32_t> owners_in_block;
    for (auto [block, record] : placements())
        if (block == 3 + 13 * 3) owners_in_block.insert(record->owner);
    EXPECT_EQ(owners_in_block.size(), 4u);
    EXPECT_TRUE(owners_in_block.count(id));
    // Block (6, 3) has the same phase as (3, 3): it went to the first pass's owner.
    for (auto [block, record] : placements()) {
        if (block == 6 + 13 * 3) {
            EXPECT_EQ(record->owner, id);
        }
    }
}

TEST_F(RepeatTest, CopiesKeepTheKindButOwnTheirEmitter) {
    const int32_t id = make_repeat(250, 7);
    RepeatData* source = repeat_data(id);
    source->amobile.common.side = 2;
    source->amobile.common.explode_radius = 5 * METRE;
    source->persistent = 1;
    // Longer than sixteen characters, so a name cut short on the way would show.
    repeat_names(*source).shatter = "a_shatter_name_well_beyond_sixteen_characters";
    source->amobile.common.ambient = new_ambient_sound(id, get_sound_sample("cow.wav"), 0.5f, 2048, 4096);
    const int32_t copy = static_cast<int32_t>(send1(id, getsym("copy_object")));
    ASSERT_NE(copy, 0);
    RepeatData* data = repeat_data(copy);
    // Fetched again after the copy, so the checks don't lean on a pointer taken before a new
    // object was made.
    source = repeat_data(id);
    EXPECT_EQ(world_of(copy).shape, world_of(id).shape);
    EXPECT_EQ(data->dead_shape, source->dead_shape);
    EXPECT_EQ(object_strength(world_of(copy)), 250);
    EXPECT_EQ(data->widget.armour, 7);
    EXPECT_EQ(data->amobile.common.side, 2);
    EXPECT_EQ(data->amobile.common.explode_radius, 5 * METRE);
    EXPECT_EQ(data->persistent, 1);
    EXPECT_EQ(repeat_names(*data).shatter, "a_shatter_name_well_beyond_sixteen_characters");
    // A copy starts hidden, as it has no placement to show yet.
    EXPECT_NE(world_of(copy).render_flags & RENDER_HIDDEN, 0u);
    ASSERT_NE(data->amobile.common.ambient, nullptr);
    EXPECT_NE(data->amobile.common.ambient, source->amobile.common.ambient);
    EXPECT_EQ(data->amobile.common.ambient->attenuation_end, 4096);
    // The emitter must be a second one that names the copy as owner; a shared one would stay tied
    // to the original.
    EXPECT_EQ(data->amobile.common.ambient->owner, copy);
    EXPECT_EQ(data->amobile.world_block, -1);
    EXPECT_EQ(base_data(copy)->flags & OBJ_WANTS_UPDATES, 0u);
    EXPECT_FALSE(list_contains(copy, update_list()));
}

// ---- the grid generator -------------------------------------------------------

TEST_F(RepeatTest, RandomLocationsAccumulateHeadings) {
    setup_repeat_blocks(4);
    // The random table is rewound, two draws are read ahead and the table is rewound again, so the
    // generator gets the same two values and the headings can be predicted.
    random_table_index = 0;
    const int32_t first = next_random_value();
    const int32_t second = next_random_value();
    random_table_index = 0;
    List* list = list_new();
    make_random_locations(list, 4);  // spacing: half the grid
    ASSERT_EQ(list_count(list), 4);
    std::vector<location_record*> records;
    for (ListNode* n = list->next; n != list; n = n->next) records.push_back(reinterpret_cast<location_record*>(n->item));
    const int32_t half = 26214400 / 2;
    // Four locations make a 2 by 2 grid with a spacing of 13107200. Z runs fastest, so the second
    // record differs from the first in z and not in x.
    const int32_t expected[4][2] = {{0, 0}, {0, half}, {half, 0}, {half, half}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i]->x, expected[i][0]);
        EXPECT_EQ(records[i]->z, expected[i][1]);
        EXPECT_EQ(records[i]->y, 0);
        EXPECT_EQ(records[i]->damage, 0);
    }
    // The first record gets the matrix before any turn has been added.
    EXPECT_EQ(records[0]->matrix, identity_matrix);
    Matrix m = identity_matrix;
    // The product must be formed before the division, since 18200 / 65535 alone is 0 in whole
    // numbers. A draw of 32768 gives 9100.
    matrix_rotate_y(&m, first * 18200 / 65535);
    EXPECT_EQ(records[1]->matrix, m);
    // The same matrix is turned further, so the third record carries both draws added up and not
    // the second one alone.
    matrix_rotate_y(&m, second * 18200 / 65535);
    EXPECT_EQ(records[2]->matrix, m);
    free_location_list(list);
}

TEST_F(RepeatTest, LocationCountEdges) {
    setup_repeat_blocks(4);
    struct Case {
        int32_t count, made;
    };
    // The grid's side is the whole-number root of the count, so 2 gives a side of 1 and a single
    // location. Zero and negative counts make none, and a huge count stops at the cap.
    const Case cases[] = {{0, 0}, {-1, 0}, {-1000, 0}, {1, 1}, {2, 1}, {1000000000, REPEAT_PLACEMENTS_MAX}};
    for (const Case& c : cases) {
        List* list = list_new();
        make_random_locations(list, c.count);
        EXPECT_EQ(list_count(list), c.made) << c.count;
        free_location_list(list);
    }
}

// 10,000 asked in area 1: a 100 x 100 grid of 10,000 points of which the
// cap keeps 8192, spread over every x column and along each column's z.
TEST_F(RepeatTest, CappedGridStillCoversTheArea) {
    setup_repeat_blocks(1);
    const RepeatGrid& g = repeat_grid();
    // The root of 10000 is 100, so this is the generator's own spacing, and each offset must be an
    // exact multiple of it.
    const int32_t spacing = g.grid_size / 100;
    List* list = list_new();
    make_random_locations(list, 10000);
    EXPECT_EQ(list_count(list), REPEAT_PLACEMENTS_MAX);
    std::map<int32_t, std::vector<int32_t>> rows_by_column;
    for (ListNode* n = list->next; n != list; n = n->next) {
        const auto* r = reinterpret_cast<const location_record*>(n->item);
        ASSERT_EQ((r->x - g.x_origin) % spacing, 0);
        ASSERT_EQ((r->z - g.z_origin) % spacing, 0);
        rows_by_column[(r->x - g.x_origin) / spacing].push_back((r->z - g.z_origin) / spacing);
    }
    // Stopping after the first 8192 points would fill 81 columns, part of the next one, and leave
    // the last 18 empty. The cap has to thin the points out over the whole area instead.
    ASSERT_EQ(rows_by_column.size(), 100u) << "every x column has placements";
    EXPECT_EQ(rows_by_column.begin()->first, 0);
    EXPECT_EQ(rows_by_column.rbegin()->first, 99);
    for (const auto& [column, rows] : rows_by_column) {
        // 8192 points over 100 columns come to about 82 each, with one either way for rounding.
        EXPECT_GE(rows.size(), 81u) << column;
        EXPECT_LE(rows.size(), 83u) << column;
        // The first and last entries are taken as the lowest and highest row, which relies on the
        // list running up in z within a column.
        EXPECT_LE(rows.front(), 1) << column;
        EXPECT_GE(rows.back(), 98) << column;
        // Fewer than one point in five is dropped, so evenly spread gaps leave no two neighbours
        // out and the step from row to row stays at 1 or 2.
        for (size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i] - rows[i - 1], 2) << column << ": no wide gap";
    }
    free_location_list(list);
}

TEST_F(RepeatTest, LongLocationFilesAreCut) {
    std::string text;
    // Fifty lines more than the cap allows; the surplus is dropped without a fatal error.
    for (int i = 0; i < REPEAT_PLACEMENTS_MAX + 50; ++i) text += "1 2 3\n";
    write("shatter/many.loc", text);
    List* list = list_new();
    read_location_file("many.loc", list);
    EXPECT_EQ(list_count(list), REPEAT_PLACEMENTS_MAX);
    free_location_list(list);
}

// ---- damage -----------------------------------------------------------------

class DamageTest : public RepeatFixture {
protected:
    void SetUp() override {
        RepeatFixture::SetUp();
        setup_repeat_blocks(4);
        // The tests place their own locations, but update_repeat_objects still insists on this
        // flag.
        clusters_placed = 1;
    }
    // A Repeat with one placement in block (2, 2), shown.
    int32_t placed(int32_t strength, int32_t armour) {
        // Filing the location alone shows nothing. Moving the viewer to its block and running one
        // update makes it the object's current placement, which damage needs.
        const int32_t id = make_repeat(strength, armour);
        List* list = locations({{2, 2}});
        normal_inform_blocks_about_object(id, list);
        list_free(list);
        view_from(2, 2);
        update_repeat_objects();
        return id;
    }
    static intptr_t hit(int32_t id, int32_t damage, int32_t penetrating) {
        return send4(id, getsym("vk_hit"), 0, damage, penetrating);
    }
    // Damage is kept in the placement's record and not in the object, so one Repeat can have whole
    // and ruined placements. A placement must have been shown, since this reads through current
    // without a check.
    static int32_t damage_of(int32_t id) { return repeat_data(id)->current->location.damage; }
};

TEST_F(DamageTest, StrengthAndArmour) {
    struct Case {
        int32_t strength, armour, damage, penetrating;
        intptr_t result;
        int32_t after;
    };
    // A result of 1 means the hit was accepted, not that it did harm: 8 against armour 10 and the
    // negative hit both return 1 and leave the damage at 0. Strength 0 and strengths of 900 and
    // 1000 return 0.
    const Case cases[] = {
        {900, 0, 50, 0, 0, 0},    // indestructible
        {1000, 0, 50, 1, 0, 0},
        {100, 10, 8, 0, 1, 0},    // within the armour: nothing
        {100, 10, 15, 0, 1, 5},   // only what exceeds it
        {100, 10, 8, 1, 1, 8},    // penetrating: all of it
        {100, 0, 30, 0, 1, 30},
        {0, 0, 30, 0, 0, 0},      // no strength
        {100, 0, -20, 0, 1, 0},   // no healing
    };
    for (const Case& c : cases) {
        const int32_t id = placed(c.strength, c.armour);
        EXPECT_EQ(hit(id, c.damage, c.penetrating), c.result) << c.strength << " " << c.armour << " " << c.damage;
        EXPECT_EQ(damage_of(id), c.after) << c.strength << " " << c.armour << " " << c.damage;
        kill_all_objects();
        free_repeat_blocks();
        setup_repeat_blocks(4);
        // free_repeat_blocks cleared the flag, so it has to be set again for the next case.
        clusters_placed = 1;
    }
}

TEST_F(DamageTest, UnplacedTakesNoDamage) {
    const int32_t id = make_repeat();
    // The strength is 100 and the hit penetrates, so the 0 comes from having no current placement
    // to hold the damage.
    EXPECT_EQ(hit(id, 500, 1), 0);
}

TEST_F(DamageTest, RevisitedWreckStaysDead) {
    const int32_t id = placed(100, 0);
    ShapeLOD* house = get_shape("house.fsd");
    ShapeLOD* ruin = get_shape("ruin.fsd");
    EXPECT_EQ(world_of(id).shape, house);
    EXPECT_EQ(world_of(id).render_flags & RENDER_HIDDEN, 0u);
    // The orientation points into the placement's record and is no copy, so the record has to stay
    // alive while the object shows it.
    EXPECT_EQ(world_of(id).orientation, &repeat_data(id)->current->location.matrix);
    EXPECT_EQ(hit(id, 60, 0), 1);
    EXPECT_EQ(world_of(id).shape, house);
    // 60 + 60 = 120 passes the strength of 100, so the dead shape appears. The sum is kept as it
    // is and not cut to 100.
    EXPECT_EQ(hit(id, 60, 0), 1);  // destroyed
    EXPECT_EQ(world_of(id).shape, ruin);
    EXPECT_EQ(damage_of(id), 120);
    block_record* wreck = repeat_data(id)->current;

    // The window around column 10 covers 8 to 12, so block (2, 2) drops out and will be handed out
    // afresh on return.
    view_from(10, 10);  // away: the placement leaves the window
    update_repeat_objects();
    world_of(id).shape = house;  // as if another placement had been shown
    view_from(2, 2);
    update_repeat_objects();
    EXPECT_EQ(repeat_data(id)->current, wreck);
    // The shape is chosen again from the record's 120 damage each time the placement is shown,
    // which is what keeps the wreck a wreck.
    EXPECT_EQ(world_of(id).shape, ruin);
    EXPECT_EQ(hit(id, 60, 0), 0);  // no second destruction
    EXPECT_EQ(damage_of(id), 120);
}

// Placements outside the terrain window (none is set up here) wait on the
// terrain's pending height-update list: each move takes the object's entry
// off before adding it again, and the objects' end leaves the list empty.
TEST_F(DamageTest, FarPlacementsKeepOneHeightUpdateEntryUntilTheyGo) {
    // Counts are compared with this starting value, so entries already waiting don't matter.
    const size_t before = pending_height_updates();
    const int32_t id = placed(100, 0);
    EXPECT_EQ(pending_height_updates(), before + 1);
    for (int k = 0; k < 20; ++k) {
        // The viewer alternates between columns 10 and 2, so the placement is left and shown again
        // ten times. Adding without removing first would pile up entries.
        view_from(k % 2 == 0 ? 10 : 2, 2);
        update_repeat_objects();
    }
    EXPECT_EQ(pending_height_updates(), before + 1);
    EXPECT_EQ(remove_height_update_object(id), 1);
    // The second removal finds nothing, which proves there was a single entry and not just a
    // matching total.
    EXPECT_EQ(remove_height_update_object(id), 0);
    EXPECT_EQ(pending_height_updates(), before);
    // Put back by hand so that killing the objects has an entry to take off.
    add_height_update_object(id);
    EXPECT_EQ(pending_height_updates(), before + 1);
    kill_all_objects();  // the return to the GUI
    EXPECT_EQ(pending_height_updates(), before);
}

// ---- the world-file record ------------------------------------------------------

class FdReadTest : public RepeatFixture {
protected:
    void SetUp() override {
        RepeatFixture::SetUp();
        setup_repeat_blocks(4);
    }
    int32_t read_repeat(const char* body) {
        const int32_t id = new_object(class_repeat);
        // The shape is set before the body is read, because the normal shape and the fallback for
        // the dead shape come from it. There is no attach here: reading the body does that, as
        // DeadShapeAndKeptNames checks.
        world_of(id).shape = get_shape("house.fsd");
        read_body(id, body);
        return id;
    }
};

TEST_F(FdReadTest, DeadShapeAndKeptNames) {
    struct Case {
        const char* body;
        const char* dead;
        const char* shatter;
        const char* ambient;
    };
    write("shatter/a_shatter_name_longer_than_sixteen", "0\n");
    // Keys left out have fallbacks: the dead shape becomes the normal one, and the names read
    // "DEFAULT". The long names must come back whole.
    const Case cases[] = {
        {":Strength 10", "house.fsd", "DEFAULT", "DEFAULT"},
        {":DeadShape ruin.fsd :Shatter a_shatter_name_longer_than_sixteen", "ruin.fsd",
         "a_shatter_name_longer_than_sixteen", "DEFAULT"},
        {":ambient_sound a_rather_long_ambient_sound_name.wav 5 50", "house.fsd", "DEFAULT",
         "a_rather_long_ambient_sound_name.wav"},
    };
    for (const Case& c : cases) {
        const int32_t id = read_repeat(c.body);
        RepeatData* data = repeat_data(id);
        EXPECT_EQ(data->normal_shape, get_shape("house.fsd")) << c.body;
        EXPECT_EQ(data->dead_shape, get_shape(c.dead)) << c.body;
        EXPECT_EQ(data->amobile.world_block, -1) << c.body;
        EXPECT_EQ(repeat_names(*data).shatter, c.shatter) << c.body;
        EXPECT_EQ(repeat_names(*data).ambient, c.ambient) << c.body;
        EXPECT_NE(base_data(id)->flags & OBJ_ATTACHED, 0u) << c.body;
        EXPECT_EQ(base_data(id)->flags & OBJ_WANTS_UPDATES, 0u) << c.body;
    }
}

TEST_F(FdReadTest, LocationFileIsSpreadDensely) {
    // Coordinates are in metres, and the line starting with # makes no location, so three remain.
    write("shatter/houses.loc", "100 0 100\n150 5 120\n# a note\n3000 0 4000\n");
    const int32_t id = read_repeat(":LocationFile houses.loc");
    const auto all = placements();
    ASSERT_EQ(all.size(), 3u);
    std::set<int32_t> owners;
    for (auto [block, record] : all) owners.insert(record->owner);
    // Block 0 twice needs a second pass; block (1, 1) is another phase.
    EXPECT_EQ(owners.size(), 3u);
    EXPECT_TRUE(owners.count(id));
    // placements() goes block by block, so the first entry is the first line's location in block
    // 0, scaled from metres to units.
    EXPECT_EQ(all[0].second->location.x, 100 * METRE);
    EXPECT_EQ(all[0].second->location.matrix, identity_matrix);
    EXPECT_EQ(all.back().first, repeat_block_of(3000 * METRE, 4000 * METRE));
}

TEST_F(FdReadTest, PlacementKeysAndTheirEdges) {
    struct Case {
        const char* body;
        size_t placements;
        bool dying;
    };
    // When both keys are given, the location file decides even if it can't be found, and the
    // random count is not used instead. RandCult marks the object as a template, which dies
    // whatever the count.
    const Case cases[] = {
        {":LocationFile missing.loc", 0, false},
        {":LocationFile ../../escape.loc", 0, false},
        {":RandRepeat 0", 0, false},
        {":RandRepeat -4", 0, false},
        {":RandRepeat 4", 4, false},
        {":RandRepeat 9 :LocationFile missing.loc", 0, false},  // the location file comes first
        {":RandCult 4", 0, true},   // a template: killed, no placements
        {":RandCult 0", 0, true},
    };
    for (const Case& c : cases) {
        const int32_t id = read_repeat(c.body);
        EXPECT_EQ(placements().size(), c.placements) << c.body;
        EXPECT_EQ((base_data(id)->flags & OBJ_DYING) != 0, c.dying) << c.body;
        kill_all_objects();
        // A fresh grid starts with empty lists, so the next case counts its own placements alone.
        setup_repeat_blocks(4);
    }
}

}  // namespace
