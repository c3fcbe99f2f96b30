// The population file: a round trip of placements with heading and damage,
// the detail skip, names of any length, where it is written, and what a
// malformed file gives.
#include <fstream>
#include <sstream>

#include "dunmoss/files/user_files.h"
#include "repeat_fixture.h"

namespace {

using namespace repeat_test;

// Saves Repeat objects and their placements to a population file, reads them back, and compares
// the two. Tests build objects with make_repeat and placed, or write the file's text by hand, then
// inspect the grid through placements(). Saving goes to the user directory; loading looks there
// first and then in the data tree. Before a second load the objects are killed and the blocks set
// up again, so that whatever is found came from the file. The detail band set here decides which
// entries a load keeps.
class PopulateTest : public RepeatFixture {
protected:
    void SetUp() override {
        RepeatFixture::SetUp();
        setup_repeat_blocks(4);
        user_settings[CFG_WORLD_DETAIL] = 5;  // band 4
    }
    // A file that can't be opened gives an empty string, so the callers' searches fail as ordinary
    // expectations.
    std::string user_file(const char* name) {
        std::ifstream in(temp_.path() / "user" / "cluster" / "utah" / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A tilted placement in block (c, r) with that damage.
    block_record* placed(int32_t id, int32_t c, int32_t r, int32_t heading, int32_t damage) {
        List* list = list_new();
        Matrix m{};
        matrix_from_angles(&m, Angles{0x0800, heading, -0x0400});
        const Vector at = centre(c, r);
        // The height of 777 and the two tilt angles are there to be lost: a load brings back only
        // ground position, heading and damage.
        list_append(reinterpret_cast<ListItem>(new_location_record(at.x, 777, at.z, m, damage)), list);
        normal_inform_blocks_about_object(id, list);
        list_free(list);
        // Blocks are numbered along rows of 13, so (7, 8) is 7 + 13 * 8 = 111. The record returned
        // is the last in that block, which relies on new placements going to the end of its list.
        List* block = repeat_block_list(c + 13 * r);
        return reinterpret_cast<block_record*>(list_last(block));
    }
    const FilePath* cluster_dir() { return repeat_grid().cluster_path; }
};

TEST_F(PopulateTest, RoundTripKeepsHeadingAndDamage) {
    const int32_t id = make_repeat(200, 4);
    RepeatData* data = repeat_data(id);
    // The save below passes 0 for "all", so without this mark the object would be left out of the
    // file.
    data->persistent = 1;
    // Has to stay below band 4, or the load would skip the entry.
    data->detail_threshold = 2;
    data->widget.conflag_time = 3000;
    data->widget.conflag_value = 6;
    data->widget.mission_category = 8;
    data->widget.category_given = 1;
    data->amobile.common.side = 1;
    data->amobile.common.type = OBTYPE_CHURCH;
    data->amobile.common.explode_radius = 12 * METRE;
    write("shatter/NONE_of_the_sixteen_byte_kind", "0\n");  // read back with the population
    // Begins with NONE but is a real name, so it has to come back whole. The plain "NONE" given to
    // ambient means no name and is read back as null.
    repeat_names(*data).shatter = "NONE_of_the_sixteen_byte_kind";
    repeat_names(*data).ambient = "NONE";
    // Both placements belong to one object, so the file holds a single entry with two places.
    placed(id, 1, 1, 0x1234, 0);
    placed(id, 7, 8, 0x4000, 150);
    save_populate_file("populate.dat", cluster_dir(), 0);
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "cluster" / "utah" / "populate.dat"));  // never the data tree
    const std::string text = user_file("populate.dat");
    EXPECT_NE(text.find("\"house.fsd\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"NONE_of_the_sixteen_byte_kind\""), std::string::npos) << text;

