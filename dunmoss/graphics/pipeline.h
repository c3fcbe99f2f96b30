// The polygon pipeline: the draw routines of polygon and shape elements,
// which transform, light, clip and send their polygons to the driver.
#pragma once

#include <cstdint>

struct ViewElement;

// Draw routines of E_SHAPE and E_POLYGON elements; depth and radius are
// those of the element's sphere in its own view units.
int draw_shape_instance(ViewElement* element, int32_t depth, int32_t radius);
int draw_polygon_element(ViewElement* element, int32_t depth, int32_t radius);
