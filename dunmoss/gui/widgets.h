// The GUI widgets built on the core: pictures (Bitmap, Animation and the
// shared animation file list), buttons (sButton, OnOff, State3, Group),
// pages (Screen, PopUp), the tool tip and the pointer picture (sCursor).
// Every class is an object-system class; the records are their instance
// data, each beginning with its parent's.
//
// Button repeat and tool-tip delays are centiseconds of game time; animation
// delays are milliseconds of GUI frame time (gui_frame_ms).
#pragma once

#include <cstdint>
#include <string>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/gui/graphic.h"
#include "dunmoss/gui/sregion.h"

struct sSurface;

// The milliseconds of the GUI frame being run; the game's GUI pacing sets
// it before each GUI frame.
extern int32_t gui_frame_ms;

// ---- pictures -------------------------------------------------------------

struct BitmapData {
    GraphicData graphic;
    sSurface* surface;  // none until loaded
};

struct AnimationData {
    GraphicData graphic;
    GuiRect source;  // the strip; only width and height are used
    int32_t delay;   // ms per frame
    int32_t countdown;
    int32_t current;
    int32_t pending;
    sSurface* surface;
    int32_t first, last;  // the range being played; first > last plays backwards
    int32_t count;        // frames in the strip
    int32_t loop;
    EventEntry callback;  // run when a range ends without looping
    int32_t stopped;
    int32_t direction;  // 1 forwards, -1 backwards
    int32_t reverse;
    int32_t interleave;
    int32_t column, row;  // the cell on show
    int32_t pending_flag;
    int32_t share;
};

// The value of GUI_graphic_play that stands for the last frame.
inline constexpr int32_t ANIM_LAST_FRAME = -9999;

extern ClassRecord* class_bitmap;
extern ClassRecord* class_animation;
int init_Bitmap_class();
int init_Animation_class();

// The shared animation files: one surface per file name (compared without
// regard to case, sub-path ignored), counted by its users. The list exists
// from init_guianim_list to tidy_guianim_list; the tidy-up frees the
// records, not the surfaces.
void init_guianim_list();
void tidy_guianim_list();
sSurface* add_anim(const char* file, FilePath* path, const GuiRect& source);
void remove_anim(const char* file);

// ---- buttons --------------------------------------------------------------

inline constexpr int32_t BUTTON_NO_REPEAT = GUI_EV_TICK;

struct ButtonData {
    RegionData region;
    int32_t repeat_countdown;  // cs
    int32_t repeat_delay;      // cs
    int32_t last_step;         // game time of the last countdown step
    int32_t repeat_event;      // 3, 7 or 11 while a button is held, else BUTTON_NO_REPEAT
};

struct OnOffData {
    ButtonData button;
    int32_t on;
    int32_t enable_guard;  // set while the switch enables itself
    int32_t radio;
    int32_t on_graphic, off_graphic, high_graphic;
    int32_t free;  // only the picture on show is loaded
    int32_t disable_when_on;
    EventEntry on_actions, high_actions, off_actions;
    int32_t no_hits;
};

struct State3Data {
    ButtonData button;
    int32_t up_graphic, down_graphic, high_graphic;
    EventEntry up_actions, high_actions, down_actions;
};

struct GroupData {
    RegionData region;
    List* on_list;   // member ids, the most recently switched on first
    List* off_list;  // member ids, the most recently switched off first
    int32_t max_on;
};

extern ClassRecord* class_sbutton;
extern ClassRecord* class_onoff;
extern ClassRecord* class_state3;
extern ClassRecord* class_group;
int init_sButton_class();
int init_OnOff_class();
int init_State3_class();
int init_Group_class();

ButtonData* button_data(int32_t id);

// ---- pages, tips and pointers ----------------------------------------------

struct ScreenData {
    RegionData region;
    std::string* widgets;  // the ":widgets" file, none without one
    int32_t widgets_loaded;
    int32_t load_once;
    int32_t previous;  // the screen current when this one was last entered
    int32_t screen_type;
};

struct PopUpData {
    RegionData region;
    std::string* widgets;  // kept whole, however long
    int32_t widgets_loaded;
    int32_t has_widgets;
    int32_t load_once;
    int32_t under;  // the screen current when the pop-up was entered
    int32_t easy_close;
};

struct ToolTipData {
    RegionData region;
    sColour colour;
    int32_t countdown;  // cs
    int32_t delay;      // cs
    GuiRect placed_for;  // the target's area when the tip was last placed
    int32_t target;      // 0 when no tip is pending
};

struct CursorData {
    RegionData region;
    int32_t hot_x, hot_y;
    int32_t hot_w, hot_h;  // always 0
    int32_t is_default;
};

extern ClassRecord* class_screen;
extern ClassRecord* class_popup;
extern ClassRecord* class_scursor;
int init_Screen_class();
int init_PopUp_class();
int init_sCursor_class();

// Creates the widget classes in their registration order; 1.
int init_GUI_widget_classes();

// Shared by the widgets: runs an entry of the object's own when it has actions.
void widget_run(int32_t id, EventEntry* entry);
// A member of a class or of one derived from it.
bool gui_is_kind_of(int32_t id, const ClassRecord* kind);
