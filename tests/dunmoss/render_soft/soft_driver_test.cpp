// The software renderer's driver on the SDL display, headless: set-up and
// its normalised configuration, the surface strategies and their fall-backs,
// the display's pixel format check, presentation in both layouts, mode
// changes, lost surfaces, suspension and front-buffer mode; the operation
// table of every registered driver.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/image/image.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "dunmoss/render_soft/soft_local.h"
#include "dunmoss/scene/graphics_setup.h"
#include "platform/display.h"
#include "platform/window.h"
#include "support/graphics.h"
#include "support/files.h"
#include "support/soft_screen.h"
#include "tools/imagekit/pcx_write.h"
#include "tools/imagekit/sur_write.h"

// The renderer under test is the program's driver.
void register_program_drivers() { soft_register_driver(); }

namespace {

// Used both for the window SetUp opens and as the default mode, so a picture in the default mode
// is W * H = 3072 pixels.
constexpr int W = 64, H = 48;

// The fields after the size are depth 16, the screen flags and the render flags. Render flags of 0
// make set-up put in the driver's own set, 0x84F1.
ScreenConfig config_of(int32_t flags, int width = W, int height = H) {
    return {SCREEN_TYPE_SOFTWARE, width, height, 16, flags, 0, 0, 0, ""};
}

// Every test starts with its own window, the 5-6-5 layout and no graphics set up. The display's
// layout, reported format and refused surface kinds are set through free functions and outlast a
// test, so SetUp and TearDown put them back. A test may therefore return early from a failed
// ASSERT without spoiling the next.
class SoftDriver : public ::testing::Test {
protected:
    // Runs once, before the first SetUp opens a window.
    static void SetUpTestSuite() { soft_screen::go_headless(); }
    void SetUp() override {
        window = soft_screen::open_window("driver", W, H);
        // A failure here skips the test body, but TearDown still runs, then with a null window.
        ASSERT_NE(window, nullptr);
        plat_display_set_layout(PlatPixelLayout::rgb565);
    }
    void TearDown() override {
        // Several tests have already tidied up when this runs, so a second tidy-up in a row has to
        // be harmless. It comes before the window is destroyed because the display was opened on
        // that window.
        tidyup_graphics();
        // The format test ends on a format the driver refuses. Unless it is withdrawn here, set-up
        // in the following tests would fail.
        plat_display_report_format(nullptr);
        for (PlatSurfaceKind kind : {PlatSurfaceKind::primary, PlatSurfaceKind::primary_flipping,
                                     PlatSurfaceKind::system_memory, PlatSurfaceKind::video_memory})
            plat_display_refuse_surfaces(kind, false);
        plat_destroy_window(window);
    }
    // Returns a copy of the 16-bit pixels of the visible picture. The size is dropped, so a wrong
    // one shows as a different vector length when whole pictures are compared. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    static std::vector<uint16_t> presented() {
        std::vector<uint16_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(plat_display_read_presented(&pixels, &w, &h));
        return pixels;
    }
    // Fills the render target with one colour through the screen lock's rows.
    static void draw_rows(sColour colour) {
        // A failed ASSERT leaves this function alone, not the test that called it. On success the
        // lock stays held on return: show_frame releases it, or the test does so itself.
        ASSERT_EQ(swr_lock_screen(), 1);
        sSurfaceLock& lock = swr_state.screen_lock;
        // The channels of sColour stand in the order blue, green, red, alpha, so {0, 0, 255, 255}
        // is opaque red and is presented as 0xF800 in 5-6-5.
        std::vector<sColour> row(lock.width, colour);
        for (int y = 0; y < lock.height; ++y) lock.rows.put_rgba_row(&lock, 0, y, lock.width, row.data());
    }
    PlatWindow* window = nullptr;
};

// Operations a driver leaves as the null driver's on purpose, by screen
// type; the reason is written beside the driver's table.
const std::map<int32_t, std::vector<std::string>> INTENDED_NULL_OPERATIONS = {
    {SCREEN_TYPE_SOFTWARE, {"set_3d_window"}},
};

