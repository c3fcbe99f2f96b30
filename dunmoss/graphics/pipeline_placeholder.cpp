// Stand-ins for the polygon pipeline until it exists: the draw routines
// accept every element and draw nothing.
#include "dunmoss/graphics/pipeline.h"

int draw_shape_instance(ViewElement*, int32_t, int32_t) { return 1; }

int draw_polygon_element(ViewElement*, int32_t, int32_t) { return 1; }
