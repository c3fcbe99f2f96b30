// The cockpit's drawing stages of the flight frame, in their fixed order.
#include "sim/heli/overlays.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "dunmoss/graphics/font.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/image/sur.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "platform/system.h"
#include "sim/ai/voice_messages.h"
#include "sim/common/draw_2d.h"
#include "sim/common/game_setup.h"
#include "sim/common/mode_state.h"
#include "sim/environment/horizon.h"
#include "sim/environment/time_of_day.h"
#include "sim/environment/view_detail.h"
#include "sim/heli/hud.h"
#include "sim/heli/cockpit.h"
#include "sim/heli/overlays_placeholder.h"
#include "sim/heli/scockpit.h"
#include "sim/heli/ticker.h"
#include "sim/heli/sensor.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/network/net_overlays_placeholder.h"
#include "sim/objects/common.h"
#include "sim/weapons/ir_source.h"
#include "sim/weapons/lens_flare.h"
#include "sim/weapons/rain.h"

int32_t drawing_3d = 0;
int32_t panel_drawn = 0;
int32_t rain_suppressed = 0;
int32_t ir_frame_option = 1;

namespace {

constexpr int32_t TRANSLUCENT_FILL_FLAGS = 0x40 | 0x80;
// The top byte is the opacity. Vertices 0 and 1 of an edge polygon lie on the window's border and
// vertices 2 and 3 face the middle, so the dark fades inwards.
constexpr uint32_t EDGE_GRADIENT[4] = {0xB4000000u, 0xB4000000u, 0x00000000u, 0x00000000u};
// Vertex 1 is the window's very corner and the darkest, vertex 3 the clear inner one. The polygon
// table must keep this vertex order.
constexpr uint32_t CORNER_GRADIENT[4] = {0xB4000000u, 0xFE000000u, 0xB4000000u, 0x00000000u};
constexpr const char* DIGITS_FILE = "digits3d.sur";

// Timing of the read-out: `calls` counts the draws since the last reset, `recorded` is the tick
// count at the start of the current window, and a `rate` of 0 means that none has been measured
// yet.
struct FrameRate {
    sSurface* glyphs = nullptr;
    int32_t calls = 0;
    uint32_t recorded = 0;
    float rate = 0.0f;
} frame_rate;

// Without a player the answer is false even if the viewer is 0 as well.
bool player_is_viewer() {
    const int32_t player = vortak_player();
    return player != 0 && viewer_object() == player;
}

int32_t cockpit_state() { return *hud_switches().cockpit_state; }

// The split cockpit's strip and needles. A view key handled during the
// frame can turn the split cockpit on after the frame took the panel's or
// the virtual cockpit's layout: the strip then waits for the next frame.
bool split_cockpit_drawn() {
    return cockpit_state() == 2 && get_sensor_view() == 0 && cockpit_layout_index != 3 && cockpit_layout_index != 4;
}

// Both flags must be asked for by the configuration and supported by the driver; one of the two is
// not enough.
bool translucent_fills() {
    return test_screen_mode_bits() &&
           (graphics_state.supported_render_flags & TRANSLUCENT_FILL_FLAGS) == TRANSLUCENT_FILL_FLAGS;
}

void whole_screen_clip() {
    set_clip_window(0, graphics_state.config.width - 1, 0, graphics_state.config.height - 1);
}

// Gives -1 for a character without a glyph, such as the blanks that pad the number.
int glyph_of(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c == '-') return 10;
    if (c == '.') return 11;
    return -1;
}

// A glyph that crosses the clip window at any side is left out whole, not cut.
void draw_glyph_quad(int g, int32_t x, int32_t y) {
    const GraphicsState& s = graphics_state;
    if (x < s.clip_left || y < s.clip_top || x + FRAME_DIGIT_SIZE - 1 > s.clip_right ||
        y + FRAME_DIGIT_SIZE - 1 > s.clip_bottom)
        return;
    // A texture side is 65536 units, so one of the four cells is 16384. Glyph 10 sits in column 2,
    // row 2 and starts at (32768, 32768); adding 16383 below keeps the far edge inside its own
    // cell.
    const int32_t u0 = (g % FRAME_DIGITS_PER_ROW) * 16384, v0 = (g / FRAME_DIGITS_PER_ROW) * 16384;
    const int32_t corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::array<DriverVertex, 4> v{};
    for (int i = 0; i < 4; ++i) {
        v[i].x = (x + corners[i][0] * FRAME_DIGIT_SIZE) * 4;
        v[i].y = (y + corners[i][1] * FRAME_DIGIT_SIZE) * 4;
        v[i].depth = DRAW_2D_DEPTH;
        v[i].u = u0 + corners[i][0] * 16383;
        v[i].v = v0 + corners[i][1] * 16383;
        v[i].colour = sColour{0xFF, 0xFF, 0xFF, 0xFF};
        v[i].fog = 0xFFFFFFFFu;
        v[i].flags = DRAW_2D_OPAQUE_FLAGS;
    }
    graphics_ops.set_texture(frame_rate.glyphs, 0);
    graphics_ops.draw_3d_polygon(4, v.data());
}

