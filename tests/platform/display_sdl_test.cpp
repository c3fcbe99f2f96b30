// The SDL display, headless under SDL's dummy video driver: surfaces, locks,
// presentation in both 16-bit layouts, scaling into a larger window, lost
// surfaces and painting over the display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/display.h"
#include "platform/sdl_internal.h"
#include "platform/window.h"

namespace {

// Draws 16-bit patterns into locked surfaces, brings them to the window by blit or flip, and
// compares what arrives. Results are read either as the presented picture in its 16-bit layout or
// as single pixels from the window's renderer, which also shows scaling and bars. The fixture owns
// the window and holds the two surfaces most tests use, but each test opens the display itself.
// The tests set the layout before opening, and choose a size or mode before creating the primary,
// which takes its dimensions from it.
constexpr int W = 64, H = 48;

intptr_t plain_proc(PlatWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return plat_default_window_proc(window, message, wparam, lparam);
}

class Display : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        const PlatWindowDesc desc = {"display", PlatWindowStyle::main, W, H, false, true, plain_proc};
        window = plat_create_window(desc);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // The display closes before its window goes, since its renderer belongs to that window.
        plat_display_close();
        plat_display_refuse_surfaces(PlatSurfaceKind::video_memory, false);
        plat_destroy_window(window);
    }
    // A windowed display with a primary and a video-memory draw surface.
    void open_windowed(PlatPixelLayout layout) {
        // The primary is created with size 0 by 0 and takes the size set just before, so the
        // sizing call has to come first.
        plat_display_set_layout(layout);
        ASSERT_EQ(plat_display_open(), PLAT_DD_OK);
        ASSERT_TRUE(plat_display_size_window(W, H));
        ASSERT_EQ(plat_surface_create(PlatSurfaceKind::primary, 0, 0, &primary), PLAT_DD_OK);
        ASSERT_EQ(plat_surface_create(PlatSurfaceKind::video_memory, W, H, &draw), PLAT_DD_OK);
    }
    // Fills the whole surface through a write-only lock. A failed ASSERT leaves only this helper,
    // not the calling test, so later checks may fail as a consequence.
    void draw_pattern(PlatSurface* surface, uint16_t seed) {
        void* pixels = nullptr;
        int pitch = 0;
        ASSERT_EQ(plat_surface_lock(surface, nullptr, PLAT_LOCK_WRITEONLY, &pixels, &pitch),
                  PLAT_DD_OK);
        for (int y = 0; y < H; ++y) {
            // The pitch counts bytes, so the row address is computed on a byte pointer before the
            // cast to 16-bit pixels.
            auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
            for (int x = 0; x < W; ++x) row[x] = pattern(x, y, seed);
        }
        ASSERT_EQ(plat_surface_unlock(surface), PLAT_DD_OK);
    }
    // Gives neighbouring pixels different values, so a shifted or skipped row shows up. Sums wrap
    // at 16 bits; pattern(1, 1, 0x1234) is 0x1234 + 0x0841 + 0x1003 = 0x2A78.
    static uint16_t pattern(int x, int y, uint16_t seed) {
        return static_cast<uint16_t>(seed + x * 0x0841 + y * 0x1003);
    }
    // Whether the window shows the pattern; bit 15 is not shown in 5-5-5.
    void expect_presented(uint16_t seed, uint16_t shown_bits) {
        std::vector<uint16_t> shown;
        int w = 0, h = 0;
        ASSERT_TRUE(plat_display_read_presented(&shown, &w, &h));
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
        // Mismatches are counted and checked once, so a broken picture gives one failure instead
        // of up to 3072.
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                wrong += shown[y * W + x] != (pattern(x, y, seed) & shown_bits);
        EXPECT_EQ(wrong, 0);
    }
    PlatWindow* window = nullptr;
    PlatSurface* primary = nullptr;
    PlatSurface* draw = nullptr;
};