// Every registered driver, set up in each display layout, installs a table
// with no empty operation and no null driver's operation it did not list;
// tidy-up gives the engine the null driver's record again.
TEST_F(SoftDriver, EveryRegisteredDriverInstallsItsWholeTable) {
    init_graphics_drivers();
    ASSERT_NE(graphics_driver_list, nullptr);
    std::vector<int32_t> types;
    // The list is a ring whose head carries no driver, so the walk ends on coming back to the
    // head. The types are copied out first, so that set-up and tidy-up below do not run in the
    // middle of a walk.
    for (ListNode* n = graphics_driver_list->next; n != graphics_driver_list; n = n->next)
        types.push_back(reinterpret_cast<GraphicsDriver*>(n->item)->screen_type);
    ASSERT_FALSE(types.empty());
    for (const int32_t type : types) {
        // A driver without an entry in the map is held to a table with no null operation at all.
        const auto listed = INTENDED_NULL_OPERATIONS.find(type);
        const std::vector<std::string> intended =
            listed == INTENDED_NULL_OPERATIONS.end() ? std::vector<std::string>{} : listed->second;
        for (const PlatPixelLayout layout : {PlatPixelLayout::rgb565, PlatPixelLayout::rgb555}) {
            SCOPED_TRACE(testing::Message() << "screen type " << type << " layout " << static_cast<int>(layout));
            plat_display_set_layout(layout);
            // Built anew on each pass, because set-up writes its normalised values back into the
            // configuration it is given.
            ScreenConfig config = config_of(0);
            config.screen_type = type;
            ASSERT_EQ(setup_graphics(&config), 1);
            // The match is exact in both directions: an unlisted null operation fails, and so does
            // a listed one that the driver has since filled in.
            EXPECT_EQ(test_graphics::operations_left_null(graphics_ops), intended);
            EXPECT_NE(graphics_state.driver_kept->render_target, nullptr);
            tidyup_graphics();
            // After tidy-up all operations count as null again, so the number of names equals the
            // size of the table.
            EXPECT_EQ(test_graphics::operations_left_null(graphics_ops).size(),
                      static_cast<size_t>(GRAPHICS_OPERATION_COUNT));
            EXPECT_EQ(graphics_state.driver_kept->render_target, nullptr);
        }
    }
}

TEST_F(SoftDriver, RegistersOneRecordWithItsSevenModes) {
    init_graphics_drivers();
    ASSERT_NE(graphics_driver_list, nullptr);
    // Asserted, since the first item is dereferenced next.
    ASSERT_EQ(list_count(graphics_driver_list), 1);
    const auto* driver = reinterpret_cast<const GraphicsDriver*>(list_first(graphics_driver_list));
    EXPECT_EQ(driver->screen_type, SCREEN_TYPE_SOFTWARE);
    EXPECT_STREQ(driver->name, "Tirel Software Renderer");
    EXPECT_EQ(driver->capability_flags, 0x1B25448);
    EXPECT_EQ(driver->render_flags, 0x84F1);
    EXPECT_EQ(driver->texture_mode_mask, 7);
    // The order is part of the check: widths fall, and the three modes of width 320 follow by
    // falling height.
    const int expected[][2] = {{1024, 768}, {800, 600}, {640, 480}, {512, 384},
                               {320, 400},  {320, 240}, {320, 200}};
    // Stops the test on any other count, which keeps expected[i] below within its seven rows.
    ASSERT_EQ(list_count(driver->display_modes), 7);
    int i = 0;
    for (ListNode* n = driver->display_modes->next; n != driver->display_modes; n = n->next, ++i) {
        const auto* mode = reinterpret_cast<const DisplayMode*>(n->item);
        EXPECT_EQ(mode->width, expected[i][0]);
        EXPECT_EQ(mode->height, expected[i][1]);
        EXPECT_EQ(mode->depth, 16);
    }
}

