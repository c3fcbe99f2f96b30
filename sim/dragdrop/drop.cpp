// drop: a slot holding at most one Drag item of its type at its position
// number, showing the item's picture; the item is dragged out through the
// slot. droparea: a plain target accepting any item of its type.
#include "sim/dragdrop/dragdrop_local.h"

// Keeps a slot's occupant, its picture and what its parent knows about it in step, and gives
// droparea a simpler test by type. A slot fills from its parent when entered or re-entered, or
// from a drop message, and both ways go through dp_drop. Dragging out goes through dp_handle_event
// and on_release, which empties the slot before offering the item elsewhere and puts it back if
// refused. Slot data is fetched again after messages, since their handlers can change or remove
// the slot.
ClassRecord* class_drop = nullptr;
ClassRecord* class_droparea = nullptr;

DropData* drop_data(int32_t id) {
    return class_drop != nullptr && gui_is_kind_of(id, class_drop) ? instance_as<DropData>(id) : nullptr;
}

namespace {

DropAreaData* droparea_data(int32_t id) {
    return class_droparea != nullptr && gui_is_kind_of(id, class_droparea) ? instance_as<DropAreaData>(id) : nullptr;
}

int32_t manager_of(const DropData* d) { return d->region.gui.manager; }

// The slot lets go of its picture.
void release_graphic(int32_t id) {
    DropData* d = drop_data(id);
    if (d == nullptr || d->region.graphic == 0) return;
    const int32_t graphic = d->region.graphic;
    send2(graphic, gui_msg.GUI_graphic_free, id);
    // Zeroed on a fresh lookup once the picture has been told. Left set, the next release would
    // free the same picture a second time.
    if ((d = drop_data(id)) != nullptr) d->region.graphic = 0;
}

// Changes only how the slot is drawn. The callers have already cleared the occupant and the
// picture.
void show_empty(DropData* d) {
    d->region.dummy = -1;
    d->region.gui.gui_flags |= GUI_TRANS | GUI_REDRAW;
}

// Says only that the slot exists. The type is compared later in dp_drop, so a yes here can still
// be followed by a refusal.
intptr_t dp_can_drop(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return object_record(id) != nullptr ? 1 : 0; }

// Refuses an item of another type before anything has changed: a slot of type 3 offered an item of
// type 4 returns 0 and keeps its occupant. Otherwise the old occupant is told first, then the new
// one is stored and counted, then the parent is told, and the picture is changed last.
intptr_t dp_drop(int32_t id, intptr_t item_arg, intptr_t, intptr_t, intptr_t) {
    const auto item = static_cast<int32_t>(item_arg);
    DropData* d = drop_data(id);
    if (d == nullptr || item == 0) return 0;
    if (send1(item, dragdrop_msg.get_type) != d->type) return 0;
    if (d->occupant != 0 && d->occupant != item) {
        // lost lowers the old item's count, and evicted makes a Drag item report itself to its own
        // parent. The id is copied because d may be stale after the first send.
        const int32_t old = d->occupant;
        send1(old, dragdrop_msg.lost);
        send1(old, dragdrop_msg.evicted);
    } else if (d->occupant == item) {
        // The item is in this slot already: it is not held twice.
        send1(item, dragdrop_msg.lost);
    }
    if ((d = drop_data(id)) == nullptr) return 0;
    d->occupant = item;
    send1(item, dragdrop_msg.picked);
    if ((d = drop_data(id)) == nullptr) return 0;
    // The 1 means an item was put in at this position; on_release sends the same message with 0
    // for one taken out. The occupant is already stored, so a parent that looks at the slot from
    // its handler finds the new item.
    if (d->region.parent != 0) send4(d->region.parent, dragdrop_msg.change_drag_object, 1, d->position, item);
    release_graphic(id);
    auto graphic = static_cast<int32_t>(send1(item, dragdrop_msg.get_graphic));
    // An item with no picture of its own to offer is shown with the one its region is using at the
    // moment.
    if (graphic == 0) {
        const RegionData* r = region_data(item);
        graphic = r != nullptr ? r->graphic : 0;
    }
    if ((d = drop_data(id)) == nullptr) return 0;
    d->region.graphic = graphic;
    if (graphic != 0) {
        send2(graphic, gui_msg.GUI_graphic_load, id);
        send2(graphic, gui_msg.GUI_reset_draw, id);
        const auto dummy = static_cast<int32_t>(send1(item, dragdrop_msg.GUI_get_dummy));
        if ((d = drop_data(id)) == nullptr) return 0;
        // The item's dummy value comes along with its picture, and clearing GUI_TRANS undoes what
        // show_empty set.
        d->region.dummy = dummy;
        d->region.gui.gui_flags = (d->region.gui.gui_flags & ~GUI_TRANS) | GUI_REDRAW;
    } else {
        d->occupant = 0;
        show_empty(d);
    }
    return id;
}

intptr_t dp_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_sregion, id, reader);
    DropData* d = drop_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (d == nullptr || body == nullptr) return 0;
    if (reader_find_key(body, ":drag")) {
        const int32_t region = dragdrop_read_bound(body, ":drag", "drop", id);
        if ((d = drop_data(id)) == nullptr) return 0;
        d->drag_region = region;
    }
    if (reader_find_key(body, ":pos_id")) reader_read_int(body, &d->position);
    if (reader_find_key(body, ":type_id")) reader_read_int(body, &d->type);
    return id;
}

