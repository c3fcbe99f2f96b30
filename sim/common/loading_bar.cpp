/*
 * Shows loading progress as a strip that widens over a background picture. The start call loads
 * the pictures and resets the step count; each update made while the window is in play then pumps
 * messages, advances the current mode's counter, turns it into a width and shows a frame. Counted
 * mode measures steps against a given total, while timed mode goes by the number of calls. All of
 * it shares one global record.
 */
#include "sim/common/loading_bar.h"

#include <algorithm>

#include "dunmoss/app/app_window.h"
#include "dunmoss/app/framework.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/graphics/surface.h"
#include "sim/common/game_setup.h"
#include "sim/common/user_config.h"

LoadingBar loading_bar = {"", nullptr, nullptr, 0, 0, 0, LOADING_BAR_COUNTED, 0, 108, 0, 0, 0};

namespace {

constexpr int BACKGROUND_WIDTH = 800, BACKGROUND_HEIGHT = 600;

bool application_in_play() {
    return main_window.active && !main_window.paused && !main_window.in_menu_loop;
}

void stretch_over_screen(sSurface* picture, int width, int height) {
    const ScreenConfig* screen = get_screen_config();
    stretch_blit_surface(picture, 0, 0, width, height, nullptr, 0, 0, screen->width, screen->height);
}

// Both buffers get the background again (after a lost screen or at start).
void redraw_background() {
    // A fresh copy is loaded because the shared background picture already has the strip drawn
    // into it.
    if (sSurface* picture = create_SUR_surface(gui_path, loading_bar.background_name.c_str(), 0)) {
        stretch_over_screen(picture, 640, 480);
        show_frame();
        stretch_over_screen(picture, 640, 480);
        free_SUR_surface(picture);
    }
    loading_bar.redraw = 0;
}

// With area_changed set and no matching ground texture area, full is 564 - 200 = 364, so step 25
// of 50 gives 182. The product is taken in 64 bits so a large step count cannot overflow.
int32_t counted_width() {
    int32_t full = LOADING_BAR_FULL;
    if (ground_texture_area != 0 && ground_texture_area == mission_area) full += LOADING_BAR_STAGE;
    if (area_changed) full -= LOADING_BAR_STAGE;
    if (loading_bar.total_steps <= 0) return full;  // nothing to count: already full
    return static_cast<int32_t>(int64_t{loading_bar.step} * full / loading_bar.total_steps);
}

// Starts at 364 or 564 and adds up to 200: 9 of 45 expected calls add 40. Calls beyond the
// expected number add nothing.
int32_t timed_width() {
    const int32_t start = area_changed ? LOADING_BAR_FULL - LOADING_BAR_STAGE : LOADING_BAR_FULL;
    const int32_t calls = std::min(loading_bar.timed_calls, loading_bar.expected_timed_calls);
    return start + calls * LOADING_BAR_STAGE / std::max(loading_bar.expected_timed_calls, 1);
}

}  // namespace

void start_loading_bar(int32_t total_steps, const char* background, int32_t mode) {
    const ScreenConfig* screen = get_screen_config();
    set_clip_window_2d(0, screen->width - 1, 0, screen->height - 1);
    loading_bar.background_name = background ? background : "";
    loading_bar.step = 0;
    loading_bar.mode = mode;
    loading_bar.total_steps = total_steps;
    if (!loading_bar.bar) loading_bar.bar = create_SUR_surface(gui_path, "loadbar.sur", 0);
    // Updates draw the strip into this picture, so keeping it would start the new bar with the old
    // strip showing.
    if (loading_bar.background) free_SUR_surface(loading_bar.background);
    loading_bar.background = create_SUR_surface(gui_path, loading_bar.background_name.c_str(), 0);
    loading_bar.redraw = 1;
}

void set_loading_bar_timed() {
    loading_bar.timed_calls = 0;
    loading_bar.mode = LOADING_BAR_TIMED;
    loading_bar.expected_timed_calls = load_time_texture_reduction ? 45 : 108;
}

int update_loading_bar() {
    // A call made out of play does not count as a step; it only asks for the background again.
    if (!application_in_play()) {
        loading_bar.redraw = 1;
        return 0;
    }
    ++loading_bar.total_calls;
    if (const int quitting = pump_messages()) return quitting;
    if (!graphics_ready) {
        loading_bar.redraw = 1;
        return 0;
    }
    // The flag stays set when the restore fails, so the next update tries again.
    if (main_window.restore_pending && restore_screen_after_activation())
        main_window.restore_pending = 0;
    if (loading_bar.redraw) redraw_background();
    if (loading_bar.step == 0) loading_bar.bar_calls = 0;
    if (loading_bar.mode == LOADING_BAR_COUNTED) {
        // Extra calls hold the step at the total, and a negative total counts as 0.
        loading_bar.step = std::min(loading_bar.step + 1, std::max(loading_bar.total_steps, 0));
        ++loading_bar.bar_calls;
        loading_bar.width = counted_width();
    } else if (loading_bar.mode == LOADING_BAR_TIMED) {
        ++loading_bar.timed_calls;
        loading_bar.width = timed_width();
    } else {
        show_frame();
        return 0;
    }
    loading_bar.width = std::clamp(loading_bar.width, 0, LOADING_BAR_END);
    if (loading_bar.background) {
        if (loading_bar.bar && loading_bar.width > 0)
            blit_surface(loading_bar.bar, 0, 0, std::min<int>(loading_bar.width, loading_bar.bar->width),
                         std::min<int>(LOADING_BAR_HEIGHT, loading_bar.bar->height),
                         loading_bar.background, LOADING_BAR_X, LOADING_BAR_Y, 0);
        // The strip was placed in 800 x 600 picture coordinates, so it scales with the background.
        stretch_over_screen(loading_bar.background, BACKGROUND_WIDTH, BACKGROUND_HEIGHT);
    }
    show_frame();
    return 0;
}

void tidyup_loading_bar() {
    if (loading_bar.bar) free_SUR_surface(loading_bar.bar);
    if (loading_bar.background) free_SUR_surface(loading_bar.background);
    // Cleared pointers make a later start load the strip again and a second call here harmless.
    loading_bar.bar = nullptr;
    loading_bar.background = nullptr;
}
