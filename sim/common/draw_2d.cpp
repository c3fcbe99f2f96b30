// Screen-space drawing: every call builds its screen vertices and draws at
// once through the renderer's polygon, line and point operations.
#include "sim/common/draw_2d.h"

#include <algorithm>
#include <array>
#include <utility>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"

namespace {

// This word goes into the fog field of fill, point and sprite vertices; lines put
// LINE_SECOND_COLOUR there instead.
constexpr uint32_t FILL_SECOND_COLOUR = 0xFFFFFFFFu;
constexpr uint32_t LINE_SECOND_COLOUR = 0xFF000000u;

// Inclusive bounds used by the edge clippers alone, so changing them leaves the clip window in
// graphics_state, which the drawing calls obey, untouched.
EdgeRect edge_rect = {0, 0, 639, 479};

// The low byte becomes the first member of sColour and the alpha byte the last: 0xFFFFFF00 gives
// {0, 255, 255, 255}, opaque yellow.
sColour unpack(uint32_t c) {
    return sColour{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
                   static_cast<uint8_t>(c >> 24)};
}

// Just an alpha of exactly 255 counts as opaque; 254 already takes the translucent flags.
uint32_t vertex_flags(uint32_t colour) {
    return (colour >> 24) == 255 ? DRAW_2D_OPAQUE_FLAGS : DRAW_2D_TRANSLUCENT_FLAGS;
}

// Expects quarter pixels, so whole-pixel callers multiply by 4 first. The value-initialised vertex
// leaves u and v at 0 for untextured drawing.
DriverVertex vertex(int32_t qx, int32_t qy, uint32_t colour, uint32_t second, uint32_t flags) {
    DriverVertex v{};
    v.x = qx;
    v.y = qy;
    v.depth = DRAW_2D_DEPTH;
    v.colour = unpack(colour);
    v.fog = second;
    v.flags = flags;
    return v;
}

// These two return references into the point, which lets clip_axis read and write either axis with
// the same code.
int32_t& along(Point2D& p, bool x_axis) { return x_axis ? p.x : p.y; }
int32_t& across(Point2D& p, bool x_axis) { return x_axis ? p.y : p.x; }

// Finds the other coordinate where the segment meets the bound. For (0,0) to (10,20) and x bound 5
// it gives 0 + 20 * 5 / 10 = 10. The sums are 64-bit because the product can outgrow 32 bits, and
// the division truncates toward zero.
int32_t cut(const Point2D& s, const Point2D& e, int32_t bound, bool x_axis) {
    const int64_t a0 = x_axis ? s.x : s.y, a1 = x_axis ? e.x : e.y;
    const int64_t o0 = x_axis ? s.y : s.x, o1 = x_axis ? e.y : e.x;
    if (a1 == a0) return static_cast<int32_t>(o0);
    return static_cast<int32_t>(o0 + (o1 - o0) * (bound - a0) / (a1 - a0));
}

// Clips one axis against an inclusive range. A start outside whose end just touches the same bound
// counts as nothing left, while a start on the bound with its end outside is kept and returns 2.
// clip_pass leans on this: a corner lying on the bound is emitted by the edge that starts there,
// not by the one that arrives.
int clip_axis(Point2D* start, Point2D* end, int32_t low, int32_t high, bool x_axis) {
    // Both cuts work from these copies, so moving the start doesn't bend the slope used for the
    // end. Clipping -10..30 to 0..20 while the other axis runs 0..40 gives 10 at the start and 30
    // at the end.
    const Point2D s = *start, e = *end;
    const int32_t a0 = x_axis ? s.x : s.y, a1 = x_axis ? e.x : e.y;
    if ((a0 < low && a1 <= low) || (a0 > high && a1 >= high)) return 0;
    if (a0 < low || a0 > high) {
        const int32_t bound = a0 < low ? low : high;
        if (a1 != a0) across(*start, x_axis) = cut(s, e, bound, x_axis);
        along(*start, x_axis) = bound;
    }
    // Tested apart from the start, since a long segment can cross both bounds; the result is then
    // 2 although the start moved as well.
    if (a1 < low || a1 > high) {
        const int32_t bound = a1 < low ? low : high;
        if (a1 != a0) across(*end, x_axis) = cut(s, e, bound, x_axis);
        along(*end, x_axis) = bound;
        return 2;
    }
    return 1;
}

// The colour travels with its point through both passes. A point made on a bound takes the colour
// of the corner it was moved from, with no blending along the edge.
struct ClipPoint {
    Point2D p;
    uint32_t colour;
};

// A pass gives at most two points an edge: room for the worst case of the
// largest outline a pass is handed.
constexpr int CLIP_PASS_ROOM = 2 * DRAW_2D_MAX_POINTS;
using ClipList = std::array<ClipPoint, CLIP_PASS_ROOM>;

// One pass of the polygon clip over the edges, from the last point's edge on.
int clip_pass(const ClipPoint* in, int n, ClipList& out, int32_t low, int32_t high, bool x_axis) {
    // A square from 0 to 10 clipped to x 0..6 shows the flow: the left edge gives (0,10), the top
    // edge (0,0) and (6,0), the right edge nothing, and the bottom edge its moved start (6,10).
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const ClipPoint& a = in[(i + n - 1) % n];
        const ClipPoint& b = in[i];
        Point2D s = a.p, e = b.p;
        const int result = clip_axis(&s, &e, low, high, x_axis);
        if (result == 0) continue;
        // Each surviving edge gives its start. Its end is added just when it was moved, because an
        // end left in place is the start of the next edge and would otherwise appear twice.
        out[static_cast<size_t>(m++)] = {s, a.colour};
        if (result == 2) out[static_cast<size_t>(m++)] = {e, b.colour};
    }
    return m;
}

