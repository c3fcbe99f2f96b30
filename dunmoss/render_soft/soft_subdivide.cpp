// Polygon subdivision. Sizes are Manhattan distances in integer quarter
// pixels and midpoints are integer halvings, so a split costs no division
// beyond projecting the new points. Subdivision points live on the stack of
// their level of recursion and never enter the view's pools.
#include "dunmoss/render_soft/soft_subdivide.h"

#include <cstdlib>
#include <initializer_list>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/projection.h"

namespace {

// Every final piece is written into the working record of its kind.
GPolygon working_triangle = {};
GPolygon working_quad = {};

// The sum is taken in 64 bits, so two large coordinates cannot overflow it. The shift rounds
// toward minus infinity: -3 and 0 give -2, 3 and 0 give 1. Swapping the arguments changes nothing,
// so two pieces that walk a shared edge in opposite directions get the same middle.
int32_t half_sum(int32_t a, int32_t b) {
    return static_cast<int32_t>((int64_t{a} + b) >> 1);
}

Vector half_sum(const Vector& a, const Vector& b) {
    return {half_sum(a.x, b.x), half_sum(a.y, b.y), half_sum(a.z, b.z)};
}

TexturePair half_sum(const TexturePair& a, const TexturePair& b) {
    return {half_sum(a.u, b.u), half_sum(a.v, b.v)};
}

// The bytes are promoted to int before the addition, so 255 and 255 add to 510 and halve back to
// 255.
uint8_t half_sum(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((a + b) >> 1);
}

bool is_behind(const ViewPoint* p) {
    return (p->clip_code & CLIP_NEAR) != 0;
}

// Widened to 64 bits before subtracting, so coordinates far apart on the screen cannot wrap round
// and look close.
int64_t distance(const ViewPoint* a, const ViewPoint* b) {
    return std::llabs(int64_t{a->screen_x} - b->screen_x) + std::llabs(int64_t{a->screen_y} - b->screen_y);
}

// A point halfway between two others in view space. Its colour, local
// position and normal are the halfway values too, for lighting routines
// that read them.
ViewPoint midpoint(const ViewPoint& a, const ViewPoint& b, int shift) {
    // Value-initialised, so a field not set below starts at zero rather than as stack garbage.
    ViewPoint m{};
    m.view = half_sum(a.view, b.view);
    m.local = half_sum(a.local, b.local);
    m.normal = half_sum(a.normal, b.normal);
    m.colour = {half_sum(a.colour.blue, b.colour.blue), half_sum(a.colour.green, b.colour.green),
                half_sum(a.colour.red, b.colour.red), half_sum(a.colour.alpha, b.colour.alpha)};
    // Projected last, because it works from the view position set above. The next level of
    // recursion measures the resulting screen position.
    project_subdivision_point(&m, shift);
    return m;
}

// Fills in what differs from piece to piece. The caller sets point_count; the normal and colour
// stay as swr_subdivide_polygon left them. The record ends up pointing at midpoints on the stack
// of the recursion, so its points are valid only during this call.
void draw_piece(GPolygon& working, std::initializer_list<ViewPoint*> points, const SwrPieceTexture& texture) {
    bool any_behind = false;
    size_t i = 0;
    for (ViewPoint* p : points) {
        working.points[i++] = p;
        any_behind = any_behind || is_behind(p);
    }
    working.next = nullptr;
    working.texture = texture.surface;
    working.uv = texture.uv;
    if (any_behind)
        draw_view_polygons_clip_near(&working);
    else
        draw_view_polygons_clip_sides(&working);
}

}  // namespace

// The projection receives nothing but the point, so the shift has to be stored in it first.
void project_subdivision_point(ViewPoint* point, int shift) {
    point->shift = static_cast<uint8_t>(shift);
    project_view_position(point);
}

void subdivide_triangle(ViewPoint* p0, ViewPoint* p1, ViewPoint* p2, const SwrPieceTexture& texture,
                        int budget) {
    if (is_behind(p0) && is_behind(p1) && is_behind(p2)) return;
    // Each split passes on a budget one lower. At 0 a piece is drawn whatever its size, which ends
    // the recursion.
    if (budget > 0) {
        // The two edges that leave p0; p1-p2 is not measured.
        const bool near = is_behind(p0) || is_behind(p1) || is_behind(p2);
        // A point behind the near plane has no useful screen distance, so the fixed near size,
        // above the threshold, forces a split while budget remains. Otherwise edges of 200 pixels
        // across and 200 down measure 800 + 800 = 1600, which does not exceed the threshold and is
        // drawn whole.
        const int64_t size = near ? SWR_SUBDIVISION_NEAR_SIZE : distance(p0, p1) + distance(p0, p2);
        if (size > SWR_SUBDIVISION_SIZE) {
            const int shift = p0->shift;
            ViewPoint m01 = midpoint(*p0, *p1, shift);
            ViewPoint m12 = midpoint(*p1, *p2, shift);
            ViewPoint m20 = midpoint(*p2, *p0, shift);
            const auto& t = texture.uv;
            const TexturePair t01 = half_sum(t[0], t[1]);
            const TexturePair t12 = half_sum(t[1], t[2]);
            const TexturePair t20 = half_sum(t[2], t[0]);
            sSurface* s = texture.surface;
            // Three corner pieces and the middle one, each in the winding order of the parent.
            // Neighbours share the same midpoint objects, so their common corners agree exactly.
            subdivide_triangle(p0, &m01, &m20, {s, {t[0], t01, t20}}, budget - 1);
            subdivide_triangle(&m01, p1, &m12, {s, {t01, t[1], t12}}, budget - 1);
            subdivide_triangle(&m01, &m12, &m20, {s, {t01, t12, t20}}, budget - 1);
            subdivide_triangle(&m20, &m12, p2, {s, {t20, t12, t[2]}}, budget - 1);
            return;
        }
    }
    working_triangle.point_count = 3;
    draw_piece(working_triangle, {p0, p1, p2}, texture);
}

