// The helicopter's wing lights: two made at reset on its wing tips with one
// phase, driven each frame by the navigation-light switch, and killed with
// the helicopter.
#include "vortak_fixture.h"

#include "sim/heli/vortak_views.h"
#include "sim/weapons/winglite.h"

namespace vortak_test {
namespace {

class VortakWinglightsTest : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        write("shapes/vkglow.fsd", shapekit::write_fsd(small_box()));
        ASSERT_EQ(init_Winglite_class(), 1);
        navigation_lights = 0;
    }
    void TearDown() override {
        navigation_lights = 0;
        retired().push_back(class_winglite);
        class_winglite = nullptr;
        VortakFixture::TearDown();
    }
    static bool shown(int32_t light) { return (world_data(light)->render_flags & WINGLITE_HIDDEN_FLAG) == 0; }
};

TEST_F(VortakWinglightsTest, TwoLightsOfOnePhaseFollowTheSwitch) {
    const int32_t id = make_vortak();
    const int32_t right = data(id).right_winglight, left = data(id).left_winglight;
    ASSERT_NE(winglite_data(right), nullptr);
    ASSERT_NE(winglite_data(left), nullptr);
    EXPECT_EQ(winglite_data(right)->phase, winglite_data(left)->phase);
    EXPECT_EQ(winglite_data(right)->offset[0], 3000);
    EXPECT_EQ(winglite_data(left)->offset[0], -3000);
    frames(id, 120);
    EXPECT_FALSE(shown(right) || shown(left)) << "switch off: dark";
    navigation_lights = 1;
    int shown_frames = 0;
    for (int i = 0; i < 200; ++i) {
        frames(id, 1);
        ASSERT_EQ(shown(right), shown(left)) << i;
        shown_frames += shown(right);
    }
    EXPECT_NEAR(shown_frames, 100, 2) << "half of the time on";
    attach_object(id);
    kill_object(id);
    flush_world_lists();  // the helicopter goes and kills its lights
    flush_world_lists();
    EXPECT_EQ(object_data(right), nullptr);
    EXPECT_EQ(object_data(left), nullptr);
}

}  // namespace
}  // namespace vortak_test