// The clipped outline in `out`; the number of points, 0 when nothing is
// left or a pass leaves more points than a polygon holds.
int clip_polygon(int count, const Point2D* points, const uint32_t* colours, bool one_colour, ClipList& out) {
    std::array<ClipPoint, DRAW_2D_MAX_POINTS> given{};
    // With one_colour set, colours may point at a single word, as draw_polygon_2d_flat passes it.
    // The array holds DRAW_2D_MAX_POINTS, so refused() must have passed the count first.
    for (int i = 0; i < count; ++i) given[i] = {points[i], one_colour ? colours[0] : colours[i]};
    ClipList middle{};
    const int n = clip_pass(given.data(), count, middle, graphics_state.clip_left, graphics_state.clip_right, true);
    // This limit also protects the next pass: 24 points in can give at most 48 out, which is all a
    // ClipList holds.
    if (n > DRAW_2D_MAX_POINTS) {
        debug_trace("draw_2d", "polygon of %d points after the x clip: not drawn\n", n);
        return 0;
    }
    if (n < 3) return 0;
    const int m = clip_pass(middle.data(), n, out, graphics_state.clip_top, graphics_state.clip_bottom, false);
    if (m > DRAW_2D_MAX_POINTS) {
        debug_trace("draw_2d", "polygon of %d points after the y clip: not drawn\n", m);
        return 0;
    }
    // One or two points may come back here, so callers test for fewer than 3 before filling.
    return m;
}

// The flags of every vertex follow the alpha of `first`, the caller's first
// colour.
void fill(int n, const ClipPoint* points, uint32_t first) {
    // Needs n no greater than DRAW_2D_MAX_POINTS. It draws with the blend mode and texture in
    // force, so a caller wanting a particular one sets it beforehand.
    std::array<DriverVertex, DRAW_2D_MAX_POINTS> v{};
    const uint32_t flags = vertex_flags(first);
    for (int i = 0; i < n; ++i)
        v[i] = vertex(points[i].p.x * 4, points[i].p.y * 4, points[i].colour, FILL_SECOND_COLOUR, flags);
    graphics_ops.draw_3d_polygon(n, v.data());
}

