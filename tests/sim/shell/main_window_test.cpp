// vortak's main window on the platform double with the software renderer on
// the display double: deactivation and menu loops nest, Escape ends a
// suspension, and the screen seen before deactivation comes back afterwards.
#include <gtest/gtest.h>

#include <cstring>

#include "dunmoss/app/app_window.h"
#include "dunmoss/app/framework.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/graphics_setup.h"
#include "platform/double.h"
#include "platform/window.h"

namespace {

const sColour red = {0, 0, 255, 255};
const sColour blue = {255, 0, 0, 255};

uint32_t screen_pixel(int x, int y) {
    sSurface* screen = graphics_state.driver_kept->render_target;
    sSurfaceLock lock = {};
    lock.flags = LOCK_READ;
    lock.x = x;
    lock.y = y;
    lock.width = 1;
    lock.height = 1;
    if (!lock_surface(screen, &lock)) return 0xFFFFFFFF;
    uint16_t pixel = 0;
    std::memcpy(&pixel, lock.pixels, sizeof pixel);
    unlock_surface(&lock);
    return pixel;
}

void send(uint32_t message, uintptr_t wparam) { plat_send_message(main_window.window, message, wparam, 0); }

class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        block_alloc_setup();
        set_application_hooks();
        app_hooks.screen_config.screen_type = SCREEN_TYPE_SOFTWARE;
        app_hooks.screen_config.screen_flags = 0x1;  // windowed
    }
    void SetUp() override {
        reset_clock();
        quit_flag = 0;
        ASSERT_EQ(create_main_window(1), 1);
        init_graphics_drivers();
        ASSERT_EQ(setup_graphics(&app_hooks.screen_config), 1);
        running_flag = 1;
        graphics_ops.clear_rows(0, app_hooks.screen_config.height - 1, &red);
    }
    void TearDown() override {
        running_flag = 0;
        tidyup_graphics();
        destroy_main_window();
        main_window = {};
    }
};

}  // namespace

TEST_F(MainWindow, MenuLoopAndDeactivationNest) {
    struct Step {
        uint32_t message;
        uintptr_t wparam;
        int paused;
    };
    const Step steps[] = {
        {WM_ENTERMENULOOP, 0, 1},         // the window menu opens
        {WM_ACTIVATE, WA_INACTIVE, 1},    // and the user switches away
        {WM_EXITMENULOOP, 0, 1},          // one reason ended
        {WM_ACTIVATE, WA_ACTIVE, 0},      // both ended: back in play
        {WM_ACTIVATE, WA_INACTIVE, 1},
        {WM_ACTIVATE, WA_ACTIVE | (1u << 16), 1},  // activated but minimised
        {WM_ACTIVATE, WA_CLICKACTIVE, 0},
        {WM_ACTIVATE, WA_INACTIVE, 1},
        {WM_CHAR, 'a', 0},                // a typed character counts as activation
        {WM_CHAR, 'b', 0},                // and only once
        {WM_ENTERMENULOOP, 0, 1},
        {WM_ACTIVATE, WA_INACTIVE, 1},
        {WM_CHAR, 'c', 1},                // active again, but the menu loop still runs
        {WM_EXITMENULOOP, 0, 0},
        {WM_ACTIVATE, WA_INACTIVE, 1},
        {WM_CHAR, 0, 1},                  // a zero character does not count
        {WM_ACTIVATE, WA_ACTIVE, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.message);
        send(s.message, s.wparam);
        EXPECT_EQ(main_window.paused, s.paused);
        EXPECT_EQ(clock_paused(), s.paused);
    }
    EXPECT_EQ(main_window.restore_pending, 1);
}

TEST_F(MainWindow, EscapeEndsAMenuLoopSuspension) {
    send(WM_ENTERMENULOOP, 0);
    ASSERT_EQ(main_window.paused, 1);
    send(WM_CHAR, 27);
    EXPECT_EQ(main_window.paused, 0);
    EXPECT_EQ(main_window.in_menu_loop, 0);
    send(WM_CHAR, 27);  // no suspension left: nothing changes
    EXPECT_EQ(main_window.paused, 0);
}

TEST_F(MainWindow, TheScreenComesBackAfterReactivation) {
    const uint32_t before = screen_pixel(100, 100);
    send(WM_ACTIVATE, WA_INACTIVE);
    graphics_ops.clear_rows(0, app_hooks.screen_config.height - 1, &blue);  // lost meanwhile
    ASSERT_NE(screen_pixel(100, 100), before);
    send(WM_ACTIVATE, WA_ACTIVE);
    EXPECT_EQ(restore_screen_after_activation(), 1);
    EXPECT_EQ(screen_pixel(100, 100), before);
    EXPECT_EQ(screen_pixel(0, 479), before);
}

TEST_F(MainWindow, NoCopyWhileTheRendererIsNotReady) {
    graphics_ready = 0;
    send(WM_ACTIVATE, WA_INACTIVE);
    graphics_ready = 1;
    graphics_ops.clear_rows(0, app_hooks.screen_config.height - 1, &blue);
    const uint32_t now = screen_pixel(10, 10);
    send(WM_ACTIVATE, WA_ACTIVE);
    EXPECT_EQ(restore_screen_after_activation(), 1);
    EXPECT_EQ(screen_pixel(10, 10), now);  // nothing written back
}

TEST_F(MainWindow, RestoreWaitsWhileQuittingOrNotRunning) {
    send(WM_ACTIVATE, WA_INACTIVE);
    send(WM_ACTIVATE, WA_ACTIVE);
    quit_flag = 1;
    EXPECT_EQ(restore_screen_after_activation(), 0);
    quit_flag = 0;
    running_flag = 0;
    EXPECT_EQ(restore_screen_after_activation(), 0);
    running_flag = 1;
    EXPECT_EQ(restore_screen_after_activation(), 1);
}

// The close request takes the front end back a screen (here there is no
// front end, so nothing happens); a signal leaves the game.
TEST_F(MainWindow, CloseRequestStaysSignalLeaves) {
    send(WM_CLOSE, 0);
    EXPECT_EQ(quit_flag, 0);
    send(WM_ENDSESSION, 1);
    EXPECT_EQ(quit_flag, 1);
}