void draw_ir_vignette() {
    if (ir_view == 0 || (cockpit_panel_shown != 0 && player_is_viewer()) || ir_frame_option == 0 ||
        !translucent_fills())
        return;
    draw_ir_vignette_polygons();
}

}  // namespace

int test_screen_mode_bits() {
    return (graphics_state.config.render_flags & TRANSLUCENT_FILL_FLAGS) == TRANSLUCENT_FILL_FLAGS;
}

void draw_ir_vignette_polygons() {
    const GraphicsState& s = graphics_state;
    // On a 640 x 480 window w is 639, so the corner squares are d = 159 pixels and the band
    // narrows to e = 113 at the middle of each side. Both depths come from the width, which keeps
    // the corners square. The clip limits are inclusive, hence r and b one pixel further out.
    const int32_t x0 = s.clip_left, x1 = s.clip_right, y0 = s.clip_top, y1 = s.clip_bottom;
    const int32_t w = x1 - x0, d = w * 160 / 640, e = w * 113 / 639;
    const int32_t mx = x0 + w / 2, my = y0 + (y1 - y0) / 2, r = x1 + 1, b = y1 + 1;
    const Point2D polygons[12][4] = {
        {{x0, y0 + d}, {x0, y0}, {x0 + d, y0}, {x0 + d, y0 + d}},
        {{x0 + d, y0}, {mx, y0}, {mx, y0 + e}, {x0 + d, y0 + d}},
        {{mx, y0}, {x1 - d, y0}, {x1 - d, y0 + d}, {mx, y0 + e}},
        {{x1 - d, y0}, {r, y0}, {r, y0 + d}, {x1 - d, y0 + d}},
        {{r, y0 + d}, {r, my}, {x1 - e, my}, {x1 - d, y0 + d}},
        {{r, my}, {r, y1 - d}, {x1 - d, y1 - d}, {x1 - e, my}},
        {{r, y1 - d}, {r, b}, {x1 - d, b}, {x1 - d, y1 - d}},
        {{x1 - d, b}, {mx, b}, {mx, y1 - e}, {x1 - d, y1 - d}},
        {{mx, b}, {x0 + d, b}, {x0 + d, y1 - d}, {mx, y1 - e}},
        {{x0 + d, b}, {x0, b}, {x0, y1 - d}, {x0 + d, y1 - d}},
        {{x0, y1 - d}, {x0, my}, {x0 + e, my}, {x0 + d, y1 - d}},
        {{x0, my}, {x0, y0 + d}, {x0 + d, y0 + d}, {x0 + e, my}},
    };
    deselect_texture_2d();
    // The table runs clockwise from the top left, with a corner at 0, 3, 6 and 9 and two edge
    // pieces after each.
    for (int i = 0; i < 12; ++i) draw_polygon_2d(4, polygons[i], i % 3 == 0 ? CORNER_GRADIENT : EDGE_GRADIENT);
}

void draw_view_background() {
    if (view_window_blanked()) {
        const sColour black{0, 0, 0, 0xFF};
        graphics_ops.clear_viewport(1, &black);
    }
    if (cockpit_panel_shown != 0 && player_is_viewer()) {
        // The panel's artificial horizon is drawn first, in its own fixed window with its own
        // centre and zoom. The zoom is then set again for the scene: 0.5 normally, or 2.0 with the
        // sensor view at zoom 4.
        set_clip_window(31, 148, 281, 398);
        set_view_centre(90, 339);
        set_view_zoom(2.0f);
        draw_artificial_horizon();
        set_view_zoom(0.5f * (get_sensor_view() != 0 ? static_cast<float>(get_sensor_zoom()) : 1.0f));
    }
    // Must follow the dial, whose clip window and centre would otherwise still hold for the
    // horizon band.
    set_view_window();
    draw_horizon_band();
    update_lightning();
}

void draw_view_overlays() {
    if (rain_suppressed == 0) {
        update_rain();
        draw_rain();
    }
    // Cleared on every pass, so a suppression lasts for one frame.
    rain_suppressed = 0;
    const bool own = player_is_viewer();
    if (cockpit_panel_shown != 0 && own) draw_cockpit_dials();
    if (ir_view != 0) draw_ir_sources();
    if (cockpit_state() == 1 && own && get_sensor_view() == 0) {
        draw_cockpit_instruments();
        draw_cockpit_radar();
    }
    if (ir_view == 0 && tod.daylight != 0) draw_lens_flare();
    uint32_t tint = 0;
    // The tint is asked for only in the virtual cockpit seen by the player, and is used only when
    // the call returns more than 0.
    if (cockpit_state() == 1 && own && cockpit_flash_tint(&tint) > 0 && translucent_fills()) {
        const GraphicsState& s = graphics_state;
        draw_filled_rect(0, 0, s.config.width - 1, s.config.height - 1, &tint);
    }
    draw_ir_vignette();
    draw_lightning_flash();
    draw_ground_marker();
    if (*hud_switches().frame_rate != 0) draw_frame_rate(10, 10);
    if (tutorial_running) tutor_draw_highlights();
}

