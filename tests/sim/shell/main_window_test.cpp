// vortak's main window on the platform double with the software renderer on
// the display double: deactivation and menu loops nest, Escape ends a
// suspension, and the screen seen before deactivation comes back afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

// Top-most is the suspended full screen's alone: switching away from the
// game never puts it over other programs.
TEST_F(MainWindow, OnlyASuspendedFullScreenIsTopMost) {
    const auto topmost_lines = [] {
        std::vector<std::string> lines;
        for (const std::string& line : double_log())
            if (line.rfind("set_topmost", 0) == 0) lines.push_back(line);
        return lines;
    };
    for (const int32_t flags : {0x1, 0x3}) {
        app_hooks.screen_config.screen_flags = flags;
        double_clear_log();
        send(WM_ACTIVATE, WA_INACTIVE);
        send(WM_ACTIVATE, WA_ACTIVE);
        EXPECT_TRUE(topmost_lines().empty()) << "deactivation, flags " << flags;
        send(WM_ENTERMENULOOP, 0);
        send(WM_EXITMENULOOP, 0);
        const std::string title = app_hooks.app_name;
        const std::vector<std::string> expected =
            flags == 0x3 ? std::vector<std::string>{"set_topmost " + title + " 1", "set_topmost " + title + " 0"}
                         : std::vector<std::string>{};
        EXPECT_EQ(topmost_lines(), expected) << "menu loop, flags " << flags;
    }
    app_hooks.screen_config.screen_flags = 0x1;
}

// The window's limits, the full screen's position clamp and the hidden
// pointer, as the window procedure answers the platform.
TEST_F(MainWindow, SizeLimitsPositionClampAndPointer) {
    const PlatMinMaxInfo windowed = double_min_max(main_window.window);
    EXPECT_EQ(windowed.min_width, 10);
    EXPECT_EQ(windowed.min_height, 10);
    EXPECT_EQ(windowed.max_width, 1920);
    EXPECT_EQ(windowed.max_height, 1080);

    double_move_window(main_window.window, 100, 50, 800, 600);
    EXPECT_EQ(plat_client_rect(main_window.window).left, 100) << "a window moves freely";

    app_hooks.screen_config.screen_flags = 0x3;
    PlatMinMaxInfo full = {};
    plat_send_message(main_window.window, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&full));
    EXPECT_EQ(full.max_width, 2120);
    EXPECT_EQ(full.max_height, 1280);
    double_move_window(main_window.window, 100, 50, 800, 600);
    const PlatRect in_play = plat_client_rect(main_window.window);
    EXPECT_EQ(in_play.left, 0);
    EXPECT_EQ(in_play.top, 0);
    EXPECT_EQ(in_play.right, 1920);
    EXPECT_EQ(in_play.bottom, 1080);
    send(WM_ACTIVATE, WA_INACTIVE);
    double_move_window(main_window.window, 100, 50, 800, 600);
    EXPECT_EQ(plat_client_rect(main_window.window).left, 100) << "an inactive full screen may move";

    double_pointer_enter(main_window.window);
    EXPECT_TRUE(double_cursor_shown()) << "the pointer shows while the game is out of play";
    send(WM_ACTIVATE, WA_ACTIVE);
    plat_show_cursor(true);  // as another program may leave it
    double_pointer_enter(main_window.window);
    EXPECT_FALSE(double_cursor_shown()) << "no pointer over the client area in play";
    app_hooks.screen_config.screen_flags = 0x1;
}
