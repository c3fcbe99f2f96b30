/*
 * Recolours effect vertices in place, keeping their alpha, and chooses the routine by testing the
 * view first and the capability bit second.
 */
#include "sim/environment/effect_colour.h"

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/light.h"
#include "sim/environment/time_of_day.h"

void sensor_vertex_colour(ViewPoint*, const Vector&, DriverVertex* vertex) {
    vertex->colour = {0, 255, 0, vertex->colour.alpha};
    vertex->flags |= VERTEX_TINTED;
    // Fog goes on after the green is set, and only when the render flag, the fog method and the
    // current element all allow it.
    if ((graphics_state.driver_kept->render_flags & RENDER_FLAG_FOG) && fog_state.method != FOG_NONE &&
        !(vertex_lighting.element_flags & ELEMENT_NO_FOG))
        fog_vertex(vertex);
}

void white_vertex_colour(ViewPoint*, const Vector&, DriverVertex* vertex) {
    vertex->colour = {255, 255, 255, vertex->colour.alpha};
}

VertexLightRoutine effect_vertex_routine(int32_t ir, uint32_t capability) {
    const bool per_vertex = (capability & EFFECT_VERTEX_CAPABILITY) != 0;
    if (ir != 0) return per_vertex ? sensor_vertex_colour : ir_poly_colour;
    return per_vertex ? white_vertex_colour : nullptr;
}
