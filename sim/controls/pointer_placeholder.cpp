// Stand-in for the input layer's pointer position.
#include "sim/controls/pointer_placeholder.h"

PointerPlaceholder pointer_placeholder{0, 0, 0};

int read_pointer_position(int32_t* x, int32_t* y) {
    if (pointer_placeholder.known == 0) return 0;
    *x = pointer_placeholder.x;
    *y = pointer_placeholder.y;
    return 1;
}
