// The clip window with its projection window, the far clip plane and the
// shading of view elements.
#pragma once

#include <cstdint>

// Sets the 2D clip window and makes the projection window the same.
void set_clip_window(int left, int right, int top, int bottom);
void set_far_clip(int32_t distance);
int set_element_shading(int reapply, int32_t shape_bits, int32_t other_bits,
                        int32_t flagged_bits);
