// Stand-in until the text entry widget exists: no text field ever has the
// keyboard.
#include "sim/shell/escape.h"
#include "sim/shell/gui_widgets_placeholder.h"

int32_t text_entry_active = 0;