TEST_F(SoftDriver, SetUpNormalisesTheConfigurationAndTidyUpUndoesIt) {
    struct Case {
        ScreenConfig given;
        int width, height;
        int32_t flags, render_flags;
    };
    // The first case shows the defaults: size 0 x 0 becomes 640 x 480, depth 8 becomes 16 and
    // render flags 0 become 0x84F1. In the others a given size or render flag set is kept. Screen
    // flag 0x08 is dropped, 0x04 and 0x40 survive, and 0x80 is present in each result that lacks
    // 0x40.
    const Case cases[] = {
        {{SCREEN_TYPE_SOFTWARE, 0, 0, 8, 0, 0, 0, 0, ""}, 640, 480, 0x80, 0x84F1},
        {{SCREEN_TYPE_SOFTWARE, W, H, 16, 0x08, 0x20, 0, 0, ""}, W, H, 0x80, 0x20},
        {{SCREEN_TYPE_SOFTWARE, W, H, 32, 0x40, 0, 0, 0, ""}, W, H, 0x40, 0x84F1},
        {{SCREEN_TYPE_SOFTWARE, W, H, 16, 0x84, 0, 0, 0, ""}, W, H, 0x84, 0x84F1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Set-up changes its argument, so it gets a copy and the case keeps the given values.
        ScreenConfig config = c.given;
        ASSERT_EQ(setup_graphics(&config), 1);
        EXPECT_EQ(config.width, c.width);
        EXPECT_EQ(config.height, c.height);
        EXPECT_EQ(config.depth, 16);
        EXPECT_EQ(config.screen_flags, c.flags);
        EXPECT_EQ(config.render_flags, c.render_flags);
        EXPECT_EQ(graphics_state.config.width, c.width);
        EXPECT_EQ(graphics_state.config.depth, 16);
        // Bit 0 of the capability flags marks a driver that is set up; after tidy-up it must be
        // clear in the driver's record.
        EXPECT_EQ(graphics_state.capability_flags & 1, 1);
        EXPECT_EQ(graphics_state.allowed_render_flags, 0x84F1 & c.render_flags);
        // The engine reads what the driver keeps in the driver's own record.
        ASSERT_EQ(graphics_state.driver_kept, &swr_kept);
        // The mask 0xccff takes nothing away from 0x84F1, so here the kept flags equal the allowed
        // ones: 0x20 in the second case and 0x84F1 in the rest.
        EXPECT_EQ(graphics_state.driver_kept->render_flags, 0xccff & 0x84F1 & c.render_flags);
        EXPECT_EQ(graphics_state.driver_kept->render_target, &swr_display.screen);
        EXPECT_EQ(swr_display.screen.width, c.width);
        // No case carries screen flag 0x2, so set-up stays with the windowed strategy.
        EXPECT_EQ(swr_display.method, SwrPresentation::window_copy);
        tidyup_graphics();
        EXPECT_EQ(swr_driver.capability_flags & 1, 0);
        EXPECT_FALSE(plat_display_is_open());
    }
}

// Which strategy set-up takes, seen through the surfaces it may not have.
TEST_F(SoftDriver, SurfaceStrategiesFallBackInTheirOrder) {
    using K = PlatSurfaceKind;
    // For a case whose result is 0, method and page_flipping are fillers and are not compared.
    struct Case {
        int32_t flags;
        std::vector<K> refused;
        int result;
        SwrPresentation method;
        int page_flipping;
    };
    // Flag 0x2 asks for flipping, and 0x40 moves the drawing surface to system memory. Only the
    // plain flip strategy reports page flipping; copy_and_flip reports 0.
    const Case cases[] = {
        {0x2, {}, 1, SwrPresentation::flip, 1},
        {0x42, {}, 1, SwrPresentation::copy_and_flip, 0},
        // Without 0x40 the fall-back is video memory, never system memory.
        {0x2, {K::primary_flipping, K::system_memory}, 1, SwrPresentation::copy, 0},
        {0x2, {K::primary_flipping, K::video_memory}, 0, SwrPresentation::copy, 0},
        // With 0x40 it is system memory, never video memory.
        {0x42, {K::primary_flipping, K::video_memory}, 1, SwrPresentation::copy, 0},
        {0x42, {K::primary_flipping, K::system_memory}, 0, SwrPresentation::copy, 0},
        {0x42, {K::system_memory}, 0, SwrPresentation::copy, 0},
        // In a window flipping is never tried.
        {0x0, {K::primary_flipping, K::system_memory}, 1, SwrPresentation::window_copy, 0},
        {0x40, {K::primary_flipping, K::video_memory}, 1, SwrPresentation::window_copy, 0},
        {0x40, {K::system_memory}, 0, SwrPresentation::window_copy, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " refused " << c.refused.size());
        // The refusals must be in place before set-up, which is when the surfaces are created.
        for (K kind : c.refused) plat_display_refuse_surfaces(kind, true);
        ScreenConfig config = config_of(c.flags);
        // An EXPECT, so that after a wrong result the loop still reaches the tidy-up and lifts the
        // refusals before the next case.
        EXPECT_EQ(setup_graphics(&config), c.result);
        if (c.result) {
            EXPECT_EQ(swr_display.method, c.method);
            EXPECT_EQ(graphics_state.page_flipping, c.page_flipping);
            // Plain flipping has one extra buffer, the other strategies none, so the count equals
            // page_flipping.
            EXPECT_EQ(extra_buffer_count, c.page_flipping);
        } else {
            // A failed set-up must close the display by itself; this is checked before tidy-up
            // could do it.
            EXPECT_FALSE(plat_display_is_open());
            EXPECT_EQ(swr_driver.capability_flags & 1, 0);
        }
        tidyup_graphics();
        for (K kind : c.refused) plat_display_refuse_surfaces(kind, false);
    }
}

TEST_F(SoftDriver, AcceptsOnlySixteenBitRgbDisplaysOfFiveAndSixBitChannels) {
    struct Case {
        PlatPixelFormat format;
        int result;
        SwrLayout layout;
    };
    // Masks 0xF800, 0x07E0 and 0x001F hold 5, 6 and 5 bits, which gives 5-6-5; 0x7C00 and 0x03E0
    // hold 5 each, which gives 5-5-5. 0x0F00 has four bits and 0xFC00 six for red, so both are
    // refused. The last two rows have good masks and fail on their extra format flag. The layout
    // of a refused row is a filler.
    const Case cases[] = {
        {{PLAT_PF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0}, 1, SwrLayout::rgb565},
        {{PLAT_PF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0}, 1, SwrLayout::rgb555},
        // Only the widths count, not the positions.
        {{PLAT_PF_RGB, 16, 0x001F, 0x07E0, 0xF800, 0}, 1, SwrLayout::rgb565},
        {{PLAT_PF_RGB, 16, 0x0F00, 0x00F0, 0x000F, 0}, 0, SwrLayout::rgb565},
        {{PLAT_PF_RGB, 16, 0xFC00, 0x03E0, 0x001F, 0}, 0, SwrLayout::rgb565},
        {{PLAT_PF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0}, 0, SwrLayout::rgb565},
        {{PLAT_PF_RGB | PLAT_PF_PALETTEINDEXED8, 8, 0, 0, 0, 0}, 0, SwrLayout::rgb565},
        {{PLAT_PF_PALETTEINDEXED8, 8, 0, 0, 0, 0}, 0, SwrLayout::rgb565},
        {{PLAT_PF_RGB | PLAT_PF_ALPHA, 16, 0xF800, 0x07E0, 0x001F, 0}, 0, SwrLayout::rgb565},
        {{PLAT_PF_RGB | PLAT_PF_ZBUFFER, 16, 0xF800, 0x07E0, 0x001F, 0}, 0, SwrLayout::rgb565},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format.red_mask << " bits " << c.format.bits);
        // Reported before set-up, which is where the driver examines the format.
        plat_display_report_format(&c.format);
        ScreenConfig config = config_of(0);
        ASSERT_EQ(setup_graphics(&config), c.result);
        if (c.result) {
            EXPECT_EQ(swr_state.layout, c.layout);
        }
        tidyup_graphics();
    }
}