// Takes quarter pixels, already clipped. The texture is dropped first so that one left selected
// doesn't apply to the line.
void line(int32_t qx0, int32_t qy0, int32_t qx1, int32_t qy1, uint32_t colour) {
    deselect_texture_2d();
    const uint32_t flags = vertex_flags(colour);
    const DriverVertex a = vertex(qx0, qy0, colour, LINE_SECOND_COLOUR, flags);
    const DriverVertex b = vertex(qx1, qy1, colour, LINE_SECOND_COLOUR, flags);
    graphics_ops.draw_3d_line(&a, &b);
}

void point(int32_t qx, int32_t qy, uint32_t colour) {
    deselect_texture_2d();
    const DriverVertex v = vertex(qx, qy, colour, FILL_SECOND_COLOUR, vertex_flags(colour));
    graphics_ops.draw_3d_points(1, &v);
}

// Expects left <= right and top <= bottom, which both callers arrange with min and max; the
// corners run round the outline in order.
void rect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
    const ClipPoint corners[4] = {
        {{left, top}, colour}, {{right, top}, colour}, {{right, bottom}, colour}, {{left, bottom}, colour}};
    fill(4, corners, colour);
}

}  // namespace

void set_blend_mode_2d(int32_t blend_byte) {
    // Byte 253 gives mode 1 and 252 gives mode 0; anything lower means opaque.
    const int32_t mode = blend_byte >= 252 ? blend_byte - 252 : TRANSLUCENCY_OPAQUE;
    if (mode == graphics_state.translucency_mode) return;
    // Stored before the call, as set_translucency is handed no argument.
    graphics_state.translucency_mode = mode;
    graphics_ops.set_translucency();
}

void deselect_texture_2d() {
    if (graphics_state.driver_kept->current_texture != nullptr) graphics_ops.set_texture(nullptr, 0);
}

int clip_segment_range_x(Point2D* start, Point2D* end, int32_t low, int32_t high) {
    return clip_axis(start, end, low, high, true);
}

int clip_segment_range_y(Point2D* start, Point2D* end, int32_t low, int32_t high) {
    return clip_axis(start, end, low, high, false);
}

namespace {

// More points than a polygon holds are refused (traced).
bool refused(int count) {
    // Outlines of fewer than three points are turned away without a trace message.
    if (count <= DRAW_2D_MAX_POINTS) return count < 3;
    debug_trace("draw_2d", "polygon of %d points: not drawn\n", count);
    return true;
}

}  // namespace

// Refusal comes before clipping because clip_polygon copies into a fixed array. The blend mode is
// changed once something is known to remain, so a polygon wholly outside leaves the renderer's
// state alone.
void draw_polygon_2d(int count, const Point2D* points, const uint32_t* colours) {
    if (refused(count)) return;
    ClipList out{};
    const int n = clip_polygon(count, points, colours, false, out);
    if (n < 3) return;
    set_blend_mode_2d(DRAW_2D_BLEND_BYTE);
    fill(n, out.data(), colours[0]);
}

// The caller must keep the corners on screen, as no clip window is applied.
void draw_polygon_2d_unclipped(int count, const Point2D* points, const uint32_t* colours) {
    if (refused(count)) return;
    std::array<ClipPoint, DRAW_2D_MAX_POINTS> given{};
    for (int i = 0; i < count; ++i) given[i] = {points[i], colours[i]};
    set_blend_mode_2d(DRAW_2D_BLEND_BYTE);
    fill(count, given.data(), colours[0]);
}

// Unlike draw_polygon_2d, this keeps the blend mode already in force, so callers choose it with
// set_blend_mode_2d.
void draw_polygon_2d_flat(int count, const Point2D* points, const uint32_t* colour) {
    if (refused(count)) return;
    ClipList out{};
    const int n = clip_polygon(count, points, colour, true, out);
    if (n < 3) return;
    fill(n, out.data(), *colour);
}

