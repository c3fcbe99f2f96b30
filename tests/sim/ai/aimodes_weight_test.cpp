// "weight.dat": the shipped file's order of modes, and the reader's errors.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "aimodes_fixture.h"

namespace {

using namespace aimodes_test;

// Writes a weight file into the test's own directory, has init_ai_modes read it, and checks the
// records and the wingmen's table filled from it. One test feeds the shipped file through the same
// path and checks that its numbers keep the modes in their intended rank. The others use a
// generated file with one record replaced, to pin down units, defaults, limits and the fatal
// messages for malformed input.
std::string shipped_weights() {
    std::ifstream in(std::string(VORTAK_SOURCE_DIR) + "/data/data/weight.dat");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file of the ten records, record `mode` replaced by `line` when given.
std::string weights(int32_t mode = -1, const std::string& line = "") {
    // A record is a name, the bonus weight in percent, the duration in seconds, then P1 to P5. P1
    // is the mode's index, so a misplaced record shows. The default of -1 matches no mode and
    // replaces nothing.
    std::string text = "# test weights\n";
    for (int32_t m = 0; m < AI_MODES; ++m)
        text += m == mode ? line + "\n"
                          : std::string(ai_mode_names[m]) + " 10 2 " + std::to_string(m) + " 2 3 4 5\n";
    return text;
}

class WeightFileTest : public AiModesFixture {};

// The highest score a fighting mode can reach (a crew of no skill).
int32_t fighting_top(int32_t mode) {
    // P1, P2 and P5 are alternatives, of which one applies, while P3 is added in proportion to
    // missing skill. A negative P3 cannot raise a score, so it counts as 0 here.
    const int32_t* p = ai_weights[mode].p;
    return std::max({p[0], p[1], p[4]}) + std::max(p[2], 0);
}

TEST_F(WeightFileTest, ShippedFileRanksTheModes) {
    const std::string text = shipped_weights();
    // An unreadable file gives an empty string and stops the test here.
    ASSERT_FALSE(text.empty());
    write("data/weight.dat", text);
    init_ai_modes();
    const auto P1 = [](int32_t mode) { return ai_weights[mode].p[0]; };
    // WAIT and LAND must beat even the best fighting score, or a helicopter ordered to land or
    // wait would fight on.
    for (int32_t fighting : {NORMAL_BYPASS, SUPPRESS_BYPASS, FREE_FIGHT}) {
        SCOPED_TRACE(ai_mode_names[fighting]);
        EXPECT_GT(P1(WAIT), fighting_top(fighting));
        EXPECT_GT(P1(LAND), fighting_top(fighting));
    }
    EXPECT_GT(P1(AVOID_MISSILE), P1(LAND));
    EXPECT_GT(P1(AVOID_MISSILE), P1(WAIT));
    EXPECT_EQ(P1(AVOID_MISSILE), 1500);
    // Behind a leader FOLLOW_FORMATION scores its P1 and FLY_TO its P2, so these are the two
    // numbers that compete.
    EXPECT_GT(P1(FOLLOW_FORMATION), ai_weights[FLY_TO].p[1]) << "a wingman behind a leader follows";
    EXPECT_GT(P1(FOLLOW_FORMATION), P1(STAND_BY));
    EXPECT_GT(P1(FLY_TO), P1(STAND_BY));
    for (int32_t m = 0; m < AI_MODES; ++m) EXPECT_GE(wingman_mode_table()[m].bonus_duration, 100);
}

TEST_F(WeightFileTest, ReadsRecordsInModeOrder) {
    // The replacement spans two lines, which puts a comment between two records.
    write("data/weight.dat", weights(FLY_TO, "# a comment line\nFLY_TO 50 0 400 0 -3 -1 7"));
    init_ai_modes();
    const AiWeightRecord& fly = ai_weights[FLY_TO];
    EXPECT_EQ(fly.bonus_weight, 50 * 1024);
    EXPECT_EQ(fly.bonus_duration, 100) << "0 s counts as 1 s";
    EXPECT_EQ(fly.p[0], 400);
    EXPECT_EQ(fly.p[2], -3);
    EXPECT_EQ(fly.p[3], -1);
    EXPECT_EQ(fly.p[4], 7);
    EXPECT_EQ(ai_weights[LAND].bonus_duration, 200);
    EXPECT_EQ(ai_weights[LAND].p[0], LAND);
    EXPECT_EQ(wingman_mode_table()[FLY_TO].bonus_weight, 50 * 1024);
    EXPECT_EQ(wingman_mode_table()[FLY_TO].bonus_duration, 100);
}

TEST_F(WeightFileTest, MissingFileLeavesEveryRecordZero) {
    write("data/weight.dat", weights());
    // Loads nonzero records first, so the second call must clear them and cannot pass on memory
    // that was zero all along.
    init_ai_modes();
    EXPECT_EQ(ai_weights[LAND].p[0], LAND);
    std::filesystem::remove(temp_.path() / "data/weight.dat");
    init_ai_modes();
    for (int32_t m = 0; m < AI_MODES; ++m) {
        EXPECT_EQ(ai_weights[m].p[0], 0);
        EXPECT_EQ(ai_weights[m].bonus_weight, 0);
        // The table's duration stays at the one second minimum even when the record is all zero.
        EXPECT_EQ(wingman_mode_table()[m].bonus_duration, 100);
    }
}

// Records must come in mode order under their exact names. The end of the file reads as an empty
// name, hence "Found <>".
TEST_F(WeightFileTest, RefusesBadRecords) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"a misnamed record", weights(FLY_TO, "FLY_TOO 10 2 0 0 0 0 0"),
         "Found <FLY_TOO> not <FLY_TO> when reading file <weight.dat>"},
        {"records out of order", weights(WAIT, "LAND 10 2 0 0 0 0 0"),
         "Found <LAND> not <WAIT> when reading file <weight.dat>"},
        {"a short file", "STAND_BY 10 2 0 0 0 0 0\nTAKE_OFF 0 1 0 0 0 0 0\n",
         "Found <> not <FLY_TO> when reading file <weight.dat>"},
        {"an empty file", "", "Found <> not <STAND_BY> when reading file <weight.dat>"},
        {"a negative duration", weights(WAIT, "WAIT 10 -2 0 0 0 0 0"),
         "Bonus duration <-2> of <WAIT> is below 0 in weight.dat"},
        {"a negative weight", weights(LAND, "LAND -10 2 0 0 0 0 0"),
         "Bonus weight <-10> of <LAND> is below 0 in weight.dat"},
        {"a word for a number", weights(FREE_FIGHT, "FREE_FIGHT 10 2 0 0 x 0 0"),
         "No parameter for <FREE_FIGHT> in weight.dat"},
        {"a record cut short", "STAND_BY 10", "No bonus duration for <STAND_BY> in weight.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("data/weight.dat", c.text);
        // The exit happens in a child process, so a case leaves no half-read records behind for
        // the next.
        EXPECT_EXIT(init_ai_modes(), fatal_exit, c.message);
    }
}

// Times 1024 for the weight and times 100 for the duration would both overflow 32 bits; the reader
// stops at the largest value.
TEST_F(WeightFileTest, HugeValuesSaturate) {
    write("data/weight.dat", weights(WAIT, "WAIT 2147483647 2147483647 0 0 0 0 0"));
    init_ai_modes();
    EXPECT_EQ(ai_weights[WAIT].bonus_weight, INT32_MAX);
    EXPECT_EQ(ai_weights[WAIT].bonus_duration, INT32_MAX);
}

}  // namespace
