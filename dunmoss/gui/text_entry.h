// TextEntry: a one-line or multi-line text field edited in the region's
// text buffer. A left click starts an edit; typed characters then reach the
// field through the input module's character hook until Enter (one-line
// fields) or losing the pointer commits it.
#pragma once

#include <cstdint>

#include "dunmoss/gui/widgets.h"

struct TextEntryData {
    ButtonData button;
    int32_t length;  // characters before the "*" cursor
    int32_t single_line;
    int32_t editing;
    EventEntry modified;
    int32_t hold_focus;
    int32_t non_empty;
};

// Characters a field keeps beyond what it accepts: the cursor, the
// terminator and two more.
inline constexpr int32_t TEXT_ENTRY_RESERVE = 4;

// 1 from the click that starts an edit until the edit ends, the field loses
// the pointer, or any field is reset or entered. While it is set, Escape and
// the window's close request do not take the GUI back.
extern int32_t text_entry_active;

extern ClassRecord* class_text_entry;
TextEntryData* text_entry_data(int32_t id);
// The character hook shared by every editing field.
void text_entry_char_hook(int32_t ch);
// Fields receiving characters now, in the order they started.
int32_t text_entry_capture_count();
int init_TextEntry_class();
