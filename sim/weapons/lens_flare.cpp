// The sun's lens flare and glare.
#include "sim/weapons/lens_flare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/world.h"
#include "sim/common/draw_2d.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"

// Projects the sun onto the screen and paints glows whose place, size and strength follow the
// sun's offset from the view centre, then a full-screen white wash that is strongest when the two
// meet. draw_lens_flare keeps one random chain in flare_chain and calls make_flare_chain when that
// chain is invalid or belongs to another viewer; draw_flare_glow paints one link.
// build_flare_falloff has to run beforehand, since the wash reads its strength from that table and
// an unfilled table gives no wash.
std::array<uint8_t, FLARE_FALLOFF_SIZE> flare_falloff = {};
FlareSettings flare_settings = {2, 6, 1};
FlareChain flare_chain = {};
const std::array<uint32_t, 8> flare_palette = {0xF5AAF0u, 0x8E9EBDu, 0xB088FFu, 0xEBD65Du,
                                               0xF53C3Cu, 0xF5AABCu, 0x645AFFu, 0xF6F891u};

namespace {

constexpr int32_t CENTRE_ALPHA_FACTOR = 20;
constexpr int32_t EDGE_ALPHA_FACTOR = 100;
constexpr uint32_t GLARE_WHITE = 0x00FFFFFFu;
constexpr int32_t CAPABILITY_LINES = 0x20000;
// Hexagon corners as multiples of the radius >> 10, clockwise from the top.
constexpr int32_t HEX_X[6] = {0, 887, 887, 0, -887, -887};
constexpr int32_t HEX_Y[6] = {-1024, -512, 512, 1024, 512, -512};

int32_t channel(uint32_t c, int shift) { return static_cast<int32_t>((c >> shift) & 0xFF); }

uint32_t pack(int32_t high, int32_t middle, int32_t low) {
    return static_cast<uint32_t>(std::clamp(high, 0, 255)) << 16 | static_cast<uint32_t>(std::clamp(middle, 0, 255)) << 8 |
           static_cast<uint32_t>(std::clamp(low, 0, 255));
}

// Longer side plus half the shorter approximates the straight distance without a root: 40 and 30
// give 55 where the true value is 50.
int32_t screen_distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t dx = std::abs(x0 - x1), dy = std::abs(y0 - y1);
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// The high channel lowered and the low raised by g, then all raised by
// `brighten`; alpha on top.
uint32_t shifted(uint32_t colour, int32_t g, int32_t brighten, int32_t alpha) {
    // The shift is clamped before brightening, so a channel pushed below 0 still brightens from 0:
    // 20 - 50 + 30 ends at 30, not 0.
    const uint32_t rgb = pack(std::clamp(channel(colour, 16) - g, 0, 255) + brighten,
                              channel(colour, 8) + brighten,
                              std::clamp(channel(colour, 0) + g, 0, 255) + brighten);
    return rgb | static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24;
}

int32_t viewport_width() { return graphics_state.clip_right - graphics_state.clip_left + 1; }
int32_t viewport_height() { return graphics_state.clip_bottom - graphics_state.clip_top + 1; }

bool sun_inside(int32_t x, int32_t y) {
    return x >= graphics_state.clip_left && x <= graphics_state.clip_right && y >= graphics_state.clip_top &&
           y <= graphics_state.clip_bottom;
}

}  // namespace

// Falls steeply at first and then ever more slowly: entry 0 is 255, entry 55 is 128 and entry 219
// is 1.
void build_flare_falloff() {
    for (int i = 0; i < FLARE_FALLOFF_SIZE; ++i)
        flare_falloff[static_cast<size_t>(i)] =
            static_cast<uint8_t>(255 - static_cast<int>(std::sqrt(double(i)) * 255.0 / std::sqrt(220.0)));
}

void setup_lens_flare(int32_t count, int32_t type) {
    flare_settings.type = type;
    flare_settings.count = std::clamp(count, 0, FLARE_MAX_ELEMENTS);
}