// Colours written through the screen lock's rows reach the window exactly.
TEST_F(SoftDriver, EachLayoutPresentsWhatTheRowsWrote) {
    struct Case {
        PlatPixelLayout layout;
        bool five_five_five;
    };
    for (const Case c : {Case{PlatPixelLayout::rgb565, false}, Case{PlatPixelLayout::rgb555, true}}) {
        SCOPED_TRACE(c.five_five_five ? "5-5-5" : "5-6-5");
        plat_display_set_layout(c.layout);
        ScreenConfig config = config_of(0);
        ASSERT_EQ(setup_graphics(&config), 1);
        ASSERT_EQ(swr_lock_screen(), 1);
        sSurfaceLock& lock = swr_state.screen_lock;
        std::vector<sColour> row(W);
        std::vector<uint16_t> expected(W * H);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // With x up to 63 and y up to 47 the channels reach 252, 235 and down to 66, so
                // none wraps. Blue and red run along x in opposite directions and green along y,
                // so a swapped channel, row or column would show.
                const sColour colour = {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5),
                                        static_cast<uint8_t>(255 - x * 3), 255};
                row[x] = colour;
                // Each channel keeps its top bits. At x = 3, y = 1 the colour is blue 12, green 5,
                // red 246, which gives 0xF021 in 5-6-5 and 0x7801 in 5-5-5. The transparency bit
                // of 5-5-5 is left out on purpose.
                expected[y * W + x] = static_cast<uint16_t>(
                    c.five_five_five
                        ? (colour.red >> 3) << 10 | (colour.green >> 3) << 5 | colour.blue >> 3
                        : (colour.red >> 3) << 11 | (colour.green >> 2) << 5 | colour.blue >> 3);
            }
            lock.rows.put_rgba_row(&lock, 0, y, W, row.data());
        }
        // Opaque screen pixels carry the transparency bit in 5-5-5; the
        // display does not show it.
        const uint16_t first = *reinterpret_cast<const uint16_t*>(lock.pixels);
        // In 5-6-5 bit 15 is the top bit of red instead, and comes from the colour itself: pixel 0
        // has red 255 and is 0xF800.
        EXPECT_EQ(first & 0x8000, c.five_five_five ? 0x8000 : expected[0] & 0x8000);
        std::vector<sColour> back(W);
        // Row 1 is read back while row still holds the last line drawn, y = 47. Red depends on x
        // alone, so it can be compared across the two; green could not. The mask 0xF8 drops the
        // three low bits that a five-bit channel does not store.
        lock.rows.get_rgba_row(&lock, 0, 1, W, back.data());
        EXPECT_EQ(back[3].alpha, 255);
        EXPECT_EQ(back[3].red & 0xF8, row[3].red & 0xF8);
        for (int x = 0; x < W; ++x) row[x] = {};
        // Called with the screen lock still held: showing the frame has to release it first.
        show_frame();
        EXPECT_FALSE(swr_state.screen_locked);
        EXPECT_EQ(presented(), expected);
        tidyup_graphics();
    }
}