TEST_F(Display, EachLayoutPresentsExactlyWhatWasDrawn) {
    struct Case {
        PlatPixelLayout layout;
        uint32_t red, green, blue;
        uint16_t shown_bits;
    };
    // The three 5-5-5 masks leave bit 15 unused, so the expected value loses it: at x = 14, y = 0
    // the pattern is 0x85C2 and 0x05C2 is shown.
    const Case cases[] = {
        {PlatPixelLayout::rgb565, 0xF800, 0x07E0, 0x001F, 0xFFFF},
        {PlatPixelLayout::rgb555, 0x7C00, 0x03E0, 0x001F, 0x7FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown_bits);
        open_windowed(c.layout);
        PlatPixelFormat format{};
        ASSERT_EQ(plat_surface_pixel_format(primary, &format), PLAT_DD_OK);
        EXPECT_EQ(format.flags, PLAT_PF_RGB);
        EXPECT_EQ(format.bits, 16);
        EXPECT_EQ(format.red_mask, c.red);
        EXPECT_EQ(format.green_mask, c.green);
        EXPECT_EQ(format.blue_mask, c.blue);
        draw_pattern(draw, 0x1234);
        const uint32_t before = plat_display_present_count();
        const PlatRect client = plat_display_client_rect();
        ASSERT_EQ(plat_surface_blit(primary, &client, draw, nullptr), PLAT_DD_OK);
        // A blit to the primary presents at once and exactly once, with no separate present call.
        EXPECT_EQ(plat_display_present_count(), before + 1);
        expect_presented(0x1234, c.shown_bits);
        plat_display_close();
    }
}

TEST_F(Display, RefusesBadRectanglesAndSecondLocks) {
    open_windowed(PlatPixelLayout::rgb565);
    void* pixels = nullptr;
    int pitch = 0;
    // Right and bottom are exclusive: W + 1 is outside while W itself is allowed, as the corner
    // below shows. The last two rectangles end before they begin.
    const PlatRect bad[] = {{-1, 0, 4, 4}, {0, -1, 4, 4}, {0, 0, W + 1, 4},
                            {0, 0, 4, H + 1}, {5, 0, 4, 4}, {0, 5, 4, 4}};
    for (const PlatRect& r : bad) {
        EXPECT_EQ(plat_surface_lock(draw, &r, 0, &pixels, &pitch), PLAT_DDERR_INVALIDRECT);
        EXPECT_EQ(plat_surface_fill(draw, &r, 0), PLAT_DDERR_INVALIDRECT);
        EXPECT_EQ(plat_surface_blit(primary, &r, draw, nullptr), PLAT_DDERR_INVALIDRECT);
    }
    const PlatRect corner{W - 2, H - 2, W, H};
    ASSERT_EQ(plat_surface_lock(draw, &corner, 0, &pixels, &pitch), PLAT_DD_OK);
    // Locking a 2 by 2 corner still gives the pitch of the whole surface, 64 * 2 = 128 bytes.
    EXPECT_EQ(pitch, W * 2);
    // While the lock is held, a second lock and a fill are both refused. One unlock ends it, and
    // another finds nothing locked.
    EXPECT_EQ(plat_surface_lock(draw, nullptr, 0, &pixels, &pitch), PLAT_DDERR_SURFACEBUSY);
    EXPECT_EQ(plat_surface_fill(draw, nullptr, 0), PLAT_DDERR_SURFACEBUSY);
    EXPECT_EQ(plat_surface_unlock(draw), PLAT_DD_OK);
    EXPECT_EQ(plat_surface_unlock(draw), PLAT_DDERR_NOTLOCKED);
}

TEST_F(Display, LostSurfacesComeBackAndTheNextFrameIsIntact) {
    open_windowed(PlatPixelLayout::rgb565);
    PlatSurface* memory = nullptr;
    // System memory serves as the control: this surface must survive both kinds of loss.
    ASSERT_EQ(plat_surface_create(PlatSurfaceKind::system_memory, 8, 8, &memory), PLAT_DD_OK);
    const PlatRect client = plat_display_client_rect();
    struct Loss {
        const char* how;
        void (*lose)();
    };
    const Loss losses[] = {
        {"on demand", [] { plat_display_lose_surfaces(); }},
        {"device reset event", [] {
             SDL_Event e{};
             e.type = SDL_RENDER_DEVICE_RESET;
             SDL_PushEvent(&e);
             // SDL runs event watchers inside SDL_PushEvent, so the reset has to be noticed there;
             // flushing removes the event before any queue reader could see it.
             SDL_FlushEvent(SDL_RENDER_DEVICE_RESET);
         }},
    };
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.how);
        draw_pattern(draw, 0x0F0F);
        loss.lose();
        EXPECT_EQ(plat_surface_is_lost(primary), PLAT_DDERR_SURFACELOST);
        EXPECT_EQ(plat_surface_is_lost(draw), PLAT_DDERR_SURFACELOST);
        EXPECT_EQ(plat_surface_is_lost(memory), PLAT_DD_OK);
        void* pixels = nullptr;
        int pitch = 0;
        EXPECT_EQ(plat_surface_lock(draw, nullptr, 0, &pixels, &pitch), PLAT_DDERR_SURFACELOST);
        EXPECT_EQ(plat_surface_blit(primary, &client, draw, nullptr), PLAT_DDERR_SURFACELOST);
        EXPECT_EQ(plat_surface_restore(primary), PLAT_DD_OK);
        EXPECT_EQ(plat_surface_restore(draw), PLAT_DD_OK);
        EXPECT_EQ(plat_surface_is_lost(draw), PLAT_DD_OK);
        // A restored surface is drawn again with a different seed, so a picture left over from
        // before the loss would not pass.
        draw_pattern(draw, 0x7531);
        ASSERT_EQ(plat_surface_blit(primary, &client, draw, nullptr), PLAT_DD_OK);
        expect_presented(0x7531, 0xFFFF);
    }
}

