// The graphics system with the null driver and with a recording driver that
// stands in for the program's driver (screen type 11).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/scene/graphics_setup.h"

namespace {

// Copied during static initialisation, before any test runs. SetUp assigns it back, so a test
// starts from the same state whatever an earlier one left behind.
const GraphicsState fresh_state = graphics_state;

// What the recording driver was asked, as "name args".
std::vector<std::string> calls;
// The value -1 matches no width, so nothing is refused by default. A test sets it to the width
// that test_setup must reject, which can be the new mode, the mode to fall back to, or the first
// set-up.
int refused_width = -1;  // set-up of this width fails
int tidyups = 0;
int32_t recorded_render_flags = 0;

// Tests compare the whole list, so a missing, extra or reordered driver call fails them, not just
// a wrong argument.
void record(const std::string& call) { calls.push_back(call); }
std::string str(long v) { return std::to_string(v); }

int rec_set_render_state(int state, int value) {
    record("set_render_state " + str(state) + " " + str(value));
    return 0;
}
int rec_flip_frame() {
    record("flip_frame");
    return 0;
}
// The arguments run left, right, top, bottom here, while rec_set_3d_window takes left, top, right,
// bottom. The log keeps each operation's own order, so the expected strings differ in the same
// way.
void rec_set_driver_clip_window(int l, int r, int t, int b) {
    record("clip " + str(l) + " " + str(r) + " " + str(t) + " " + str(b));
}
// Changes just the given bits and returns 1 if at least one of them was set before. The result is
// read before the update, since afterwards it would describe the new state.
int rec_change_render_flags(int32_t bits, int on) {
    record("change_render_flags " + str(bits) + " " + str(on));
    const int was = (graphics_state.driver_kept->render_flags & bits) != 0;
    if (on)
        graphics_state.driver_kept->render_flags |= bits;
    else
        graphics_state.driver_kept->render_flags &= ~bits;
    return was;
}
// Replaces the whole flag word and returns the old one. Storing it in driver_kept matters to the
// tests that enter 3D twice and expect no second push.
int32_t rec_set_render_flags(int32_t flags) {
    record("set_render_flags " + str(flags));
    const int32_t previous = graphics_state.driver_kept->render_flags;
    graphics_state.driver_kept->render_flags = flags;
    recorded_render_flags = flags;
    return previous;
}
// Keeps the modes as well as logging them, so that driver_kept shows what the driver last
// received.
void rec_set_texture_modes(int filter, int mipmap) {
    record("set_texture_modes " + str(filter) + " " + str(mipmap));
    graphics_state.driver_kept->filter_mode = filter;
    graphics_state.driver_kept->mipmap_mode = mipmap;
}
void rec_set_3d_window(int l, int t, int r, int b, int32_t near, int32_t far) {
    record("set_3d_window " + str(l) + " " + str(t) + " " + str(r) + " " + str(b) + " " + str(near) +
           " " + str(far));
}
// An arbitrary figure that can't be mistaken for the -1 reported while the texture memory
// capability is off.
int64_t rec_get_texture_memory() { return 12345; }

GraphicsDriver test_driver;

// Plays the part of a driver's set-up: it logs the mode, publishes the configuration and the
// driver's abilities in graphics_state, and puts the recording operations into the table. It
// returns 1 on success and 0 for refused_width.
int test_setup(ScreenConfig* config) {
    record("setup " + str(config->width) + "x" + str(config->height));
    // Zero stands for "no choice made" and takes the driver's full set, so a config from config_of
    // ends up with 0x84F1. This must come before the copy below, or graphics_state.config would
    // keep the zero.
    if (config->render_flags == 0) config->render_flags = test_driver.render_flags;
    graphics_state.config = *config;
    graphics_state.capability_flags = test_driver.capability_flags;
    graphics_state.supported_render_flags = test_driver.render_flags;
    graphics_state.texture_mode_mask = test_driver.texture_mode_mask;
    // Filter 1 and mipmap 4 equal the values in config_of, so the first 3D scene has no texture
    // modes to push. The render flags start at 0, which differs from the wanted set, so that scene
    // does push flags.
    graphics_state.driver_kept->filter_mode = 1;
    graphics_state.driver_kept->mipmap_mode = 4;
    graphics_state.driver_kept->render_flags = 0;
    // These entries alone are replaced. The rest of the table keeps what install_null_driver put
    // there in SetUp, so calls to other operations leave no trace in the log.
    graphics_ops.set_render_state = rec_set_render_state;
    graphics_ops.flip_frame = rec_flip_frame;
    graphics_ops.set_driver_clip_window = rec_set_driver_clip_window;
    graphics_ops.change_render_flags = rec_change_render_flags;
    graphics_ops.set_render_flags = rec_set_render_flags;
    graphics_ops.set_texture_modes = rec_set_texture_modes;
    graphics_ops.set_3d_window = rec_set_3d_window;
    graphics_ops.get_texture_memory = rec_get_texture_memory;
    // Refused after installing its operations, as a display that rejects the
    // mode late in set-up does.
    return config->width == refused_width ? 0 : 1;
}

void test_tidyup() {
    record("tidyup");
    ++tidyups;
}

// Changes the mode with a way back: it saves the present configuration, closes it, tries the new
// one and, if that is refused, sets the saved one up again. The result is 1 when either mode
// works, so callers must read requested_config_ok to learn which. It is 0 only when both are
// refused.
int test_config(ScreenConfig* config) {
    ScreenConfig saved;
    // Must be read before test_setup runs, because that overwrites graphics_state.config even when
    // it then refuses the mode.
    get_graphics_config(&saved);
    test_tidyup();
    if (test_setup(config)) {
        graphics_state.requested_config_ok = 1;
        return 1;
    }
    if (test_setup(&saved)) {
        graphics_state.requested_config_ok = 0;
        return 1;
    }
    return 0;
}

// Takes the driver out of the list. TearDown looks at that list to decide whether there is still
// something to tidy up.
void test_unregister() {
    record("unregister");
    unregister_graphics_driver(&test_driver);
}

// Builds a 16-bit configuration. Fields not set here are zero, including render_flags, which
// test_setup then fills from the driver. Filter and mipmap match the modes test_setup puts in
// driver_kept.
ScreenConfig config_of(int32_t type, int32_t width, int32_t height) {
    ScreenConfig c{};
    c.screen_type = type;
    c.width = width;
    c.height = height;
    c.depth = 16;
    c.filter_mode = 1;
    c.mipmap_mode = 4;
    return c;
}

// Gives a test the initial state, the null driver's operations and an empty log, and closes
// whatever the test left open. No driver is set up yet: tests that need one call set_up_640x480 or
// setup_graphics themselves.
class GraphicsSystem : public testing::Test {
protected:
    void SetUp() override {
        graphics_state = fresh_state;
        install_null_driver();
        calls.clear();
        refused_width = -1;
        tidyups = 0;
    }
    void TearDown() override {
        // A test that has called tidyup_graphics itself leaves the list null, and the check then
        // avoids a second tidy-up.
        if (graphics_driver_list != nullptr) tidyup_graphics();
    }
    // Brings up the recording driver in 2D with the clip window at 0..639 by 0..479. The log is
    // cleared at the end so that tests list only the calls they cause. A failed ASSERT returns
    // from this helper but not from the calling test.
    void set_up_640x480() {
        ScreenConfig c = config_of(SCREEN_TYPE_SOFTWARE, 640, 480);
        ASSERT_EQ(setup_graphics(&c), 1);
        calls.clear();
    }
};

}  // namespace