void make_flare_chain(int32_t viewer) {
    FlareChain& c = flare_chain;
    c.count = 0;
    int32_t running = 0;
    // Each link adds 32 to 127 to the running distance, so the length ends the loop after 7 to 25
    // links, below the array's 30.
    while (c.count < FLARE_MAX_ELEMENTS && running < FLARE_CHAIN_LENGTH) {
        const uint32_t base = flare_palette[static_cast<size_t>(next_random_value() % 8)];
        const int32_t j = 10 - next_random_value() % 21;
        const uint32_t colour = pack(channel(base, 16) + j, channel(base, 8) + j, channel(base, 0) + j);
        const int32_t q = next_random_value() % 96;
        // A wider gap goes with a larger glow, from 8 to 63 pixels. Sizes above 36 are rolled
        // again about three times in four, so large glows stay rare.
        int32_t size = q * 56 / 96 + 8;
        while (size > 36 && next_random_value() % 4 != 0) size = next_random_value() % 96 * 56 / 96 + 8;
        running += q + 32;
        c.elements[static_cast<size_t>(c.count++)] = {colour, size, running};
    }
    const int32_t half = c.count >> 1;
    // Links near the sun shrink most: with 10 links and a last size of 40, the first loses 10 and
    // the last 2. The test avoids dividing by zero for a single link; a size that falls to 0 or
    // below is skipped when drawing.
    if (half > 0) {
        const int32_t last = c.elements[static_cast<size_t>(c.count - 1)].size;
        for (int32_t i = 0; i < c.count; ++i)
            c.elements[static_cast<size_t>(i)].size += ((i - c.count) >> 1) * last / (half * 4);
    }
    c.viewer = viewer;
    c.valid = 1;
}

// Corners nearer the sun than the glow's centre have m - f above 0, which moves their colour from
// the high channel to the low one, and farther corners go the other way. That spreads a range of
// colour across each hexagon.
void draw_flare_glow(const FlareGlow& glow, uint32_t colour, int32_t sun_x, int32_t sun_y) {
    const int32_t s = viewport_height() / 2 + viewport_width();
    const int32_t m = screen_distance(glow.x, glow.y, sun_x, sun_y);
    Point2D inner[6], outer[6];
    uint32_t bright[6], inner_tint[6], outer_tint[6];
    for (int k = 0; k < 6; ++k) {
        inner[k] = {glow.x + ((HEX_X[k] * glow.inner) >> 10), glow.y + ((HEX_Y[k] * glow.inner) >> 10)};
        outer[k] = {glow.x + ((HEX_X[k] * glow.outer) >> 10), glow.y + ((HEX_Y[k] * glow.outer) >> 10)};
        const int32_t f = screen_distance(inner[k].x, inner[k].y, sun_x, sun_y);
        const int32_t brighten = s > 0 ? (s - f) * 50 / s : 0;
        bright[k] = shifted(colour, 2 * (m - f), brighten, glow.edge_alpha);
        inner_tint[k] = shifted(colour, m - f, 0, glow.edge_alpha);
        const int32_t fo = screen_distance(outer[k].x, outer[k].y, sun_x, sun_y);
        outer_tint[k] = shifted(colour, m - fo, 0, glow.outer_alpha);
    }
    const uint32_t centre = (colour & 0xFFFFFFu) | static_cast<uint32_t>(std::clamp(glow.centre_alpha, 0, 255)) << 24;
    for (int k = 0; k < 6; ++k) {
        const int n = (k + 1) % 6;
        const Point2D fan[3] = {{glow.x, glow.y}, inner[k], inner[n]};
        const uint32_t fan_colours[3] = {centre, bright[k], bright[n]};
        draw_polygon_2d(3, fan, fan_colours);
    }
    for (int k = 0; k < 6; ++k) {
        const int n = (k + 1) % 6;
        const Point2D ring[4] = {inner[k], outer[k], outer[n], inner[n]};
        const uint32_t ring_colours[4] = {inner_tint[k], outer_tint[k], outer_tint[n], inner_tint[n]};
        draw_polygon_2d(4, ring, ring_colours);
    }
}