TEST_F(SoftDriver, ALostDisplayIsRestoredAndTheNextFrameIsIntact) {
    // Once in a window and once with flipping, as the two hold different surfaces.
    for (int32_t flags : {0x0, 0x2}) {
        SCOPED_TRACE(flags);
        ScreenConfig config = config_of(flags);
        ASSERT_EQ(setup_graphics(&config), 1);
        EXPECT_EQ(restore_surfaces(), 1);
        // This red must not turn up in the final picture. The call leaves the screen locked, hence
        // the release after the loss.
        draw_rows({0, 0, 255, 255});
        plat_display_lose_surfaces();
        // Nothing can be drawn into a lost display.
        swr_release_screen_lock();
        EXPECT_EQ(swr_lock_screen(), 0);
        EXPECT_EQ(swr_display.last_result, PLAT_DDERR_SURFACELOST);
        // The first call after a loss returns 0 and the second 1, so a caller may draw again only
        // once it has seen 1.
        EXPECT_EQ(restore_surfaces(), 0);
        EXPECT_EQ(restore_surfaces(), 1);
        const sColour green = {0, 255, 0, 255};
        draw_rows(green);
        show_frame();
        // Green 255 fills all six bits: 63 << 5 is 0x07E0.
        EXPECT_EQ(presented(), std::vector<uint16_t>(W * H, 0x07E0));
        tidyup_graphics();
    }
}