// The program's driver, as init_graphics_drivers registers it.
void register_program_drivers() {
    // This function stands outside the unnamed namespace, so the graphics library can link to it.
    // The one driver object is reused from test to test, and resetting it clears whatever an
    // earlier registration left in it.
    test_driver = GraphicsDriver{};
    test_driver.screen_type = SCREEN_TYPE_SOFTWARE;
    test_driver.name = "test driver";
    test_driver.capability_flags = 0x1;
    // The tests depend on single bits of this value: 0x20 and 0x80 are included, 0x100 is not. The
    // wanted flags 0xccff cut down to it give 0x84F1 again.
    test_driver.render_flags = 0x84F1;
    test_driver.texture_mode_mask = 7;
    std::strcpy(test_driver.description, "recording");
    test_driver.setup = test_setup;
    test_driver.config = test_config;
    test_driver.tidyup = test_tidyup;
    test_driver.unregister = test_unregister;
    register_graphics_driver(&test_driver);
}

// Calls the null driver's operations one by one with harmless arguments and checks what they
// return. Most give 0, but restore_surfaces, upload_texture and set_texture give 1, so callers see
// success without a display.
TEST_F(GraphicsSystem, NullDriverOperationsAreSafeAndGiveTheirResults) {
    sSurface surface{};
    sSurfaceLock lock{};
    sPalette palette{};
    GfxRect rect{0, 0, 4, 4};
    GfxPoint points[3] = {{0, 0}, {4, 0}, {0, 4}};
    sColour colour{1, 2, 3, 255};
    const sColour* colours[3] = {&colour, &colour, &colour};
    DriverVertex vertices[4]{};
    GraphicsOperations& g = graphics_ops;

    // The operations have different signatures, so each is wrapped in a call that returns long.
    // Operations without a result return a constant 0, and for them the test only shows that the
    // call comes back.
    struct Case {
        const char* name;
        std::function<long()> call;
        long expected;
    };
    const std::vector<Case> cases = {
        {"set_render_state", [&] { return long{g.set_render_state(1, 2)}; }, 0},
        {"wait_vertical_blank", [&] { g.wait_vertical_blank(); return 0L; }, 0},
        {"flip_frame", [&] { return long{g.flip_frame()}; }, 0},
        {"set_driver_clip_window", [&] { g.set_driver_clip_window(0, 1, 0, 1); return 0L; }, 0},
        {"restore_surfaces", [&] { return long{g.restore_surfaces()}; }, 1},
        {"set_display_suspended", [&] { g.set_display_suspended(1); return 0L; }, 0},
        {"set_front_buffer_mode", [&] { return long{g.set_front_buffer_mode(1)}; }, 0},
        {"create_surface_store", [&] { return long{g.create_surface_store(&surface)}; }, 0},
        {"destroy_surface_store", [&] { g.destroy_surface_store(&surface); return 0L; }, 0},
        {"clear_surface_rows", [&] { g.clear_surface_rows(&surface, 0, 0, 3, &colour); return 0L; }, 0},
        {"fill_surface_rect", [&] { g.fill_surface_rect(&surface, 0, &rect, &colour); return 0L; }, 0},
        {"blit_prim", [&] { g.blit_prim(&surface, 0, &rect, &surface, 0, 1, 1, 1); return 0L; }, 0},
        {"blit_alpha_prim", [&] { g.blit_alpha_prim(&surface, 0, &rect, &surface, 0, 1, 1, 128); return 0L; }, 0},
        {"stretch_blit_prim", [&] { g.stretch_blit_prim(&surface, 0, &rect, &surface, 0, &rect); return 0L; }, 0},
        {"blit_fx_prim", [&] { g.blit_fx_prim(&surface, 0, &rect, &surface, 0, 1, 1, 0); return 0L; }, 0},
        {"lock_surface_store", [&] { return long{g.lock_surface_store(&surface, &lock)}; }, 0},
        {"unlock_surface_store", [&] { g.unlock_surface_store(&lock); return 0L; }, 0},
        {"create_palette_store", [&] { return long{g.create_palette_store(&palette)}; }, 0},
        {"destroy_palette_store", [&] { g.destroy_palette_store(&palette); return 0L; }, 0},
        {"update_palette_store", [&] { g.update_palette_store(&palette, 0, 256); return 0L; }, 0},
        {"upload_texture", [&] { return long{g.upload_texture(&surface)}; }, 1},
        {"evict_texture", [&] { g.evict_texture(&surface); return 0L; }, 0},
        {"set_texture", [&] { return long{g.set_texture(&surface, 0)}; }, 1},
        {"update_texture_palette", [&] { g.update_texture_palette(&surface, 0, 1); return 0L; }, 0},
        {"get_texture_memory", [&] { return long{g.get_texture_memory()}; }, 0},
        {"set_render_target", [&] { return g.set_render_target(&surface) == nullptr ? 0L : 1L; }, 0},
        {"clear_rows", [&] { g.clear_rows(0, 479, &colour); return 0L; }, 0},
        {"put_pixel", [&] { g.put_pixel(1, 1, &colour); return 0L; }, 0},
        {"put_pixels", [&] { g.put_pixels(3, points, colours); return 0L; }, 0},
        {"put_hline", [&] { g.put_hline(0, 5, 1, &colour); return 0L; }, 0},
        {"put_pattern_hline", [&] { g.put_pattern_hline(0, 1, 16, 0xAAAA, &colour); return 0L; }, 0},
        {"put_line", [&] { g.put_line(0, 0, 5, 5, &colour); return 0L; }, 0},
        {"put_rect", [&] { g.put_rect(0, 0, 5, 5, &colour); return 0L; }, 0},
        {"put_polygon", [&] { g.put_polygon(3, points, &colour); return 0L; }, 0},
        {"change_render_flags", [&] { return long{g.change_render_flags(0x20, 1)}; }, 0},
        {"set_render_flags", [&] { return long{g.set_render_flags(0xFF)}; }, 0},
        {"set_texture_modes", [&] { g.set_texture_modes(2, 4); return 0L; }, 0},
        {"set_3d_window", [&] { g.set_3d_window(0, 0, 2559, 1919, 500, 1024000); return 0L; }, 0},
        {"clear_viewport", [&] { g.clear_viewport(1, &colour); return 0L; }, 0},
        {"draw_3d_points", [&] { g.draw_3d_points(4, vertices); return 0L; }, 0},
        {"draw_3d_line", [&] { g.draw_3d_line(&vertices[0], &vertices[1]); return 0L; }, 0},
        {"draw_3d_lines", [&] { g.draw_3d_lines(2, vertices); return 0L; }, 0},
        {"draw_3d_polygon", [&] { return long{g.draw_3d_polygon(4, vertices)}; }, 0},
        {"set_translucency", [&] { g.set_translucency(); return 0L; }, 0},
    };
    // The two size checks guard the list. The first fails if the operation count changes without a
    // matching case, the second if the table gains a member that the count leaves out or holds
    // something other than plain pointers.
    ASSERT_EQ(cases.size(), size_t{GRAPHICS_OPERATION_COUNT});
    ASSERT_EQ(sizeof(GraphicsOperations), GRAPHICS_OPERATION_COUNT * sizeof(void*));
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
    // The framework's plain calls go through the same table.
    EXPECT_EQ(restore_surfaces(), 1);
}

