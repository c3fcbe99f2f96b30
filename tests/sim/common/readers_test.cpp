/*
 * Checks the small text readers against files written for the purpose: words with comments,
 * expected labels, colours, the count of objects in a world file and the lookup of the player.
 * Most tests put a text into the temporary data directory, open it through the file layer and look
 * at both the result and the output variable. Malformed input either returns 0 or ends the process
 * with a message, which is matched in a child process.
 */
#include "sim/common/readers.h"

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "sim/shell/shell_fixture.h"

namespace {

using shell_test::fatal_exit;

class ReadersTest : public shell_test::UserDirFixture {
protected:
    // Class and symbol tables are set up anew for each test, after the allocator, because the
    // counting and player tests create classes and objects of their own.
    void SetUp() override {
        UserDirFixture::SetUp();
        block_alloc_setup();
        setup_symbols();
        setup_symbol_t();
        setup_objects();
    }
    // Reuses one file name, so a handle is closed before the next text is opened. The check is an
    // EXPECT since ASSERT cannot be used in a function that returns a value.
    FileHandle* open_text(const std::string& text) {
        test_files::write_file(data_file("in.dat"), text);
        FileHandle* f = sfopen(data_, "in.dat", "r");
        EXPECT_NE(f, nullptr);
        return f;
    }
};

// A # drops the rest of its line, and END_OF_LIST ends the reading just as the end of the file
// would, so DELTA is not returned.
TEST_F(ReadersTest, WordsSkipCommentsAndStopAtEnd) {
    FileHandle* f = open_text("# heading\nALPHA beta #note here\nGAMMA END_OF_LIST DELTA\n");
    char word[32];
    std::vector<std::string> words;
    while (read_word_skip_comments(f, word, sizeof word)) words.emplace_back(word);
    EXPECT_EQ(words, (std::vector<std::string>{"ALPHA", "beta", "GAMMA"}));
    sfclose(f);
}

TEST_F(ReadersTest, ExpectWordChecksTheLabel) {
    FileHandle* f = open_text("\"RANGE\" 5 \"SPEED\"");
    EXPECT_EQ(expect_word(f, "RANGE", "weap.dat"), 1);
    int value = 0;
    sfread_int(f, &value);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(expect_word(f, "SPEED", "weap.dat"), 1);
    sfclose(f);
    // The label must match in case. A word without quotes, no word at all and one of 90 letters
    // are reported as an empty name.
    const std::pair<std::string, const char*> cases[] = {
        {"\"speed\"", "Found <speed> not <SPEED> when reading file <weap.dat>"},
        {"SPEED", "Found <> not <SPEED> when reading file <weap.dat>"},
        {"", "Found <> not <SPEED> when reading file <weap.dat>"},
        {"\"" + std::string(90, 'S') + "\"", "Found <> not <SPEED>"},
    };
    for (const auto& [text, message] : cases) {
        FileHandle* g = open_text(text);
        EXPECT_EXIT(expect_word(g, "SPEED", "weap.dat"), fatal_exit, message) << text;
        sfclose(g);
    }
}

TEST_F(ReadersTest, ColoursPackFirstIntoTheHighestByte) {
    const struct {
        const char* text;
        int result;
        uint32_t colour;
    } cases[] = {
        {"1 2 3 4", 1, 0x01020304u},
        {"# sky\n255 128 0 255", 1, 0xFF8000FFu},
        {"256 -1 511 0", 1, 0x00FFFF00u},  // each taken modulo 256
        {"1 2 3", 0, 0xDEADBEEFu},         // one missing: unchanged
        {"1 2 x 4", 0, 0xDEADBEEFu},
    };
    for (const auto& c : cases) {
        FileHandle* f = open_text(c.text);
        // A recognisable start value shows whether a failed read touched the output.
        uint32_t colour = 0xDEADBEEFu;
        EXPECT_EQ(read_colour(f, &colour), c.result) << c.text;
        EXPECT_EQ(colour, c.colour) << c.text;
        sfclose(f);
    }
}

TEST_F(ReadersTest, CountWorldObjectsCountsClassNames) {
    ClassRecord* base = create_class(sizeof(ClassRecord), "Tank", 16, nullptr);
    create_class(sizeof(ClassRecord), "Truck", 16, base);
    // Two Tanks and a Truck make 3. House is no class here, and :tank inside the brackets does not
    // count.
    test_files::write_file(data_file("w.dat"),
                           "KVRPC 1\nTank t1 (:pos 1 2 3)\nTruck t2 (:pos 4 5 6)\nHouse h ()\n"
                           "Tank t3 (:tank 2)\n");
    EXPECT_EQ(count_world_objects(data_, "w.dat"), 3);
    std::string repeated = "Tank a\n";
    for (int i = 0; i < 1500; ++i) repeated += "Tank ";
    test_files::write_file(data_file("r.dat"), repeated);
    // 1000 repeats end the count: the first Tank, then 999 before the limit.
    EXPECT_EQ(count_world_objects(data_, "r.dat"), 1 + 1000);
    test_files::write_file(data_file("e.dat"), "");
    EXPECT_EQ(count_world_objects(data_, "e.dat"), 0);
    EXPECT_EXIT(count_world_objects(data_, "none.dat"), fatal_exit, "World file none.dat not found");
}

TEST_F(ReadersTest, PlayerLookup) {
    EXPECT_EXIT(find_player(), fatal_exit, "No player in world.kvr");
    ClassRecord* c = create_class(sizeof(ClassRecord), "Heli", 16, nullptr);
    const int32_t id = new_object(c);
    ASSERT_NE(id, 0);
    getsym("Vortak1")->value = make_object_value(id);
    EXPECT_EQ(find_player(), id);
    EXPECT_EQ(get_player_num(), 1);
    // The number comes from the symbol's name, so setting the symbol directly is enough to try a
    // number out of range and a name of another form.
    player_symbol = getsym("Vortak9");
    EXPECT_EXIT(get_player_num(), fatal_exit, "get_player_num 9");
    player_symbol = getsym("Pilot1");
    EXPECT_EXIT(get_player_num(), fatal_exit, "get_player_num");
}

}  // namespace