TEST_F(SoftDriver, AModeChangeFallsBackToTheModeInForce) {
    ScreenConfig config = config_of(0);
    ASSERT_EQ(setup_graphics(&config), 1);
    // The mode is changed with no tidy-up in between, and the new size differs from the window's.
    ScreenConfig bigger = config_of(0, 80, 60);
    EXPECT_EQ(config_graphics(&bigger), 1);
    EXPECT_EQ(graphics_state.requested_config_ok, 1);
    EXPECT_EQ(graphics_state.config.width, 80);
    EXPECT_EQ(swr_display.screen.width, 80);
    // No display holds a primary this large.
    ScreenConfig impossible = config_of(0x2, 100000, 100000);
    // The result 1 says that some mode is in force, not that it is the requested one;
    // requested_config_ok tells the two apart.
    EXPECT_EQ(config_graphics(&impossible), 1);
    EXPECT_EQ(graphics_state.requested_config_ok, 0);
    EXPECT_EQ(graphics_state.config.width, 80);
    EXPECT_EQ(graphics_state.config.height, 60);
    // The refused request asked for flipping, so the strategy has to fall back along with the
    // size.
    EXPECT_EQ(swr_display.method, SwrPresentation::window_copy);
    draw_rows({0, 0, 255, 255});
    show_frame();
    // The 4800 pixels show that the restored mode really presents, beyond what the configuration
    // claims.
    EXPECT_EQ(presented(), std::vector<uint16_t>(80 * 60, 0xF800));
}

