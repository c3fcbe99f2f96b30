// What the drag-and-drop classes share: their messages and the drag
// region's picture.
#pragma once

#include <cstdint>

#include "dunmoss/world/worldfile.h"
#include "sim/dragdrop/dragdrop.h"

struct Symbol;

struct DragDropMessages {
    Symbol *get_drag_object, *change_drag_object, *im_lost, *drop, *can_drop, *picked, *lost, *evicted;
    Symbol *get_type, *get_pos, *get_graphic, *GUI_get_current_screen, *GUI_move, *GUI_get_dummy, *GUI_send2;
    Symbol *re_enter, *is_free;
};
extern DragDropMessages dragdrop_msg;
// Interned by each class init (the symbol table may have been made anew).
void intern_dragdrop_messages();

// The region under the pointer on the manager's current screen (a tick
// event sent to the screen); 0 for none.
int32_t dragdrop_region_under(int32_t manager, int32_t x, int32_t y);
int32_t dragdrop_current_screen(int32_t manager);
// Tells the manager's mouse which region is the pointer.
void dragdrop_set_cursor(int32_t manager, int32_t cursor);
// The drag region shows the picture (its previous picture let go), or
// nothing with 0.
void dragdrop_show(int32_t drag_region, int32_t graphic);
// Reads an object name that must be bound: fatal "No '<key>' <name> for
// <kind> <owner>" in a box captioned "TALVO" otherwise.
int32_t dragdrop_read_bound(RecordBody* body, const char* key, const char* kind, int32_t owner);
