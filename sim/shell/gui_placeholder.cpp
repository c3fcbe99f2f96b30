// Stand-in for the GUI manager and controller objects until the front end
// exists: there are none, so whatever would be sent to them is not sent.
#include "sim/shell/shell_links.h"

int32_t gui_manager_object() { return 0; }
int32_t gui_controller_object() { return 0; }
