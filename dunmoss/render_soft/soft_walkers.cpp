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
