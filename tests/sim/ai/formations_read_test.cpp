// "formatn.ftn": the formations it gives, every refusal with its text, and
// the shipped file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dunmoss/runtime/fatal.h"
#include "sim/ai/formations.h"
#include "sim/common/game_setup.h"
#include "support/files.h"

namespace {

// Accepts a child that ended by a normal exit with this code. A crash by a signal or another exit
// code fails the test, even if the text matches.
const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

// Builds the name line and the slot lines of one formation. Without slots given, slot k gets angle
// k * 10 and distance k * 50, so slot 5 reads "5 50 250" and a mixed-up slot or column shows.
// Given slots are appended unchanged, malformed ones included.
std::string formation_text(const std::string& name, int id, const std::string& slots = "") {
    std::string s = "\"" + name + "\" " + std::to_string(id) + "\n";
    if (!slots.empty()) return s + slots;
    for (int k = 0; k < 6; ++k) s += std::to_string(k) + " " + std::to_string(k * 10) + " " + std::to_string(k * 50) + "\n";
    return s;
}

// The count normally follows from the list. Passing it as text lets the announced number disagree
// with what follows: "2" with one formation sends the reader looking for another that is not
// there.
std::string file_text(const std::vector<std::string>& formations, const std::string& count = "") {
    std::string s = "\"FORMATION FILE MK2\"\n# test formations\n";
    s += (count.empty() ? std::to_string(formations.size()) : count) + "\n";
    for (const auto& f : formations) s += f;
    return s;
}

class FormationsReadTest : public ::testing::Test {
protected:
    // data_path is a global that init_forms reads from, and the formation list is global too. Both
    // are set up afresh so that no test sees the list of an earlier one. If the ASSERT fails,
    // gtest skips the test body.
    void SetUp() override {
        data_path = test_files::set_up_file_path(dir_.path(), "data");
        ASSERT_NE(data_path, nullptr);
        free_formations();
    }
    void TearDown() override {
        free_formations();
        // Cleared so that a later test cannot pick up this test's directory through the global.
        data_path = nullptr;
        fileio_tidyup();
    }
    void write(const std::string& text) { test_files::write_file(dir_.path() / "data" / "formatn.ftn", text); }

