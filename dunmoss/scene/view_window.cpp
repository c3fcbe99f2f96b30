// The clip window as the 3D view sees it, the far clip plane and the
// shading of view elements: graphics-system state that the scene follows.
#include "dunmoss/scene/view_window.h"

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/view.h"

void set_clip_window(int left, int right, int top, int bottom) {
    set_clip_window_2d(left, right, top, bottom);
    set_projection_window(graphics_state.clip_left, graphics_state.clip_right, graphics_state.clip_top,
                          graphics_state.clip_bottom);
}

void set_far_clip(int32_t distance) {
    if (distance == graphics_state.far_distance) return;
    if (graphics_state.far_distance <= graphics_state.near_distance) return;
    graphics_state.far_distance = distance;
    const Projection& p = view_projection;
    graphics_ops.set_3d_window(p.left, p.top, p.right, p.bottom, graphics_state.min_near_distance, distance);
}

int set_element_shading(int reapply, int32_t shape_bits, int32_t other_bits, int32_t flagged_bits) {
    // New elements take these; reapplying gives them to the elements in view.
    graphics_state.shading_shape = shape_bits & SHADING_BITS_MASK;
    graphics_state.shading_other = other_bits & SHADING_BITS_MASK;
    graphics_state.shading_flagged = flagged_bits & SHADING_BITS_MASK;
    if (reapply)
        reapply_element_shading(graphics_state.shading_shape, graphics_state.shading_other,
                                graphics_state.shading_flagged);
    return 1;
}
