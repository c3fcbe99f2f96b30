// Screen: a front-end page. Entering it makes it the manager's current
// screen and leaves the one before, which it remembers for GUI_previous (a
// history of one step). Its widgets come from its own GUI file, loaded once
// with ":load_widgets" or afresh on every entry.
#include "dunmoss/gui/widgets_local.h"
#include "dunmoss/world/worldfile.h"

// Lets a region act as a page of widgets that takes turns with other pages under one manager.
// sc_fd_read collects the page's widget description, sc_enter loads it when nothing is loaded yet,
// and sc_exit hands it back to the page code. The manager id stored in the region links the pages:
// sc_enter asks that manager for its current screen and puts itself in that place.
ClassRecord* class_screen = nullptr;

namespace {

ScreenData* screen_data(int32_t id) { return instance_as<ScreenData>(id); }

bool entered(const ScreenData* s) { return (s->region.gui.gui_flags & GUI_ENTERED) != 0; }

int32_t current_screen(int32_t manager) {
    return static_cast<int32_t>(send1(manager, widget_msg.GUI_get_current_screen));
}

intptr_t sc_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_sregion, id, reader);
    ScreenData* s = screen_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (s == nullptr || body == nullptr) return 0;
    page_read(body, &s->widgets);
    s->screen_type = 0;
    if (reader_find_key(body, ":screen_type")) reader_read_int(body, &s->screen_type);
    return id;
}

intptr_t sc_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_sregion, id);
    ScreenData* s = screen_data(id);
    if (s == nullptr) return 0;
    // Freed before it is blanked, since the blank record no longer says what there was to free.
    page_free(&s->widgets);
    s->widgets = {};
    s->previous = 0;
    return id;
}

intptr_t sc_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (ScreenData* s = screen_data(id)) page_free(&s->widgets);
    return class_chain_send1(class_sregion, id);
}

intptr_t sc_manager(int32_t id, intptr_t manager, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_sregion, id, manager);
    if (ScreenData* s = screen_data(id)) page_manager_assigned(static_cast<int32_t>(manager), &s->widgets);
    return result;
}

intptr_t sc_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ScreenData* s = screen_data(id);
    // A second entry is refused, so an open screen does not record itself as its own previous one.
    if (s == nullptr || entered(s)) return 0;
    if (s->widgets.loaded == 0) page_load(s->region.gui.manager, &s->widgets);
    s = screen_data(id);
    const int32_t manager = s->region.gui.manager;
    int32_t old = 0;
    if (manager != 0) {
        s->previous = current_screen(manager);
        send2(manager, gui_msg.activate, id);
        // Asked again, because activating may have changed the current screen; this later answer
        // is the one told to exit.
        old = current_screen(manager);
        send2(manager, gui_msg.GUI_set_current_screen, id);
    }
    const intptr_t result = class_chain_send1(class_sregion, id);
    // The old screen leaves last, when the new one is already current and entered. An old screen
    // that is this one, or whose object is gone, gets no message.
    if (old != 0 && old != id && object_record(old) != nullptr) send1(old, gui_msg.GUI_exit);
    return result;
}

intptr_t sc_exit(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    ScreenData* s = screen_data(id);
    if (s == nullptr) return result;
    if (s->region.gui.manager != 0) send2(s->region.gui.manager, gui_msg.deactivate, id);
    // Fetched again, as the deactivate message may have removed the object.
    if ((s = screen_data(id)) != nullptr) page_left(id, &s->widgets);
    return result;
}

intptr_t sc_previous(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const ScreenData* s = screen_data(id);
    if (s == nullptr) return 0;
    // The screen entered this way records this one as its previous, so repeated calls swap between
    // two screens.
    if (s->previous != 0) send1(s->previous, gui_msg.GUI_enter);
    return id;
}

intptr_t sc_show(int32_t id, intptr_t flag, intptr_t, intptr_t, intptr_t) {
    const ScreenData* s = screen_data(id);
    if (s == nullptr || s->region.children == nullptr) return 0;
    // A copy is walked because a widget's focus handler may change the list of children. The list
    // is a ring whose head holds no item, so an empty one sends nothing.
    List* copy = list_copy(s->region.children);
    for (ListNode* n = copy->next; n != copy; n = n->next) {
        send1(static_cast<int32_t>(n->item), flag != 0 ? gui_msg.GUI_focus : gui_msg.GUI_unfocus);
    }
    list_free(copy);
    return id;
}

intptr_t sc_get_type(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const ScreenData* s = screen_data(id);
    return s != nullptr ? s->screen_type : 0;
}

}  // namespace

int init_Screen_class() {
    class_screen = create_class(sizeof(ClassRecord), "Screen", sizeof(ScreenData), class_sregion);
    ClassRecord* c = class_screen;
    // The number beside each name counts the receiving object too, so fd_read with its reader is
    // 2.
    declare_method(c, "fd_read", 2, sc_fd_read);
    declare_method(c, "reset", 1, sc_reset);
    declare_method(c, "destroy", 1, sc_destroy);
    declare_gui_action(c, "GUI_enter", 1, sc_enter);
    declare_gui_action(c, "GUI_exit", 1, sc_exit);
    declare_method(c, "GUI_manager", 2, sc_manager);
    declare_gui_action(c, "GUI_previous", 1, sc_previous);
    declare_gui_action(c, "GUI_show", 2, sc_show);
    declare_method(c, "GUI_get_type", 1, sc_get_type);
    return 1;
}