void draw_line_2d(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour) {
    Point2D a{x0, y0}, b{x1, y1};
    // The y clip works on the segment already shortened in x; a result of 0 from either means no
    // part is visible.
    if (clip_axis(&a, &b, graphics_state.clip_left, graphics_state.clip_right, true) == 0) return;
    if (clip_axis(&a, &b, graphics_state.clip_top, graphics_state.clip_bottom, false) == 0) return;
    line(a.x * 4, a.y * 4, b.x * 4, b.y * 4, *colour);
}

void draw_line_2d_shaded(int32_t x0, int32_t y0, uint32_t colour0, int32_t x1, int32_t y1, uint32_t colour1) {
    deselect_texture_2d();
    // Both ends share the flags chosen by colour0, so the alpha of colour1 has no say in whether
    // the line is drawn as translucent.
    const uint32_t flags = vertex_flags(colour0);
    const DriverVertex a = vertex(x0 * 4, y0 * 4, colour0, LINE_SECOND_COLOUR, flags);
    const DriverVertex b = vertex(x1 * 4, y1 * 4, colour1, LINE_SECOND_COLOUR, flags);
    graphics_ops.draw_3d_line(&a, &b);
}

// Clips against the window scaled by 4 and passes the coordinates on unscaled, since they are
// quarter pixels already.
void draw_line_2d_fine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour) {
    Point2D a{x0, y0}, b{x1, y1};
    if (clip_fine_segment_x(&a, &b) == 0) return;
    if (clip_fine_segment_y(&a, &b) == 0) return;
    line(a.x, a.y, b.x, b.y, *colour);
}

// Corners may come in any order. Bounds are inclusive, so a rectangle that just touches the window
// edge is still drawn. The blend mode is the caller's.
void draw_filled_rect_clipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour) {
    int32_t left = std::min(x0, x1), right = std::max(x0, x1);
    int32_t top = std::min(y0, y1), bottom = std::max(y0, y1);
    const GraphicsState& g = graphics_state;
    if (left > g.clip_right || top > g.clip_bottom || right < g.clip_left || bottom < g.clip_top) return;
    left = std::max(left, g.clip_left);
    right = std::min(right, g.clip_right);
    top = std::max(top, g.clip_top);
    bottom = std::min(bottom, g.clip_bottom);
    rect(left, top, right, bottom, *colour);
}

void draw_filled_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour) {
    set_blend_mode_2d(DRAW_2D_BLEND_BYTE);
    rect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), *colour);
}

void draw_point_2d(int32_t x, int32_t y, const uint32_t* colour) {
    const GraphicsState& g = graphics_state;
    if (x < g.clip_left || x > g.clip_right || y < g.clip_top || y > g.clip_bottom) return;
    point(x * 4, y * 4, *colour);
}

void draw_point_2d_fine(int32_t x, int32_t y, const uint32_t* colour) {
    if (point_in_clip_window_fine(x, y)) point(x, y, *colour);
}

// With clip_right at 639 the last fine x inside is 2556; 2557 is already out, though it belongs to
// the same whole pixel.
int point_in_clip_window_fine(int32_t x, int32_t y) {
    const GraphicsState& g = graphics_state;
    return x >= g.clip_left * 4 && x <= g.clip_right * 4 && y >= g.clip_top * 4 && y <= g.clip_bottom * 4;
}

