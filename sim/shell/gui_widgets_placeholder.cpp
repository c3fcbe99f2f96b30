// Stand-in until the GUI widget classes exist: no widget classes, no text
// field ever has the keyboard, no animation files.
#include "sim/shell/escape.h"
#include "sim/shell/gui_widgets_placeholder.h"

int32_t text_entry_active = 0;

int init_GUI_widget_classes() { return 1; }
void init_guianim_list() {}
void free_guianim_list() {}
