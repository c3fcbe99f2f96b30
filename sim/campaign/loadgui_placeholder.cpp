// Stand-in for the load screen's shared back handler: the plain Screen's
// way back until the campaign screens exist.
#include "dunmoss/gui/widgets.h"
#include "dunmoss/world/objects.h"

intptr_t LoadGUI_GUI_previous(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return class_chain_send1(class_screen, id);
}
