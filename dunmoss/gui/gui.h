// The GUI toolkit's core: the GUI object base with its event entries and
// action lists, the containers and the manager that composes the screen,
// the interactive region, the mouse, and the graphic, sound and font
// objects. Every class is an object-system class; the records below are
// their instance data, each beginning with its parent's.
//
// Screen positions are pixels of the game screen; times are centiseconds of
// game time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"

struct FilePath;
struct Symbol;
struct sFontEntry;

// GUI flags, one word in every GUI object.
inline constexpr uint32_t GUI_TRANS = 0x2;
inline constexpr uint32_t GUI_FOCUSED = 0x4;
inline constexpr uint32_t GUI_ENTERED = 0x8;
inline constexpr uint32_t GUI_REDRAW = 0x10;
inline constexpr uint32_t GUI_ENABLED = 0x20;
inline constexpr uint32_t GUI_GRAYED = 0x40;
inline constexpr uint32_t GUI_GRAYED_SHOWN = 0x80;
inline constexpr uint32_t GUI_ACTIVE_AREA = 0x100;
inline constexpr uint32_t GUI_FIXED_LAYER = 0x200;
inline constexpr uint32_t GUI_MOVED = 0x400;
inline constexpr uint32_t GUI_INACTIVE = 0x800;

// Event numbers: 0 pointer moved, 1..25 the keys of gui_event_keys, 1000 tick.
enum : int32_t {
    GUI_EV_MOVE = 0,
    GUI_EV_LBUTTON_UP = 1,
    GUI_EV_LBUTTON_DOWN = 2,
    GUI_EV_LBUTTON_REPEAT = 3,
    GUI_EV_LBUTTON_DBLCLK = 4,
    GUI_EV_RBUTTON_UP = 5,
    GUI_EV_RBUTTON_DOWN = 6,
    GUI_EV_RBUTTON_REPEAT = 7,
    GUI_EV_RBUTTON_DBLCLK = 8,
    GUI_EV_MBUTTON_UP = 9,
    GUI_EV_MBUTTON_DOWN = 10,
    GUI_EV_MBUTTON_REPEAT = 11,
    GUI_EV_MBUTTON_DBLCLK = 12,
    GUI_EV_LBUTTON_CLK = 13,
    GUI_EV_RBUTTON_CLK = 14,
    GUI_EV_MBUTTON_CLK = 15,
    GUI_EV_TIMEOUT = 16,
    GUI_EV_ENTER = 17,
    GUI_EV_EXIT = 18,
    GUI_EV_SOUND_END = 19,
    GUI_EV_FOCUS = 20,
    GUI_EV_UNFOCUS = 21,
    GUI_EV_MESSAGE = 22,
    GUI_EV_ENABLE = 23,
    GUI_EV_DISABLE = 24,
    GUI_EV_LOAD = 25,
    GUI_EV_TICK = 1000,
};
inline constexpr int GUI_EVENT_KEY_COUNT = 25;
// The key of event number n (1..25) is gui_event_keys[n].
extern const char* const gui_event_keys[GUI_EVENT_KEY_COUNT + 1];

inline constexpr int32_t GUI_OWNER_ID_ARGUMENT = -6666;  // stands for the owner's id in a list

struct GuiEvent {
    int32_t number;
    int32_t x, y;
    int32_t keys;
};

// One action of a list. Names are kept whole, however long. An action read
// from a GUI file names its target; one added by code has no name.
struct GuiAction {
    Symbol* message;
    int32_t target;  // 0 until resolved from target_name
    int32_t active;
    std::string target_name;
    int32_t arg_count;  // 0..3 are sent
    int32_t args[3];
    // What the target was when resolved: an id freed and given to another
    // object no longer matches, and the name is looked up again.
    ClassRecord* target_class;
    uint32_t target_serial;  // of a GUI object
    Symbol* target_symbol;   // of any other object
};

struct EventEntry {
    int32_t number;
    List* actions;  // of GuiAction*; none until the first action
};

struct GuiBaseData {
    BaseData base;
    int32_t manager;
    uint32_t gui_flags;
    uint32_t serial;  // given at creation, never twice in a run
};

struct GuiRect {
    int32_t x, y, width, height;
};

