// Polygon walkers. A polygon covers the rows from its top y up to but
// excluding its bottom y; each side steps x, s, t (and w) by its edge's
// gradients once per row.
#include "dunmoss/render_soft/soft_walkers.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

bool is_horizontal(const SwrRasterEdge& e) {
    return e.top->y == e.bottom->y;
}

// One active side of the polygon.
struct Side {
    float x, s, t, w;
    float dx, ds, dt, dw;
};

template <bool Perspective>
Side side_from(const SwrRasterEdge& e, const SwrSetupVertex& start) {
    Side side{start.x, start.s, start.t, 0.0f, e.dx, e.ds, e.dt, 0.0f};
    if constexpr (Perspective) {
        side.w = start.w;
        side.dw = e.dw;
    }
    return side;
}

template <bool Perspective>
void step(Side& side) {
    side.x += side.dx;
    side.s += side.ds;
    side.t += side.dt;
    if constexpr (Perspective) side.w += side.dw;
}

// Rows y0 to y1 - 1 between two sides; the side with the smaller x is the
// left one, and `first` wins a tie.
template <bool Perspective>
void walk_rows(const SwrWalk& walk, int y0, int y1, Side& other, Side& first) {
    for (int y = y0; y < y1; ++y) {
        const bool first_left = !(other.x < first.x);
        const Side& l = first_left ? first : other;
        const Side& r = first_left ? other : first;
        const SwrSpanEnds ends{l.x, l.s, l.t, l.w, r.x, r.s, r.t, r.w};
        walk.span(*walk.context, y, ends);
        step<Perspective>(other);
        step<Perspective>(first);
    }
}

int row_of(const SwrSetupVertex* v) {
    return swr_floor(v->y);
}

// Which edge is the upper short, the long and the lower short one.
struct TriangleEdges {
    const SwrRasterEdge* upper;
    const SwrRasterEdge* longest;
    const SwrRasterEdge* lower;
};

TriangleEdges classify(const SwrRasterEdge& e1, const SwrRasterEdge& e2, const SwrRasterEdge& e3) {
    const std::array<const SwrRasterEdge*, 3> e = {&e1, &e2, &e3};
    for (size_t i = 0; i < 3; ++i) {
        const SwrRasterEdge* a = e[(i + 1) % 3];
        const SwrRasterEdge* b = e[(i + 2) % 3];
        const float bottom = e[i]->bottom->y;
        if (bottom < a->bottom->y && bottom < b->bottom->y) {
            // The long edge starts where the upper short edge starts.
            if (b->top == e[i]->top && a->top != e[i]->top) std::swap(a, b);
            return {e[i], a, b};
        }
    }
    // The two lower corners share a row: the horizontal edge is the lower
    // short one and the other two, in order, the upper short and the long.
    size_t lower = 2;
    if (is_horizontal(e1))
        lower = 0;
    else if (is_horizontal(e2))
        lower = 1;
    const SwrRasterEdge* rest[2];
    int n = 0;
    for (size_t i = 0; i < 3; ++i)
        if (i != lower) rest[n++] = e[i];
    return {rest[0], rest[1], e[lower]};
}

template <bool Perspective>
void walk_triangle(const SwrWalk& walk, const SwrRasterEdge& e1, const SwrRasterEdge& e2,
                   const SwrRasterEdge& e3) {
    const TriangleEdges t = classify(e1, e2, e3);
    Side longest{};
    bool long_started = false;
    if (!is_horizontal(*t.upper)) {
        Side upper = side_from<Perspective>(*t.upper, *t.upper->top);
        longest = side_from<Perspective>(*t.longest, *t.longest->top);
        long_started = true;
        walk_rows<Perspective>(walk, row_of(t.upper->top), row_of(t.upper->bottom), upper, longest);
    }
    if (!is_horizontal(*t.lower)) {
        if (!long_started) longest = side_from<Perspective>(*t.longest, *t.longest->top);
        Side lower = side_from<Perspective>(*t.lower, *t.lower->top);
        walk_rows<Perspective>(walk, row_of(t.lower->top), row_of(t.lower->bottom), lower, longest);
    }
}

template <bool Perspective>
void walk_fan(const SwrWalk& walk, int count, SwrRasterEdge* edges) {
    for (int j = 0; j + 3 < count; ++j) {
        // Edges j and j + 1 meet; the new edge closes their triangle and
        // stands in for edge j + 1 from then on.
        SwrRasterEdge closing{};
        swr_make_edge(closing, edges[j].from, edges[j + 1].to, Perspective);
        walk_triangle<Perspective>(walk, edges[j], edges[j + 1], closing);
        edges[j + 1] = closing;
    }
    walk_triangle<Perspective>(walk, edges[count - 3], edges[count - 2], edges[count - 1]);
}

}  // namespace

void swr_make_edge(SwrRasterEdge& edge, const SwrSetupVertex* from, const SwrSetupVertex* to,
                   bool perspective) {
    edge.from = from;
    edge.to = to;
    const bool upward = to->y < from->y;
    edge.top = upward ? to : from;
    edge.bottom = upward ? from : to;
    const float dy = to->y - from->y;
    if (dy == 0.0f) {
        edge.dx = edge.ds = edge.dt = edge.dw = 0.0f;
        return;
    }
    const float r = 1.0f / dy;
    edge.dx = (to->x - from->x) * r;
    edge.ds = (to->s - from->s) * r;
    edge.dt = (to->t - from->t) * r;
    edge.dw = perspective ? (to->w - from->w) * r : 0.0f;
}

void draw_affine_triangle(const SwrWalk& walk, const SwrRasterEdge& e1, const SwrRasterEdge& e2,
                          const SwrRasterEdge& e3) {
    walk_triangle<false>(walk, e1, e2, e3);
}

void draw_perspective_triangle(const SwrWalk& walk, const SwrRasterEdge& e1, const SwrRasterEdge& e2,
                               const SwrRasterEdge& e3) {
    walk_triangle<true>(walk, e1, e2, e3);
}

void draw_affine_quad(const SwrWalk& walk, const SwrRasterEdge* edges) {
    int horizontal = 0;
    const SwrRasterEdge* sides[4];
    int side_count = 0;
    for (int i = 0; i < 4; ++i) {
        if (is_horizontal(edges[i]))
            ++horizontal;
        else
            sides[side_count++] = &edges[i];
    }
    if (horizontal == 2) {
        // A horizontal top and bottom: both sides span the same rows.
        Side first = side_from<false>(*sides[0], *sides[0]->top);
        Side second = side_from<false>(*sides[1], *sides[1]->top);
        walk_rows<false>(walk, row_of(sides[0]->top), row_of(sides[0]->bottom), second, first);
        return;
    }
    SwrRasterEdge diagonal{};
    swr_make_edge(diagonal, edges[0].from, edges[1].to, false);
    walk_triangle<false>(walk, edges[0], edges[1], diagonal);
    walk_triangle<false>(walk, edges[2], edges[3], diagonal);
}

void draw_perspective_quad(const SwrWalk& walk, const SwrRasterEdge* edges) {
    SwrRasterEdge diagonal{};
    swr_make_edge(diagonal, edges[0].from, edges[1].to, true);
    walk_triangle<true>(walk, edges[0], edges[1], diagonal);
    walk_triangle<true>(walk, edges[2], edges[3], diagonal);
}

void draw_affine_fan(const SwrWalk& walk, int count, SwrRasterEdge* edges) {
    walk_fan<false>(walk, count, edges);
}

void draw_perspective_fan(const SwrWalk& walk, int count, SwrRasterEdge* edges) {
    walk_fan<true>(walk, count, edges);
}
