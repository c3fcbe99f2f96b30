// Polygon walkers: they turn the set-up's edges into horizontal spans.
// Triangles are walked in an upper and a lower part; the affine
// quadrilateral with a horizontal top and bottom in one pass; other
// quadrilaterals and fans as triangles around their first vertex. The
// walkers declared here call the span loop through a pointer per row (the
// reference path); the fast paths build the same walkers (soft_walk.h)
// around an inlined span loop.
#pragma once

#include "dunmoss/render_soft/soft_spans.h"

// A polygon corner on a whole pixel. s and t are texels; in perspective
// mode they and w (1 / distance) are multiplied together.
struct SwrSetupVertex {
    float x, y;
    float w;
    float s, t;
};

// The edge from `from` to `to` (polygon order) with its upper and lower
// ends and its gradients per row; all gradients are 0 for a horizontal edge.
struct SwrRasterEdge {
    const SwrSetupVertex* from;
    const SwrSetupVertex* to;
    const SwrSetupVertex* top;  // smaller y; on a tie `from`
    const SwrSetupVertex* bottom;
    float dx, ds, dt, dw;
};

// Fills an edge record; dw only when perspective. Inline: the set-up makes
// three or more per polygon.
inline void swr_make_edge(SwrRasterEdge& edge, const SwrSetupVertex* from, const SwrSetupVertex* to,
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

// The three edges of triangle v[0], v[1], v[2] in polygon order, as
// swr_make_edge makes them: the three reciprocals of dy in one division
// (each lane divides exactly as 1 / dy alone would).
inline void swr_make_triangle_edges(SwrRasterEdge* edges, const SwrSetupVertex* v, bool perspective) {
    typedef float F4 __attribute__((vector_size(16)));
    const SwrSetupVertex* const to[3] = {&v[1], &v[2], &v[0]};
    const F4 dy = {v[1].y - v[0].y, v[2].y - v[1].y, v[0].y - v[2].y, 1.0f};
    const F4 r = 1.0f / (dy == 0.0f ? 1.0f : dy);
    for (int i = 0; i < 3; ++i) {
        SwrRasterEdge& edge = edges[i];
        const SwrSetupVertex* from = &v[i];
        edge.from = from;
        edge.to = to[i];
        const bool upward = to[i]->y < from->y;
        edge.top = upward ? to[i] : from;
        edge.bottom = upward ? from : to[i];
        if (dy[i] == 0.0f) {
            edge.dx = edge.ds = edge.dt = edge.dw = 0.0f;
            continue;
        }
        edge.dx = (to[i]->x - from->x) * r[i];
        edge.ds = (to[i]->s - from->s) * r[i];
        edge.dt = (to[i]->t - from->t) * r[i];
        edge.dw = perspective ? (to[i]->w - from->w) * r[i] : 0.0f;
    }
}

// One polygon's span loop and what its spans share.
struct SwrWalk {
    const SwrSpanContext* context;
    SwrSpanLoop span;
};

// The three edges of a triangle in any order.
void draw_affine_triangle(const SwrWalk& walk, const SwrRasterEdge& e1, const SwrRasterEdge& e2,
                          const SwrRasterEdge& e3);
void draw_perspective_triangle(const SwrWalk& walk, const SwrRasterEdge& e1, const SwrRasterEdge& e2,
                               const SwrRasterEdge& e3);
// Four edges in polygon order.
void draw_affine_quad(const SwrWalk& walk, const SwrRasterEdge* edges);
void draw_perspective_quad(const SwrWalk& walk, const SwrRasterEdge* edges);
// count (4 to 8) edges in polygon order, overwritten in place: the
// triangles (0, 1, 2), (0, 2, 3), ... around vertex 0.
void draw_affine_fan(const SwrWalk& walk, int count, SwrRasterEdge* edges);
void draw_perspective_fan(const SwrWalk& walk, int count, SwrRasterEdge* edges);
