// Instances drawn by their owners, outside the 3D view's main pass.
#include "sim/heli/cockpit_draw.h"

#include "dunmoss/maths/matrix.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"

// Chooses the draw routine from the instance's kind, not from its own draw pointer, which may be
// no_draw, and refuses other kinds with 0. The routine runs under a pushed matrix, so the caller's
// current matrix survives.
int cull_draw_cockpit_instance(ViewElement* instance) {
    if (instance == nullptr) return 0;
    ViewDrawRoutine routine = nullptr;
    if (instance->kind == E_SHAPE) routine = draw_shape_instance;
    if (instance->kind == E_POLYGON) routine = draw_polygon_element;
    if (routine == nullptr) return 0;
    matrix_push();
    matrix_transpose(&view_state.viewer_matrix, current_matrix());
    matrix_set_translation(0, 0, 0);
    draw_view_element(instance, routine);
    matrix_pop();
    return 1;
}

int no_draw(ViewElement*, int32_t, int32_t) { return 1; }
