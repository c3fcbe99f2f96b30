// The mission planner's screen until it is built: a Screen ("MplanGUI")
// that answers what the planner's pieces send it. `drop` (an item was
// dropped) is logged; `draw_icons` (the map asks for its icons) is counted.
#pragma once

#include <cstdint>

#include "dunmoss/gui/widgets.h"

struct MplanGuiData {
    ScreenData screen;
    int32_t draw_icons_calls;
    int32_t drops;
    int32_t last_dropped;
};

extern ClassRecord* class_mplangui;
int init_MplanGUI_class();
MplanGuiData* mplangui_data(int32_t id);