void draw_circle_2d(int32_t cx, int32_t cy, int32_t r, const uint32_t* colour) {
    // The loop plots after stepping, so the four points on the axes are drawn here. For r = 0 they
    // all fall on the centre and nothing more is needed.
    draw_point_2d(cx, cy + r, colour);
    draw_point_2d(cx, cy - r, colour);
    draw_point_2d(cx + r, cy, colour);
    draw_point_2d(cx - r, cy, colour);
    if (r <= 0) return;
    // Starting from (0, r), d is the error of the diagonal neighbour: 1 + (r - 1)² - r² = 2 - 2r.
    // For r = 5 it starts at -8, and the steps visit (1,5), (2,5), (3,4) and (4,3), where y > x
    // fails.
    int32_t x = 0, y = r, d = 2 - 2 * r;
    do {
        bool diagonal = false, horizontal = false;
        // A negative d puts the diagonal neighbour inside the circle, so the choice is between it
        // and a sideways step. With r = 5 the first test is -16 + 10 - 1 = -7, hence sideways.
        if (d < 0) {
            if (2 * d + 2 * y - 1 > 0) diagonal = true; else horizontal = true;
        } else if (d > 0) {
            diagonal = 2 * d - 2 * x - 1 < 0;
        } else {
            diagonal = true;
        }
        if (diagonal) {
            ++x;
            --y;
            d += 2 * x - 2 * y + 2;
        } else if (horizontal) {
            ++x;
            d += 2 * x + 1;
        } else {
            --y;
            d += -2 * y - 1;
        }
        // One eighth of the circle is computed and mirrored into the rest. Each point is clipped
        // on its own by draw_point_2d, so a circle partly outside the window needs no other care.
        for (const auto& [px, py] : {std::pair{cx + x, cy + y}, std::pair{cx - x, cy + y},
                                     std::pair{cx + x, cy - y}, std::pair{cx - x, cy - y},
                                     std::pair{cx + y, cy + x}, std::pair{cx - y, cy + x},
                                     std::pair{cx + y, cy - x}, std::pair{cx - y, cy - x}})
            draw_point_2d(px, py, colour);
    } while (y > x);
}

void draw_rotated_sprite(int32_t x, int32_t y, int32_t w, int32_t h, sSurface* surface, int32_t angle,
                         const Point2D& position) {
    // Corners are in quarter pixels, and the far ones lie on the last pixel rather than past it: x
    // = 0 and w = 10 put the right side at 36, pixel 9.
    const std::array<std::array<int32_t, 2>, 4> corners = {{{4 * x, 4 * y},
                                                            {4 * (x + w) - 4, 4 * y},
                                                            {4 * (x + w) - 4, 4 * (y + h) - 4},
                                                            {4 * x, 4 * (y + h) - 4}}};
    // Listed in the same order as the corners; changing one order without the other would twist
    // the image.
    constexpr int32_t U[4] = {0, 65535, 65535, 0}, V[4] = {0, 0, 65535, 65535};
    std::array<DriverVertex, 4> v{};
    for (int i = 0; i < 4; ++i) {
        std::array<int32_t, 2> turned{};
        // The turn is made about the origin before position is added, which is what makes position
        // the pivot.
        rotate_2d(corners[i], turned, angle);
        v[i] = vertex(turned[0] + 4 * position.x, turned[1] + 4 * position.y, 0xFFFFFFFFu, FILL_SECOND_COLOUR,
                      DRAW_2D_OPAQUE_FLAGS);
        v[i].u = U[i];
        v[i].v = V[i];
    }
    graphics_ops.set_texture(surface, 0);
    graphics_ops.draw_3d_polygon(4, v.data());
    // Cleared afterwards so that a later fill, which doesn't deselect textures itself, isn't drawn
    // with this sprite.
    graphics_ops.set_texture(nullptr, 0);
}

// The arguments run left, right, top, bottom but EdgeRect holds left, top, right, bottom, so
// restoring a saved rectangle means passing its fields by name, not in member order.
EdgeRect set_clip_rect_2d(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    const EdgeRect previous = edge_rect;
    edge_rect = {left, top, right, bottom};
    return previous;
}

int clip_edge_rect_x(Point2D* start, Point2D* end) {
    return clip_axis(start, end, edge_rect.left, edge_rect.right, true);
}

int clip_edge_rect_y(Point2D* start, Point2D* end) {
    return clip_axis(start, end, edge_rect.top, edge_rect.bottom, false);
}

int clip_fine_segment_x(Point2D* start, Point2D* end) {
    // The window is scaled to quarter pixels to match the points; whole-pixel points would be cut
    // wrongly here.
    return clip_axis(start, end, graphics_state.clip_left * 4, graphics_state.clip_right * 4, true);
}

int clip_fine_segment_y(Point2D* start, Point2D* end) {
    return clip_axis(start, end, graphics_state.clip_top * 4, graphics_state.clip_bottom * 4, false);
}
