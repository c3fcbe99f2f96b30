// "new_heli.dat": the flight types it gives, every refusal with its text,
// and the speed tables built from them.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "flier_fixture.h"

namespace {

using namespace flier_test;

// Writes small versions of data/new_heli.dat, has new_read_heli_data parse them, and checks the
// figures, the refusal texts and the speed tables that come out. A test takes the demo rows from
// type_rows, swaps single values with with(), joins the blocks with file_text and hands the result
// to read_text. A refusal ends the process, so those reads run inside EXPECT_EXIT, in a child
// process, and the parent's flight data stays as it was. The last test needs no file and calls
// build_speed_table directly.
class FlierTypesTest : public FlierFixture {
protected:
    void read_text(const std::string& text) {
        // Freed first because a second read without a free ends with "Already read file
        // new_heli.dat"; this lets one test call read_text several times.
        free_heli_data();
        write("data/new_heli.dat", text);
        new_read_heli_data();
    }
};

// The second type differs from the first in one row, so its 90 knots show that each block is read
// into its own record.
TEST_F(FlierTypesTest, DemoRowsGiveTheTypesFigures) {
    read_text(file_text({{"VORTAK", type_rows()}, {"SLOW", with(type_rows(), "Max ground speed in Knots(Limit 300):", "90")}}));
    ASSERT_EQ(flier_type_count(), 2);
    // Handles count from 1 in file order, which leaves 0 free to mean "no such name".
    EXPECT_EQ(flier_type_handle("VORTAK"), 1);
    EXPECT_EQ(flier_type_handle("SLOW"), 2);
    EXPECT_EQ(flier_type_handle("vortak"), 0);  // exact names only
    const FlierType& t = *flier_type(1);
    EXPECT_EQ(t.max_ground_speed, 160 * KNOT);
    // The time from the file is turned into milliseconds for the division, and the remainder is
    // dropped: 83886080 / 8000 = 10485.76 gives 10485. The jerk is then taken from that cut value:
    // 10485 * 1024 = 10736640, and over 2000 it gives 5368.
    EXPECT_EQ(t.ground_accel, 81920 * 1024 / 8000);   // 10485
    EXPECT_EQ(t.ground_jerk, 10485 * 1024 / 2000);    // 5368
    EXPECT_EQ(t.max_sideways_speed, 60 * KNOT);
    EXPECT_EQ(t.max_backwards_speed, 40 * KNOT);
    EXPECT_EQ(t.max_vertical_speed, 30 * KNOT);
    EXPECT_EQ(t.vertical_accel, 15360 * 1024 / 4000);  // 3932
    EXPECT_EQ(t.vertical_jerk, 3932 * 1024 / 1000);    // 4026
    // The factor 186368 is 182 * 1024, with 182 angle units to a degree as in the pitch and roll
    // limits below. 45 * 186368 = 8386560, and over 1000 it gives 8386.
    EXPECT_EQ(t.max_yaw_rate, 45 * 186368 / 1000);     // 8386
    EXPECT_EQ(t.yaw_accel, 8386 * 1024 / 1000);
    EXPECT_EQ(t.max_pitch, 30 * 182);
    EXPECT_EQ(t.pitch_aim_range, 10 * 182);
    EXPECT_EQ(t.max_roll, 40 * 182);
    EXPECT_EQ(t.roll_accel, (45 * 186368 / 1000) * 1024 / 1000);
    EXPECT_EQ(flier_type(2)->max_ground_speed, 90 * KNOT);
    // Handle 0 and the one past the count both give null, so the handle of a failed name lookup
    // must be tested before its type is used.
    EXPECT_EQ(flier_type(0), nullptr);
    EXPECT_EQ(flier_type(3), nullptr);
    // The demo figures fill both tables: every row written, distances growing.
    for (const auto& [table, n] : {std::pair{t.ground_table, FLIER_GROUND_TABLE}, std::pair{t.vertical_table, FLIER_VERTICAL_TABLE}})
        for (int i = 0; i < n; ++i) {
            // A written row has a negative deceleration and an empty one has 0, so this also
            // proves that no row was skipped.
            EXPECT_LT(table[i].deceleration, 0) << i;
            if (i > 0) {
                // Strictly greater: two rows with the same distance would fail. Row 0 has no row
                // before it to compare with.
                EXPECT_GT(table[i].distance, table[i - 1].distance) << i;
            }
        }
}

// The shipped file goes through read_text like the made-up ones, so it is copied into the test's
// own data directory and the source tree is not written to.
TEST_F(FlierTypesTest, TheShippedFileReads) {
    free_heli_data();
    const std::string shipped = std::string(VORTAK_SOURCE_DIR) + "/data/data/new_heli.dat";
    std::ifstream in(shipped);
    // Stops here with the path in the message; otherwise an unopened stream would give an empty
    // text and the reader would end the whole test process.
    ASSERT_TRUE(in.good()) << shipped;
    // Stream-buffer iterators copy white space too, so the quoted labels arrive unchanged.
    read_text(std::string(std::istreambuf_iterator<char>(in), {}));
    // An assertion rather than an expectation, because the next line dereferences the type and
    // handle 0 gives a null pointer.
    ASSERT_NE(flier_type_handle("VORTAK"), 0);
    EXPECT_EQ(flier_type(flier_type_handle("VORTAK"))->max_ground_speed, 160 * KNOT);
}

// Each case changes one row of a set that otherwise reads without complaint, so the refusal can
// come from that row alone.
TEST_F(FlierTypesTest, EveryLimitIsRefusedWithItsText) {
    struct Case {
        const char* label;
        // Kept as text so that a case can also hold something that is no number, such as the "x"
        // of the last row.
        const char* value;
        // A pattern that EXPECT_EXIT searches for in the error output; a part of the message is
        // enough, which is why some rows stop before the file name.
        const char* message;
    };
    // Values sit just outside a limit where there is one: 301 of 300, 101 of 100, 91 of 90, 21 of
    // 20. A ground time of -5 is reported as <1 s>, so it is raised to 1 before the check, while
    // the rotation times are reported as given. The yaw rate 12000000 * 186368 / 1000 is
    // 2236416000, above the largest signed 32-bit value 2147483647, so the refusal has to come
    // before the value is narrowed.
    const Case cases[] = {
        {"Max ground speed in Knots(Limit 300):", "0", "Invalid max ground speed <0> in new_heli.dat"},
        {"Max ground speed in Knots(Limit 300):", "301", "Invalid max ground speed <301> in new_heli.dat"},
        {"Ground 0-100 Knots in ? secs at max acceleration:", "1", "Time to getmax accel <1 s> is too low in new_heli.dat"},
        {"Ground 0-100 Knots in ? secs at max acceleration:", "-5", "Time to getmax accel <1 s> is too low"},
        {"Max sidewards speed in Knots(Limit 300):", "0", "Invalid max sidewards speed <0> in new_heli.dat"},
        {"Max sidewards speed in Knots(Limit 300):", "301", "Invalid max sidewards speed <301>"},
        {"Max backwards speed in Knots(Limit 300):", "-1", "Invalid max backwards speed <-1> in new_heli.dat"},
        {"Max vertical speed in Knots(Limit 100):", "101", "Invalid max vertical speed <101> in new_heli.dat"},
        {"Max vertical speed in Knots(Limit 100):", "0", "Invalid max vertical speed <0>"},
        {"Max rate of yaw rotation in degs/sec:", "0", "Invalid max rate of yaw rotation <0> in new_heli.dat"},
        {"Max rate of yaw rotation in degs/sec:", "12000000", "Invalid max rate of yaw rotation <12000000>"},  // past 32 bits
        {"Time to get max rate of yaw rotation in secs:", "0", "Invalid time <0> to get max rate of yaw rotation in new_heli.dat"},
        {"Max pitch angle in degs:", "91", "Invalid max pitch rotation <91> in new_heli.dat"},
        {"Max pitch angle in degs:", "-1", "Invalid max pitch rotation <-1>"},
        {"Pitch offset range for targetting in degs (Limit 20):", "21", "Invalid pitch offset range <21> in new_heli.dat"},
        {"Max rate of pitch rotation in degs/sec:", "-3", "Invalid max rate of pitch rotation <-3> in new_heli.dat"},
        {"Time to get max rate of pitch rotation in secs:", "0", "Invalid time <0> to get max rate of pitch rotation"},
        {"Max roll angle in degs:", "91", "Invalid max roll rotation <91> in new_heli.dat"},
        {"Max rate of roll rotation in degs/sec:", "0", "Invalid max rate of roll rotation <0> in new_heli.dat"},
        {"Time to get max rate of roll rotation in secs:", "-1", "Invalid time <-1> to get max rate of roll rotation"},
        {"Max roll angle in degs:", "x", "No number after <Max roll angle in degs:> in new_heli.dat"},
    };
    // The child process of each case ends at its refusal, so the loop goes on to the next case
    // with nothing to free.
    for (const Case& c : cases)
        EXPECT_EXIT(read_text(file_text({{"VORTAK", with(type_rows(), c.label, c.value)}})), objects_test::fatal_exit,
                    c.message)
            << c.label << " " << c.value;
    // The vertical rule counts vertical knots: 100 knots in one second is too quick.
    EXPECT_EXIT(read_text(file_text({{"VORTAK", with(with(type_rows(), "Max vertical speed in Knots(Limit 100):", "100"),
                                                      "Vertical 0-100 Knots in ? secs at max acceleration:", "1")}})),
                objects_test::fatal_exit, "Time to getmax vertical accel <1 s> is too low in new_heli.dat");
    // The limits themselves pass.
    read_text(file_text({{"EDGE", with(with(with(type_rows(), "Max ground speed in Knots(Limit 300):", "300"),
                                            "Ground 0-100 Knots in ? secs at max acceleration:", "4"),
                                       "Pitch offset range for targetting in degs (Limit 20):", "20")}}));
    // 300 is accepted where 301 was refused above, and so is 20 degrees where 21 was, so both
    // limits are inclusive.
    EXPECT_EQ(flier_type(1)->max_ground_speed, 300 * KNOT);
    EXPECT_EQ(flier_type(1)->pitch_aim_range, 20 * 182);
}

// The reader compares every fixed string exactly, letter case included, and names both what it
// found and what it wanted.
TEST_F(FlierTypesTest, LabelsNamesAndTheFileItselfAreRefused) {
    struct Case {
        // A std::string, unlike the message, because most of these texts are joined at run time
        // from generated type blocks.
        std::string text;
        const char* message;
    };
    // One complete, valid block, so that the cases announcing two types get past the first and
    // fail at the second.
    const std::string one = type_text(1, "VORTAK", type_rows());
    // With two types announced and one present, the reader meets the end of the text and reports
    // an empty token, Found <>. The number in a block's heading must match its place in the file,
    // so a lone block headed 2 is refused too.
    const Case cases[] = {
        {"\"AutoFlier Data File v2\"\n", "Found <AutoFlier Data File v2> not <AutoFlier Data File v1> when reading file <new_heli.dat>"},
        {"\"AutoFlier Data File v1\" \"Number of AutoFlier Types:\" 1\n",
         "Found <Number of AutoFlier Types:> not <Number Of AutoFlier Types:>"},
        {"\"AutoFlier Data File v1\" \"Number Of AutoFlier Types:\" 2\n" + one,
         "Found <> not <AutoFlier Type 2> when reading file <new_heli.dat>"},
        {"\"AutoFlier Data File v1\" \"Number Of AutoFlier Types:\" 2\n" + one + type_text(2, "VORTAK", type_rows()),
         "Used <VORTAK> more than once for AutoFlier Type in new_heli.dat"},
        {"\"AutoFlier Data File v1\" \"Number Of AutoFlier Types:\" 1\n" + type_text(1, "NINECHARS", type_rows()),
         "Name of AutoFlier Type 1 is not a string of at most 8 characters in new_heli.dat"},
        {"\"AutoFlier Data File v1\" \"Number Of AutoFlier Types:\" 1\n" + type_text(2, "VORTAK", type_rows()),
         "Found <AutoFlier Type 2> not <AutoFlier Type 1>"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(read_text(c.text), objects_test::fatal_exit, c.message) << c.text;
    // An eight-character name is kept whole.
    read_text(file_text({{"EIGHTCHR", type_rows()}}));
    // EIGHTCHR uses all eight characters allowed; looking it up by the full name shows that the
    // last letter was not cut off.
    EXPECT_EQ(flier_type_handle("EIGHTCHR"), 1);
    // Read once only; a missing file is named.
    EXPECT_EXIT(new_read_heli_data(), objects_test::fatal_exit, "Already read file new_heli.dat");
    // Without this the next read would stop at the "Already read" refusal and never try to open
    // the file.
    free_heli_data();
    std::filesystem::remove(temp_.path() / "data" / "new_heli.dat");
    EXPECT_EXIT(new_read_heli_data(), objects_test::fatal_exit, "Unable to open new_heli.dat");
}

// Speeds are built up in whole numbers in ticks of 10 ms, so a rate that is positive but too small
// adds 0 each tick and the speed would stand still for good. These files keep within the plain
// limits and are refused when their tables are built.
TEST_F(FlierTypesTest, FiguresThatCouldNeverFillATableAreRefused) {
    struct Case {
        const char* label;
        const char* value;
        // The parentheses of the message are escaped, as the text is used as a pattern and bare
        // ones would form a group.
        const char* message;
    };
    // A tick adds rate * 10 / 1024 without the remainder: 102 gives 1020 / 1024 = 0, while 103
    // gives 1030 / 1024 = 1. A low acceleration also pulls the jerk down, since the jerk is
    // derived from it: 93 * 1024 / 2000 = 47.
    const Case cases[] = {
        // 10485 x 1024 / 105000 = 102: a jerk that adds nothing in 10 ms.
        {"Time to get maximum ground acceleration:", "105",
         "Speed table of AutoFlier Type <VORTAK> never reaches 300 knots \\(acceleration 10485, jerk 102\\) in new_heli.dat"},
        // 81920 x 1024 / 900000 = 93: an acceleration that adds nothing.
        {"Ground 0-100 Knots in ? secs at max acceleration:", "900",
         "Speed table of AutoFlier Type <VORTAK> never reaches 300 knots \\(acceleration 93, jerk 47\\)"},
        {"Time to get maximum vertical acceleration:", "40", "never reaches 100 knots \\(acceleration 3932, jerk 100\\)"},
        {"Vertical 0-100 Knots in ? secs at max acceleration:", "200", "never reaches 100 knots \\(acceleration 78, jerk 79\\)"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(read_text(file_text({{"VORTAK", with(type_rows(), c.label, c.value)}})), objects_test::fatal_exit,
                    c.message)
            << c.label << " " << c.value;
    // One unit more of jerk (103 adds 1 in a tick) fills the table.
    read_text(file_text({{"VORTAK", with(type_rows(), "Time to get maximum ground acceleration:", "104")}}));
    // 10485 * 1024 / 104000 = 103.2, cut to 103, the smallest jerk that still adds something in a
    // tick.
    EXPECT_EQ(flier_type(1)->ground_jerk, 103);
    // The last row stands for the highest speed, so a value there shows that the build got to the
    // end of the table.
    EXPECT_LT(flier_type(1)->ground_table[FLIER_GROUND_TABLE - 1].deceleration, 0);
}

TEST(FlierSpeedTable, RowsSkippedByAJumpStayEmpty) {
    // Large steps: the speed passes several knots in one tick.
    FlierTableRow table[50];
    // The arguments are acceleration, jerk and row count; the result is 1 when the table could be
    // built and 0 when it was refused.
    ASSERT_EQ(build_speed_table(table, 150000, 1000000, 50), 1);
    int empty = 0, written = 0;
    // Starting at 0 makes the first written row prove a distance above zero.
    int32_t last_distance = 0;
    for (const FlierTableRow& row : table) {
        // The array is declared without values, so the zeros that mark an empty row have to come
        // from the builder.
        if (row.deceleration == 0 && row.distance == 0) {
            ++empty;
            continue;
        }
        ++written;
        // The first tick brings the acceleration to 1000000 * 10 / 1024 = 9765, the smallest size
        // a written row can hold; the full 150000 is the largest.
        EXPECT_LE(row.deceleration, -9765);  // at least one tick's acceleration
        EXPECT_GE(row.deceleration, -150000);
        // Compared with the last written row and not with the neighbour, whose distance is 0 when
        // it was jumped over.
        EXPECT_GT(row.distance, last_distance);
        last_distance = row.distance;
    }
    // Loose bounds: they show that both kinds of row occur without fixing how many there are.
    EXPECT_GT(empty, 10);
    EXPECT_GT(written, 5);
    // Nothing to add in a tick: refused, the table left empty.
    EXPECT_EQ(build_speed_table(table, 102, 1000, 50), 0);
    EXPECT_EQ(build_speed_table(table, 1000, 102, 50), 0);
    // The same array was used for the first build, so the refusal must also clear what an earlier
    // call left there.
    EXPECT_EQ(table[49].deceleration, 0);
}

}  // namespace
