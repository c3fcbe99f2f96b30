/*
 * Checks the fixed-point trigonometry against known values. Angles take 65536 units to a full
 * turn, so 0x4000 is a quarter turn, and 4096 stands for 1.0 in sines, cosines and tangents. Tests
 * on the Trig fixture need setup_trig_tables() to have filled the tables, which happens once for
 * the suite; they look first at table entries and then at the functions built on them. The integer
 * helpers at the end are tested without the fixture.
 */
#include "dunmoss/maths/trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

class Trig : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setup_trig_tables(); }
};

struct TableCase {
    const char* table;
    int index;
    int32_t expected;
};

// A name that matches none of the first three reads atan_table, so a misspelt table name gives a
// wrong value and not an error.
int32_t table_entry(const TableCase& c) {
    const std::string name = c.table;
    if (name == "sin") return sin_table.at(c.index);
    if (name == "acos") return acos_table.at(c.index);
    if (name == "tan") return tan_table.at(c.index);
    return atan_table.at(c.index);
}

TEST_F(Trig, TableEntriesFollowTheirRoundingRules) {
    // The sine table has 16384 steps to a turn, so entry 2048 is 45 degrees: 4096 · 0.70711 =
    // 2896.31, and adding 0.9 before dropping the fraction gives 2897, where rounding to nearest
    // would give 2896. The arc cosine of 2048 / 4096 is 60 degrees, 10922.67 units, stored as
    // 10923.
    const std::vector<TableCase> cases = {
        {"sin", 0, 0},         {"sin", 1, 2},  // 1.57 rounded up by the 0.9 rule
        {"sin", 1024, 1568},   {"sin", 2048, 2897},
        {"sin", 4096, 4096},   {"sin", 8192, 0},
        {"sin", 12288, -4096}, {"sin", 16384, 0},
        {"sin", 20479, 4096},  {"acos", 0, 16384},
        {"acos", 2048, 10923}, {"acos", 4095, 230},
        {"acos", 4096, 0},     {"tan", 0, 0},
        {"tan", 1024, 1697},   {"tan", 2048, 4096},
        {"tan", 4095, 10685532}, {"atan", 0, 0},
        {"atan", 128, 4836},   {"atan", 255, 8172},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table_entry(c), c.expected) << c.table << "[" << c.index << "]";
    }
}

TEST_F(Trig, SineTableTailRepeatsTheFirstQuarterWithinOne) {
    for (int i = 0; i < 4096; ++i) {
        EXPECT_NEAR(sin_table[16384 + i], sin_table[i], 1) << i;
    }
}

TEST_F(Trig, SineAndCosineUseTheLowSixteenBits) {
    struct Case {
        int32_t angle;
        int32_t sine;
        int32_t cosine;
    };
    // 0xC000 and -0x4000 share their low sixteen bits, as do 0x4000 and 0x14000, so they give
    // equal results. 0xFFFF lands on the entry just before the full turn, with sine -2, and is not
    // rounded up to zero.
    const std::vector<Case> cases = {
        {0, 0, 4096},          {0x4000, 4096, 0},  {0x8000, 0, -4096},
        {0xC000, -4096, 0},    {-0x4000, -4096, 0}, {0x14000, 4096, 0},
        {0x2000, 2897, 2897},  {0xFFFF, -2, 4096},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sin_angle(c.angle), c.sine) << c.angle;
        EXPECT_EQ(cos_angle(c.angle), c.cosine) << c.angle;
    }
}

TEST_F(Trig, Atan2SpecialCasesAndQuadrants) {
    struct Case {
        int64_t y;
        int64_t x;
        int32_t expected;
    };
    // With y 1 and x 2 the index is 1 · 256 / 2 = 128, and atan_table[128] is 4836; swapping y and
    // x takes that from a quarter turn. Equal sides must give exactly 0x2000 (8192), which the
    // table cannot supply because its last entry is 8172.
    const std::vector<Case> cases = {
        {0, 0, 0},         {0, 9, 0},          {0, -7, 0x8000},   {7, 0, 0x4000},
        {-7, 0, -0x4000},  {5, 5, 0x2000},     {-5, 5, -0x2000},  {5, -5, 0x6000},
        {-5, -5, -0x6000}, {1, 1000000, 0},     // large-divisor path
        {1, 2, 4836},      {2, 1, 0x4000 - 4836}, {-1, 2, -4836}, {1, -2, 0x8000 - 4836},
        {2, -1, 0x4000 + 4836}, {-1, -2, 4836 - 0x8000}, {-2, -1, -0x4000 - 4836},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(atan2_angle(c.y, c.x), c.expected) << "y " << c.y << " x " << c.x;
    }
}

TEST_F(Trig, Atan2FollowsTheTrueAngle) {
    // Both divisor paths, every quadrant; the table has 256 steps per 45
    // degrees, so a few units of error are expected.
    const double units_per_radian = 32768.0 / 3.14159265358979;
    for (int64_t scale : {1, 1000, 100000}) {
        // Neither ya nor xa is ever zero (ya goes from -1 to 2, xa from -5 to 2), so the axes are
        // left to the cases in the test above. Close to an axis one table step is about 10430 /
        // 256 = 41 units, which the tolerance of 48 has to cover.
        for (int ya = -40; ya <= 40; ya += 3) {
            for (int xa = -40; xa <= 40; xa += 7) {
                const int64_t y = ya * scale + (ya > 0 ? 1 : 0);
                const int64_t x = xa * scale;
                const double expected = std::atan2(double(y), double(x)) * units_per_radian;
                EXPECT_NEAR(atan2_angle(y, x), expected, 48) << "y " << y << " x " << x;
            }
        }
    }
}

