// Where the pointer is, in the main window's pixels, until the input layer
// reports it: 1 with the position, 0 when it is not known.
#pragma once

#include <cstdint>

int read_pointer_position(int32_t* x, int32_t* y);
// The stand-in's answer (tests set it).
struct PointerPlaceholder {
    int known;
    int32_t x, y;
};
extern PointerPlaceholder pointer_placeholder;
