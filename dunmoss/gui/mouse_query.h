// What other GUI classes may read of a Mouse: where the pointer is and the
// cursor it falls back to.
#pragma once

#include <cstdint>

struct MousePointer {
    int32_t x, y;
    int32_t default_cursor;  // 0 without one
    int32_t cursor;          // the one asked for now; 0 for the default
};

// 0 when the id is no Mouse.
int mouse_query(int32_t mouse, MousePointer* out);
