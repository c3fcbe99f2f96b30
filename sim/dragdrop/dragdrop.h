// Click regions and drag and drop: four GUI classes shared by the game's
// front-end screens and the mission editor. They need only the engine's GUI
// toolkit.
//
// A `clickregion` sends a message named in its body, with the click
// position, to an object named in its body. A `Drag` item is picked up with
// the left button and dropped on a `drop` slot (one item of its type at a
// position number) or a `droparea`; while it moves, a region of its own
// (":drag") follows the pointer with the item's picture. The screen that
// owns the slots answers get_drag_object, change_drag_object, im_lost and
// drop.
#pragma once

#include <cstdint>
#include <string>

#include "dunmoss/gui/widgets.h"

struct ClickRegionData {
    RegionData region;
    std::string* object_name;  // ":object", kept whole; none when absent
    std::string* event_name;   // ":event", kept whole; none when absent
};

// The record a click region sends: the click position on the screen.
struct ClickRecord {
    int32_t x, y, unused1, unused2;
};

inline constexpr int32_t DRAG_THRESHOLD = 5;  // pixels the pointer moves before a drag starts

struct DragData {
    OnOffData onoff;
    int32_t dragging;
    int32_t drag_region;  // ":drag": follows the pointer while dragging
    int32_t drop_object;  // ":drop"
    int32_t picked;       // slots holding the item
    int32_t type;         // ":type_id"
    int32_t position;     // ":pos_id"
    int32_t target;       // region under the pointer that accepts drops; 0 none
    int32_t press_x, press_y;
    int32_t threshold;
    int32_t armed;         // a press may start a drag
    int32_t drop_pending;  // a drop to finish at the next update
    int32_t drop_x, drop_y;
};

struct DropData {
    RegionData region;
    int32_t position;      // ":pos_id"
    int32_t dragging_out;  // an item is being dragged out of the slot
    int32_t type;          // ":type_id"
    int32_t drag_region;   // ":drag"
    int32_t occupant;      // the Drag item held; 0 empty
};

struct DropAreaData {
    RegionData region;
    int32_t type;  // ":type_id"
    int32_t spare;
};

// Declares a handler that takes a ClickRecord's address, so that a click
// region may send it. A click region sends only such messages and those
// declared with declare_gui_action (plain values): the file names the
// message, and a handler expecting another record must never get this one.
void declare_click_handler(ClassRecord* object_class, const char* name, Handler handler);
// 1 when a click region may send the message to the object.
int click_message_allowed(int32_t id, const Symbol* message);

extern ClassRecord* class_clickregion;
extern ClassRecord* class_drag;
extern ClassRecord* class_drop;
extern ClassRecord* class_droparea;

int init_drag_class();
int init_drop_class();
int init_droparea_class();
int init_clickregion_class();

DragData* drag_data(int32_t id);
DropData* drop_data(int32_t id);
