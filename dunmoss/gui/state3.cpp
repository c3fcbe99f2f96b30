// State3: a push button with up, down and highlighted pictures and an action
// list for each.
#include "dunmoss/gui/widgets_local.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/worldfile.h"

// Reading a record makes the picture objects and fills the action entries. Entering loads the
// pictures and shows the up one, and exiting frees them. In between, focus, unfocus and left
// button events each choose a picture with its entry and pass both to show(). The handlers chain
// to class_sbutton, usually before their own work, but destroy and exit do it last, once this
// class has let go of what it holds. Code that writes to the instance after an action looks it up
// again, because the action may have changed or removed it.
ClassRecord* class_state3 = nullptr;

namespace {

State3Data* state3_data(int32_t id) { return instance_as<State3Data>(id); }

bool has(const State3Data* s, uint32_t flag) { return (s->button.region.gui.gui_flags & flag) != 0; }

// Runs the entry, then shows the picture.
void show(int32_t id, EventEntry* actions, int32_t picture) {
    // The action goes first, so if it changes this region's picture, the one passed in still ends
    // up showing.
    widget_run(id, actions);
    gui_show_graphic(id, picture, false);
}

// Sends one message to all three pictures, so the load on enter and the free on exit cover the
// same set.
void pictures(int32_t id, const State3Data* s, const Symbol* message) {
    gui_each_picture(id, message, {s->up_graphic, s->down_graphic, s->high_graphic});
}

intptr_t s3_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_sbutton, id, reader);
    State3Data* s = state3_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (s == nullptr || body == nullptr) return 0;
    // The base class may have read a picture of its own. It is freed and its slot cleared, since
    // from here on the slot is for whichever of the three pictures is showing.
    if (s->button.region.graphic != 0) {
        send2(s->button.region.graphic, gui_msg.GUI_graphic_free, id);
        state3_data(id)->button.region.graphic = 0;
    }
    struct Picture {
        const char* key;
        const char* missing;
        int32_t State3Data::*slot;
    };
    static const Picture pictures[] = {
        {":up", "state3_fd_read: <%s> must have an up surface", &State3Data::up_graphic},
        {":down", "state3_fd_read: <%s> must have a down surface", &State3Data::down_graphic},
        {":high", "state3_fd_read: <%s> must have a high surface", &State3Data::high_graphic},
    };
    for (const Picture& p : pictures) {
        // All three pictures are required: a record lacking one ends in stop() with the region's
        // name. The action lists further down are optional.
        if (!reader_find_key(body, p.key)) stop(p.missing, gui_object_name(id));
        // The object is made before the instance is looked up for the store, so no instance
        // pointer is held across the message that creates it.
        const auto made = static_cast<int32_t>(send2(id, gui_msg.GUI_internal_object, reader));
        state3_data(id)->*p.slot = made;
    }
    s = state3_data(id);
    const std::pair<const char*, EventEntry*> lists[] = {
        {":High_action", &s->high_actions}, {":Up_action", &s->up_actions}, {":Down_action", &s->down_actions}};
    for (const auto& [key, entry] : lists) {
        if (reader_find_key(body, key)) send3(id, gui_msg.GUI_load_event, reader, reinterpret_cast<intptr_t>(entry));
    }
    return id;
}

intptr_t s3_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_sbutton, id);
    State3Data* s = state3_data(id);
    if (s == nullptr) return 0;
    // Only the part added by State3 is cleared. The button part, already reset by the base class,
    // is copied out and put back around the wipe.
    const ButtonData keep = s->button;
    *s = State3Data{};
    s->button = keep;
    return id;
}

intptr_t s3_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (State3Data* s = state3_data(id)) {
        // The slot holds the id of a picture that also has its own field, so it is emptied before
        // the base class destroys the region.
        s->button.region.graphic = 0;
        for (EventEntry* entry : {&s->high_actions, &s->down_actions, &s->up_actions}) {
            send2(id, gui_msg.GUI_remove_event, reinterpret_cast<intptr_t>(entry));
        }
    }
    return class_chain_send1(class_sbutton, id);
}

intptr_t s3_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    State3Data* s = state3_data(id);
    if (s == nullptr) return 0;
    // The slot is emptied before the base class enters, and the three pictures are loaded before
    // one of them is shown.
    s->button.region.graphic = 0;
    pictures(id, s, gui_msg.GUI_graphic_load);
    const intptr_t result = class_chain_send1(class_sbutton, id);
    s = state3_data(id);
    if (s != nullptr) show(id, &s->up_actions, s->up_graphic);
    return result;
}

intptr_t s3_exit(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    State3Data* s = state3_data(id);
    if (s == nullptr) return 0;
    pictures(id, s, gui_msg.GUI_graphic_free);
    // The picture in the slot has just been freed, so the id is cleared before the base class sees
    // it.
    if ((s = state3_data(id)) != nullptr) s->button.region.graphic = 0;
    return class_chain_send1(class_sbutton, id);
}

intptr_t s3_handle_event(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_sbutton, id, event_arg);
    State3Data* s = state3_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    // Pictures change only if the base class answered with the region's own id and the region is
    // entered, since outside enter and exit the pictures are not loaded.
    if (result != id || s == nullptr || e == nullptr || !has(s, GUI_ENTERED)) return result;
    if (e->number == GUI_EV_LBUTTON_UP) {
        // A release over a focused button goes back to the highlighted picture. Without focus, or
        // with high_graphic 0, it falls to the up picture and runs the up actions instead.
        if (has(s, GUI_FOCUSED) && s->high_graphic != 0) {
            show(id, &s->high_actions, s->high_graphic);
        } else if (s->up_graphic != 0) {
            show(id, &s->up_actions, s->up_graphic);
        }
        if ((s = state3_data(id)) != nullptr) s->button.region.gui.gui_flags |= GUI_REDRAW;
    } else if (e->number == GUI_EV_LBUTTON_DOWN && s->down_graphic != 0) {
        show(id, &s->down_actions, s->down_graphic);
    }
    return result;
}

// The base class takes the focus first, then the highlighted picture and its actions follow. With
// no such picture, the actions are skipped too.
intptr_t s3_focus(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sbutton, id);
    State3Data* s = state3_data(id);
    if (s != nullptr && s->high_graphic != 0) show(id, &s->high_actions, s->high_graphic);
    return result;
}

intptr_t s3_unfocus(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sbutton, id);
    State3Data* s = state3_data(id);
    if (s != nullptr && s->up_graphic != 0) show(id, &s->up_actions, s->up_graphic);
    if ((s = state3_data(id)) != nullptr) s->button.region.gui.gui_flags |= GUI_REDRAW;
    return result;
}

}  // namespace

int init_State3_class() {
    class_state3 = create_class(sizeof(ClassRecord), "State3", sizeof(State3Data), class_sbutton);
    ClassRecord* c = class_state3;
    declare_method(c, "fd_read", 2, s3_fd_read);
    declare_method(c, "reset", 1, s3_reset);
    declare_method(c, "destroy", 1, s3_destroy);
    declare_gui_action(c, "GUI_enter", 1, s3_enter);
    declare_gui_action(c, "GUI_exit", 1, s3_exit);
    declare_method(c, "GUI_focus", 1, s3_focus);
    declare_method(c, "GUI_unfocus", 1, s3_unfocus);
    declare_method(c, "GUI_handle_event", 2, s3_handle_event);
    return 1;
}