void draw_lens_flare() {
    if (!render_switches.lens_flare) return;
    if ((graphics_state.config.render_flags & FLARE_RENDER_FLAGS) != FLARE_RENDER_FLAGS ||
        (graphics_state.supported_render_flags & FLARE_RENDER_FLAGS) != FLARE_RENDER_FLAGS)
        return;
    if (!flare_settings.enabled || flare_settings.count == 0 || !sky.sun_and_moon_visible) return;
    const int32_t viewer = viewer_object();
    if (cockpit_view_shown() && viewer != 0 && viewer == live_object("Vortak1")) return;

    const Vector& d = sun_state().direction;
    const Vector& eye = view_state.viewer_position;
    // Keeps the sun point about sun_disc.size or more above the eye even when the sun is low: size
    // 10000 gives a lowest component of 8, and 1250 * 8 = 10000.
    const int64_t lowest = sun_disc.size / FLARE_SUN_DISTANCE;
    const Vector sun_point{view_saturate(eye.x + int64_t{FLARE_SUN_DISTANCE} * d.x),
                           view_saturate(eye.y + int64_t{FLARE_SUN_DISTANCE} * std::max<int64_t>(d.y, lowest)),
                           view_saturate(eye.z + int64_t{FLARE_SUN_DISTANCE} * d.z)};
    // (0, 0) is read below as no projection, so both start at zero.
    int32_t px = 0, py = 0, distance = 0;
    get_screen_coord(sun_point, &px, &py, &distance);
    const int32_t width = graphics_state.config.width, height = graphics_state.config.height;
    if (!(px > -FLARE_SCREEN_MARGIN && px <= width + FLARE_SCREEN_MARGIN && py > -FLARE_SCREEN_MARGIN &&
          py <= height + FLARE_SCREEN_MARGIN)) {
        // Losing the sun discards the chain, so its return brings a new random one.
        flare_chain.valid = 0;
        return;
    }
    const int32_t cx = view_projection.centre_x, cy = view_projection.centre_y;
    // Twice the offset to the centre, so chain distance 400 falls on the centre and 800 on the
    // sun's mirror point beyond it.
    const int32_t dx = 2 * (cx - px), dy = 2 * (cy - py);
    if (flare_settings.type == 2) deselect_texture_2d();
    if (!(flare_chain.valid && flare_chain.viewer == viewer)) {
        if (px == 0 && py == 0) return;
        make_flare_chain(viewer);
    }
    if (px == 0 && py == 0) {
        flare_chain.valid = 0;
        return;
    }
    const int32_t w5 = viewport_width() * 5 / 4;
    const int32_t half = std::max(w5 / 2, 1);
    // h is half the sun's combined x and y offset from the centre: 200 across and 100 down give
    // 150. At 0 the glows are at their largest, a quarter over their own size, but fully
    // transparent.
    const int32_t h = std::min((std::abs(dx) / 2 + std::abs(dy) / 2) / 2, half);
    const int32_t light = tod.light_level;
    const GraphicsState& g = graphics_state;
    const bool inside = sun_inside(px, py);
    const int32_t overshoot = std::max({g.clip_left - px, px - g.clip_right, g.clip_top - py, py - g.clip_bottom, 0});
    for (int32_t i = 0; i < flare_chain.count; ++i) {
        const FlareElement& e = flare_chain.elements[static_cast<size_t>(i)];
        FlareGlow glow{};
        glow.x = px + dx * e.distance / FLARE_CHAIN_LENGTH;
        glow.y = py + dy * e.distance / FLARE_CHAIN_LENGTH;
        glow.inner = e.size + e.size * (half - h) / (2 * std::max(w5, 1));
        glow.outer = glow.inner + FLARE_RING_WIDTH;
        // Smallest gap between the outer ring and the clip window. A glow that crosses the edge is
        // left out whole, and the fade over the last 20 pixels keeps it from vanishing abruptly:
        // room 5 keeps a quarter of its alpha.
        const int32_t room = std::min({glow.x - glow.outer - g.clip_left, g.clip_right - (glow.x + glow.outer),
                                       glow.y - glow.outer - g.clip_top, g.clip_bottom - (glow.y + glow.outer)});
        if (room < 0 || glow.inner <= 0) continue;
        int32_t centre_alpha = (h * CENTRE_ALPHA_FACTOR / half) * light / 256;
        int32_t edge_alpha = (h * EDGE_ALPHA_FACTOR / half) * light / 256;
        if (room <= FLARE_EDGE_MARGIN) {
            centre_alpha = centre_alpha * room / FLARE_EDGE_MARGIN;
            edge_alpha = edge_alpha * room / FLARE_EDGE_MARGIN;
        }
        if (!inside) {
            // The earlier margin test used the whole screen, so with a smaller clip window the sun
            // can lie beyond the fade range, where the factor below would turn negative.
            if (overshoot > FLARE_SCREEN_MARGIN) continue;
            centre_alpha = centre_alpha * (FLARE_SCREEN_MARGIN - overshoot) / FLARE_SCREEN_MARGIN;
            edge_alpha = edge_alpha * (FLARE_SCREEN_MARGIN - overshoot) / FLARE_SCREEN_MARGIN;
        }
        glow.centre_alpha = centre_alpha;
        glow.edge_alpha = edge_alpha;
        glow.outer_alpha = 0;
        draw_flare_glow(glow, e.colour, px, py);
    }
    // Half the offset, scaled to a view about 640 wide: 400 pixels off on a 1280-wide viewport
    // gives p = 99 and table value 84. From 220 on there is no wash.
    const int32_t p = ((std::abs(cx - px) + std::abs(cy - py)) >> 1) * 639 / std::max(viewport_width(), 1);
    const int32_t alpha = p >= 0 && p < FLARE_FALLOFF_SIZE ? flare_falloff[static_cast<size_t>(p)] * light / 256 : 0;
    if (((g.config.render_flags | g.capability_flags) & CAPABILITY_LINES) || alpha == 0) return;
    const uint32_t wash = GLARE_WHITE | static_cast<uint32_t>(std::min(alpha, 255)) << 24;
    draw_filled_rect(0, 0, width - 1, height - 1, &wash);
}