TEST_F(Display, FlippingNeedsExclusiveModeAndShowsTheBackBuffer) {
    plat_display_set_layout(PlatPixelLayout::rgb565);
    ASSERT_EQ(plat_display_open(), PLAT_DD_OK);
    PlatSurface* surface = nullptr;
    EXPECT_EQ(plat_surface_create(PlatSurfaceKind::primary_flipping, 0, 0, &surface),
              PLAT_DDERR_NOEXCLUSIVEMODE);
    // Setting a mode is refused for the same reason as a flipping primary: exclusive cooperation
    // has to come first.
    EXPECT_EQ(plat_display_set_mode(W, H, 16), PLAT_DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(plat_display_set_cooperation(PlatCooperation::exclusive, false), PLAT_DD_OK);
    // Only 16-bit depth is accepted, and zero, negative or enormous sizes are refused even in
    // exclusive mode.
    const int bad_modes[][3] = {{W, H, 8}, {W, H, 32}, {0, H, 16}, {W, -1, 16}, {100000, H, 16}};
    for (const auto& m : bad_modes)
        EXPECT_EQ(plat_display_set_mode(m[0], m[1], m[2]), PLAT_DDERR_UNSUPPORTEDMODE);
    ASSERT_EQ(plat_display_set_mode(W, H, 16), PLAT_DD_OK);
    ASSERT_TRUE(plat_display_fit_window_to_screen());
    ASSERT_EQ(plat_surface_create(PlatSurfaceKind::primary_flipping, 0, 0, &primary), PLAT_DD_OK);
    // Only one primary may exist at a time, whichever kind it is.
    EXPECT_EQ(plat_surface_create(PlatSurfaceKind::primary, 0, 0, &surface),
              PLAT_DDERR_PRIMARYSURFACEALREADYEXISTS);
    ASSERT_EQ(plat_surface_get_back_buffer(primary, &draw), PLAT_DD_OK);
    EXPECT_EQ(plat_surface_width(draw), W);
    draw_pattern(draw, 0x2222);
    ASSERT_EQ(plat_surface_flip(primary), PLAT_DD_OK);
    expect_presented(0x2222, 0xFFFF);
    // The same handle now reaches the other buffer: after the first flip 0x2222 is in front, so
    // 0x4444 is drawn behind it without disturbing what is shown.
    draw_pattern(draw, 0x4444);
    ASSERT_EQ(plat_surface_flip(primary), PLAT_DD_OK);
    expect_presented(0x4444, 0xFFFF);
    // After an odd number of flips the first buffer is behind; the desktop
    // flip brings it back.
    ASSERT_EQ(plat_surface_flip(primary), PLAT_DD_OK);
    // Nothing was drawn before this third flip, so the buffer holding 0x2222 simply comes to the
    // front again.
    expect_presented(0x2222, 0xFFFF);
    ASSERT_EQ(plat_display_flip_to_desktop(), PLAT_DD_OK);
    expect_presented(0x4444, 0xFFFF);
    // Only the primary can be flipped, not the back buffer obtained from it.
    EXPECT_EQ(plat_surface_flip(draw), PLAT_DDERR_NOTFLIPPABLE);
    // The back buffer outlives its primary while it is held.
    plat_surface_release(primary);
    EXPECT_EQ(plat_surface_width(draw), W);
    plat_surface_release(draw);
    // With its last hold gone the surface no longer counts as one, and its width reads as 0.
    EXPECT_EQ(plat_surface_width(draw), 0);
}

// SDL keeps at most one renderer per window, so this finds the one the display uses without asking
// the display for it.
SDL_Renderer* renderer_of(PlatWindow* window) { return SDL_GetRenderer(window->sdl); }

// Reads one pixel straight from the renderer, in window coordinates. The alpha byte is masked off
// so that results compare as plain 0xRRGGBB; a read that fails leaves 0, the same value as black.
uint32_t window_pixel(PlatWindow* window, int x, int y) {
    uint32_t argb = 0;
    const SDL_Rect one{x, y, 1, 1};
    SDL_RenderReadPixels(renderer_of(window), &one, SDL_PIXELFORMAT_ARGB8888, &argb, 4);
    return argb & 0xFFFFFF;
}

TEST_F(Display, APictureScalesIntoALargerWindowWithItsAspectKept) {
    open_windowed(PlatPixelLayout::rgb565);
    // The window becomes 256 by 96 for a 64 by 48 picture. Width would allow a factor of 4 but
    // height only 2, so the picture is 128 by 96 with bars of (256 - 128) / 2 = 64 pixels.
    SDL_SetWindowSize(window->sdl, 4 * W, 2 * H);
    ASSERT_EQ(plat_surface_fill(draw, nullptr, 0xF800), PLAT_DD_OK);  // red
    const PlatRect client = plat_display_client_rect();
    ASSERT_EQ(plat_surface_blit(primary, &client, draw, nullptr), PLAT_DD_OK);
    // Twice as large, centred: black bars of one picture width on each side.
    EXPECT_EQ(window_pixel(window, W / 2, H), 0u);
    // The picture covers columns 64 to 191, so the red samples lie just inside its corners and in
    // its middle, and the black ones in the bars.
    EXPECT_EQ(window_pixel(window, W + 2, 1), 0xFF0000u);
    EXPECT_EQ(window_pixel(window, 2 * W, H), 0xFF0000u);
    EXPECT_EQ(window_pixel(window, 3 * W - 2, 2 * H - 1), 0xFF0000u);
    EXPECT_EQ(window_pixel(window, 4 * W - 1, H), 0u);
}

// Scaled, every picture pixel keeps the colour SDL gives its 16 bits.
TEST_F(Display, AScaledPictureKeepsEveryColour) {
    for (const PlatPixelLayout layout : {PlatPixelLayout::rgb565, PlatPixelLayout::rgb555}) {
        open_windowed(layout);
        SDL_SetWindowSize(window->sdl, 4 * W, 2 * H);
        draw_pattern(draw, 0x1234);
        const PlatRect client = plat_display_client_rect();
        ASSERT_EQ(plat_surface_blit(primary, &client, draw, nullptr), PLAT_DD_OK);
        SDL_PixelFormat* format = SDL_AllocFormat(layout == PlatPixelLayout::rgb565 ? SDL_PIXELFORMAT_RGB565
                                                                                    : SDL_PIXELFORMAT_RGB555);
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                Uint8 r = 0, g = 0, b = 0;
                // SDL's own expansion of the 16-bit value to 8 bits per channel is the reference,
                // so the scaled path must round colours the same way.
                SDL_GetRGB(pattern(x, y, 0x1234), format, &r, &g, &b);
                const uint32_t rgb = static_cast<uint32_t>(r) << 16 | g << 8 | b;
                // Each picture pixel covers a 2 by 2 block starting at (W + 2 * x, 2 * y), and + 1
                // samples its lower right pixel. For x = 63 that is column 191, the last one of
                // the picture; any blending between neighbours would count as wrong.
                wrong += window_pixel(window, W + 2 * x + 1, 2 * y + 1) != rgb;
            }
        SDL_FreeFormat(format);
        EXPECT_EQ(wrong, 0) << (layout == PlatPixelLayout::rgb565 ? "5-6-5" : "5-5-5");
        plat_display_close();
        // The surfaces belonged to the display just closed; the next open_windowed fills both
        // pointers again.
        primary = draw = nullptr;
    }
}

