// The water surface until the helicopter's clip-plane drawer and its ground
// classes are built: every point is of one class (ordinary unless a test or
// demo sets water), and an instance cut by a plane is drawn whole.
#pragma once

#include <cstdint>

struct ViewElement;

inline constexpr int32_t TERRAIN_CLASS_ORDINARY = 0;

// Surface class at (x, z): 0 ordinary, 2 water, 1 or 3 others.
int32_t get_terrain_class(int32_t x, int32_t z);
// What get_terrain_class answers everywhere.
extern int32_t placeholder_terrain_class;

// Draw routine of a shape instance cut by its owner's clip plane.
int draw_clipped_shape(ViewElement* element, int32_t depth, int32_t radius);
