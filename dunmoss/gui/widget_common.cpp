// Steps the widget classes share: their messages, running an entry of their
// own, loading and killing a page's widgets, switching a shown graphic.
#include "dunmoss/gui/widgets_local.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/worldfile.h"

// These helpers tie widget records to the messages that drive them, using the symbols interned
// here. Those that send a message and then need the region look it up again by id, because the
// receiver may have destroyed it.
WidgetMessages widget_msg{};

void intern_widget_messages() {
    WidgetMessages& m = widget_msg;
#define WIDGET_MSG(name) m.name = getsym(#name)
    WIDGET_MSG(GUI_on); WIDGET_MSG(GUI_off); WIDGET_MSG(GUI_im_on); WIDGET_MSG(GUI_im_off);
    WIDGET_MSG(GUI_grayed); WIDGET_MSG(GUI_active); WIDGET_MSG(GUI_get_current_screen); WIDGET_MSG(GUI_load);
    WIDGET_MSG(GUI_max_layer); WIDGET_MSG(GUI_set_def_cursor); WIDGET_MSG(GUI_move);
    WIDGET_MSG(GUI_graphic_reset); WIDGET_MSG(GUI_graphic_play); WIDGET_MSG(GUI_add_action);
    WIDGET_MSG(GUI_get_size);
#undef WIDGET_MSG
}

void widget_run(int32_t id, EventEntry* entry) {
    if (entry != nullptr && entry->actions != nullptr) send2(id, gui_msg.GUI_do_action, reinterpret_cast<intptr_t>(entry));
}

// Walks from the object's class up through its parents; an id without a record, or a null kind,
// gives false.
bool gui_is_kind_of(int32_t id, const ClassRecord* kind) {
    const ObjectRecord* record = object_record(id);
    for (const ClassRecord* c = record != nullptr ? record->object_class : nullptr; c != nullptr; c = c->parent) {
        if (c == kind) return true;
    }
    return false;
}

void gui_load_widgets(int32_t manager, const std::string* widgets) {
    if (manager == 0 || widgets == nullptr || widgets->empty()) return;
    send3(manager, widget_msg.GUI_load, reinterpret_cast<intptr_t>(widgets->c_str()), 0);
}

void gui_kill_children(int32_t id) {
    RegionData* r = region_data(id);
    if (r == nullptr || r->children == nullptr) return;
    // Killing a child may change the region's own list, so the walk uses a copy. The list is a
    // ring whose head holds no item, hence the start at next and the stop at the head.
    List* copy = list_copy(r->children);
    for (ListNode* n = copy->next; n != copy; n = n->next) send1(static_cast<int32_t>(n->item), gui_msg.kill);
    list_free(copy);
    r = region_data(id);
    if (r == nullptr) return;
    list_free(r->children);
    list_free(r->removed_children);
    r->children = r->removed_children = nullptr;
}

// Without load_each only the graphic id changes and a redraw is flagged; a to of 0 leaves the
// region with no graphic.
void gui_show_graphic(int32_t id, int32_t to, bool load_each) {
    RegionData* r = region_data(id);
    if (r == nullptr) return;
    if (load_each && r->graphic != 0) send2(r->graphic, gui_msg.GUI_graphic_free, id);
    r = region_data(id);
    if (r == nullptr) return;
    r->graphic = to;
    if (to != 0 && load_each) send2(to, gui_msg.GUI_graphic_load, id);
    r = region_data(id);
    if (r != nullptr) r->gui.gui_flags |= GUI_REDRAW;
}

// Without the key the old name stays. Otherwise it is deleted, so *name must be null or come from
// new; an empty name is stored but gui_load_widgets skips it.
bool gui_read_widgets_name(RecordBody* body, std::string** name) {
    if (!reader_find_key(body, ":widgets")) return false;
    std::string read;
    gui_read_token(body, &read);
    delete *name;
    *name = new std::string(read);
    return true;
}

void gui_each_picture(int32_t owner, const Symbol* message, std::initializer_list<int32_t> pictures) {
    for (const int32_t picture : pictures) {
        if (picture != 0) send2(picture, message, owner);
    }
}