void draw_screen_overlays() {
    if (const int32_t target = chasecam_label_target()) draw_chase_target_label(target);
    if (split_cockpit_drawn()) draw_scockpit();
    // The HUD and the later overlays need the full screen, whatever clip window the earlier
    // drawing left.
    whole_screen_clip();
    const bool own = player_is_viewer();
    if (cockpit_panel_shown == 0 && own) draw_hud();
    if (panel_drawn != 0) draw_horizon_bezel();
    const VortakData* v = vortak_data(vortak_player());
    if (v != nullptr && v->state_of_life == VORTAK_DEAD && cockpit_panel_shown != 0 && own)
        draw_cockpit_dead_picture();
    update_message_ticker(frame_delta, network_game_flag == 0);
    if (network_game_flag != 0 && drawing_3d == 0) draw_network_overlays();
}

void draw_scockpit_dials() {
    // Set before the test, so the mode changes even when no needles are drawn.
    set_draw_mode(SCENE_3D);
    if (split_cockpit_drawn()) draw_scockpit_needles();
}

void init_frame_counter() {
    // The glyphs are loaded once; a repeated call only restarts the timing. Without a cockpit path
    // they stay null and the read-out draws nothing.
    if (frame_rate.glyphs == nullptr && cockpit_path != nullptr)
        frame_rate.glyphs = create_SUR_surface(cockpit_path, DIGITS_FILE, 0);
    reset_frame_rate();
}

void free_frame_counter() {
    if (frame_rate.glyphs != nullptr) free_SUR_surface(frame_rate.glyphs);
    // Clearing the pointer makes a second call harmless and lets `init_frame_counter` load the
    // glyphs again.
    frame_rate.glyphs = nullptr;
}

sSurface* frame_counter_glyphs() { return frame_rate.glyphs; }

void reset_frame_rate() {
    frame_rate.calls = 0;
    frame_rate.recorded = 0;
    frame_rate.rate = 0.0f;
}

float last_frame_rate() { return frame_rate.rate; }

void draw_frame_rate(int32_t x, int32_t y) {
    if (frame_rate.glyphs == nullptr) return;
    const uint32_t now = plat_tick_count();
    // The first call only starts the clock. The 21st closes the first window, which then spans
    // exactly 20 frame intervals.
    if (frame_rate.calls++ == 0) {
        frame_rate.recorded = now;
        return;
    }
    if ((frame_rate.calls - 1) % FRAME_RATE_WINDOW == 0) {
        // The rate over the whole window; a window timed at 0 ms keeps the
        // last rate.
        const uint32_t span = now - frame_rate.recorded;
        // 20 frames in 400 ms give 50.00.
        if (span != 0) frame_rate.rate = 1000.0f * FRAME_RATE_WINDOW / static_cast<float>(span);
        frame_rate.recorded = now;
    }
    if (frame_rate.rate == 0.0f) return;
    char text[32];
    // Padding to six characters keeps the decimal point in place: 50.00 gets one leading blank,
    // which draws nothing but still moves x on by a glyph.
    std::snprintf(text, sizeof text, "%*.2f", 6, static_cast<double>(frame_rate.rate));
    for (const char* c = text; *c != '\0'; ++c, x += FRAME_DIGIT_SIZE) {
        const int g = glyph_of(*c);
        if (g >= 0) draw_glyph_quad(g, x, y);
    }
    graphics_ops.set_texture(nullptr, 0);
}

void draw_chase_target_label(int32_t object) {
    if (object == 0 || send1(object, getsym("is_common")) == 0) return;
    const char* name = obtype_name(get_obtype(object));
    if (name == nullptr) return;
    const char* font = get_side(object) == 2 ? blue_font_name : red_font_name;
    // If the side's font is not found, the label is drawn in whatever font is current.
    if (sFontEntry* entry = find_font(font)) current_font = entry->font;
    const sColour white{0xFF, 0xFF, 0xFF, 0xFF};
    const auto length = static_cast<int32_t>(std::strlen(name));
    // Centres the name by counting 8 pixels a character: ten characters on a 640 wide screen start
    // at 320 - 40 = 280. The HUD's shake is added so that the label moves with it.
    draw_text(name, graphics_state.config.width / 2 - 4 * length + hud_state.shake_x,
              graphics_state.config.height / 20 + hud_state.shake_y, &white);
}
