// Cluster files: the entry reader with its line count and parenthesis
// rules, and the difficulty and detail filters of a line's body.
#include <string>
#include <vector>

#include "cluster_fixture.h"
#include "dunmoss/files/fileio.h"
#include "sim/common/game_settings.h"
#include "sim/scenery/cluster_local.h"

namespace {

using namespace cluster_test;

// The tests here take two stages in turn: read_cluster_line splits the text into numbered entries,
// and cluster_line_included then decides from an entry's body whether it applies at the current
// difficulty and detail.
class ClusterFileTest : public ClusterFixture {
protected:
    struct Entry {
        int number;
        std::vector<int32_t> offset, angles;
        std::string name, body;
    };
    // Writes the text to a cluster file and reads it until the reader reports no more entries. A
    // bad entry ends the process inside the loop, so the tests for those run it within
    // EXPECT_EXIT.
    std::vector<Entry> read_all(const std::string& text) {
        write_cluster("t.dat", text);
        FileHandle* file = sfopen(repeat_grid().cluster_path, "t.dat", "rb");
        EXPECT_NE(file, nullptr);
        std::string names(text.size() + 2, '\0');
        ClusterLine line{};
        line.file_name = "t.dat";
        std::string body;
        std::vector<Entry> out;
        while (read_cluster_line(file, &names, &line, &body)) {
            // The line and body are used again by the next read, so each entry is copied out at
            // once.
            out.push_back({line.number,
                           {line.offset[0], line.offset[1], line.offset[2]},
                           {line.angles[0], line.angles[1], line.angles[2]},
                           line.name,
                           body});
        }
        sfclose(file);
        return out;
    }
};

TEST_F(ClusterFileTest, EntriesGiveEighthsOfAMetreAngleUnitsNameAndBody) {
    const std::string long_name(40, 'h');  // past the old 31-character field
    const std::vector<Entry> got = read_all(
        "# a hamlet\n"
        "1.5 0 -2.07 0 90 0 house.fsd ( :Strength 5 )\n"
        "# comment lines are not counted\n"
        "-0.1 10 100 -10 1 2 \"" + long_name + "\" ( (:levels WEAK) x)\n"
        "0 0 0 0 0 0 " + long_name + "x ()\n");
    ASSERT_EQ(got.size(), 3u);
    // 1.5 m = 1536 units = 12 eighths; -2.07 m = -2119 units, toward zero -16.
    EXPECT_EQ(got[0].offset, (std::vector<int32_t>{12, 0, -16}));
    // Angles are in units of 182 to the degree and wrap into 16 bits: 90 gives 16380, and -10
    // gives 65536 - 1820 = 63716.
    EXPECT_EQ(got[0].angles, (std::vector<int32_t>{0, 90 * 182, 0}));
    EXPECT_EQ(got[0].name, "house.fsd");
    EXPECT_EQ(got[0].body, " :Strength 5 ");
    // The comment line between the entries is skipped without being counted, so the number is that
    // of the entry and not of the line in the file.
    EXPECT_EQ(got[1].number, 2);
    // -0.1 m is -102 units, less than one eighth of a metre (128 units), and rounds toward zero to
    // 0. 10 m and 100 m give 80 and 800.
    EXPECT_EQ(got[1].offset, (std::vector<int32_t>{0, 80, 800}));
    EXPECT_EQ(got[1].angles[0], 0x10000 - 10 * 182);
    EXPECT_EQ(got[1].name, long_name);
    // Only the outer pair of parentheses is removed; inner pairs and the blanks around them stay
    // in the body.
    EXPECT_EQ(got[1].body, " (:levels WEAK) x");
    EXPECT_EQ(got[2].name, long_name + "x");
    EXPECT_EQ(got[2].body, "");
}

TEST_F(ClusterFileTest, BadEntriesAreFatalWithTheirNumber) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A body may hold 1024 characters; one more is reported as a parenthesis error. The strings
    // are named variables because the cases keep only pointers to their text.
    const std::string long_body = "1 1 1 0 0 0 a (" + std::string(1025, 'b') + ")\n";
    const std::string fits_body = "1 1 1 0 0 0 a (" + std::string(1024, 'b') + ")\n";
    // Bad numbers or names and bad parentheses have separate messages. 1e9 and 3000000 are proper
    // numbers but overflow 32 bits once scaled by 1024. In the case with the note, the body must
    // open on the entry's own line, and the number is 2 because the note is not counted.
    const Case cases[] = {
        {"1 1 1 0 0 0 a ()\n1 2 x 0 0 0 a ()\n", "Error in cluster file <t.dat>, line <2>"},
        {"1 1 1 0 0 a ()\n", "Error in cluster file <t.dat>, line <1>"},
        {"1 1 1 0 0 0 \"\" ()\n", "Error in cluster file <t.dat>, line <1>"},
        {"1 1 1 0 0 0\n", "Error in cluster file <t.dat>, line <1>"},
        {"1 1 1e9 0 0 0 a ()\n", "Error in cluster file <t.dat>, line <1>"},
        {"3000000 1 1 0 0 0 a ()\n", "Error in cluster file <t.dat>, line <1>"},
        {"1 1 1 0 0 0 a ()\n# note\n1 1 1 0 0 0 a\n(x)\n", "Parenthesis error in cluster file <t.dat>, line <2>"},
        {"1 1 1 0 0 0 a ( (x)\n", "Parenthesis error in cluster file <t.dat>, line <1>"},
        {"1 1 1 0 0 0 a", "Parenthesis error in cluster file <t.dat>, line <1>"},
        {long_body.c_str(), "Parenthesis error in cluster file <t.dat>, line <1>"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(read_all(c.text), fatal_exit, c.message) << c.text;
    }
    EXPECT_EQ(read_all(fits_body).size(), 1u);
    // Text that does not begin with a number ends the reading quietly, without an error, so what
    // follows such a word is not read as entries.
    EXPECT_TRUE(read_all("# nothing\nhouse 1 2 3\n").empty());
}

TEST_F(ClusterFileTest, FiltersFollowDifficultyAndDetail) {
    struct Case {
        const char* body;
        bool kept[3];  // at WEAK, NORMAL, STRONG
    };
    // A plain list keeps the named levels, "+" extends the level before it to all higher ones, and
    // :notlevels turns the list round. Case does not matter, and after a valid level an unknown
    // word such as "other" just ends the list. A body without either key is kept at each level.
    const Case cases[] = {
        {":levels STRONG )", {false, false, true}},
        {":levels WEAK + )", {true, true, true}},
        {":levels weak Normal )", {true, true, false}},
        {":levels NORMAL + )", {false, true, true}},
        {":levels WEAK other )", {true, false, false}},
        {":notlevels NORMAL )", {true, false, true}},
        {":notlevels WEAK STRONG )", {false, true, false}},
        {":Strength 5 ", {true, true, true}},
        {"", {true, true, true}},
    };
    for (const Case& c : cases) {
        for (int level = 1; level <= 3; ++level) {
            difficulty_level = level;
            int32_t threshold = -1;
            EXPECT_EQ(cluster_line_included(c.body, &threshold), c.kept[level - 1]) << c.body << " at " << level;
        }
    }
}

TEST_F(ClusterFileTest, NotDetailsKeepsTheLineOnlyAboveTheBand) {
    // World detail settings 1, 2, 3 and 5 give bands 1, 2, 3 and 4.
    const int settings[] = {1, 2, 3, 5};
    // The line is kept only when the band is greater than the number given, so with 2 it drops out
    // in bands 1 and 2 and stays in 3 and 4. The number also comes back as the threshold.
    const bool kept[] = {false, false, true, true};
    for (int band = 0; band < 4; ++band) {
        user_settings[CFG_WORLD_DETAIL] = settings[band];
        int32_t threshold = 0;
        EXPECT_EQ(cluster_line_included(":notdetails 2 ", &threshold), kept[band]) << "band " << band + 1;
        if (kept[band]) EXPECT_EQ(threshold, 2);
    }
    // Starting from -1 shows that the threshold is written even when the body has no detail key:
    // it becomes 0.
    int32_t threshold = -1;
    EXPECT_TRUE(cluster_line_included(":Strength 5 ", &threshold));
    EXPECT_EQ(threshold, 0);
}

// The first word after the key has to be a level. A "+" there has nothing to extend, and an
// unknown word is fatal in this place, although later in the list it would only end it.
TEST_F(ClusterFileTest, LevelWordsBeforeALevelAreFatal) {
    int32_t threshold = 0;
    // The ":levels" text ends with a blank, the ":notlevels" one does not.
    EXPECT_EXIT(cluster_line_included(":levels + WEAK )", &threshold), fatal_exit,
                "Illegal difficulty level \\(\\+\\) in a cluster \n");
    EXPECT_EXIT(cluster_line_included(":notlevels maybe )", &threshold), fatal_exit,
                "Illegal difficulty level \\(maybe\\) in a cluster\n");
}

}  // namespace
