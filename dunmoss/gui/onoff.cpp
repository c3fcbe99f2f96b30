// OnOff: a two-state switch with pictures for on, off and highlighted, On
// and Off action lists, optional radio behaviour and optional loading of the
// picture on show only (":free"). Its state survives exit and re-entry:
// every entry, and every enabling of a disabled switch, applies it again and
// reports it to the group it belongs to.
#include "dunmoss/gui/widgets_local.h"
#include "dunmoss/world/worldfile.h"

ClassRecord* class_onoff = nullptr;

namespace {

// Handlers such as oo_enable and oo_enter look the record up again after a message and test it for
// null, so that no pointer fetched before the call is used after it.
OnOffData* onoff_data(int32_t id) { return instance_as<OnOffData>(id); }

bool has(const OnOffData* o, uint32_t flag) { return (o->button.region.gui.gui_flags & flag) != 0; }

// Enables the switch without applying its state again.
void enable_self(int32_t id) {
    // GUI_enable comes back to this class as oo_enable, which would call reapply. The guard stops
    // that: without it, a disabled switch turned on would run its On list and report to its group
    // twice.
    if (OnOffData* o = onoff_data(id)) o->enable_guard = 1;
    send1(id, gui_msg.GUI_enable);
    // The record is looked up again before the guard is cleared, as the message may have ended the
    // instance. While the guard stays set, enabling does not apply the state.
    if (OnOffData* o = onoff_data(id)) o->enable_guard = 0;
}

// Shown without a picture, a switch takes no clicks unless it keeps its
// active area on purpose.
void disable_unless_kept(int32_t id, const OnOffData* o) {
    // The switch stays enabled only if both hold: GUI_ACTIVE_AREA is set and disable_when_on is 0.
    // Since oo_reset leaves disable_when_on at 1, a switch without ":no_disable_active" is
    // disabled even when it has an active area.
    if (!(has(o, GUI_ACTIVE_AREA) && o->disable_when_on == 0)) send1(id, gui_msg.GUI_disable);
}

// The message carries the id of the switch, so that the group can tell which one changed. A switch
// with parent 0 belongs to no group and reports nothing.
void report(int32_t id, const Symbol* message) {
    const OnOffData* o = onoff_data(id);
    if (o != nullptr && o->button.region.parent != 0) send2(o->button.region.parent, message, id);
}

intptr_t oo_on(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    OnOffData* o = onoff_data(id);
    // A switch that is already on returns 0 with no actions and no report. This is why reapply and
    // oo_fd_read set the opposite flag before they send the message.
    if (o == nullptr || o->on != 0) return 0;
    // The flag changes before any message goes out, so an On action that asks GUI_is_on gets 1,
    // and one that sends GUI_on again returns at once instead of recursing.
    o->on = 1;
    if (has(o, GUI_ENTERED)) {
        const int32_t shown = o->on_graphic;
        gui_show_graphic(id, shown, o->free != 0);
        o = onoff_data(id);
        if (shown != 0) {
            send2(shown, gui_msg.GUI_reset_draw, id);
            enable_self(id);
        } else {
            // On without an on picture: there is nothing to click, so the switch goes inactive
            // until GUI_off or GUI_enable brings it back.
            disable_unless_kept(id, o);
        }
        o = onoff_data(id);
        o->button.region.gui.gui_flags |= GUI_REDRAW;
        widget_run(id, &o->on_actions);
    } else {
        // Outside the entered state only the flag, the enabling and the report happen. The picture
        // and the On list wait for oo_enter, which applies the state again.
        enable_self(id);
    }
    report(id, widget_msg.GUI_im_on);
    return id;
}

intptr_t oo_off(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    OnOffData* o = onoff_data(id);
    if (o == nullptr || o->on == 0) return 0;
    o->on = 0;
    if (has(o, GUI_ENTERED)) {
        // With off picture 7 and high picture 9, a focused switch shows 9 and an unfocused one 7;
        // with no high picture it is 7 in both cases. The choice is made before the Off list runs,
        // so a focus change made by an action does not alter it.
        const int32_t shown = has(o, GUI_FOCUSED) && o->high_graphic != 0 ? o->high_graphic : o->off_graphic;
        // A switch disabled while on (no on picture) is enabled before its
        // Off actions, so that they run once, as for any other switch.
        if (shown != 0 && !has(o, GUI_ENABLED)) enable_self(id);
        o = onoff_data(id);
        // Here the list runs before the picture changes, while oo_on shows its picture first. Off
        // actions therefore still find the earlier picture in place.
        widget_run(id, &o->off_actions);
        gui_show_graphic(id, shown, onoff_data(id)->free != 0);
        o = onoff_data(id);
        if (shown != 0) {
            // For a switch that is still enabled this does nothing, as oo_enable returns 0 at
            // once. It matters when an Off action has disabled the switch in the meantime.
            enable_self(id);
        } else {
            disable_unless_kept(id, o);
        }
        onoff_data(id)->button.region.gui.gui_flags |= GUI_REDRAW;
    } else {
        enable_self(id);
    }
    report(id, widget_msg.GUI_im_off);
    return id;
}

// Applies the state again: the flag is flipped so that the switch message
// takes effect.
void reapply(int32_t id, OnOffData* o) {
    // For a switch that is on, the flag goes 1, 0, 1: oo_on finds 0 and does its full work. The
    // state ends as it began, but the action list (while entered) and the report to the group run
    // once more.
    if (o->on != 0) {
        o->on = 0;
        send1(id, widget_msg.GUI_on);
    } else {
        o->on = 1;
        send1(id, widget_msg.GUI_off);
    }
}

intptr_t oo_enable(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    OnOffData* o = onoff_data(id);
    // Enabling an enabled switch stops here, so repeated GUI_enable messages do not run the action
    // list again.
    if (o == nullptr || has(o, GUI_ENABLED)) return 0;
    class_chain_send1(class_sbutton, id);
    o = onoff_data(id);
    // The base class has enabled the switch by now, so the enable_self inside oo_on or oo_off
    // finds nothing left to do.
    if (o != nullptr && o->enable_guard == 0) reapply(id, o);
    return id;
}

intptr_t oo_is_on(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const OnOffData* o = onoff_data(id);
    return o != nullptr ? o->on : 0;
}

intptr_t oo_handle_event(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_sbutton, id, event_arg);
    const OnOffData* o = onoff_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    // A result equal to the id means that the base class took the event for this switch; any other
    // result is passed on untouched. With no_hits set, clicks still reach the base class but do
    // not change the state.
    if (result != id || o == nullptr || e == nullptr || e->number != GUI_EV_LBUTTON_CLK || o->no_hits != 0) {
        return result;
    }
    if (o->on == 0) {
        send1(id, widget_msg.GUI_on);
    } else if (o->radio == 0) {
        // A click on a radio switch that is on changes nothing; it goes off only when something
        // else sends GUI_off.
        send1(id, widget_msg.GUI_off);
    }
    return result;
}

