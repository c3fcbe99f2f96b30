// The 3D view's window for each cockpit presentation, and the failed
// sensor's picture collapsing like a tube switching off.
#include <algorithm>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/world/world.h"
#include "sim/common/mode_state.h"
#include "sim/heli/cockpit2d.h"
#include "sim/heli/overlays.h"
#include "sim/heli/sensor.h"

// Sets the 3D view's clip window and projection centre from the presentation in use, the screen
// size and the sensor failure timer, which is negative while nothing fails. In the panel and
// full-screen views a collapse narrows the clip window but keeps the centre, so the picture is cut
// at its edges, not scaled. The split cockpit keeps its 3D window and publishes the progress in
// split_sensor_collapse instead.
std::array<int32_t, 2> split_sensor_collapse = {-1, -1};

namespace {

int32_t blanked = 0;

// The panel's view window.
constexpr int32_t PANEL_LEFT = 185, PANEL_RIGHT = 344, PANEL_TOP = 137, PANEL_BOTTOM = 256;
constexpr int32_t PANEL_CENTRE_X = 263, PANEL_CENTRE_Y = 195;
// The largest inset that still leaves a window: 59 gives rows 196 to 197, while 60 would put the
// top below the bottom.
constexpr int32_t PANEL_SHRINK = 59;
// The split cockpit's layouts 0..2: last row of the 3D view, and the size
// of its sensor picture.
struct SplitView {
    int32_t bottom, sensor_width, sensor_height;
};
constexpr SplitView SPLIT_VIEWS[3] = {{274, 64, 48}, {343, 80, 60}, {429, 100, 75}};

// Failure times (ms of the sensor's failure timer).
constexpr int32_t FAIL_SHRINK_END = 100, FAIL_DEAD = 200, FAIL_LINE = 200, FAIL_LINE_SHRINK = 300, FAIL_END = 600;

void set_window(int32_t left, int32_t right, int32_t top, int32_t bottom, int32_t cx, int32_t cy) {
    set_clip_window(left, right, top, bottom);
    set_view_centre(cx, cy);
}

void panel_window(int32_t n, bool failing) {
    int32_t s = 0;
    if (failing) {
        // At n = 50 the inset is 50 * 59 / 100 = 29, leaving columns 214 to 315 and rows 166 to
        // 227.
        s = n < FAIL_SHRINK_END ? n * PANEL_SHRINK / FAIL_SHRINK_END : PANEL_SHRINK;
        if (n >= FAIL_DEAD) sensor_display_dead = 1;
    }
    set_window(PANEL_LEFT + s, PANEL_RIGHT - s, PANEL_TOP + s, PANEL_BOTTOM - s, PANEL_CENTRE_X, PANEL_CENTRE_Y);
}

void split_window(const SplitView& v, int32_t n, int32_t width, int32_t height) {
    set_window(0, width - 1, 0, v.bottom, width / 2, height / 2);
    split_sensor_collapse = {-1, -1};
    if (n < 0) return;
    const int32_t hx = v.sensor_width / 2 - 1, hy = v.sensor_height / 2 - 1;
    if (n < FAIL_SHRINK_END) {
        split_sensor_collapse = {0, hy * n / FAIL_SHRINK_END};
    } else if (n < FAIL_DEAD) {
        // The second number grows first, then the first. Layout 0 has hx 31 and hy 23, so n = 50
        // stores 0, 11 and n = 150 stores 15, 23. The divisor is right while both phases last
        // equally long.
        split_sensor_collapse = {hx * (n - FAIL_SHRINK_END) / FAIL_SHRINK_END, hy};
    } else {
        split_sensor_collapse = {hx, hy};
        sensor_display_dead = 1;
    }
}

// The picture closes to a horizontal line, then the line to nothing.
void collapsing_window(int32_t n, int32_t width, int32_t height) {
    // Leaves a thin line at full collapse: at height 480 d is 239, so rows 239 and 240 remain.
    const int32_t d = height / 2 - 1;
    blanked = 1;
    if (n < FAIL_LINE) {
        const int32_t cut = n * d / FAIL_LINE;
        set_window(0, width - 1, cut, height - cut - 1, width / 2, height / 2);
        return;
    }
    int32_t e = 0;
    if (n >= FAIL_END) {
        e = width / 2 - 1;
        sensor_display_dead = 1;
    } else if (n >= FAIL_LINE_SHRINK) {
        // FAIL_LINE_SHRINK is both the start and the length of this phase, which holds while
        // FAIL_END is twice as large. At width 640, n = 450 gives 319 * 150 / 300 = 159, so
        // columns 159 to 480 remain.
        e = (width / 2 - 1) * (n - FAIL_LINE_SHRINK) / FAIL_LINE_SHRINK;
    }
    set_window(e, width - e - 1, d, height - d - 1, width / 2, height / 2);
}

}  // namespace

void set_view_window() {
    // Cleared on each call and set again by collapsing_window alone, so view_window_blanked must
    // be asked after this call.
    blanked = 0;
    const int32_t width = graphics_state.config.width, height = graphics_state.config.height;
    const int32_t player = player_helicopter();
    const bool own = player != 0 && viewer_object() == player;
    const int32_t n = sensor_failure_timer;
    const bool sensor_shown = get_sensor_view() != 0;
    const bool failing = n >= 0 && sensor_shown;
    if (cockpit_panel_shown != 0 && own) {
        panel_window(n, failing);
    } else if (own && !sensor_shown && cockpit_layout_index >= 0 && cockpit_layout_index <= 2) {
        split_window(SPLIT_VIEWS[cockpit_layout_index], n, width, height);
    } else if (failing) {
        collapsing_window(n, width, height);
    } else {
        set_window(0, width - 1, 0, height - 1, width / 2, height / 2);
    }
}

int32_t view_window_blanked() { return blanked; }

void reset_panel_sensor_display() {
    blanked = 0;
    split_sensor_collapse = {-1, -1};
    reset_sensor_failure();
}
