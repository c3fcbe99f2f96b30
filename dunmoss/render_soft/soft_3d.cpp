// The software renderer's 3D operations: the textured polygon build of the
// display's layout, and the subdivider that cuts textured polygons near the
// viewer before they are clipped. Points and lines are 2D drawing and are
// installed with the 2D operations.
#include "dunmoss/render_soft/soft_3d.h"

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/render_soft/soft_poly_setup.h"
#include "dunmoss/render_soft/soft_subdivide.h"
#include "dunmoss/render_soft/soft_surface.h"

void swr_install_3d_operations() {
    graphics_ops.draw_3d_polygon =
        swr_state.layout == SwrLayout::rgb565 ? draw_3d_polygon_565 : draw_3d_polygon_555;
    polygon_subdivider = swr_subdivide_polygon;
}