// Focus and unfocus of a switch that is off and has a high picture: the
// entry runs and the picture changes.
template <EventEntry OnOffData::*Actions, int32_t OnOffData::*Picture>
intptr_t oo_focus_change(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sbutton, id);
    OnOffData* o = onoff_data(id);
    // A switch that is on keeps its on picture whatever the focus does, and one without a high
    // picture has nothing to change to, so neither runs its list here.
    if (o != nullptr && o->on == 0 && o->high_graphic != 0) {
        widget_run(id, &(o->*Actions));
        o = onoff_data(id);
        gui_show_graphic(id, o->*Picture, o->free != 0);
    }
    return result;
}

// Loading in oo_enter and freeing in oo_exit both go through this one list, which keeps the two in
// step. A picture added to the switch has to be added here too.
void pictures(int32_t id, const OnOffData* o, const Symbol* message) {
    gui_each_picture(id, message, {o->on_graphic, o->off_graphic, o->high_graphic});
}

intptr_t oo_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    OnOffData* o = onoff_data(id);
    if (o == nullptr) return 0;
    // The region starts its entry with no picture; reapply chooses the one to show further down.
    o->button.region.graphic = 0;
    const intptr_t result = class_chain_send1(class_sbutton, id);
    o = onoff_data(id);
    if (o == nullptr) return result;
    // A switch without ":free" loads all its pictures on entry, so that later changes need no
    // loading.
    if (o->free == 0) pictures(id, o, gui_msg.GUI_graphic_load);
    o = onoff_data(id);
    // This comes last because oo_on and oo_off show pictures and run actions only once GUI_ENTERED
    // is set, and the pictures must be loaded by then. A disabled switch is left alone here;
    // oo_enable applies its state when it is enabled.
    if (o != nullptr && has(o, GUI_ENABLED)) reapply(id, o);
    return result;
}

intptr_t oo_exit(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    OnOffData* o = onoff_data(id);
    if (o == nullptr) return 0;
    if (o->free == 0) {
        pictures(id, o, gui_msg.GUI_graphic_free);
    } else if (o->button.region.graphic != 0) {
        // The one picture on show is loaded for this switch alone.
        send2(o->button.region.graphic, gui_msg.GUI_graphic_free, id);
    }
    o = onoff_data(id);
    // The picture has been freed above in either case, so the base class must not find its id any
    // more.
    if (o != nullptr) o->button.region.graphic = 0;
    return class_chain_send1(class_sbutton, id);
}