TEST_F(GraphicsSystem, NullDrawLinesCallsTheLineOperationForEachPair) {
    // The lambda below must convert to a plain function pointer and so can't capture. A static
    // vector is reachable without a capture, but it outlives the test body and has to be cleared
    // first.
    static std::vector<std::pair<int32_t, int32_t>> lines;
    lines.clear();
    // Replacing the single-line entry shows that draw_3d_lines reaches it through the table. The x
    // values serve as labels for the vertices. The next SetUp installs the null operations again.
    graphics_ops.draw_3d_line = [](const DriverVertex* a, const DriverVertex* b) { lines.emplace_back(a->x, b->x); };
    DriverVertex v[5]{};
    for (int i = 0; i < 5; ++i) v[i].x = i;
    // The count is of vertices: four make two lines, a fifth on its own none.
    graphics_ops.draw_3d_lines(4, v);
    EXPECT_EQ(lines, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {2, 3}}));
    lines.clear();
    graphics_ops.draw_3d_lines(5, v);
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(GraphicsSystem, SetUpReachesTheDriverAndStartsIn2D) {
    // The requested flags 0xFFFF go beyond what the driver supports. The allowed set checked below
    // is the common part, 0xFFFF & 0x84F1 = 0x84F1.
    ScreenConfig c = config_of(SCREEN_TYPE_SOFTWARE, 800, 600);
    c.render_flags = 0xFFFF;
    ASSERT_EQ(setup_graphics(&c), 1);
    EXPECT_EQ(graphics_ready, 1);
    EXPECT_EQ(graphics_state.driver, &test_driver);
    EXPECT_EQ(graphics_state.scene_type, SCENE_2D);
    EXPECT_EQ(graphics_state.allowed_render_flags, 0x84F1);
    EXPECT_EQ(graphics_state.wanted_render_flags, DEFAULT_WANTED_RENDER_FLAGS);
    // The order is driver first, then the 2D clip window, the 3D window and the start of a 2D
    // scene. Clip edges are inclusive, so a width of 800 ends at 799. The 3D window counts four
    // units to a pixel: 4 * 799 + 3 = 3199 and 4 * 599 + 3 = 2399. In these logs render state 1
    // takes 1 on entering 2D, 2 on entering 3D and 3 on leaving either.
    EXPECT_EQ(calls, (std::vector<std::string>{"setup 800x600", "clip 0 799 0 599",
                                               "set_3d_window 0 0 3199 2399 500 1024000", "set_render_state 1 1"}));

    ScreenConfig reported;
    get_graphics_config(&reported);
    EXPECT_EQ(reported.width, 800);
    // Masked, so that other screen flags may be set without failing the test.
    EXPECT_EQ(reported.screen_flags & SCREEN_FLAG_VALID, SCREEN_FLAG_VALID);
    EXPECT_STREQ(reported.description, "recording");
}

