// The vertex colour routines of the smoke, trail, dust and heat effects and
// the choice between them: in the thermal (IR) view the flat IR colour, or
// pure green on a renderer that honours per-vertex routines; outside it
// all white on such a renderer, else the view's normal lighting.
#pragma once

#include <cstdint>

#include "dunmoss/scene/view.h"

struct DriverVertex;
struct Vector;
struct ViewPoint;

// The renderer capability bit that says per-vertex colour routines are
// honoured; no renderer of ours claims it.
inline constexpr uint32_t EFFECT_VERTEX_CAPABILITY = 0x80000;

// Green (0, 255, 0) at the polygon's alpha, tinted, fogged as the IR
// colour is.
void sensor_vertex_colour(ViewPoint* point, const Vector& normal, DriverVertex* vertex);
// White at the polygon's alpha.
void white_vertex_colour(ViewPoint* point, const Vector& normal, DriverVertex* vertex);
// The routine an effect polygon draws with: (IR view on, renderer
// capability flags); none means the view's normal lighting.
VertexLightRoutine effect_vertex_routine(int32_t ir, uint32_t capability);
