// Wing lights: two lights of one phase blink in the same frames, disabled
// lights stay dark but keep time, phase 49 of 50 flips at the first frame
// past the period, the light's place on its owner and its face to the
// camera, and the fatal type.
#include <gtest/gtest.h>

#include "dunmoss/maths/trig.h"
#include "weapons_fixture.h"

namespace weapons_test {
namespace {

constexpr int32_t OFFSET[3] = {3000, 700, -1000};

class WingliteTest : public WeaponsFixture {
protected:
    void SetUp() override {
        WeaponsFixture::SetUp();
        setup_trig_tables();
        write("shapes/vkglow.fsd", shapekit::write_fsd(quad(256)));
        ASSERT_EQ(init_Winglite_class(), 1);
    }
    void TearDown() override {
        retired().push_back(class_winglite);
        WeaponsFixture::TearDown();
    }
    static bool shown(int32_t light) { return (world_data(light)->render_flags & WINGLITE_HIDDEN_FLAG) == 0; }
    static void step(int32_t light, int32_t enabled) { update_winglite(light, Vector{0, 0, 0}, nullptr, enabled); }
};

TEST_F(WingliteTest, LightsOfOnePhaseBlinkTogetherAndDisabledOnesKeepTime) {
    const int32_t right = new_winglite(OFFSET, 50, 0, 1234);
    const int32_t left = new_winglite(OFFSET, 50, 0, 1234);
    const int32_t dark = new_winglite(OFFSET, 50, 0, 1234);
    ASSERT_TRUE(right != 0 && left != 0 && dark != 0);
    EXPECT_EQ(winglite_data(right)->phase, 1234 % 50);
    EXPECT_EQ(winglite_data(right)->on, 0) << "a light starts dark";
    EXPECT_NE(world_data(right)->render_flags & WINGLITE_RENDER_FLAG, 0u);
    int flips = 0;
    bool was = false;
    for (int frame = 0; frame < 300; ++frame) {
        step(right, 1);
        step(left, 1);
        step(dark, 0);
        ASSERT_EQ(shown(right), shown(left)) << frame;
        EXPECT_FALSE(shown(dark)) << frame;
        EXPECT_EQ(winglite_data(dark)->on, winglite_data(right)->on) << "the disabled light keeps time";
        flips += shown(right) != was;
        was = shown(right);
    }
    EXPECT_EQ(flips, 6) << "50 cs on, 50 cs off over 300 cs";
}

TEST_F(WingliteTest, PhaseFortyNineOfFiftyFlipsAtTheFirstFramePastThePeriod) {
    const int32_t light = new_winglite(OFFSET, 50, 0, 49);
    step(light, 1);
    EXPECT_EQ(winglite_data(light)->phase, 50);
    EXPECT_FALSE(shown(light)) << "50 is not past the period";
    step(light, 1);
    EXPECT_EQ(winglite_data(light)->phase, 1);
    EXPECT_TRUE(shown(light));
}

TEST_F(WingliteTest, StandsAtItsOffsetFacingTheCamera) {
    const int32_t light = new_winglite(OFFSET, 50, 0, 0);
    Matrix owner = identity_matrix;
    matrix_set_angles(&owner, Angles{0, ANGLE_QUARTER, 0});
    matrix_set_angles(&view_state.viewer_matrix, Angles{-2000, 9000, 3000});
    update_winglite(light, Vector{100 * M, 5 * M, -7 * M}, &owner, 1);
    Vector turned{};
    vector_times_matrix({OFFSET[0], OFFSET[1], OFFSET[2]}, turned, &owner);
    EXPECT_EQ((Vector{base_data(light)->x, base_data(light)->y, base_data(light)->z}),
              (Vector{100 * M + turned.x, 5 * M + turned.y, -7 * M + turned.z}));
    Matrix facing = identity_matrix;
    matrix_set_angles(&facing, Angles{-2000, 9000, 0});
    // The viewer's heading and pitch, no roll (angles read back from its
    // matrix: a unit or two of rounding).
    for (int i = 0; i < MATRIX_ROTATION_SIZE; ++i) EXPECT_NEAR(world_data(light)->matrix.m[i], facing.m[i], 4) << i;
    view_state.viewer_matrix = identity_matrix;
}

TEST_F(WingliteTest, OnlyTypeZeroIsKnown) {
    EXPECT_EQ(new_winglite(nullptr, 50, 0, 0), 0);
    EXPECT_EQ(update_winglite(0, Vector{}, nullptr, 1), 0);
    EXPECT_DEATH(new_winglite(OFFSET, 50, 1, 0), "new_winglite: incorrect type <1>");
}

}  // namespace
}  // namespace weapons_test
