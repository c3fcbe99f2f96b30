/*
 * Sets a sun direction or colour and reads the outcome back from sun_state(), one state that the
 * tests share. The trigonometric tables are built once before the first test, since directions
 * come from pitch and heading, and the matrix stack is reset before each test so that a pushed
 * view cannot carry over. The view direction is refreshed by update_view_sun(), so the tests call
 * it after a push or pop.
 */
#include "dunmoss/maths/sun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "dunmoss/maths/matrix.h"

std::ostream& operator<<(std::ostream& out, const Vector& v) {
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace {

class SunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setup_trig_tables(); }
    void SetUp() override { matrix_stack_reset(); }
};

TEST_F(SunTest, DirectionIsTheThirdRowOfTheAngleMatrix) {
    struct Case {
        int32_t pitch;
        int32_t heading;
        Vector direction;
    };
    const std::vector<Case> cases = {
        {0, 0, {0, 0, 4096}},
        {0x4000, 0, {0, 4096, 0}},
        {0, 0x4000, {-4096, 0, 0}},
        {0, 0x8000, {0, 0, -4096}},
        // -(2897 · 2897) >> 12 floors to -2049; the plain product gives 2048.
        {0x2000, 0x2000, {-2049, 2897, 2048}},
    };
    for (const auto& c : cases) {
        set_sun_direction(c.pitch, c.heading);
        EXPECT_EQ(sun_state().direction, c.direction) << c.pitch << " " << c.heading;
    }
}

TEST_F(SunTest, ViewDirectionFollowsTheStackMatrix) {
    set_sun_direction(0, 0);
    // The rows are (0, 0, 4096), (0, 4096, 0) and (-4096, 0, 0), then three zeros. A direction
    // along z alone picks out the third row, hence (-4096, 0, 0) below.
    const Matrix view = {{0, 0, 4096, 0, 4096, 0, -4096, 0, 0, 0, 0, 0}};
    matrix_push(&view);
    update_view_sun();
    EXPECT_EQ(sun_state().view_direction, (Vector{-4096, 0, 0}));
    EXPECT_EQ(sun_state().direction, (Vector{0, 0, 4096}));
    matrix_pop();
    update_view_sun();
    EXPECT_EQ(sun_state().view_direction, (Vector{0, 0, 4096}));
}

TEST_F(SunTest, ColourScalesDependOnTheLightingMode) {
    struct Case {
        bool coloured;
        uint32_t colour;
        std::array<int32_t, 3> scale;
    };
    // Channel 0 is the low byte (blue). Mono lighting sets channel 0 only,
    // to the brightest channel, and leaves the others as they were.
    const std::vector<Case> cases = {
        {true, 0xFF010203, {3, 2, 1}},
        {false, 0xFF102030, {0x30, 2, 1}},
        {false, 0x00400010, {0x40, 2, 1}},
        {false, 0xFF00F000, {0xF0, 2, 1}},
        {true, 0xFF808080, {0x80, 0x80, 0x80}},
    };
    // The order of the cases matters: scale carries over, so the 2 and 1 that the mono cases
    // expect were left by the first, coloured case.
    for (const auto& c : cases) {
        set_sun_coloured_lighting(c.coloured);
        set_sun_colour(c.colour);
        EXPECT_EQ(sun_state().colour, c.colour);
        EXPECT_EQ(sun_state().scale, c.scale) << std::hex << c.colour;
    }
}

}  // namespace