    kill_all_objects();
    setup_repeat_blocks(4);
    EXPECT_EQ(load_populate_file("populate.dat", cluster_dir()), 1);
    const auto all = placements();
    ASSERT_EQ(all.size(), 2u);
    const int32_t loaded = all[0].second->owner;
    RepeatData* back = repeat_data(loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->persistent, 1);
    EXPECT_EQ(back->detail_threshold, 2);
    EXPECT_EQ(object_strength(back->amobile.mobile.world), 200);
    EXPECT_EQ(back->widget.armour, 4);
    EXPECT_EQ(back->widget.conflag_time, 3000);
    EXPECT_EQ(back->widget.conflag_value, 6);
    EXPECT_EQ(back->widget.mission_category, 8);
    EXPECT_EQ(back->amobile.common.type, OBTYPE_CHURCH);
    EXPECT_EQ(back->amobile.common.side, 1);
    EXPECT_EQ(back->amobile.common.explode_radius, 12 * METRE);
    EXPECT_EQ(back->normal_shape, get_shape("house.fsd"));
    EXPECT_EQ(back->dead_shape, get_shape("ruin.fsd"));
    EXPECT_EQ(back->amobile.mobile.world.shape, get_shape("house.fsd"));
    EXPECT_NE(back->amobile.mobile.world.render_flags & RENDER_HIDDEN, 0u);
    EXPECT_EQ(repeat_names(*back).shatter, "NONE_of_the_sixteen_byte_kind");
    EXPECT_EQ(back->amobile.common.ambient, nullptr);
    struct Want {
        int32_t block, heading, damage;
    };
    // The block numbers are 14 and 111, listed in the order in which placements() gives them.
    const Want wants[] = {{1 + 13, 0x1234, 0}, {7 + 13 * 8, 0x4000, 150}};
    for (size_t i = 0; i < 2; ++i) {
        const location_record& r = all[i].second->location;
        EXPECT_EQ(all[i].first, wants[i].block);
        EXPECT_EQ(r.y, 0);
        EXPECT_EQ(r.damage, wants[i].damage);
        // Heading only (the ground tilt is made again), as far as the tilted
        // matrix gave it back.
        Matrix tilted{};
        // Taking angles out of a tilted matrix can shift the heading by a few units. The expected
        // value is put through the same conversion, which lets the loaded matrix be compared
        // exactly and not within a tolerance.
        matrix_from_angles(&tilted, Angles{0x0800, wants[i].heading, -0x0400});
        Angles angles{};
        angles_from_matrix(&tilted, angles);
        EXPECT_NEAR(angles.heading & 0xFFFF, wants[i].heading, 8);
        Matrix m{};
        matrix_from_angles(&m, Angles{0, angles.heading & 0xFFFF, 0});
        EXPECT_EQ(r.matrix, m);
    }
}

TEST_F(PopulateTest, OnlyPersistentUnlessAll) {
    const int32_t kept = make_repeat();
    repeat_data(kept)->persistent = 1;
    const int32_t passing = make_repeat();
    placed(kept, 1, 1, 0, 0);
    placed(passing, 3, 3, 0, 0);
    // Both rounds write the same file, and the second has to replace the first: appending would
    // give three entries, not two.
    for (int all : {0, 1}) {
        save_populate_file("populate.dat", cluster_dir(), all);
        const std::string text = user_file("populate.dat");
        size_t entries = 0;
        // The quoted normal shape stands once in each entry, so counting it counts the entries.
        for (size_t at = text.find("\"house.fsd\""); at != std::string::npos; at = text.find("\"house.fsd\"", at + 1))
            ++entries;
        EXPECT_EQ(entries, all ? 2u : 1u) << text;
        // The save leaves nothing attached to the objects, whether or not they were written.
        EXPECT_EQ(repeat_data(kept)->population, nullptr);
        EXPECT_EQ(repeat_data(passing)->population, nullptr);
    }
}

TEST_F(PopulateTest, DetailThresholdSkipsEntries) {
    // The first number filled in is the detail threshold, the second the placement's x. The 1 at
    // the front announces an entry and the 1 on the second line a placement; the closing 0 ends
    // the placements.
    const char* entry = "1 \"house.fsd\"\n\"ruin.fsd\"\n\"DEFAULT\"\n\"NONE\" 0 0\n0 0 0 -1\n0 -1 -1 0\n0 0 0 0\n0 0 100 %d\n"
                        "1 %d 1000 0 0\n0\n";
    std::string text;
    char line[256];
    // The entry with 0 comes after the two that are skipped. It is found only if a skipped entry
    // is still read to its end, placements included.
    const int32_t thresholds[] = {3, 4, 5, 0};
    for (int i = 0; i < 4; ++i) {
        // Steps of three blocks put the entries at x of 0, 3, 6 and 9 blocks, so no two share a
        // block.
        std::snprintf(line, sizeof line, entry, thresholds[i], i * 3 * BLOCK);
        text += line;
    }
    // The last 0 stands where the next entry's 1 would be and ends the file.
    write("user/cluster/utah/populate.dat", text + "0\n");
    EXPECT_EQ(load_populate_file("populate.dat", cluster_dir()), 1);
    std::set<int32_t> thresholds_made;
    for (auto [block, record] : placements()) thresholds_made.insert(repeat_data(record->owner)->detail_threshold);
    EXPECT_EQ(thresholds_made, (std::set<int32_t>{3, 0}));  // below band 4 only
}

TEST_F(PopulateTest, SilentWhenMissingOrSwitchedOff) {
    // Neither directory has the file yet. A missing population is an ordinary result of 0, not a
    // fatal error.
    EXPECT_EQ(load_populate_file("populate.dat", cluster_dir()), 0);
    write("cluster/utah/populate.dat", "0\n");  // the data tree's copy is read when the user has none
    EXPECT_EQ(load_populate_file("populate.dat", cluster_dir()), 1);
    // The file that was just read is still there, so the 0 comes from the switch alone.
    scenery_switch = 0;
    EXPECT_EQ(load_populate_file("populate.dat", cluster_dir()), 0);
    EXPECT_EQ(load_populate_file("populate.dat", nullptr), 0);
}

TEST_F(PopulateTest, MalformedEntriesEndTheRead) {
    // A complete entry with one placement at the origin but without the closing 0 of the file, so
    // that each tail is read as what follows it.
    const std::string good =
        "1 \"house.fsd\" \"ruin.fsd\" \"DEFAULT\" \"NONE\" 0 0 0 0 0 -1 0 -1 -1 0 0 0 0 0 0 0 100 0 1 0 0 0 0 0\n";
    struct Case {
        const char* tail;
        size_t objects;
    };
    // Whatever follows, the load still returns 1 and the good entry stays. The tails cover a plain
    // end, values out of range, a placement cut short, a wrong marker, an unclosed name and no end
    // mark.
    const Case cases[] = {
        {"0\n", 1},
        {"1 \"house.fsd\" \"ruin.fsd\" \"DEFAULT\" \"NONE\" 0 0 0 0 999 -1 0 -1 -1 0 0 0 0 0 0 0 100 0 0\n", 1},  // type
        {"1 \"house.fsd\" \"ruin.fsd\" \"DEFAULT\" \"NONE\" 0 0 0 7 0 -1 0 -1 -1 0 0 0 0 0 0 0 100 0 0\n", 1},   // side
        {"1 \"house.fsd\" \"ruin.fsd\" \"DEFAULT\" \"NONE\" 0 0 0 0 0 -1 0 -1 -1 0 0 0 0 0 0 0 100 0 1 5 5\n", 1},  // cut
        {"1 \"house.fsd\" \"ruin.fsd\" \"DEFAULT\" \"NONE\" 0 0 0 0 0 -1 0 -1 -1 0 0 0 0 0 0 0 100 0 2 0\n", 1},  // marker
        {"1 \"house.fsd\" \"ruin", 1},
        {"", 1},
    };
    for (const Case& c : cases) {
        write("user/cluster/utah/populate.dat", good + c.tail);
        EXPECT_EQ(load_populate_file("populate.dat", cluster_dir()), 1) << c.tail;
        // Objects are counted through the owners of placements, so one that was made but never
        // placed would not show up here.
        std::set<int32_t> owners;
        for (auto [block, record] : placements()) owners.insert(record->owner);
        EXPECT_EQ(owners.size(), c.objects) << c.tail;
        // Without this the good entry of the next round would add a second owner and spoil the
        // count.
        kill_all_objects();
        setup_repeat_blocks(4);
    }
}

TEST_F(PopulateTest, UnwritableIsFatal) {
    // A null directory gives the save nowhere to write. Unlike a failed load, which returns 0,
    // this ends the program.
    EXPECT_EXIT(save_populate_file("populate.dat", nullptr, 1), fatal_exit, "Unable to open populate.dat for writing");
}

}  // namespace