// A new mode re-creates every store and reloads each surface from its file,
// by the name and directory it was made with. A mission's start frees and
// replaces the directories (and the roots under them) it loaded from before
// the mode changes.
TEST_F(SoftDriver, AModeChangeReloadsFileSurfacesWhoseDirectoryIsGone) {
    ScreenConfig config = config_of(0);
    ASSERT_EQ(setup_graphics(&config), 1);
    const test_files::TempDir temp("soft_reload");
    ASSERT_EQ(fileio_setup(), 1);
    imagekit::Picture picture(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.at(x, y) = {static_cast<uint8_t>(x * 32), static_cast<uint8_t>(y * 32), 200, 255};
    ASSERT_TRUE(imagekit::save_bytes((temp.path() / "pic.sur").string(),
                                     imagekit::write_sur(imagekit::sur_spec(3, std::vector{picture}))));
    ASSERT_TRUE(imagekit::save_bytes((temp.path() / "pic.pcx").string(), imagekit::write_pcx(picture)));
    FileRoot* root = fileio_new_root(temp.dir_name().c_str(), nullptr);
    FilePath* directory = fileio_new_path("", root);
    ASSERT_NE(directory, nullptr);
    // One surface from each of the two creating functions; each has its own function to free it at
    // the end.
    sSurface* surfaces[] = {create_SUR_surface(directory, "pic.sur", 0),
                            create_file_surface(0, 8, 8, 0, 0, directory, "pic.pcx", 0, 0)};
    // Locks the single pixel (x, y), so the row functions address it as (0, 0) within the lock. If
    // the lock fails the result is black.
    const auto pixel = [](sSurface* s, int x, int y) {
        sSurfaceLock lock{};
        lock.flags = LOCK_READ;
        lock.x = x;
        lock.y = y;
        lock.width = lock.height = 1;
        sColour colour{};
        if (lock_surface(s, &lock)) {
            lock.rows.get_rgba_row(&lock, 0, 0, 1, &colour);
            unlock_surface(&lock);
        }
        return std::vector<int>{colour.blue, colour.green, colour.red};
    };
    std::vector<std::vector<int>> before;
    for (sSurface* s : surfaces) {
        ASSERT_NE(s, nullptr);
        // What the surface reads back is kept, not the picture's own colour, because 16-bit
        // storage has already cut the low bits.
        before.push_back(pixel(s, 5, 6));
        // The picture has blue 160, green 192 and red 200 at (5, 6), so black means a failed lock
        // or load. Without this check two failures would compare as equal.
        EXPECT_NE(before.back(), (std::vector<int>{0, 0, 0}));
    }
    // Only the directory and root records go; the files stay on disk for as long as temp lives.
    fileio_free_path(directory);
    fileio_free_root(root);
    ScreenConfig bigger = config_of(0, 80, 60);
    ASSERT_EQ(config_graphics(&bigger), 1);
    // config_graphics also returns 1 after falling back to the old mode, so the width proves that
    // the change took place.
    ASSERT_EQ(graphics_state.config.width, 80);
    for (size_t i = 0; i < std::size(surfaces); ++i) EXPECT_EQ(pixel(surfaces[i], 5, 6), before[i]) << i;
    free_SUR_surface(surfaces[0]);
    free_file_surface(surfaces[1]);
    free_image_buffers();
    fileio_tidyup();
}

TEST_F(SoftDriver, SuspensionShowsTheDesktopBufferAfterAnOddFlip) {
    ScreenConfig config = config_of(0x2);
    ASSERT_EQ(setup_graphics(&config), 1);
    // Parity has a meaning only with real flipping, so another strategy ends the test here.
    ASSERT_EQ(swr_display.method, SwrPresentation::flip);
    draw_rows({0, 0, 255, 255});  // red into the back buffer
    show_frame();
    // After one flip the second buffer is the visible one.
    EXPECT_TRUE(swr_display.flip_parity);
    EXPECT_EQ(presented()[0], 0xF800);
    // Ending a suspension leaves the buffers as they are; beginning one, with 1, flips back when
    // the parity is odd.
    set_display_suspended(0);
    EXPECT_TRUE(swr_display.flip_parity);
    set_display_suspended(1);
    EXPECT_FALSE(swr_display.flip_parity);
    // The first buffer, cleared at set-up, is visible again.
    EXPECT_EQ(presented()[0], 0);
}

TEST_F(SoftDriver, FrontBufferModeDrawsStraightIntoTheVisiblePicture) {
    ScreenConfig config = config_of(0);
    ASSERT_EQ(setup_graphics(&config), 1);
    EXPECT_EQ(graphics_ops.set_front_buffer_mode(1), 1);
    EXPECT_TRUE(swr_display.front_buffer);
    EXPECT_EQ(swr_display.front_buffer_screen, &swr_display.screen);
    const sColour blue = {255, 0, 0, 255};
    // Both row bounds are inclusive. The last pixel of the last row is then checked with no
    // show_frame in between.
    clear_rows(0, H - 1, &blue);
    EXPECT_EQ(presented()[W * H - 1], 0x001F);
    const uint32_t presents = plat_display_present_count();
    EXPECT_EQ(graphics_ops.flip_frame(), 0);  // only waits for the blank
    EXPECT_EQ(plat_display_present_count(), presents);
    plat_display_lose_surfaces();
    // The loss is reported in front-buffer mode too, and the mode can still be left afterwards.
    EXPECT_EQ(restore_surfaces(), 0);
    EXPECT_EQ(graphics_ops.set_front_buffer_mode(0), 1);
    EXPECT_FALSE(swr_display.front_buffer);
    draw_rows({0, 255, 0, 255});
    EXPECT_EQ(presented()[0], 0);  // the back buffer is not shown before the flip
    show_frame();
    EXPECT_EQ(presented()[0], 0x07E0);
}

// Buffers of the span, polygon and reciprocal stages follow the mode, so
// modes beyond 1024 x 768 cannot overrun them.
TEST_F(SoftDriver, SpanBuffersHoldTheConfiguredMode) {
    ScreenConfig config = config_of(0x2, 1600, 1200);
    ASSERT_EQ(setup_graphics(&config), 1);
    // One entry per column for the span copy, one per row for the reciprocals, and one more than
    // the rows for the polygon stack.
    EXPECT_GE(swr_buffers.span_copy.size(), 1600u);
    EXPECT_GE(swr_buffers.polygon_stack.size(), 1201u);
    ASSERT_GE(swr_buffers.reciprocal.size(), 1200u);
    // Entry i holds 65536 / (i + 1) rounded to the nearest integer: 65536 / 3 = 21845.33 gives
    // 21845 and 65536 / 6 = 10922.67 gives 10923. Likewise entry 9 is 6553.6, stored as 6554, and
    // entry 1199 is 54.61, stored as 55.
    const int32_t first[] = {65536, 32768, 21845, 16384, 13107, 10923};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(swr_buffers.reciprocal[i], first[i]);
    EXPECT_EQ(swr_buffers.reciprocal[9], 6554);
    EXPECT_EQ(swr_buffers.reciprocal[1199], 55);
    // A larger render target than the screen grows them too.
    sSurface* tall = create_surface(0, 16, 2000, 0, 0, nullptr, nullptr);
    ASSERT_NE(tall, nullptr);
    // The call returns the target it replaces, which is kept so that the screen can be put back at
    // the end.
    sSurface* screen = graphics_ops.set_render_target(tall);
    EXPECT_GE(swr_buffers.polygon_stack.size(), 2001u);
    EXPECT_GE(swr_buffers.reciprocal.size(), 2000u);
    graphics_ops.set_render_target(screen);
}

}  // namespace