// Position, type and drag region go back to 0 too, so a reset that comes after fd_read loses what
// was read from the body.
intptr_t dp_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_sregion, id);
    if (DropData* d = drop_data(id)) d->position = d->dragging_out = d->type = d->drag_region = d->occupant = 0;
    return 1;
}

// The slot asks its screen again which item belongs in it. The item it
// held until now is let go first, so that an item counts the slots that
// hold it however often the screen is entered.
void fill_from_screen(int32_t id) {
    DropData* d = drop_data(id);
    if (d == nullptr) return;
    const int32_t held = d->occupant;
    // Emptied before the messages below, so that dp_drop finds no occupant and does not evict the
    // old item. With one slot holding the item, lost takes its count from 1 to 0 and picked brings
    // it back to 1; without the lost, each entry would add one more. The drag_data test skips a
    // held id that no longer names a Drag.
    d->occupant = 0;
    if (held != 0 && drag_data(held) != nullptr) send1(held, dragdrop_msg.lost);
    release_graphic(id);
    if ((d = drop_data(id)) == nullptr) return;
    const auto item = d->region.parent != 0
                          ? static_cast<int32_t>(send3(d->region.parent, dragdrop_msg.get_drag_object, d->position,
                                                       d->type))
                          : 0;
    if (item != 0) send2(id, dragdrop_msg.drop, item);
    if ((d = drop_data(id)) != nullptr) d->dragging_out = 0;
}

intptr_t dp_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    fill_from_screen(id);
    return result;
}

// Refills the slot without running the base class's enter again.
intptr_t dp_re_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    fill_from_screen(id);
    return id;
}

intptr_t dp_exit(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // Done before the base class leaves, so a drag cut short by the exit does not leave the slot's
    // picture on the drag region.
    if (const DropData* d = drop_data(id); d != nullptr && d->drag_region != 0) dragdrop_show(d->drag_region, 0);
    return class_chain_send1(class_sregion, id);
}

// The drag region lets go of the picture and the pointer is the slot's own.
void end_showing(int32_t id) {
    const DropData* d = drop_data(id);
    if (d == nullptr) return;
    if (d->drag_region != 0) dragdrop_show(d->drag_region, 0);
    if ((d = drop_data(id)) != nullptr) dragdrop_set_cursor(manager_of(d), d->region.cursor);
}

void on_release(int32_t id, DropData* d, const GuiEvent& e) {
    if ((d->region.gui.gui_flags & GUI_FOCUSED) == 0) {
        d->dragging_out = 0;
        return;
    }
    const int32_t under = dragdrop_region_under(manager_of(d), e.x, e.y);
    if ((d = drop_data(id)) == nullptr) return;
    // Over nothing or over the slot itself the drag stays on and the occupant is untouched. The
    // click event then ends it in dp_handle_event.
    if (under == 0 || under == id) return;
    if (send1(under, dragdrop_msg.can_drop) != 0) {
        if ((d = drop_data(id)) == nullptr) return;
        const int32_t item = d->occupant;
        // The slot lets go before the item is offered. If another slot takes it, the item's count
        // goes 1, 0, 1, and at no time do two slots claim it. The id is kept in item because
        // occupant is cleared next.
        if (item != 0) send1(item, dragdrop_msg.lost);
        if ((d = drop_data(id)) == nullptr) return;
        d->occupant = 0;
        const intptr_t accepted = item != 0 ? send2(under, dragdrop_msg.drop, item) : 0;
        if ((d = drop_data(id)) == nullptr) return;
        if (accepted != 0) {
            // The drop may have filled the slot again through the screen.
            if (d->occupant == 0) {
                release_graphic(id);
                if ((d = drop_data(id)) == nullptr) return;
                show_empty(d);
            }
            if (d->region.parent != 0) send4(d->region.parent, dragdrop_msg.change_drag_object, 0, d->position, item);
        } else if (item != 0) {
            // A refused item returns through dp_drop, which counts it again, reloads the picture
            // and tells the parent it is in place.
            send2(id, dragdrop_msg.drop, item);
        }
    }
    end_showing(id);
    if ((d = drop_data(id)) != nullptr) d->dragging_out = 0;
}

