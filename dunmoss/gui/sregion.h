// The region's instance data and its text record.
#pragma once

#include <cstdint>
#include <string>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/gui/gui.h"

// What a Font draws: the text at x, y of the drawing target, lines no wider
// than the area's width. colour is c4, c3, c2, c1 of ":text_colour".
struct GuiTextRecord {
    const char* text;
    GuiRect* area;
    int32_t x, y;
    sColour colour;
};

struct RegionData {
    GuiBaseData gui;
    GuiRect area;
    GuiRect old_area;
    int32_t cursor;
    int32_t parent;
    int32_t graphic;
    int32_t font;
    List* children;
    List* removed_children;
    int32_t timeout_countdown;  // cs; -1 or 0 = not running
    int32_t timeout;            // cs; -1 when none
    int32_t last_time;
    List* events;
    GuiTextRecord* text_record;
    char* text;  // block of text_capacity + 1 characters, or none
    int32_t text_capacity;
    GuiEvent local_event;
    int32_t grayed_graphic;
    int32_t saved_graphic;
    int32_t dummy;
    std::string* tip_text;  // none when the region has no tip
    int32_t tip_object;
    int32_t layer;
};

RegionData* region_data(int32_t id);