int32_t read_picture(int32_t id, RecordBody* body, const char* key) {
    // A missing key gives 0, which the rest of the class takes as "no picture".
    if (!reader_find_key(body, key)) return 0;
    return static_cast<int32_t>(send2(id, gui_msg.GUI_internal_object, reinterpret_cast<intptr_t>(body)));
}

void read_actions(int32_t id, RecordBody* body, const char* key, EventEntry* entry) {
    if (reader_find_key(body, key)) {
        send3(id, gui_msg.GUI_load_event, reinterpret_cast<intptr_t>(body), reinterpret_cast<intptr_t>(entry));
    }
}

intptr_t oo_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    auto* body = reinterpret_cast<RecordBody*>(reader);
    OnOffData* o = onoff_data(id);
    if (o == nullptr || body == nullptr) return 0;
    const bool starts_on = reader_find_key(body, ":on_state") != 0;
    // The flag starts opposite to the wanted state: with ":on_state" it is 0 and GUI_on makes it
    // 1, without the key it is 1 and GUI_off makes it 0. The pictures and action lists are read
    // only after this.
    o->on = starts_on ? 0 : 1;
    send1(id, starts_on ? widget_msg.GUI_on : widget_msg.GUI_off);
    class_chain_send2(class_sbutton, id, reader);
    o = onoff_data(id);
    // The base class may have read a picture of its own. A switch shows only its on, off and high
    // pictures, so that one is freed and forgotten.
    if (o->button.region.graphic != 0) {
        send2(o->button.region.graphic, gui_msg.GUI_graphic_free, id);
        onoff_data(id)->button.region.graphic = 0;
    }
    const int32_t on = read_picture(id, body, ":on");
    const int32_t off = read_picture(id, body, ":off");
    const int32_t high = read_picture(id, body, ":high");
    // The three ids were kept in locals because each read sends a message; they are stored through
    // a freshly fetched record.
    o = onoff_data(id);
    o->on_graphic = on;
    o->off_graphic = off;
    o->high_graphic = high;
    read_actions(id, body, ":High_action", &o->high_actions);
    read_actions(id, body, ":Off_action", &o->off_actions);
    read_actions(id, body, ":On_action", &o->on_actions);
    o = onoff_data(id);
    if (reader_find_key(body, ":radio")) o->radio = 1;
    if (reader_find_key(body, ":free")) o->free = 1;
    if (reader_find_key(body, ":no_disable_active")) o->disable_when_on = 0;
    if (reader_find_key(body, ":no_hits")) o->no_hits = 1;
    return id;
}

intptr_t oo_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_sbutton, id);
    OnOffData* o = onoff_data(id);
    if (o == nullptr) return 0;
    // The base part has just been reset by the base class, and clearing the whole record would
    // wipe it, so it is saved and put back.
    const ButtonData keep = o->button;
    *o = OnOffData{};
    o->button = keep;
    // Of the switch's own fields this one starts at 1; only ":no_disable_active" in the record
    // clears it.
    o->disable_when_on = 1;
    return id;
}

intptr_t oo_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (OnOffData* o = onoff_data(id)) {
        // The base class runs last and must find no picture to deal with. The three action lists
        // are removed while their entries still exist, since they lie inside this record.
        o->button.region.graphic = 0;
        for (EventEntry* entry : {&o->high_actions, &o->off_actions, &o->on_actions}) {
            send2(id, gui_msg.GUI_remove_event, reinterpret_cast<intptr_t>(entry));
        }
    }
    return class_chain_send1(class_sbutton, id);
}

}  // namespace

int init_OnOff_class() {
    // class_sbutton must exist already, so init_sButton_class has to run before this.
    class_onoff = create_class(sizeof(ClassRecord), "OnOff", sizeof(OnOffData), class_sbutton);
    ClassRecord* c = class_onoff;
    declare_method(c, "reset", 1, oo_reset);
    declare_method(c, "fd_read", 2, oo_fd_read);
    declare_method(c, "destroy", 1, oo_destroy);
    declare_gui_action(c, "GUI_enable", 1, oo_enable);
    declare_gui_action(c, "GUI_enter", 1, oo_enter);
    declare_gui_action(c, "GUI_exit", 1, oo_exit);
    declare_method(c, "GUI_focus", 1, oo_focus_change<&OnOffData::high_actions, &OnOffData::high_graphic>);
    // Unfocus uses the Off list, so for a switch with a high picture that list runs when it is
    // turned off and also each time the focus leaves it while it is off.
    declare_method(c, "GUI_unfocus", 1, oo_focus_change<&OnOffData::off_actions, &OnOffData::off_graphic>);
    declare_method(c, "GUI_handle_event", 2, oo_handle_event);
    declare_gui_action(c, "GUI_on", 1, oo_on);
    declare_gui_action(c, "GUI_off", 1, oo_off);
    declare_method(c, "GUI_is_on", 1, oo_is_on);
    return 1;
}
