// 2D drawing primitives: each clips to the clip window, held within the
// render target, and only then calls the operation table, whose routines
// never clip. Points moved onto a window edge slide along their segment with
// integer arithmetic: the product of the differences first, then a division
// that truncates toward zero, in 64 bits so no coordinate overflows.
#include "dunmoss/graphics/draw2d.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "dunmoss/graphics/surface.h"

namespace {

struct Window {
    int left, right, top, bottom;
};

// The clip window; a render target smaller than the screen cuts it further,
// so no operation is handed a pixel outside the surface it draws on. False
// when nothing is left.
bool current_window(Window* w) {
    *w = {graphics_state.clip_left, graphics_state.clip_right, graphics_state.clip_top,
          graphics_state.clip_bottom};
    if (const sSurface* target = graphics_state.driver_kept->render_target) {
        w->left = std::max(w->left, 0);
        w->top = std::max(w->top, 0);
        w->right = std::min(w->right, target->width - 1);
        w->bottom = std::min(w->bottom, target->height - 1);
    }
    return w->left <= w->right && w->top <= w->bottom;
}

using Axis = int32_t GfxPoint::*;

// Moves p along the segment p-q until its u coordinate is the bound.
void slide(GfxPoint* p, const GfxPoint& q, Axis u, Axis v, int bound) {
    const int64_t shift = (int64_t{q.*v} - p->*v) * (int64_t{bound} - p->*u) / (int64_t{q.*u} - p->*u);
    p->*v = static_cast<int32_t>(p->*v + shift);
    p->*u = bound;
}

enum class Touching { inside, outside };

// Clips a-b to low..high on axis u: 0 when the segment misses the range,
// 2 when b was moved, else 1. With Touching::outside an end exactly on a
// bound whose partner lies beyond it counts as outside.
int clip_on_axis(GfxPoint* a, GfxPoint* b, Axis u, Axis v, int low, int high, Touching touching) {
    const int au = a->*u, bu = b->*u;
    if (touching == Touching::outside) {
        if ((au <= low && bu <= low && (au < low || bu < low)) ||
            (au >= high && bu >= high && (au > high || bu > high)))
            return 0;
    } else if ((au < low && bu < low) || (au > high && bu > high)) {
        return 0;
    }
    if (au < low) slide(a, *b, u, v, low);
    else if (au > high) slide(a, *b, u, v, high);
    const int moved_b = b->*u < low || b->*u > high;
    if (b->*u < low) slide(b, *a, u, v, low);
    else if (b->*u > high) slide(b, *a, u, v, high);
    return moved_b ? 2 : 1;
}

// ---- stroke font -----------------------------------------------------------------

struct Segment {
    GfxPoint from, to;  // on the 3 x 3 grid
};

// By bit number of a character's mask.
constexpr std::array<Segment, 16> stroke_segments = {{
    {{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{0, 0}, {0, 1}}, {{0, 0}, {1, 1}},
    {{1, 0}, {1, 1}}, {{2, 0}, {1, 1}}, {{2, 0}, {2, 1}}, {{0, 1}, {1, 1}},
    {{1, 1}, {2, 1}}, {{0, 1}, {0, 2}}, {{1, 1}, {0, 2}}, {{1, 1}, {1, 2}},
    {{1, 1}, {2, 2}}, {{2, 1}, {2, 2}}, {{0, 2}, {1, 2}}, {{1, 2}, {2, 2}},
}};

constexpr std::array<uint16_t, 10> digit_masks = {0xE667, 0x0810, 0xC3C3, 0xE1C3, 0x21C4,
                                                  0xE187, 0xE387, 0x2043, 0xE3C7, 0xE1C7};
constexpr std::array<uint16_t, 26> letter_masks = {
    0x23C7, 0xD2A7, 0xC207, 0xE247, 0xC287, 0x0287, 0xE307, 0x23C4, 0xC813, 0xE042, 0x12A4, 0xC204, 0x226C,
    0x324C, 0xE247, 0x03C7, 0xF247, 0x13C7, 0xE187, 0x0813, 0xE244, 0x3048, 0x3644, 0x1428, 0x0828, 0xC423,
};
constexpr uint16_t minus_mask = 0x0180;

struct StrokeFont {
    int width = 5, height = 7, spacing = 2;
    std::array<Segment, 16> scaled{};  // end points in pixels from the character's top left
};

StrokeFont scale_stroke_font(int width, int height, int spacing) {
    StrokeFont font{width, height, spacing, {}};
    const int unit_x = (width - 1) / 2, unit_y = (height - 1) / 2;
    for (size_t i = 0; i < stroke_segments.size(); ++i) {
        const Segment& s = stroke_segments[i];
        font.scaled[i] = {{s.from.x * unit_x, s.from.y * unit_y}, {s.to.x * unit_x, s.to.y * unit_y}};
    }
    return font;
}

StrokeFont stroke_font = scale_stroke_font(5, 7, 2);

uint16_t stroke_mask(char character) {
    const auto c = static_cast<unsigned char>(character);
    if (c >= '0' && c <= '9') return digit_masks[c - '0'];
    if (c >= 'A' && c <= 'Z') return letter_masks[c - 'A'];
    if (c >= 'a' && c <= 'z') return letter_masks[c - 'a'];
    if (c == '-') return minus_mask;
    return 0;
}

// ---- digit glyphs -----------------------------------------------------------------

using Stroke = void (*)(int x, int y, const sColour* colour);

// The seven segments of a digit, in the order they are drawn.
enum : uint8_t {
    SEG_TOP = 1 << 0,
    SEG_UPPER_LEFT = 1 << 1,
    SEG_UPPER_RIGHT = 1 << 2,
    SEG_MIDDLE = 1 << 3,
    SEG_LOWER_LEFT = 1 << 4,
    SEG_LOWER_RIGHT = 1 << 5,
    SEG_BOTTOM = 1 << 6,
};
using Segments = std::array<Stroke, 7>;  // by bit number

// A digit: its segments, then its own strokes (none for segments alone).
struct DigitGlyph {
    uint8_t segments;
    Stroke strokes;
};
using DigitGlyphs = std::array<DigitGlyph, 10>;

// A set's ten digits from the five it draws its own way; 2, 5, 6, 8 and 9
// are segments alone in both sets.
constexpr DigitGlyphs digit_glyph_table(DigitGlyph zero, DigitGlyph one, DigitGlyph three, DigitGlyph four,
                                        DigitGlyph seven) {
    constexpr uint8_t five = SEG_TOP | SEG_UPPER_LEFT | SEG_MIDDLE | SEG_LOWER_RIGHT | SEG_BOTTOM;
    constexpr uint8_t eight = 0x7F;  // all seven
    return {{zero,
             one,
             {SEG_TOP | SEG_UPPER_RIGHT | SEG_MIDDLE | SEG_LOWER_LEFT | SEG_BOTTOM, nullptr},
             three,
             four,
             {five, nullptr},
             {five | SEG_LOWER_LEFT, nullptr},
             seven,
             {eight, nullptr},
             {eight & ~SEG_LOWER_LEFT, nullptr}}};
}

// Small set, 3 x 5 pixels around the centre.
namespace small {
void top(int x, int y, const sColour* c) { draw_hline(x - 1, x + 1, y - 2, c); }
void middle(int x, int y, const sColour* c) { draw_hline(x - 1, x + 1, y, c); }
void bottom(int x, int y, const sColour* c) { draw_hline(x - 1, x + 1, y + 2, c); }
void upper_left(int x, int y, const sColour* c) { plot_pixel(x - 1, y - 1, c); }
void upper_right(int x, int y, const sColour* c) { plot_pixel(x + 1, y - 1, c); }
void lower_left(int x, int y, const sColour* c) { plot_pixel(x - 1, y + 1, c); }
void lower_right(int x, int y, const sColour* c) { plot_pixel(x + 1, y + 1, c); }
constexpr Segments segments = {top, upper_left, upper_right, middle, lower_left, lower_right, bottom};

void sides0(int x, int y, const sColour* c) {
    draw_vline(y - 1, y + 1, x - 1, c);
    draw_vline(y - 1, y + 1, x + 1, c);
}
void digit1(int x, int y, const sColour* c) { draw_vline(y - 2, y + 2, x, c); }
void digit4(int x, int y, const sColour* c) {
    draw_vline(y - 2, y, x - 1, c);
    draw_hline(x, x + 1, y, c);
    draw_vline(y - 1, y + 2, x + 1, c);
}
void stem7(int x, int y, const sColour* c) { draw_vline(y - 1, y + 2, x + 1, c); }
constexpr DigitGlyphs glyphs = digit_glyph_table(
    {SEG_TOP | SEG_BOTTOM, sides0}, {0, digit1},
    {SEG_TOP | SEG_UPPER_RIGHT | SEG_MIDDLE | SEG_LOWER_RIGHT | SEG_BOTTOM, nullptr}, {0, digit4},
    {SEG_TOP, stem7});
}  // namespace small

// Large set, 5 x 9 pixels around the centre.
namespace large {
void top(int x, int y, const sColour* c) { draw_hline(x - 2, x + 2, y - 4, c); }
void middle(int x, int y, const sColour* c) { draw_hline(x - 2, x + 2, y, c); }
void bottom(int x, int y, const sColour* c) { draw_hline(x - 2, x + 2, y + 4, c); }
void upper_left(int x, int y, const sColour* c) { draw_vline(y - 3, y - 1, x - 2, c); }
void upper_right(int x, int y, const sColour* c) { draw_vline(y - 3, y - 1, x + 2, c); }
void lower_left(int x, int y, const sColour* c) { draw_vline(y + 1, y + 3, x - 2, c); }
void lower_right(int x, int y, const sColour* c) { draw_vline(y + 1, y + 3, x + 2, c); }
constexpr Segments segments = {top, upper_left, upper_right, middle, lower_left, lower_right, bottom};

void sides0(int x, int y, const sColour* c) {
    draw_vline(y - 3, y + 3, x - 2, c);
    draw_vline(y - 3, y + 3, x + 2, c);
}
void digit1(int x, int y, const sColour* c) { draw_vline(y - 4, y + 4, x, c); }
void bar3(int x, int y, const sColour* c) { draw_hline(x - 1, x + 1, y, c); }
void digit4(int x, int y, const sColour* c) {
    draw_vline(y - 4, y - 1, x - 2, c);
    middle(x, y, c);
    draw_vline(y - 2, y + 4, x + 2, c);
}
void stem7(int x, int y, const sColour* c) { draw_vline(y - 3, y + 4, x + 2, c); }
constexpr DigitGlyphs glyphs = digit_glyph_table(
    {SEG_TOP | SEG_BOTTOM, sides0}, {0, digit1},
    {SEG_TOP | SEG_UPPER_RIGHT | SEG_LOWER_RIGHT | SEG_BOTTOM, bar3}, {0, digit4},
    {SEG_TOP, stem7});
}  // namespace large

struct DigitGlyphSet {
    const Segments* segments;
    const DigitGlyphs* glyphs;
    int advance;
};

constexpr DigitGlyphSet small_digits = {&small::segments, &small::glyphs, 4};
constexpr DigitGlyphSet large_digits = {&large::segments, &large::glyphs, 7};
DigitGlyphSet digit_glyphs = small_digits;

void draw_digit_glyph(const DigitGlyphSet& set, int digit, int x, int y, const sColour* colour) {
    const DigitGlyph& glyph = (*set.glyphs)[static_cast<size_t>(digit)];
    for (size_t bit = 0; bit < set.segments->size(); ++bit) {
        if (glyph.segments & (1u << bit)) (*set.segments)[bit](x, y, colour);
    }
    if (glyph.strokes) glyph.strokes(x, y, colour);
}

// ---- circles ------------------------------------------------------------------------

// One octant of Bresenham's circle from (0, r), as offsets (a, b) with
// a < b. The error term is that of the diagonal neighbour,
// (a + 1)^2 + (b - 1)^2 - r^2; each step goes across, diagonally or down.
struct CircleWalk {
    int64_t a, b, error;

    explicit CircleWalk(int radius) : a(0), b(radius), error(2 - 2 * int64_t{radius}) {}

    bool more() const { return a < b; }
    void step() {
        bool across, down;
        if (error < 0) {
            across = true;
            down = 2 * error + 2 * b - 1 > 0;  // the diagonal is nearer than the horizontal
        } else if (error > 0) {
            down = true;
            across = 2 * error - 2 * a - 1 <= 0;  // the diagonal is nearer than the vertical
        } else {
            across = down = true;
        }
        if (across) ++a;
        if (down) --b;
        if (across && down) error += 2 * a - 2 * b + 2;
        else if (across) error += 2 * a + 1;
        else error += 1 - 2 * b;
    }
};

bool circle_misses_window(int x, int y, int radius) {
    Window w;
    if (!current_window(&w)) return true;
    return int64_t{x} + radius < w.left || int64_t{x} - radius > w.right || int64_t{y} + radius < w.top ||
           int64_t{y} - radius > w.bottom;
}

void plot_offset(int x, int y, int64_t dx, int64_t dy, const sColour* colour) {
    plot_pixel(static_cast<int>(x + dx), static_cast<int>(y + dy), colour);
}

// The run of half-width half on the rows dy above and below the centre.
void disc_rows(int x, int y, int64_t dy, int64_t half, const sColour* colour) {
    draw_hline(static_cast<int>(x - half), static_cast<int>(x + half), static_cast<int>(y - dy), colour);
    draw_hline(static_cast<int>(x - half), static_cast<int>(x + half), static_cast<int>(y + dy), colour);
}

}  // namespace

void plot_pixel(int x, int y, const sColour* colour) {
    Window w;
    if (!current_window(&w)) return;
    if (x < w.left || x > w.right || y < w.top || y > w.bottom) return;
    graphics_ops.put_pixel(x, y, colour);
}

void draw_hline(int x0, int x1, int y, const sColour* colour) {
    Window w;
    if (!current_window(&w) || y < w.top || y > w.bottom) return;
    if (x0 > x1) std::swap(x0, x1);
    if (x1 < w.left || x0 > w.right) return;
    graphics_ops.put_hline(std::max(x0, w.left), std::min(x1, w.right), y, colour);
}

void draw_vline(int y0, int y1, int x, const sColour* colour) {
    Window w;
    if (!current_window(&w) || x < w.left || x > w.right) return;
    if (y0 > y1) std::swap(y0, y1);
    if (y1 < w.top || y0 > w.bottom) return;
    graphics_ops.put_line(x, std::max(y0, w.top), x, std::min(y1, w.bottom), colour);
}

void draw_pattern_hline(int x, int y, int length, int mask, const sColour* colour) {
    Window w;
    if (!current_window(&w) || y < w.top || y > w.bottom || length <= 0) return;
    length = std::min(length, 16);  // one bit of the mask per pixel
    mask &= 0xFFFF;
    if (int64_t{x} + length - 1 < w.left || x > w.right) return;
    if (x < w.left) {
        const int cut = w.left - x;
        mask = (mask << cut) & 0xFFFF;
        length -= cut;
        x = w.left;
    }
    length = std::min(length, w.right - x + 1);
    graphics_ops.put_pattern_hline(x, y, length, mask, colour);
}

void draw_line(int x0, int y0, int x1, int y1, const sColour* colour) {
    if (y0 == y1) {
        draw_hline(x0, x1, y0, colour);
        return;
    }
    if (x0 == x1) {
        draw_vline(y0, y1, x0, colour);
        return;
    }
    Window w;
    if (!current_window(&w)) return;
    GfxPoint a{x0, y0}, b{x1, y1};
    // The end with the smaller x against left, then the one with the
    // smaller y against top.
    if (a.x > b.x) std::swap(a, b);
    if (!clip_on_axis(&a, &b, &GfxPoint::x, &GfxPoint::y, w.left, w.right, Touching::inside)) return;
    if (a.y > b.y) std::swap(a, b);
    if (!clip_on_axis(&a, &b, &GfxPoint::y, &GfxPoint::x, w.top, w.bottom, Touching::inside)) return;
    if (a.x > b.x) std::swap(a, b);
    graphics_ops.put_line(a.x, a.y, b.x, b.y, colour);
}

void fill_rectangle(int x0, int y0, int x1, int y1, const sColour* colour) {
    Window w;
    if (!current_window(&w)) return;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    if (x1 < w.left || x0 > w.right || y1 < w.top || y0 > w.bottom) return;
    x0 = std::max(x0, w.left);
    x1 = std::min(x1, w.right);
    y0 = std::max(y0, w.top);
    y1 = std::min(y1, w.bottom);
    const int screen_width = graphics_state.config.width;
    const sSurface* target = graphics_state.driver_kept->render_target;
    // Whole rows: clear_rows fills the target's full width, so only when
    // that width is the run's.
    if (x0 == 0 && x1 == screen_width - 1 && (!target || target->width == screen_width))
        graphics_ops.clear_rows(y0, y1, colour);
    else
        graphics_ops.put_rect(x0, y0, x1, y1, colour);
}

void fill_polygon(int count, const GfxPoint* points, const sColour* colour) {
    if (!points || count < 1 || count > FILL_POLYGON_MAX_POINTS) return;
    Window w;
    if (!current_window(&w)) return;
    std::array<GfxPoint, FILL_POLYGON_MAX_CLIPPED> across{}, clipped{};
    // Each edge gives its clipped start and, when it leaves the window, its
    // exit point; exits and entries on the same side join along that side.
    // False when the points would not fit, as a concave outline can ask.
    const auto clip_outline = [](const GfxPoint* in, int n, GfxPoint* out, int* out_count, Axis u, Axis v,
                                 int low, int high) {
        *out_count = 0;
        GfxPoint previous = in[n - 1];
        for (int i = 0; i < n; ++i) {
            GfxPoint a = previous, b = in[i];
            previous = in[i];
            const int r = clip_on_axis(&a, &b, u, v, low, high, Touching::inside);
            if (r == 0) continue;
            if (*out_count + r > FILL_POLYGON_MAX_CLIPPED) return false;
            out[(*out_count)++] = a;
            if (r == 2) out[(*out_count)++] = b;
        }
        return true;
    };
    int across_count = 0, clipped_count = 0;
    if (!clip_outline(points, count, across.data(), &across_count, &GfxPoint::x, &GfxPoint::y, w.left, w.right))
        return;
    if (across_count < 1) return;
    if (!clip_outline(across.data(), across_count, clipped.data(), &clipped_count, &GfxPoint::y, &GfxPoint::x,
                      w.top, w.bottom))
        return;
    if (clipped_count > 2) graphics_ops.put_polygon(clipped_count, clipped.data(), colour);
}

void draw_circle(int x, int y, int radius, const sColour* colour) {
    if (radius < 0 || circle_misses_window(x, y, radius)) return;
    plot_offset(x, y, 0, -int64_t{radius}, colour);
    plot_offset(x, y, 0, radius, colour);
    plot_offset(x, y, -int64_t{radius}, 0, colour);
    plot_offset(x, y, radius, 0, colour);
    CircleWalk walk(radius);
    while (walk.more()) {
        walk.step();
        const int64_t a = walk.a, b = walk.b;
        plot_offset(x, y, a, b, colour);
        plot_offset(x, y, -a, b, colour);
        plot_offset(x, y, a, -b, colour);
        plot_offset(x, y, -a, -b, colour);
        plot_offset(x, y, b, a, colour);
        plot_offset(x, y, -b, a, colour);
        plot_offset(x, y, b, -a, colour);
        plot_offset(x, y, -b, -a, colour);
    }
}

void fill_circle(int x, int y, int radius, const sColour* colour) {
    if (radius < 0 || circle_misses_window(x, y, radius)) return;
    // Rows far from the centre (offset b) take their widest a, which comes
    // just before b drops; rows near it (offset a) their widest b, which
    // comes as a is reached. Rows reached both ways are drawn once.
    CircleWalk walk(radius);
    int64_t inner_done = 0;                    // rows 1..inner_done drawn by offset a
    int64_t outer_done = int64_t{radius} + 1;  // rows outer_done..radius drawn by offset b
    while (walk.more()) {
        const int64_t a = walk.a, b = walk.b;
        walk.step();
        if (walk.b != b && b > inner_done) {
            disc_rows(x, y, b, a, colour);
            outer_done = b;
        }
        if (walk.a != a && walk.a < outer_done) {
            disc_rows(x, y, walk.a, walk.b, colour);
            inner_done = walk.a;
        }
    }
    if (walk.b > inner_done && walk.b < outer_done && walk.b > 0) disc_rows(x, y, walk.b, walk.a, colour);
    draw_hline(x - radius, x + radius, y, colour);
}

int clip_segment_x(GfxPoint* a, GfxPoint* b) {
    Window w;
    if (!a || !b || !current_window(&w)) return 0;
    return clip_on_axis(a, b, &GfxPoint::x, &GfxPoint::y, w.left, w.right, Touching::outside);
}

int clip_segment_y(GfxPoint* a, GfxPoint* b) {
    Window w;
    if (!a || !b || !current_window(&w)) return 0;
    return clip_on_axis(a, b, &GfxPoint::y, &GfxPoint::x, w.top, w.bottom, Touching::outside);
}

void set_stroke_text_size(int width, int height, int spacing) {
    stroke_font = scale_stroke_font(width, height, spacing);
}

void draw_stroke_char(int x, int y, char character, const sColour* colour) {
    const uint16_t mask = stroke_mask(character);
    for (int bit = 15; bit >= 0; --bit) {
        if (!(mask & (1u << bit))) continue;
        const Segment& s = stroke_font.scaled[bit];
        draw_line(x + s.from.x, y + s.from.y, x + s.to.x, y + s.to.y, colour);
    }
}

void draw_stroke_text(int x, int y, const char* text, const sColour* colour) {
    if (!text) return;
    for (; *text; ++text) {
        draw_stroke_char(x, y, *text, colour);
        x += stroke_font.width + stroke_font.spacing;
    }
}

void select_digit_glyphs() {
    digit_glyphs = graphics_state.config.width >= 512 ? large_digits : small_digits;
}

void draw_digit(int x, int y, int digit, const sColour* colour) {
    if (digit < 0 || digit > 9) return;
    draw_digit_glyph(digit_glyphs, digit, x, y, colour);
}

int digit_glyph_advance() { return digit_glyphs.advance; }
