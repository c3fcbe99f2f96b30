// The player's helicopter handing its flight to the autopilot: when it may,
// and what the widget takes over.
#include "dunmoss/maths/matrix.h"
#include "sim/heli/vortak_views.h"
#include "vortak_fixture.h"

namespace {

using namespace vortak_test;

// Sets a helicopter's height, attitude and velocity and asks can_engage_autopilot for its verdict.
// The same call copies the flight model's floating-point state into the FlierData as whole
// numbers, which the second test reads back. The tutorial flag is a global, so it is put back
// before the base fixture is torn down.
class FlierVortakTest : public VortakFixture {
protected:
    void TearDown() override {
        tutorial_running = 0;
        VortakFixture::TearDown();
    }
};

TEST_F(FlierVortakTest, TheAutopilotEngagesOnlyLevelHighAndNotSinkingFast) {
    struct Case {
        const char* what;
        int32_t height, pitch, roll;
        // Positive means down, so the sign is turned when it is stored as the upward velocity.
        float sink;  // world units a millisecond, downward
        int32_t tutorial, engages;
    };
    // The limits themselves still engage: 12.5 * 1024 = 12800 passes and 12799 does not, and a
    // sink of 5.0 passes.
    const Case cases[] = {
        {"level at 12.5 m", 12800, 0, 0, 0.0f, 0, 1},
        {"just too low", 12799, 0, 0, 0.0f, 0, 0},
        {"pitched near the limit", 20000, 10800, 0, 0.0f, 0, 1},
        {"pitched past it", 20000, 11100, 0, 0.0f, 0, 0},
        {"rolled past it", 20000, 0, -11100, 0.0f, 0, 0},
        {"sinking at the limit", 20000, 0, 0, 5.0f, 0, 1},
        {"sinking faster", 20000, 0, 0, 5.1f, 0, 0},
        {"too low in the tutorial", 100, 0, 0, 9.0f, 1, 1},
    };
    for (const Case& c : cases) {
        const int32_t id = make_vortak();
        VortakData& v = data(id);
        // Ground above zero shows that the clearance counts, not the altitude: y is 3000 + 12800
        // in the first case.
        v.ground_height = 3000;
        base_data(id)->y = v.ground_height + c.height;
        Matrix* m = v.amobile.mobile.world.orientation;
        ASSERT_NE(m, nullptr);
        matrix_set_angles(m, Angles{c.pitch, 0, c.roll});
        v.easy_heli.velocity[1] = -c.sink;
        tutorial_running = c.tutorial;
        EXPECT_EQ(can_engage_autopilot(id), c.engages) << c.what;
        delete_object(id);
    }
}

TEST_F(FlierVortakTest, TheWidgetTakesOverTheFlightModelsState) {
    const int32_t id = make_vortak();
    VortakData& v = data(id);
    matrix_set_angles(v.amobile.mobile.world.orientation, Angles{-910, 12000, 300});
    v.easy_heli.velocity[0] = 10.0f, v.easy_heli.velocity[1] = -2.0f, v.easy_heli.velocity[2] = 40.0f;
    v.easy_heli.rates[0] = 1.0f, v.easy_heli.rates[1] = 2.0f, v.easy_heli.rates[2] = 3.0f;
    // Called for the state it copies; the verdict does not matter here.
    can_engage_autopilot(id);
    const FlierData& f = v.flier;
    EXPECT_EQ(f.velocity[0], 10240);
    EXPECT_EQ(f.velocity[1], -2048);
    EXPECT_EQ(f.velocity[2], 40960);
    // The larger horizontal part plus half the smaller: 40960 + 10240 / 2. The vertical part is
    // left out.
    EXPECT_EQ(f.speed, 40960 + 5120);
    EXPECT_EQ(f.pitch_rate, 1024);
    EXPECT_EQ(f.yaw_rate, 2048);
    EXPECT_EQ(f.roll_rate, 3072);
    // The angles come back out of a matrix, hence the tolerance.
    EXPECT_NEAR(f.heading, 12000, 40);
    EXPECT_NEAR(f.pitch, -910, 40);
    EXPECT_NEAR(f.roll, 300, 40);
}

}  // namespace