void subdivide_quad(ViewPoint* p0, ViewPoint* p1, ViewPoint* p2, ViewPoint* p3,
                    const SwrPieceTexture& texture, int budget) {
    if (is_behind(p0) && is_behind(p1) && is_behind(p2) && is_behind(p3)) return;
    if (budget > 0) {
        // The two diagonals.
        const bool near = is_behind(p0) || is_behind(p1) || is_behind(p2) || is_behind(p3);
        // A square of 100 pixels has diagonals of 800 quarter pixels each, 1600 together, and
        // stays whole; at 101 pixels the sum is 1616 and it is split.
        const int64_t size = near ? SWR_SUBDIVISION_NEAR_SIZE : distance(p0, p2) + distance(p1, p3);
        if (size > SWR_SUBDIVISION_SIZE) {
            const int shift = p0->shift;
            ViewPoint m01 = midpoint(*p0, *p1, shift);
            ViewPoint m12 = midpoint(*p1, *p2, shift);
            ViewPoint m23 = midpoint(*p2, *p3, shift);
            ViewPoint m30 = midpoint(*p3, *p0, shift);
            // The centre: halfway between the middles of p1-p2 and p3-p0.
            ViewPoint mc = midpoint(m12, m30, shift);
            const auto& t = texture.uv;
            const TexturePair t01 = half_sum(t[0], t[1]);
            const TexturePair t12 = half_sum(t[1], t[2]);
            const TexturePair t23 = half_sum(t[2], t[3]);
            const TexturePair t30 = half_sum(t[3], t[0]);
            // Built from the same two edge middles as mc, so the texture centre belongs to the
            // geometric centre even after rounding.
            const TexturePair tc = half_sum(t12, t30);
            sSurface* s = texture.surface;
            // Each piece keeps one original corner at that corner's own index, so the drawing
            // order and the texture pairs stay matched.
            subdivide_quad(p0, &m01, &mc, &m30, {s, {t[0], t01, tc, t30}}, budget - 1);
            subdivide_quad(&m01, p1, &m12, &mc, {s, {t01, t[1], t12, tc}}, budget - 1);
            subdivide_quad(&mc, &m12, p2, &m23, {s, {tc, t12, t[2], t23}}, budget - 1);
            subdivide_quad(&m30, &mc, &m23, p3, {s, {t30, tc, t23, t[3]}}, budget - 1);
            return;
        }
    }
    working_quad.point_count = 4;
    draw_piece(working_quad, {p0, p1, p2, p3}, texture);
}

int swr_subdivide_polygon(GPolygon* polygon) {
    if (!polygon) return 0;
    const int count = polygon->point_count;
    if (count == 2) {
        return draw_view_line(polygon->points[0], polygon->points[1], polygon->normal, polygon->colour);
    }
    if (count != 3 && count != 4) return 0;

    // Normal and colour are copied once, before the recursion, because all pieces of the polygon
    // are drawn through this one record.
    GPolygon& working = count == 3 ? working_triangle : working_quad;
    working.normal = polygon->normal;
    working.colour = polygon->colour;
    const auto frame = static_cast<int32_t>(graphics_state.frame_counter);
    for (int i = 0; i < count; ++i) {
        ViewPoint* p = polygon->points[static_cast<size_t>(i)];
        // A stamp equal to the frame counter marks a point already projected this frame. The
        // others are projected now, since the recursion starts by reading clip codes and screen
        // positions.
        if (p->stamp != frame) project_view_point(p);
    }
    SwrPieceTexture texture{polygon->texture, {}};
    for (int i = 0; i < count; ++i) texture.uv[static_cast<size_t>(i)] = polygon->uv[static_cast<size_t>(i)];
    ViewPoint* const* p = polygon->points.data();
    if (count == 3)
        subdivide_triangle(p[0], p[1], p[2], texture, SWR_SUBDIVISION_BUDGET);
    else
        subdivide_quad(p[0], p[1], p[2], p[3], texture, SWR_SUBDIVISION_BUDGET);
    return 1;
}