// The picture reads back whole from a window smaller than it.
TEST_F(Display, APictureLargerThanTheWindowReadsBackWhole) {
    open_windowed(PlatPixelLayout::rgb565);
    // The window is now 32 by 16. Height limits the scale to a third, so the picture is about 21
    // pixels wide with bars of about 5 at each side.
    SDL_SetWindowSize(window->sdl, W / 2, H / 3);
    draw_pattern(draw, 0x4321);
    const PlatRect client = plat_display_client_rect();
    ASSERT_EQ(plat_surface_blit(primary, &client, draw, nullptr), PLAT_DD_OK);
    // The full 64 by 48 picture is expected at its exact values, which could not be recovered from
    // the 32 by 16 window pixels.
    expect_presented(0x4321, 0xFFFF);
    // The window goes on showing the picture scaled down afterwards.
    EXPECT_EQ(window_pixel(window, 0, 0), 0u) << "the letterbox's bar";
    EXPECT_NE(window_pixel(window, W / 4, H / 6), 0u);
}

// In a window the game's resolution changes the picture, never the window:
// the player's size stays, through a new mode and the return from one.
TEST_F(Display, AWindowKeepsThePlayersSizeWhateverTheResolution) {
    plat_display_set_layout(PlatPixelLayout::rgb565);
    ASSERT_EQ(plat_display_open(), PLAT_DD_OK);
    SDL_SetWindowSize(window->sdl, 3 * W, 3 * H);  // the player's
    // The picture sizes lie below, at and above the size the window was created with; the window
    // itself stays 192 by 144 throughout.
    const struct {
        int width, height;
    } resolutions[] = {{W / 2, H / 2}, {W, H}, {2 * W, 2 * H}};
    for (const auto& r : resolutions) {
        PlatWindowPlacement before{};
        // The placement is saved before the size call and restored after it, so each round covers
        // both the change and the return.
        ASSERT_TRUE(plat_display_save_window(&before));
        ASSERT_TRUE(plat_display_size_window(r.width, r.height));
        ASSERT_EQ(plat_surface_create(PlatSurfaceKind::primary, 0, 0, &primary), PLAT_DD_OK);
        EXPECT_EQ(plat_surface_width(primary), r.width);
        int w = 0, h = 0;
        SDL_GetWindowSize(window->sdl, &w, &h);
        EXPECT_EQ(w, 3 * W) << r.width;
        EXPECT_EQ(h, 3 * H) << r.width;
        // The primary is released in each round because a second one cannot be created while it
        // exists.
        plat_surface_release(primary);
        primary = nullptr;
        plat_display_restore_window(before);
        SDL_GetWindowSize(window->sdl, &w, &h);
        EXPECT_EQ(w, 3 * W) << "after the return from " << r.width;
        EXPECT_EQ(h, 3 * H);
    }
}