// A slot without a picture ignores events, so an empty one cannot begin a drag. Events not
// answered with the slot's id matter only while an item is being dragged out, when the pointer has
// usually left the slot.
intptr_t dp_handle_event(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_sregion, id, event_arg);
    DropData* d = drop_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    if (d == nullptr || e == nullptr || d->region.graphic == 0) return result;
    if (result != id && d->dragging_out == 0) return result;
    switch (e->number) {
        case GUI_EV_LBUTTON_DOWN:
            // The picture moves to the pointer on the press itself, with no distance to cover
            // first as there is for a Drag. A second press during the same drag does not load it
            // again.
            if (manager_of(d) != 0 && d->drag_region != 0 && d->dragging_out == 0) {
                dragdrop_show(d->drag_region, d->region.graphic);
                if ((d = drop_data(id)) == nullptr) return result;
                dragdrop_set_cursor(manager_of(d), d->drag_region);
                if ((d = drop_data(id)) == nullptr) return result;
            }
            d->dragging_out = 1;
            break;
        case GUI_EV_LBUTTON_UP: on_release(id, d, *e); break;
        case GUI_EV_LBUTTON_CLK:
            if (manager_of(d) != 0) {
                // Reached with a drag still on after a release over nothing or over the slot. The
                // item was never let go, so only the picture and the pointer need putting back.
                end_showing(id);
                if ((d = drop_data(id)) == nullptr) return result;
                d->dragging_out = 0;
            }
            break;
        default: break;
    }
    return result;
}

intptr_t dp_get_graphic(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const DropData* d = drop_data(id);
    return d != nullptr ? d->region.graphic : 0;
}

intptr_t dp_get_type(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const DropData* d = drop_data(id);
    return d != nullptr ? d->type : 0;
}

// An id that is not a drop slot counts as not free, the same answer as for an occupied slot.
intptr_t dp_is_free(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const DropData* d = drop_data(id);
    return d != nullptr && d->occupant == 0 ? 1 : 0;
}

// ---- droparea ----

intptr_t da_can_drop(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return object_record(id) != nullptr ? 1 : 0; }

// Accepts by type alone and stores nothing, so the area never fills up. A Drag released here sees
// the 1 and moves itself at its next update.
intptr_t da_drop(int32_t id, intptr_t item, intptr_t, intptr_t, intptr_t) {
    const DropAreaData* a = droparea_data(id);
    if (a == nullptr || item == 0) return 0;
    return send1(static_cast<int32_t>(item), dragdrop_msg.get_type) == a->type ? 1 : 0;
}

intptr_t da_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_sregion, id, reader);
    DropAreaData* a = droparea_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (a == nullptr || body == nullptr) return 0;
    if (reader_find_key(body, ":type_id")) reader_read_int(body, &a->type);
    return id;
}

// The type read from the body survives a reset here, unlike the slot's.
intptr_t da_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_sregion, id);
    if (DropAreaData* a = droparea_data(id)) a->spare = 0;
    return 1;
}

intptr_t da_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    if (DropAreaData* a = droparea_data(id)) a->spare = 0;
    return result;
}

intptr_t da_get_type(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const DropAreaData* a = droparea_data(id);
    return a != nullptr ? a->type : 0;
}

}  // namespace

// The base class class_sregion has to exist already. Until class_drop is set here, drop_data gives
// null for any id.
int init_drop_class() {
    intern_dragdrop_messages();
    class_drop = create_class(sizeof(ClassRecord), "drop", sizeof(DropData), class_sregion);
    ClassRecord* c = class_drop;
    declare_method(c, "can_drop", 1, dp_can_drop);
    declare_method(c, "drop", 2, dp_drop);
    declare_method(c, "fd_read", 2, dp_fd_read);
    declare_method(c, "reset", 1, dp_reset);
    declare_gui_action(c, "GUI_enter", 1, dp_enter);
    declare_gui_action(c, "GUI_exit", 1, dp_exit);
    declare_method(c, "GUI_handle_event", 2, dp_handle_event);
    declare_method(c, "get_graphic", 1, dp_get_graphic);
    declare_method(c, "get_type", 1, dp_get_type);
    declare_method(c, "is_free", 1, dp_is_free);
    declare_gui_action(c, "re_enter", 1, dp_re_enter);
    return 1;
}

int init_droparea_class() {
    intern_dragdrop_messages();
    class_droparea = create_class(sizeof(ClassRecord), "droparea", sizeof(DropAreaData), class_sregion);
    ClassRecord* c = class_droparea;
    declare_method(c, "can_drop", 1, da_can_drop);
    declare_method(c, "drop", 2, da_drop);
    declare_method(c, "fd_read", 2, da_fd_read);
    declare_method(c, "reset", 1, da_reset);
    declare_gui_action(c, "GUI_enter", 1, da_enter);
    declare_method(c, "get_type", 1, da_get_type);
    return 1;
}