    test_files::TempDir dir_{"formations_read"};
};

TEST_F(FormationsReadTest, TheFileGivesItsFormationsInOrder) {
    write(file_text({formation_text("WEDGE", 7), formation_text("TRANSIT", 3,
                                                                "0 0 0\n1 150 30\n2 210 60\n3 150 90\n4 210 120\n"
                                                                "5 150 150\n")}));
    ASSERT_EQ(init_forms(), 1);
    ASSERT_EQ(formation_count(), 2);
    EXPECT_STREQ(formation_at(0)->name, "WEDGE");
    EXPECT_EQ(formation_at(0)->id, 7);
    // The default slot lines at work: 5 * 10 gives the angle 50 and 5 * 50 the distance 250.
    EXPECT_EQ(formation_at(0)->slots[5].slot, 5);
    EXPECT_EQ(formation_at(0)->slots[5].angle, 50);
    EXPECT_EQ(formation_at(0)->slots[5].distance, 250);
    const Formation* t = find_formation("TRANSIT");
    ASSERT_NE(t, nullptr);
    // The same address, not just equal contents: the lookup returns the entry of the list itself.
    // On the next reading such a pointer should be looked up again.
    EXPECT_EQ(t, formation_at(1));
    EXPECT_EQ(t->id, 3);
    EXPECT_EQ(t->slots[2].angle, 210);
    EXPECT_EQ(t->slots[2].distance, 60);
    EXPECT_EQ(find_formation("transit"), nullptr);
    // A second reading replaces the list.
    write(file_text({formation_text("TRANSIT", 0)}));
    // There is no free_formations between the two readings, so the count of 1 instead of 3 shows
    // that init_forms drops the old list itself.
    ASSERT_EQ(init_forms(), 1);
    EXPECT_EQ(formation_count(), 1);
}

// A formation named TRANSIT in capitals is required, so the cases about other faults include one
// or fail before that check. The count 65 comes with a single formation and still gives the
// message about the count, which shows that the count is checked before the names are read.
TEST_F(FormationsReadTest, MalformedFilesStopWithTheirTexts) {
    struct Case {
        std::string text;
        const char* message;
    };
    const std::string transit = formation_text("TRANSIT", 0);
    // The limits are tried one step outside: 65 formations, a name of 16 characters, an angle of
    // 361, and distances of -1 and 100001. Formations in the messages are numbered from 0, so
    // "<1>" is the second.
    const Case cases[] = {
        {"\"FORMATION FILE MK1\"\n1\n" + transit, "init_forms: header mismatch, wrong version of FORMATION file"},
        {"", "init_forms: header mismatch, wrong version of FORMATION file"},
        {file_text({formation_text("transit", 0), formation_text("WEDGE", 1)}), "No TRANSIT formation in formatn.ftn"},
        {file_text({}), "No TRANSIT formation in formatn.ftn"},
        {file_text({transit}, "65"), "init_forms: number of formations <65> in formatn.ftn is not 0..64"},
        {file_text({transit}, "-1"), "init_forms: number of formations <-1>"},
        {file_text({transit}, "2"), "init_forms: no name of at most 15 characters for formation <1> in formatn.ftn"},
        {file_text({formation_text("A_NAME_OF_16_CHR", 0)}), "init_forms: no name of at most 15 characters"},
        {file_text({"\"TRANSIT\" 0\n0 0 0\n1 150\n"}), "init_forms: no distance for formation <0> in formatn.ftn"},
        {file_text({"\"TRANSIT\"\n"}), "init_forms: no id for formation <0>"},
        {file_text({formation_text("TRANSIT", 0, "0 0 0\n1 361 30\n2 0 0\n3 0 0\n4 0 0\n5 0 0\n")}),
         "init_forms: slot <1 361 30> of formation <TRANSIT> out of range in formatn.ftn"},
        {file_text({formation_text("TRANSIT", 0, "0 0 0\n1 0 -1\n2 0 0\n3 0 0\n4 0 0\n5 0 0\n")}),
         "init_forms: slot <1 0 -1> of formation"},
        {file_text({formation_text("TRANSIT", 0, "0 0 0\n1 0 100001\n2 0 0\n3 0 0\n4 0 0\n5 0 0\n")}),
         "init_forms: slot <1 0 100001> of formation"},
    };
    for (const Case& c : cases) {
        // Written before the child process starts, which then reads this file. The child's end
        // leaves the list here empty for the next case.
        write(c.text);
        EXPECT_EXIT(init_forms(), fatal_exit, c.message) << c.text;
    }
    std::filesystem::remove(dir_.path() / "data" / "formatn.ftn");
    EXPECT_EXIT(init_forms(), fatal_exit, "init_forms: Unable to read formation file formatn.ftn");
}

TEST_F(FormationsReadTest, TheShippedFileReads) {
    std::ifstream in(std::string(VORTAK_SOURCE_DIR) + "/data/data/formatn.ftn");
    ASSERT_TRUE(in.good());
    // The shipped text is copied into the test's own directory, because init_forms reads from
    // data_path.
    write(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(init_forms(), 1);
    EXPECT_EQ(formation_count(), 3);
    // The staggered trail: 30 m further back per slot, right and left in turn.
    const Formation* t = find_formation("TRANSIT");
    ASSERT_NE(t, nullptr);
    // Slot 0 is left to the check after the loop, since the rule for the angle starts at slot 1.
    // Slot 1 gives 150 and 30, slot 2 gives 210 and 60, and slot 5 gives 150 and 150.
    for (int k = 1; k < FORMATION_SLOTS; ++k) {
        EXPECT_EQ(t->slots[k].slot, k);
        EXPECT_EQ(t->slots[k].angle, k % 2 == 1 ? 150 : 210) << k;
        EXPECT_EQ(t->slots[k].distance, 30 * k) << k;
    }
    EXPECT_EQ(t->slots[0].distance, 0);
}

}  // namespace