TEST_F(Trig, Atan2IndexStaysInTheTableForLargeNearDiagonals) {
    // 65791 >> 8 is 256, so 65790 / 256 would index one past the table.
    EXPECT_EQ(atan2_angle(65790, 65791), atan_table[255]);
    EXPECT_EQ(atan2_angle(65790, -65791), 0x8000 - atan_table[255]);
    EXPECT_EQ(atan2_angle(-65791, -65790), -0x4000 - atan_table[255]);
    EXPECT_EQ(atan2_angle(INT64_MIN + 1, INT64_MAX - 1), -(0x4000 - atan_table[255]));
}

TEST_F(Trig, TangentTableInterpolationAndFloatingPath) {
    struct Case {
        int32_t angle;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {0, 0},         {8192, 4096},   {-8192, -4096}, {4096, 1697},
        {-4096, -1697}, {16100, 150396}, {-16100, -150396},
    };
    for (const auto& c : cases) EXPECT_EQ(tan_angle(c.angle), c.expected) << c.angle;

    int32_t previous = tan_angle(9100);
    for (int32_t a = 9101; a <= 16016; ++a) {
        const int32_t t = tan_angle(a);
        EXPECT_GE(t, previous) << a;
        if (a % 4 == 0) {
            EXPECT_EQ(t, tan_table[a / 4]) << a;
        }
        EXPECT_EQ(tan_angle(-a), -t) << a;
        previous = t;
    }
}

TEST_F(Trig, TangentNextToAQuarterTurnSaturates) {
    EXPECT_GT(tan_angle(16383), 10000000);
    EXPECT_LT(tan_angle(16385), -10000000);
    for (const int32_t a : {16384, -16384}) {
        const int32_t t = tan_angle(a);
        EXPECT_TRUE(t == INT32_MIN || t == INT32_MAX) << a << " gave " << t;
    }
    EXPECT_EQ(tan_angle(-100000), -tan_angle(100000));
    EXPECT_EQ(tan_angle(INT32_MIN + 1), -tan_angle(INT32_MAX));
}

TEST_F(Trig, Rotate2dRoundsTowardZero) {
    struct Case {
        std::array<int32_t, 2> in;
        int32_t angle;
        std::array<int32_t, 2> out;
    };
    const std::vector<Case> cases = {
        {{4096, 0}, 0x4000, {0, 4096}},   {{4096, 0}, 0x8000, {-4096, 0}},
        {{0, 4096}, 0x4000, {-4096, 0}},  {{3, 0}, 0x2000, {2, 2}},
        {{-3, 0}, 0x2000, {-2, -2}},       // a shift would give -3
        {{1000, -500}, 0, {1000, -500}},
    };
    for (const auto& c : cases) {
        // The 99s show up in the comparison if a component is not written. For the input 3, 3 ·
        // 2897 = 8691, and 8691 / 4096 is 2 after truncation.
        std::array<int32_t, 2> out = {99, 99};
        rotate_2d(c.in, out, c.angle);
        EXPECT_EQ(out, c.out) << c.in[0] << "," << c.in[1] << " by " << c.angle;
    }
}

TEST_F(Trig, AnglesFromDirection) {
    struct Case {
        Vector direction;
        Angles expected;
    };
    // Pitch stays within a quarter turn: 0x6000 becomes 0x8000 - 0x6000 = 0x2000, and the heading
    // of 0x8000 carries the turn to the rear.
    const std::vector<Case> cases = {
        {{0, 0, 4096}, {0, 0, 0}},
        {{0, 4096, 0}, {0x4000, 0, 0}},
        {{0, -4096, 0}, {-0x4000, 0, 0}},
        {{-4096, 0, 0}, {0, 0x4000, 0}},
        {{4096, 0, 0}, {0, -0x4000, 0}},
        {{0, 0, -4096}, {0, 0x8000, 0}},
        {{0, 4096, -4096}, {0x2000, 0x8000, 0}},    // 0x6000 folded
        {{0, -4096, -4096}, {-0x2000, 0x8000, 0}},  // -0x6000 folded
    };
    for (const auto& c : cases) {
        Angles out = {7, 7, 7};
        angles_from_direction(c.direction, out);
        EXPECT_EQ(out, c.expected)
            << c.direction.x << " " << c.direction.y << " " << c.direction.z << " gave "
            << out.pitch << " " << out.heading << " " << out.roll;
    }
}

TEST(TrigIntegers, PowerOfTwoAtLeast) {
    struct Case {
        int32_t n;
        int32_t limit;
        int32_t expected;
    };
    // The result is the first power that reaches n or passes limit: 1000 with limit 4 stops at 8.
    // INT32_MAX would need 2^31, which does not fit, so the result stays at 2^30.
    const std::vector<Case> cases = {
        {300, 256, 512}, {100, 256, 128}, {1, 0, 1},     {1, 1 << 20, 1},
        {256, 256, 256}, {257, 256, 512}, {1000, 4, 8},  {0, 64, 1},
        {INT32_MAX, INT32_MAX, 1 << 30},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(power_of_two_at_least(c.n, c.limit), c.expected) << c.n << " " << c.limit;
    }
}

TEST(TrigIntegers, Log2Floor) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {-5, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {7, 2},
        {255, 7}, {256, 8}, {INT32_MAX, 30},
    };
    for (const auto& [n, expected] : cases) EXPECT_EQ(log2_floor(n), expected) << n;
}

}  // namespace
