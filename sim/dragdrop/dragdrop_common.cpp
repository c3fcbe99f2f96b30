// Shared steps of the drag-and-drop classes.
#include <string>

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/dragdrop/dragdrop_local.h"

// Holds the table of message symbols and the helpers that both the item and the slot code use to
// look under the pointer, change the cursor and swap the drag region's picture. A class init has
// to fill the table before the helpers can send anything. Helpers that take a manager do nothing,
// or answer 0, when it is 0.
DragDropMessages dragdrop_msg;

// The symbols are matched to the members of DragDropMessages by position alone, so a member added
// or moved there needs the same change here.
void intern_dragdrop_messages() {
    dragdrop_msg = {getsym("get_drag_object"), getsym("change_drag_object"), getsym("im_lost"), getsym("drop"),
                    getsym("can_drop"), getsym("picked"), getsym("lost"), getsym("evicted"), getsym("get_type"),
                    getsym("get_pos"), getsym("get_graphic"), getsym("GUI_get_current_screen"),
                    getsym("GUI_move"), getsym("GUI_get_dummy"), getsym("GUI_send2"), getsym("re_enter"),
                    getsym("is_free")};
}

int32_t dragdrop_current_screen(int32_t manager) {
    if (manager == 0) return 0;
    return static_cast<int32_t>(send1(manager, dragdrop_msg.GUI_get_current_screen));
}

int32_t dragdrop_region_under(int32_t manager, int32_t x, int32_t y) {
    const int32_t screen = dragdrop_current_screen(manager);
    if (screen == 0) return 0;
    GuiEvent tick{GUI_EV_TICK, x, y, 0};
    return static_cast<int32_t>(send2(screen, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&tick)));
}

void dragdrop_set_cursor(int32_t manager, int32_t cursor) {
    if (manager == 0) return;
    const auto mouse = static_cast<int32_t>(send1(manager, gui_msg.GUI_get_mouse));
    if (mouse != 0) send2(mouse, gui_msg.GUI_set_cursor, cursor);
}

void dragdrop_show(int32_t drag_region, int32_t graphic) {
    RegionData* r = region_data(drag_region);
    if (r == nullptr) return;
    // The old picture is freed before the new one is stored, and the region is looked up again in
    // between because the message may have removed it.
    if (r->graphic != 0) send2(r->graphic, gui_msg.GUI_graphic_free, drag_region);
    r = region_data(drag_region);
    if (r == nullptr) return;
    r->graphic = graphic;
    r->gui.gui_flags |= GUI_REDRAW;
    if (graphic != 0) send2(graphic, gui_msg.GUI_graphic_load, drag_region);
}

int32_t dragdrop_read_bound(RecordBody* body, const char* key, const char* kind, int32_t owner) {
    std::string name;
    const int32_t found = gui_read_object_name(body, &name);
    if (found == 0) stop_titled("TALVO", "No '%s' %s for %s %s", key, name.c_str(), kind, gui_object_name(owner));
    return found;
}
