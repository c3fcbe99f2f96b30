// Switching the running display between the GUI and sim configurations,
// through the software renderer on the display double.
#include <gtest/gtest.h>

#include "shell_fixture.h"
#include "sim/common/user_config.h"
#include "support/soft_screen.h"

namespace {

class DisplayConfigTest : public shell_test::UserDirFixture {
protected:
    // Runs once before the first test of the suite, so the headless choice is made before any
    // window opens.
    static void SetUpTestSuite() { soft_screen::go_headless(); }
    void SetUp() override {
        UserDirFixture::SetUp();
        window_ = soft_screen::open_window("config", 640, 480);
        ASSERT_NE(window_, nullptr);
        init_graphics_drivers();
        renderer_type = RENDERER_OWN_SOFTWARE;
        selected_driver = RENDERER_NONE;
        // Each test begins with the start settings, from which the GUI and sim configurations come
        // out equal.
        user_settings = USER_SETTINGS_START;
        framework_.screen_flags = 0;
        init_user_configs(&framework_);
        ASSERT_EQ(setup_graphics(&framework_), 1);
    }
    void TearDown() override {
        // Reverse of SetUp: the graphics go before the window they draw to, and the base fixture
        // last.
        tidyup_graphics();
        plat_destroy_window(window_);
        UserDirFixture::TearDown();
    }
    PlatWindow* window_ = nullptr;
    ScreenConfig framework_{};
};

TEST_F(DisplayConfigTest, SwitchesOnlyWhenTheTwoDiffer) {
    EXPECT_EQ(get_screen_config()->width, 640);
    // Here 1 asks for the sim configuration and 2 for the GUI one.
    apply_display_config(1);  // equal: nothing to do
    EXPECT_EQ(get_screen_config()->width, 640);
    ScreenConfig* sim = get_sim_config();
    // The pointer leads to the live configuration, so writing 800 x 600 through it changes what
    // the next apply_display_config(1) compares.
    sim->width = 800;
    sim->height = 600;
    apply_display_config(1);
    EXPECT_EQ(get_screen_config()->width, 800);
    EXPECT_EQ(get_screen_config()->height, 600);
    apply_display_config(2);
    EXPECT_EQ(get_screen_config()->width, 640);
    apply_display_config(3);  // neither: stays
    EXPECT_EQ(get_screen_config()->width, 640);
}

}  // namespace
