// The manager's instance data and the records of screen composition.
#pragma once

#include <cstdint>

#include "dunmoss/gui/database.h"

struct sSurface;

// One region's share of one update rectangle.
struct UpdatePart {
    int32_t region;
    int32_t region_x, region_y;  // top-left of the share relative to the region's area
    int32_t width, height;
    int32_t rect_x, rect_y;  // top-left of the share on the drawing target
    int32_t transparent;
    int32_t layer;
};

// One screen rectangle to redraw.
struct UpdateStruct {
    int32_t x, y, width, height;
    int32_t all_layers;
    int32_t from_layer;
    List* parts;  // of UpdatePart*; none outside a frame
    int32_t source;
    int32_t countdown;  // further frames it is drawn
};

struct LayerEntry {
    int32_t region;
    int32_t layer;
};

struct GuiManagerData {
    DataBaseData db;
    List* updates;  // of UpdateStruct*, in posting order
    List* tips;     // of region ids
    List* layers;   // of LayerEntry*
    int32_t current_screen;
    int32_t previous_screen;
    int32_t mouse;
    int32_t focus_sound;
    int32_t click_sounds[3];  // types 0, 2 and 1
    int32_t pending_clears;
    // The editor's variant only.
    int32_t cursor_region;
    sSurface* kept_surface;
};

GuiManagerData* gui_manager_data(int32_t id);