TEST_F(GraphicsSystem, FailedSetUpLeavesTheNullDriver) {
    // test_setup refuses only after it has put its operations into the table, so a failed set-up
    // has to put the null ones back. Otherwise show_frame below would record a flip_frame.
    refused_width = 640;
    ScreenConfig c = config_of(SCREEN_TYPE_SOFTWARE, 640, 480);
    EXPECT_EQ(setup_graphics(&c), 0);
    EXPECT_EQ(graphics_ready, 0);
    EXPECT_EQ(graphics_state.driver, nullptr);
    show_frame();  // the null driver is back: nothing recorded
    EXPECT_EQ(calls, std::vector<std::string>{"setup 640x480"});
}

TEST_F(GraphicsSystem, KnownScreenTypeWithoutDriverFails) {
    // Type 3 is a recognised type with no registered driver. That is an ordinary failure with
    // result 0, unlike the unknown types of the next test, which end the program.
    ScreenConfig c = config_of(3, 640, 480);
    EXPECT_EQ(setup_graphics(&c), 0);
    EXPECT_EQ(graphics_ready, 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(GraphicsSystem, UnknownScreenTypesAreFatal) {
    // EXPECT_EXIT runs its block in a child process, so the changes made there to graphics_state
    // don't reach this process. It checks both the exit code 1 and the message.
    EXPECT_EXIT(
        {
            ScreenConfig c = config_of(7, 640, 480);
            setup_graphics(&c);
        },
        testing::ExitedWithCode(1), "Unknown graphics screen type for setup");
    // The set-up is valid and the type is altered afterwards, because an unknown type would
    // already stop setup_graphics and tidyup_graphics would not be reached.
    EXPECT_EXIT(
        {
            ScreenConfig c = config_of(SCREEN_TYPE_SOFTWARE, 640, 480);
            setup_graphics(&c);
            graphics_state.config.screen_type = 12;
            tidyup_graphics();
        },
        testing::ExitedWithCode(1), "Unknown graphics screen type for tidyup");
    EXPECT_EXIT(
        {
            graphics_state.config.screen_type = 9;
            ScreenConfig c = config_of(9, 640, 480);
            config_graphics(&c);
        },
        testing::ExitedWithCode(1), "Unknown graphics screen type for config");
}

TEST_F(GraphicsSystem, ModeChangeFallsBackToTheModeInForce) {
    set_up_640x480();
    refused_width = 1024;
    ScreenConfig wanted = config_of(SCREEN_TYPE_SOFTWARE, 1024, 768);
    // The result is 1 although the wanted mode was refused, because the old one is running again.
    // requested_config_ok is what tells the two outcomes apart.
    EXPECT_EQ(config_graphics(&wanted), 1);
    EXPECT_EQ(graphics_ready, 1);
    EXPECT_EQ(graphics_state.requested_config_ok, 0);
    EXPECT_EQ(graphics_state.config.width, 640);
    EXPECT_EQ(graphics_state.scene_type, SCENE_NONE);
    // The 2D scene is ended before the driver closes, then the new mode is tried and the old one
    // restored. No window calls follow the fallback, and the scene stays SCENE_NONE until a draw
    // mode is set.
    EXPECT_EQ(calls, (std::vector<std::string>{"set_render_state 1 3", "tidyup", "setup 1024x768", "setup 640x480"}));

    calls.clear();
    ScreenConfig possible = config_of(SCREEN_TYPE_SOFTWARE, 800, 600);
    EXPECT_EQ(config_graphics(&possible), 1);
    EXPECT_EQ(graphics_state.requested_config_ok, 1);
    EXPECT_EQ(graphics_state.clip_right, 799);
    // No scene was open this time, so no end-of-scene call comes first. A successful change sends
    // both windows for the new size, but unlike setup_graphics it doesn't start a 2D scene.
    EXPECT_EQ(calls, (std::vector<std::string>{"tidyup", "setup 800x600", "clip 0 799 0 599",
                                               "set_3d_window 0 0 3199 2399 500 1024000"}));
}

TEST_F(GraphicsSystem, ChangeToATypeWithoutDriverSetsThePreviousModeUpAgain) {
    set_up_640x480();
    // The new type has no driver, so the framework must recover by itself. The log shows this:
    // "setup 800x600" is absent, as test_config would have recorded it.
    ScreenConfig other = config_of(3, 800, 600);
    EXPECT_EQ(config_graphics(&other), 1);
    EXPECT_EQ(graphics_state.requested_config_ok, 0);
    EXPECT_EQ(graphics_state.config.screen_type, SCREEN_TYPE_SOFTWARE);
    EXPECT_EQ(graphics_state.driver, &test_driver);
    EXPECT_EQ(calls, (std::vector<std::string>{"set_render_state 1 3", "tidyup", "setup 640x480"}));
}

TEST_F(GraphicsSystem, ModeChangeThatCannotRecoverLeavesTheNullDriver) {
    set_up_640x480();
    // Set only after 640x480 is up. Type 3 has no driver and the way back is refused as well,
    // which is the one route here to a result of 0.
    refused_width = 640;  // neither the new nor the old mode works
    ScreenConfig other = config_of(3, 800, 600);
    EXPECT_EQ(config_graphics(&other), 0);
    EXPECT_EQ(graphics_ready, 0);
    EXPECT_EQ(graphics_state.driver, nullptr);
    calls.clear();
    // A frame shown after the loss must reach the null flip_frame, so the log stays empty.
    show_frame();
    EXPECT_TRUE(calls.empty());
}

TEST_F(GraphicsSystem, TidyUpReleasesTheDriver) {
    set_up_640x480();
    tidyup_graphics();
    EXPECT_EQ(graphics_ready, 0);
    EXPECT_EQ(graphics_driver_list, nullptr);
    EXPECT_EQ(graphics_state.driver, nullptr);
    // The driver closes its display before it leaves the list. The open 2D scene gets no end call
    // of its own here, unlike in a mode change.
    EXPECT_EQ(calls, (std::vector<std::string>{"tidyup", "unregister"}));
    calls.clear();
    show_frame();
    EXPECT_TRUE(calls.empty());
}

// Each edge is limited to the screen by itself, and the edges aren't put in order. In the last
// case left 700 becomes 639 and right -3 becomes 0, so the window is stored with left beyond
// right.
TEST_F(GraphicsSystem, ClipWindowIsClampedToTheScreen) {
    set_up_640x480();
    struct Case {
        int left, right, top, bottom;
        int want_left, want_right, want_top, want_bottom;
    };
    const Case cases[] = {
        {-5, 10000, -1, 10000, 0, 639, 0, 479},
        {4, 635, 4, 475, 4, 635, 4, 475},
        {700, -3, 500, -9, 639, 0, 479, 0},
    };
    for (const Case& c : cases) {
        set_clip_window(c.left, c.right, c.top, c.bottom);
        EXPECT_EQ(graphics_state.clip_left, c.want_left);
        EXPECT_EQ(graphics_state.clip_right, c.want_right);
        EXPECT_EQ(graphics_state.clip_top, c.want_top);
        EXPECT_EQ(graphics_state.clip_bottom, c.want_bottom);
        // set_clip_window moves the 3D window too. For a right edge of 635 it ends at 4 * 635 + 3
        // = 2543.
        EXPECT_EQ(view_projection.right, 4 * c.want_right + 3);
    }
    // Puts both windows back to the full screen, so that the checks after the 2D-only call have
    // known 3D values to compare with.
    set_clip_window(0, 639, 0, 479);
    set_clip_window_2d(10, 20, 30, 40);
    EXPECT_EQ(graphics_state.clip_left, 10);
    EXPECT_EQ(view_projection.left, 0);  // the 3D window stays
    EXPECT_EQ(view_projection.right, 4 * 639 + 3);
    EXPECT_EQ(calls.back(), "clip 10 20 30 40");
}

TEST_F(GraphicsSystem, ShowFrameEndsIn2DWithOneMoreFrame) {
    set_up_640x480();
    // Starts from 3D, so the test shows that show_frame closes that scene before the flip and
    // always reopens in 2D, not in the former mode.
    set_draw_mode(SCENE_3D);
    const uint32_t frames = graphics_state.frame_counter;
    calls.clear();
    show_frame();
    EXPECT_EQ(graphics_state.frame_counter, frames + 1);
    EXPECT_EQ(graphics_state.scene_type, SCENE_2D);
    EXPECT_EQ(calls, (std::vector<std::string>{"set_render_state 1 3", "flip_frame", "set_render_state 1 1"}));
}

TEST_F(GraphicsSystem, Entering3DPushesPendingFlagsAndModes) {
    set_up_640x480();
    // set_draw_mode returns the mode that was in force before the call, here the same one.
    EXPECT_EQ(set_draw_mode(SCENE_2D), SCENE_2D);  // unchanged: no driver call
    EXPECT_TRUE(calls.empty());

    EXPECT_EQ(set_draw_mode(SCENE_3D), SCENE_2D);
    // test_setup left the driver's flags at 0, so the wanted and allowed flags are pushed: 0xccff
    // & 0x84F1 = 0x84F1, logged in decimal. Texture modes already agree and aren't sent.
    EXPECT_EQ(calls, (std::vector<std::string>{"set_render_state 1 3", "set_render_state 1 2",
                                               "set_render_flags " + str(0xccff & 0x84F1)}));
    // Same flags and modes: nothing more to push.
    set_draw_mode(SCENE_NONE);
    calls.clear();
    set_draw_mode(SCENE_3D);
    EXPECT_EQ(calls, std::vector<std::string>{"set_render_state 1 2"});

    // A texture mode chosen outside 3D reaches the driver on the next 3D scene.
    set_draw_mode(SCENE_2D);
    // Filter 32 becomes mode 2. Mipmap 8 lies outside the mask 7 and falls back to the driver's 4.
    // The changed filter is enough to make the next 3D scene send both.
    select_texture_modes(32, 8);
    calls.clear();
    set_draw_mode(SCENE_3D);
    EXPECT_EQ(calls.back(), "set_texture_modes 2 4");
}

TEST_F(GraphicsSystem, RenderFlagReachesTheDriverOnlyWhenItChangesSomething) {
    set_up_640x480();
    set_draw_mode(SCENE_3D);  // driver flags now wanted AND allowed
    calls.clear();
    // The rows run in order on the same state, so each starts from the flags the row before left.
    // Moving one changes the expected results of those after it.
    struct Case {
        int32_t bits;
        int on;
        int was_set;
        bool driver_called;
    };
    const Case cases[] = {
        {0x20, 1, 1, false},   // already wanted and set
        {0x20, 0, 1, true},    // cleared
        {0x20, 0, 0, false},   // already clear
        {0x100, 1, 0, false},  // not allowed by the driver: nothing to change
        {0x80, 1, 1, false},
        {0x20, 1, 0, true},    // wanted again
    };
    for (const Case& c : cases) {
        calls.clear();
        EXPECT_EQ(set_render_flag(c.bits, c.on), c.was_set) << c.bits;
        EXPECT_EQ(!calls.empty(), c.driver_called) << c.bits;
    }
}

TEST_F(GraphicsSystem, ConfigRenderFlagsNarrowTheAllowedFlags) {
    set_up_640x480();
    set_draw_mode(SCENE_3D);
    calls.clear();
    // The result is the former allowed set. In 3D the change goes to the driver at once, as 0xccff
    // & 0x0021 = 0x21, which is 33 in the log.
    EXPECT_EQ(set_config_render_flags(0x0021), 0x84F1);
    EXPECT_EQ(graphics_state.allowed_render_flags, 0x0021);
    EXPECT_EQ(calls, std::vector<std::string>{"set_render_flags 33"});
}

TEST_F(GraphicsSystem, TextureModesFollowTheDriverMask) {
    set_up_640x480();
    struct Case {
        int32_t mask;
        int filter, mipmap;
        int want_filter, want_mipmap;
    };
    // The filter ends as 1 or 2, whichever the mask permits: mask 1 turns a request for 32 into 1,
    // and mask 2 turns a request for 1 into 2. The driver's mipmap mode stays 4 throughout, since
    // nothing is pushed outside 3D.
    const Case cases[] = {
        {7, 32, 4, 2, 4}, {7, 16, 2, 1, 2}, {1, 32, 4, 1, 4},
        {2, 1, 4, 2, 4},  {7, 0, 16, 2, 4},  // mip mode outside the mask: the driver's
    };
    for (const Case& c : cases) {
        graphics_state.texture_mode_mask = c.mask;
        EXPECT_EQ(select_texture_modes(c.filter, c.mipmap), 1);
        EXPECT_EQ(graphics_state.config.filter_mode, c.want_filter) << c.mask << " " << c.filter;
        EXPECT_EQ(graphics_state.config.mipmap_mode, c.want_mipmap) << c.mask << " " << c.mipmap;
    }
    EXPECT_TRUE(calls.empty());  // not in 3D
}

TEST_F(GraphicsSystem, DepthRange) {
    set_up_640x480();
    // One below the smallest near distance, so it is raised to 500.
    set_near_clip(499);
    EXPECT_EQ(graphics_state.near_distance, 500);
    set_near_clip(800);
    EXPECT_EQ(graphics_state.near_distance, 800);
    // The far distance already has this value, so the driver isn't called. The near changes above
    // didn't call it either.
    set_far_clip(1024000);
    EXPECT_TRUE(calls.empty());
    set_far_clip(20000);
    EXPECT_EQ(graphics_state.far_distance, 20000);
    // A new far distance resends the whole 3D window. The near value sent is 500 even though
    // near_distance is now 800.
    EXPECT_EQ(calls, std::vector<std::string>{"set_3d_window 0 0 2559 1919 500 20000"});
}

TEST_F(GraphicsSystem, DriverCapabilities) {
    set_up_640x480();
    // Without the capability bit the driver isn't asked and -1 is returned. Once the bit is set,
    // the figure of rec_get_texture_memory comes through.
    EXPECT_EQ(get_free_texture_memory(), -1);
    graphics_state.capability_flags |= GFX_CAP_TEXTURE_MEMORY;
    EXPECT_EQ(get_free_texture_memory(), 12345);

    struct Case {
        int32_t caps;
        int preference;
    };
    // The bits have a rank: 0x80 wins over 0x10000, which wins over 0x8000. With none of them the
    // preference is 2, not the last number.
    const Case cases[] = {{0x80 | 0x10000 | 0x8000, 0}, {0x10000 | 0x8000, 1}, {0x8000, 3}, {0, 2}};
    for (const Case& c : cases) {
        graphics_state.capability_flags = c.caps;
        EXPECT_EQ(texture_format_preference(), c.preference) << c.caps;
    }
    EXPECT_EQ(is_true_colour_display(), 1);
    graphics_state.config.screen_flags |= SCREEN_FLAG_PALETTISED;
    EXPECT_EQ(is_true_colour_display(), 0);
}

TEST_F(GraphicsSystem, ViewSettings) {
    const sColour sky = {200, 100, 50, 255};
    set_view_background(1, &sky);
    // A null colour changes the mode and keeps the colour given before. sColour starts with blue,
    // so sky has blue 200 and red 50.
    set_view_background(0, nullptr);
    EXPECT_EQ(graphics_state.view_background_mode, 0);
    EXPECT_EQ(graphics_state.background_colour.blue, 200);

    // The stored values keep bits 8 and 9 of the arguments: 0x1FF gives 0x100, 0x2FF gives 0x200
    // and 0xFFF gives 0x300.
    EXPECT_EQ(set_element_shading(0, 0x1FF, 0x2FF, 0xFFF), 1);
    EXPECT_EQ(graphics_state.shading_shape, 0x100);
    EXPECT_EQ(graphics_state.shading_other, 0x200);
    EXPECT_EQ(graphics_state.shading_flagged, 0x300);

    set_material_colour(&sky);
    // The material colour is stored as fractions of 255 with red first, the reverse of the order
    // in sColour. Index 0 is therefore 50 / 255 and index 2 is 200 / 255.
    EXPECT_FLOAT_EQ(graphics_state.material_colour[0], 50 / 255.0f);
    EXPECT_FLOAT_EQ(graphics_state.material_colour[2], 200 / 255.0f);
}
