// Scroller: a slider whose position runs from 0 to a maximum, shown by a
// slider picture on the straight line from a start to a finish point.
#pragma once

#include <cstdint>

#include "dunmoss/gui/sregion.h"

// States kept in the region's flags word beside sRegion's bits.
inline constexpr uint32_t SCROLLER_WAS_GRAYED = 0x2000;
inline constexpr uint32_t SCROLLER_HELD = 0x4000;
inline constexpr uint32_t SCROLLER_ACTIVE_CHANGE = 0x8000;
inline constexpr uint32_t SCROLLER_DRAGGING = 0x10000;
inline constexpr uint32_t SCROLLER_PLACE = 0x20000;

struct ScrollerData {
    RegionData region;
    int32_t position;
    int32_t placed_position;  // when the slider was last placed
    int32_t start_x, start_y, finish_x, finish_y;  // region coordinates
    int32_t slider_x, slider_y;  // where the slider picture was last put
    int32_t max_pos;             // 1 or more once read
    int32_t dir_x, dir_y;        // -1, 0 or 1: the sign of finish - start
    int32_t grab_x, grab_y;      // pointer minus slider when a drag began
    int32_t slider;              // the picture, 0 without ":slider"
    EventEntry changed;
};

extern ClassRecord* class_scroller;
ScrollerData* scroller_data(int32_t id);
int init_Scroller_class();
