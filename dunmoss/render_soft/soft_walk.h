// The polygon walkers as templates over the span they draw, compiled once
// per instruction set: a source includes this inside a namespace of its
// own, after soft_walkers.h and <array>, <cstddef> and <utility>, with
// SWR_ISA_TARGET defined as the function attribute of that set (empty for
// the baseline). A Span is called as span(y, ends) for every row; a span
// type whose call is inline puts the span loop into the row walker.
//
// A polygon covers the rows from its top y up to but excluding its bottom
// y; each side steps x, s, t (and w) by its edge's gradients once per row.
// No include guard: one inclusion per namespace.

// One active side of the polygon.
struct Side {
    float x, s, t, w;
    float dx, ds, dt, dw;
};

template <bool Perspective>
SWR_ISA_TARGET inline Side side_from(const SwrRasterEdge& e, const SwrSetupVertex& start) {
    Side side{start.x, start.s, start.t, 0.0f, e.dx, e.ds, e.dt, 0.0f};
    if constexpr (Perspective) {
        side.w = start.w;
        side.dw = e.dw;
    }
    return side;
}

template <bool Perspective>
SWR_ISA_TARGET inline void step(Side& side) {
    side.x += side.dx;
    side.s += side.ds;
    side.t += side.dt;
    if constexpr (Perspective) side.w += side.dw;
}

SWR_ISA_TARGET inline bool is_horizontal(const SwrRasterEdge& e) {
    return e.top->y == e.bottom->y;
}

SWR_ISA_TARGET inline int row_of(const SwrSetupVertex* v) {
    return swr_floor(v->y);
}

// Rows y0 to y1 - 1 between two sides; the side with the smaller x is the
// left one, and `first` wins a tie.
template <bool Perspective, class Span>
SWR_ISA_TARGET void walk_rows(const Span& span, int y0, int y1, Side& other, Side& first) {
    for (int y = y0; y < y1; ++y) {
        const bool first_left = !(other.x < first.x);
        const Side& l = first_left ? first : other;
        const Side& r = first_left ? other : first;
        const SwrSpanEnds ends{l.x, l.s, l.t, l.w, r.x, r.s, r.t, r.w};
        span(y, ends);
        step<Perspective>(other);
        step<Perspective>(first);
    }
}

// Which edge is the upper short, the long and the lower short one.
struct TriangleEdges {
    const SwrRasterEdge* upper;
    const SwrRasterEdge* longest;
    const SwrRasterEdge* lower;
};

SWR_ISA_TARGET inline TriangleEdges classify(const SwrRasterEdge& e1, const SwrRasterEdge& e2,
                                             const SwrRasterEdge& e3) {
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

template <bool Perspective, class Span>
SWR_ISA_TARGET void walk_triangle(const Span& span, const SwrRasterEdge& e1, const SwrRasterEdge& e2,
                                  const SwrRasterEdge& e3) {
    const TriangleEdges t = classify(e1, e2, e3);
    Side longest{};
    bool long_started = false;
    if (!is_horizontal(*t.upper)) {
        Side upper = side_from<Perspective>(*t.upper, *t.upper->top);
        longest = side_from<Perspective>(*t.longest, *t.longest->top);
        long_started = true;
        walk_rows<Perspective>(span, row_of(t.upper->top), row_of(t.upper->bottom), upper, longest);
    }
    if (!is_horizontal(*t.lower)) {
        if (!long_started) longest = side_from<Perspective>(*t.longest, *t.longest->top);
        Side lower = side_from<Perspective>(*t.lower, *t.lower->top);
        walk_rows<Perspective>(span, row_of(t.lower->top), row_of(t.lower->bottom), lower, longest);
    }
}

// Four edges in polygon order. An affine quadrilateral with a horizontal top
// and bottom is filled in one pass; any other is split along the diagonal
// from vertex 0 to vertex 2.
template <bool Perspective, class Span>
SWR_ISA_TARGET void walk_quad(const Span& span, const SwrRasterEdge* edges) {
    if constexpr (!Perspective) {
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
            // Both sides span the same rows.
            Side first = side_from<false>(*sides[0], *sides[0]->top);
            Side second = side_from<false>(*sides[1], *sides[1]->top);
            walk_rows<false>(span, row_of(sides[0]->top), row_of(sides[0]->bottom), second, first);
            return;
        }
    }
    SwrRasterEdge diagonal{};
    swr_make_edge(diagonal, edges[0].from, edges[1].to, Perspective);
    walk_triangle<Perspective>(span, edges[0], edges[1], diagonal);
    walk_triangle<Perspective>(span, edges[2], edges[3], diagonal);
}

template <bool Perspective, class Span>
SWR_ISA_TARGET void walk_fan(const Span& span, int count, SwrRasterEdge* edges) {
    for (int j = 0; j + 3 < count; ++j) {
        // Edges j and j + 1 meet; the new edge closes their triangle and
        // stands in for edge j + 1 from then on.
        SwrRasterEdge closing{};
        swr_make_edge(closing, edges[j].from, edges[j + 1].to, Perspective);
        walk_triangle<Perspective>(span, edges[j], edges[j + 1], closing);
        edges[j + 1] = closing;
    }
    walk_triangle<Perspective>(span, edges[count - 3], edges[count - 2], edges[count - 1]);
}

// The walker for a polygon of count (3 to 8) edges in polygon order:
// triangle, quadrilateral or fan.
template <bool Perspective, class Span>
SWR_ISA_TARGET void walk_polygon(const Span& span, int count, SwrRasterEdge* edges) {
    if (count == 3)
        walk_triangle<Perspective>(span, edges[0], edges[1], edges[2]);
    else if (count == 4)
        walk_quad<Perspective>(span, edges);
    else
        walk_fan<Perspective>(span, count, edges);
}
