// PopUp: a region shown above the current screen (a dialog or a menu). While
// it is up the screen under it is inert; leaving it hands control back. Its
// widgets file name is kept whole, however long.
#include "dunmoss/gui/widgets_local.h"
#include "dunmoss/world/worldfile.h"

ClassRecord* class_popup = nullptr;

namespace {

// pu_enter gives this layer to each pop-up it brings up, in place of one counted from the screen's
// widgets.
constexpr int32_t POPUP_LAYER = 10;

PopUpData* popup_data(int32_t id) { return instance_as<PopUpData>(id); }

bool has(const PopUpData* p, uint32_t flag) { return (p->region.gui.gui_flags & flag) != 0; }

intptr_t pu_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return class_chain_send1(class_sregion, id); }

intptr_t pu_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_sregion, id);
    PopUpData* p = popup_data(id);
    if (p == nullptr) return 0;
    // The page is freed before the structure is cleared; the other way round, the pointer to the
    // heap-held name would be lost.
    page_free(&p->widgets);
    p->widgets = {};
    p->has_widgets = p->under = p->easy_close = 0;
    return id;
}

intptr_t pu_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // This has to come before the base class ends the instance, while the record can still be
    // reached.
    if (PopUpData* p = popup_data(id)) page_free(&p->widgets);
    return class_chain_send1(class_sregion, id);
}

intptr_t pu_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_sregion, id, reader);
    PopUpData* p = popup_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (p == nullptr || body == nullptr) return 0;
    page_read(body, &p->widgets);
    // An empty or absent file name leaves this at 0, and pu_enter then loads no page.
    p->has_widgets = p->widgets.file != nullptr && !p->widgets.file->empty() ? 1 : 0;
    if (reader_find_key(body, ":easy_close")) p->easy_close = 1;
    return id;
}

intptr_t pu_manager(int32_t id, intptr_t manager, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_sregion, id, manager);
    if (PopUpData* p = popup_data(id)) page_manager_assigned(static_cast<int32_t>(manager), &p->widgets);
    return result;
}

intptr_t pu_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    PopUpData* p = popup_data(id);
    // A pop-up that is already up must not enter again: it is the current screen itself by then,
    // and would record itself as the screen under it.
    if (p == nullptr || has(p, GUI_ENTERED)) return 0;
    p->region.layer = POPUP_LAYER;
    // The flag makes pu_make_layers keep the layer set here instead of working out a new one.
    p->region.gui.gui_flags |= GUI_FIXED_LAYER;
    const int32_t manager = p->region.gui.manager;
    // The page is loaded only when it is not loaded yet, it has a file name and there is a manager
    // to load it into.
    if (p->widgets.loaded == 0 && p->has_widgets != 0 && manager != 0) page_load(manager, &p->widgets);
    if (manager != 0) {
        send2(manager, gui_msg.activate, id);
        // The current screen has to be asked for before GUI_set_current_screen is sent below, or
        // the answer would be this pop-up.
        const auto under = static_cast<int32_t>(send1(manager, widget_msg.GUI_get_current_screen));
        if ((p = popup_data(id)) != nullptr) p->under = under;
    }
    const intptr_t result = class_chain_send1(class_sregion, id);
    p = popup_data(id);
    if (p == nullptr) return result;
    // The screen under it goes inert only after the pop-up's own entry has run, and only then does
    // the pop-up become the current screen.
    if (p->under != 0) send2(p->under, widget_msg.GUI_active, 0);
    if (manager != 0) {
        send2(manager, gui_msg.GUI_set_current_screen, id);
        send1(manager, gui_msg.GUI_redraw);
    }
    return result;
}

intptr_t pu_exit(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    PopUpData* p = popup_data(id);
    if (p == nullptr) return result;
    const int32_t manager = p->region.gui.manager;
    // Undoes the activate sent by pu_enter. The record is fetched again after it, since the
    // message may have removed the pop-up.
    if (manager != 0) send2(manager, gui_msg.deactivate, id);
    if ((p = popup_data(id)) != nullptr) page_left(id, &p->widgets);
    // With no screen recorded under it there is nobody to hand control to.
    if (p == nullptr || p->under == 0) return result;
    // Control goes back once: a second exit leaves the current screen alone.
    const int32_t under = p->under;
    // Cleared before the messages go out, so that an exit set off by one of them finds 0 and stops
    // above. The screen becomes active again first and current second.
    p->under = 0;
    send2(under, widget_msg.GUI_active, 1);
    if (manager != 0) send2(manager, gui_msg.GUI_set_current_screen, under);
    return result;
}

intptr_t pu_make_layers(int32_t id, intptr_t counter_arg, intptr_t, intptr_t, intptr_t) {
    PopUpData* p = popup_data(id);
    auto* counter = reinterpret_cast<int32_t*>(counter_arg);
    if (p == nullptr || counter == nullptr) return 0;
    const int32_t manager = p->region.gui.manager;
    // A fixed pop-up on layer 10 sets the counter to 10, so its children start from its own layer.
    // Otherwise, with a highest layer of 6, the pop-up takes 7 and the counter becomes 8.
    if (has(p, GUI_FIXED_LAYER)) {
        *counter = p->region.layer;
    } else {
        const int32_t top = manager != 0 ? static_cast<int32_t>(send1(manager, widget_msg.GUI_max_layer)) : 0;
        p = popup_data(id);
        p->region.layer = top + 1;
        *counter = p->region.layer + 1;
    }
    if (manager != 0) send3(manager, gui_msg.GUI_register_layer, id, p->region.layer);
    p = popup_data(id);
    if (p != nullptr && p->region.children != nullptr) {
        // The walk uses a copy because a child's handler may change the child list. The list is a
        // ring, so the loop ends on reaching its head again. All children share one counter, each
        // going on from where the last left it.
        List* copy = list_copy(p->region.children);
        for (ListNode* n = copy->next; n != copy; n = n->next) {
            send2(static_cast<int32_t>(n->item), gui_msg.GUI_make_layers, counter_arg);
        }
        list_free(copy);
    }
    return id;
}

intptr_t pu_handle_event(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_sregion, id, event_arg);
    const PopUpData* p = popup_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    // Only a button release that the base class left unhandled (result 0) closes the pop-up. The 0
    // is still returned, so the sender sees the event as not taken.
    if (p != nullptr && e != nullptr && p->easy_close != 0 && result == 0 &&
        (e->number == GUI_EV_LBUTTON_UP || e->number == GUI_EV_RBUTTON_UP)) {
        send1(id, gui_msg.GUI_exit);
    }
    return result;
}

}  // namespace

int init_PopUp_class() {
    // class_sregion must have been created before this runs.
    class_popup = create_class(sizeof(ClassRecord), "PopUp", sizeof(PopUpData), class_sregion);
    ClassRecord* c = class_popup;
    declare_method(c, "create", 1, pu_create);
    declare_method(c, "reset", 1, pu_reset);
    declare_method(c, "fd_read", 2, pu_fd_read);
    declare_gui_action(c, "GUI_enter", 1, pu_enter);
    declare_gui_action(c, "GUI_exit", 1, pu_exit);
    declare_method(c, "GUI_manager", 2, pu_manager);
    declare_method(c, "GUI_make_layers", 2, pu_make_layers);
    declare_method(c, "GUI_handle_event", 2, pu_handle_event);
    // The widgets name lives on the heap, so that no length cuts it.
    declare_method(c, "destroy", 1, pu_destroy);
    return 1;
}
