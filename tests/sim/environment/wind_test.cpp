/*
 * Runs the wind model through setup_wind and then update_wind once per simulated frame, and holds
 * the global wind state against limits worked out from the record that was set. The random table,
 * its read index and frame_delta are globals which the results depend on, so the fixture puts them
 * back before each test and the tests change them only after that.
 */
#include "sim/environment/wind.h"

#include <gtest/gtest.h>

#include "dunmoss/runtime/clock.h"
#include "sim/common/geometry.h"

namespace {

class Wind : public ::testing::Test {
protected:
    void SetUp() override {
        // Two tests overwrite the table with fill, so it is marked unbuilt and built again for the
        // next one.
        random_table_built = 0;
        build_random_table();
        random_table_index = 0;
        frame_delta = 3;
    }
};

TEST_F(Wind, StaysWithinBaseAndAmplitudeOverTenThousandFrames) {
    struct Case {
        WindRecord record;
        int32_t frame;
    };
    const Case cases[] = {
        {DEFAULT_WIND, 3},
        {DEFAULT_WIND, 100},
        {{-500, 20, 1000, 16383, 16383, 50, 60}, 7},
        {{0, 0, 0, 1, 2, 1, 1}, 1},
        // Gusts of 17 to 33 minutes at the largest amplitudes: the step
        // along an interval is elapsed x change, past 32 bits.
        {{0, 0, 0, 16383, 16383, 100000, 200000}, 997},
    };
    for (const Case& c : cases) {
        frame_delta = c.frame;
        setup_wind(&c.record);
        const WindRecord& r = c.record;
        for (int i = 0; i < 10000; ++i) {
            update_wind();
            // Elements 0 to 2 are the base, 3 the amplitude shared by x and z, 4 that of y, 5 and
            // 6 the interval's shortest and longest length. A base of -500 with 16383 allows x
            // from -16883 to 15883.
            ASSERT_GE(wind.current.x, r[0] - r[3]) << i;
            ASSERT_LE(wind.current.x, r[0] + r[3]) << i;
            ASSERT_GE(wind.current.y, r[1] - r[4]) << i;
            ASSERT_LE(wind.current.y, r[1] + r[4]) << i;
            ASSERT_GE(wind.current.z, r[2] - r[3]) << i;
            ASSERT_LE(wind.current.z, r[2] + r[3]) << i;
            ASSERT_GE(wind.length, r[5]);
            ASSERT_LE(wind.length, r[6]);
        }
        EXPECT_FLOAT_EQ(wind.x, static_cast<float>(wind.current.x) * 0.1f);
        EXPECT_FLOAT_EQ(wind.z, static_cast<float>(wind.current.z) * 0.1f);
    }
}

TEST_F(Wind, DefaultRecordAndZeroAmplitudes) {
    setup_wind(nullptr);
    EXPECT_EQ(wind.record, DEFAULT_WIND);
    const WindRecord calm = {12, -3, 40, 0, 0, 1, 300};
    setup_wind(&calm);
    for (int i = 0; i < 2000; ++i) {
        update_wind();
        ASSERT_EQ(wind.current, (Vector{12, -3, 40})) << i;
    }
}

TEST_F(Wind, AmplitudesThatWouldWrapAreHeld) {
    // 20000 x 65535 >> 15 passes 32767 and would wrap negative.
    const WindRecord strong = {0, 0, 0, 20000, -5, 1, 2};
    setup_wind(&strong);
    EXPECT_EQ(wind.record[3], WIND_AMPLITUDE_LIMIT);
    EXPECT_EQ(wind.record[4], 0);
    random_table.fill(65535);
    for (int i = 0; i < 50; ++i) {
        update_wind();
        ASSERT_GE(wind.current.x, -WIND_AMPLITUDE_LIMIT);
        ASSERT_LE(wind.current.x, WIND_AMPLITUDE_LIMIT);
    }
}

TEST_F(Wind, EachIntervalDrawsFourValues) {
    const WindRecord r = {0, 0, 0, 100, 100, 10, 10};
    setup_wind(&r);
    EXPECT_EQ(random_table_index, 4);  // the first update began an interval
    random_table_index = 0;
    random_table.fill(32768);
    // Both length limits are 10, so 11 ends the interval within one update.
    frame_delta = 11;
    update_wind();
    EXPECT_EQ(random_table_index, 4);
    // (100 x 32768) >> 15 - 100 = 0 on every axis.
    EXPECT_EQ(wind.change, (Vector{-wind.start.x, -wind.start.y, -wind.start.z}));
}

}  // namespace
