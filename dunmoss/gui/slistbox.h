// sListBox: text lines laid out in an inner rectangle, one of them
// selected; a click selects a line, an attached Scroller scrolls the lines.
#pragma once

#include <cstdint>
#include <string>

#include "dunmoss/gui/widgets.h"

struct ListBoxLine {
    std::string text;
    int32_t x, y, width, height;  // region coordinates once laid out
    int32_t index;                // 0, 1, 2 ... in adding order
    int32_t visible;
};

struct ListBoxData {
    ButtonData button;
    List* lines;  // of ListBoxLine*, none before the first line
    int32_t scroller;
    EventEntry modified;
    int32_t selected_graphic;
    int32_t selected_font;
    int32_t selected;  // -1 after a flush
    GuiRect internal;  // region coordinates
    int32_t first_shown;
    int32_t item_height;  // above 0
    int32_t indent_x, indent_y;
    int32_t always_modify;
};

extern ClassRecord* class_slistbox;
ListBoxData* listbox_data(int32_t id);
int init_sListBox_class();
