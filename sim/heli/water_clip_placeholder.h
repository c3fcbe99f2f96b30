// The clip-plane shape drawer until it is built: an instance cut by its
// owner's clip plane is drawn whole.
#pragma once

#include <cstdint>

struct ViewElement;

// Draw routine of a shape instance cut by its owner's clip plane.
int draw_clipped_shape(ViewElement* element, int32_t depth, int32_t radius);