// The messages the toolkit sends, interned once by init_GUI_core_classes.
struct GuiMessages {
    Symbol *create, *reset, *destroy, *remove, *kill, *file_read, *fd_read, *update, *draw;
    Symbol *lock, *unlock, *activate, *deactivate, *dbattach, *dbdetach;
    Symbol *GUI_manager, *GUI_internal_object, *GUI_load_event, *GUI_do_action, *GUI_remove_event;
    Symbol *GUI_enter, *GUI_exit, *GUI_enable, *GUI_disable, *GUI_focus, *GUI_unfocus, *GUI_message;
    Symbol *GUI_hit_test, *GUI_handle_event, *GUI_add_child, *GUI_remove_child, *GUI_graphic_load;
    Symbol *GUI_graphic_update, *GUI_graphic_free, *GUI_draw_gui, *GUI_get_area, *GUI_redraw;
    Symbol *GUI_set_text, *GUI_make_layers, *GUI_construction, *GUI_graphic_direct, *GUI_set_cursor;
    Symbol *GUI_tip, *GUI_register_layer, *GUI_remove_layer, *GUI_attach_update_struct;
    Symbol *GUI_check_update, *GUI_get_mouse, *GUI_set_mouse, *GUI_set_current_screen;
    Symbol *GUI_mouse_clean, *GUI_update_event, *GUI_set_surface, *GUI_sound_end, *GUI_draw_text;
    Symbol *GUI_get_size, *GUI_reset_draw, *GUI_play, *GUI_multiple, *GUI_graphic_reload_file;
};
extern GuiMessages gui_msg;

// The core classes, made by init_GUI_core_classes.
extern ClassRecord* class_database;
extern ClassRecord* class_gui_database;
extern ClassRecord* class_gui_manager;
extern ClassRecord* class_gui_base;
extern ClassRecord* class_mouse;
extern ClassRecord* class_font;
extern ClassRecord* class_sound;
extern ClassRecord* class_graphic;
extern ClassRecord* class_sregion;
extern ClassRecord* class_stooltip;

// Directory slots from which GUI objects load their files.
extern FilePath* gui_files_dir;
extern FilePath* gui_fonts_dir;
extern FilePath* gui_sounds_dir;
extern FilePath* gui_bitmaps_dir;
extern FilePath* gui_animations_dir;
extern FilePath* gui_videos_dir;

// Screen composition switches. The extra buffer count is the number of
// further frames a posted rectangle is drawn again (1 only with page
// flipping); front-buffer mode draws straight to the visible buffer.
extern int32_t gui_front_buffer_mode;
// Set before init_GUI_core_classes: the manager gets the editor's cursor
// region and kept surface, and GUI_set_cursor.
extern int32_t gui_editor_manager;
int32_t gui_extra_buffer_count();

int init_GUI_core_classes();
int GUI_update_all();
int GUI_front_buffer_on();
int GUI_front_buffer_off();

// Gui_Base's own.
GuiBaseData* gui_base_data(int32_t id);
const char* gui_object_name(int32_t id);  // its name, or "Nothing"
EventEntry* add_unique_id(List** slot, int32_t number);
EventEntry* find_event_entry(List** slot, int32_t number);
// Declares a handler that an action list read from a GUI file may reach. A
// file chooses the receiver and the integer arguments, so only handlers
// whose every argument is a plain value (an object id, a number, a flag) are
// declared this way; a handler that takes an address (a rectangle, a reader,
// an event entry, a text, a file) is declared with declare_method and is
// never sent from a file.
void declare_gui_action(ClassRecord* object_class, const char* name, int arity, Handler handler);
// 1 when a file's action may send the message to the object: the object's
// handler for it was declared with declare_gui_action, or it has none and
// some class declares the message that way (nothing is sent then).
int gui_action_allowed(int32_t id, const Symbol* message);
// The names declared with declare_gui_action so far.
std::vector<std::string> gui_action_names();
// The largest ":text_buf" a GUI file may ask for.
inline constexpr int32_t GUI_TEXT_BUF_MAX = 64 * 1024;
// Coordinates and sizes a GUI file may give.
inline constexpr int32_t GUI_COORD_MAX = 32767;
// Whether the point lies in the area; the sums are formed in 64 bits.
inline bool gui_rect_holds(const GuiRect& a, int64_t x, int64_t y) {
    return x >= a.x && y >= a.y && x < int64_t{a.x} + a.width && y < int64_t{a.y} + a.height;
}
// Runs the entry of that number in the list, when there is one.
void gui_run_event(int32_t owner, List** slot, int32_t number);
// The object bound to a name, or 0.
int32_t gui_named_object(const char* name);
// Reads an object name from the body: the bound object's id, or 0 with the
// name in `name` when nothing is bound to it.
int32_t gui_read_object_name(RecordBody* body, std::string* name);
// A whole token of the body (any length); 1 when text remains after it.
int gui_read_token(RecordBody* body, std::string* token);

// The four numbers after an ":area" key (or another key of four); a value
// beyond GUI_COORD_MAX either way is a GUI error naming the owner.
void gui_read_area(RecordBody* body, GuiRect* area, int32_t owner, const char* key = ":area");
inline bool gui_same_rect(const GuiRect& a, const GuiRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
// A region's drawing layer (0 for anything else).
int32_t sregion_layer(int32_t id);

void setup_gui_base_class();
void setup_database_classes();
void setup_gui_manager_class();
void setup_mouse_class();
void setup_font_class();
void setup_sound_class();
void setup_graphic_class();
void setup_sregion_class();
void setup_stooltip_class();
