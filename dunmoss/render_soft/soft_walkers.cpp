// Polygon walkers that hand each row to a span loop through its pointer:
// the reference form of the rasteriser, against which the compiled-in
// paths (soft_raster_paths.h) are checked.
#include "dunmoss/render_soft/soft_walkers.h"

#include <array>
#include <cstddef>
#include <utility>

namespace swr_reference {

#define SWR_ISA_TARGET
#include "dunmoss/render_soft/soft_walk.h"
#undef SWR_ISA_TARGET

// Calls the polygon's span loop for every row.
struct IndirectSpan {
    const SwrWalk& walk;
    void operator()(int y, const SwrSpanEnds& ends) const { walk.span(*walk.context, y, ends); }
};

}  // namespace swr_reference

using swr_reference::IndirectSpan;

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
    swr_reference::walk_triangle<false>(IndirectSpan{walk}, e1, e2, e3);
}

void draw_perspective_triangle(const SwrWalk& walk, const SwrRasterEdge& e1, const SwrRasterEdge& e2,
                               const SwrRasterEdge& e3) {
    swr_reference::walk_triangle<true>(IndirectSpan{walk}, e1, e2, e3);
}

void draw_affine_quad(const SwrWalk& walk, const SwrRasterEdge* edges) {
    swr_reference::walk_quad<false>(IndirectSpan{walk}, edges);
}

void draw_perspective_quad(const SwrWalk& walk, const SwrRasterEdge* edges) {
    swr_reference::walk_quad<true>(IndirectSpan{walk}, edges);
}

void draw_affine_fan(const SwrWalk& walk, int count, SwrRasterEdge* edges) {
    swr_reference::walk_fan<false>(IndirectSpan{walk}, count, edges);
}

void draw_perspective_fan(const SwrWalk& walk, int count, SwrRasterEdge* edges) {
    swr_reference::walk_fan<true>(IndirectSpan{walk}, count, edges);
}