TEST_F(Display, PaintingGoesThroughTheRendererWhileTheDisplayIsOpen) {
    open_windowed(PlatPixelLayout::rgb565);
    PlatPaint* paint = plat_begin_paint(window);
    ASSERT_NE(paint, nullptr);
    // With the display open, painting has a renderer and no target; after the close below it is
    // the other way round.
    EXPECT_EQ(paint->renderer, renderer_of(window));
    EXPECT_EQ(paint->target, nullptr);
    plat_paint_fill(paint, 0x00FF00, {0, 0, W / 2, H});
    // Four opaque blue ARGB pixels, stretched from 2 by 2 over the right half of the window.
    const uint32_t splash[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    plat_paint_image(paint, splash, 2, 2, {W / 2, 0, W, H});
    plat_end_paint(window, paint);
    EXPECT_EQ(window_pixel(window, 1, 1), 0x00FF00u);
    EXPECT_EQ(window_pixel(window, W - 1, H - 1), 0x0000FFu);

    plat_display_close();
    paint = plat_begin_paint(window);
    EXPECT_EQ(paint->renderer, nullptr);
    EXPECT_NE(paint->target, nullptr);
    plat_end_paint(window, paint);
}

TEST_F(Display, OpensOnlyOnAMainWindowAndListsSixteenBitModes) {
    // Opening needs a main window, so the fixture's own is destroyed first; the refused open must
    // leave the display closed.
    plat_destroy_window(window);
    window = nullptr;
    EXPECT_EQ(plat_display_open(), PLAT_DDERR_NOHWND);
    EXPECT_FALSE(plat_display_is_open());
    const std::vector<PlatDisplayMode> modes = plat_display_modes();
    ASSERT_FALSE(modes.empty());
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i].depth, 16);
        if (i == 0) continue;
        // Modes run from large to small, by width and then by height. Both comparisons are strict,
        // so a mode listed twice fails as well.
        EXPECT_TRUE(modes[i - 1].width > modes[i].width ||
                    (modes[i - 1].width == modes[i].width && modes[i - 1].height > modes[i].height));
    }
}

}  // namespace
