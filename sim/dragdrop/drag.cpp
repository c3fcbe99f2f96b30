// Drag: an item the user picks up with the left button and drops on a slot
// or area that accepts it. While it moves, its drag region shows the item's
// picture as the pointer; a successful drop moves the item to the release
// position at its next update and tells the current screen.
#include <cstdlib>

#include "sim/dragdrop/dragdrop_local.h"

// Runs the item's side of a drag as a small set of states driven by GUI events. A press arms the
// item, a move past the threshold starts the drag, later moves remember a region that accepts
// drops, and a release offers the item to that region. An accepted drop only records the release
// point, and the next update does the move. The state lives in DragData, which is looked up again
// by id after sending messages, because a handler may have removed the object. init_drag_class has
// to run first, or no id is recognised as a Drag.
ClassRecord* class_drag = nullptr;

// Gives null both for an id of another kind and before the class exists, so callers test the
// pointer and need not check the id first.
DragData* drag_data(int32_t id) {
    return class_drag != nullptr && gui_is_kind_of(id, class_drag) ? instance_as<DragData>(id) : nullptr;
}

namespace {

int32_t manager_of(const DragData* d) { return d->onoff.button.region.gui.manager; }

// The drag region lets go of the picture; the pointer is the item's own again.
void end_showing(const DragData* d) {
    // Both values are copied before dragdrop_show sends its messages, since d is not looked up
    // again afterwards and may be stale by then.
    const int32_t manager = manager_of(d), cursor = d->onoff.button.region.cursor;
    if (d->drag_region != 0) dragdrop_show(d->drag_region, 0);
    dragdrop_set_cursor(manager, cursor);
}

// The base class sets up its part first. The fields added by Drag then start at zero, apart from
// the threshold.
intptr_t dr_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_onoff, id);
    if (DragData* d = drag_data(id)) {
        d->dragging = d->drag_region = d->drop_object = d->picked = d->type = d->position = d->target = 0;
        d->press_x = d->press_y = d->armed = d->drop_pending = d->drop_x = d->drop_y = 0;
        d->threshold = DRAG_THRESHOLD;
    }
    return result;
}

// Each key is optional and a missing one leaves its field as it was. A ":drag" or ":drop" name
// that is not bound stops the program inside dragdrop_read_bound, so a stored id has been found at
// least once.
intptr_t dr_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_onoff, id, reader);
    DragData* d = drag_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (d == nullptr || body == nullptr) return 0;
    if (reader_find_key(body, ":drag")) {
        const int32_t region = dragdrop_read_bound(body, ":drag", "drag", id);
        if ((d = drag_data(id)) != nullptr) d->drag_region = region;
    }
    if (d != nullptr && reader_find_key(body, ":drop")) d->drop_object = dragdrop_read_bound(body, ":drop", "drag", id);
    if (d != nullptr && reader_find_key(body, ":type_id")) reader_read_int(body, &d->type);
    if (d != nullptr && reader_find_key(body, ":pos_id")) reader_read_int(body, &d->position);
    return id;
}

intptr_t dr_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DragData* d = drag_data(id);
    if (d != nullptr && d->drop_pending != 0) {
        // Cleared before any message goes out, so an update reached from the move or from the
        // screen's handler does not finish the same drop twice.
        d->drop_pending = 0;
        const GuiRect& area = d->onoff.button.region.area;
        // The size is kept and only the position changes: an item of 40 by 30 released at (200,
        // 120) is sent 200, 120, 40, 30. The rectangle is a local, so its address is good only
        // during the send.
        GuiRect to{d->drop_x, d->drop_y, area.width, area.height};
        send2(id, dragdrop_msg.GUI_move, reinterpret_cast<intptr_t>(&to));
        d = drag_data(id);
        if (d != nullptr) {
            const int32_t screen = dragdrop_current_screen(manager_of(d));
            if (screen != 0) send2(screen, dragdrop_msg.drop, id);
        }
    }
    return class_chain_send1(class_onoff, id);
}

intptr_t dr_can_drop(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }
intptr_t dr_drop(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }

// A slot sends picked when it takes the item and lost when it lets go. handle_event arms a press
// only while this count is zero or below.
intptr_t dr_picked(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (DragData* d = drag_data(id)) ++d->picked;
    return 1;
}

intptr_t dr_lost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (DragData* d = drag_data(id)) --d->picked;
    return 1;
}

// Leaving ends a drag without a drop: the drag region gives up the picture and later moves find
// dragging at 0.
intptr_t dr_exit(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_onoff, id);
    DragData* d = drag_data(id);
    if (d == nullptr) return result;
    if (d->drag_region != 0) dragdrop_show(d->drag_region, 0);
    if ((d = drag_data(id)) != nullptr) d->dragging = 0;
    return result;
}

intptr_t dr_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_onoff, id);
    if (DragData* d = drag_data(id)) d->dragging = d->target = 0;
    return result;
}

void start_drag(int32_t id, DragData* d) {
    d->dragging = 1;
    d->armed = 0;
    dragdrop_show(d->drag_region, d->onoff.on_graphic);
    if ((d = drag_data(id)) != nullptr) dragdrop_set_cursor(manager_of(d), d->drag_region);
}

// An armed press becomes a drag once either axis passes the threshold. With 5, a press at x = 100
// is still a plain press at 105 and a drag at 106. The axes are tested apart, so a shift of 5 by 5
// does not start one.
void on_move(int32_t id, DragData* d, const GuiEvent& e) {
    if (d->armed != 0 && (std::abs(e.x - d->press_x) > d->threshold || std::abs(e.y - d->press_y) > d->threshold)) {
        start_drag(id, d);
        if ((d = drag_data(id)) == nullptr) return;
    }
    if (d->dragging == 0) return;
    const int32_t under = dragdrop_region_under(manager_of(d), e.x, e.y);
    if ((d = drag_data(id)) == nullptr) return;
    // Over nothing, or over the item itself, the last target is kept. A different region replaces
    // it when it accepts and clears it when it refuses. The current target is not asked again on
    // each move.
    if (under != 0 && under != id && under != d->target) {
        const intptr_t accepts = send1(under, dragdrop_msg.can_drop);
        if ((d = drag_data(id)) != nullptr) d->target = accepts != 0 ? under : 0;
    }
}

// The region looked up here only decides whether the pointer is over something other than the
// item. The drop itself goes to the target recorded by on_move, which is asked can_drop once more
// because its answer may have changed since.
void on_release(int32_t id, DragData* d, const GuiEvent& e) {
    if ((d->onoff.button.region.gui.gui_flags & GUI_FOCUSED) == 0 || d->dragging == 0) {
        d->dragging = d->armed = 0;
        return;
    }
    const int32_t under = dragdrop_region_under(manager_of(d), e.x, e.y);
    if ((d = drag_data(id)) == nullptr) return;
    // Over nothing or over the item itself the drag goes on: the click that
    // follows the release ends it.
    if (under == 0 || under == id) return;
    bool dropped = false;
    const int32_t target = d->target;
    if (target != 0 && send1(target, dragdrop_msg.can_drop) != 0) {
        dropped = send2(target, dragdrop_msg.drop, id) != 0;
    }
    if ((d = drag_data(id)) == nullptr) return;
    end_showing(d);
    if ((d = drag_data(id)) == nullptr) return;
    // The drag ends whether or not the target took the item. After a refusal drop_pending stays as
    // it was, so the item is not moved.
    d->target = d->dragging = d->armed = 0;
    if (dropped) {
        d->drop_pending = 1;
        d->drop_x = e.x;
        d->drop_y = e.y;
    }
}

intptr_t dr_handle_event(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_onoff, id, event_arg);
    DragData* d = drag_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    if (d == nullptr || e == nullptr) return result;
    // Events the base class did not answer with this item's id are dropped, except during a drag,
    // when the pointer may be well outside the item's own area.
    if (result != id && d->dragging == 0) return result;
    switch (e->number) {
        case GUI_EV_LBUTTON_DOWN:
            // An item held by a slot is not armed here, because the slot runs that drag itself.
            // Without a manager or a drag region there would be nothing to show the picture with.
            if (d->picked <= 0 && manager_of(d) != 0 && d->drag_region != 0) {
                d->press_x = e->x;
                d->press_y = e->y;
                d->armed = 1;
            }
            break;
        case GUI_EV_MOVE: on_move(id, d, *e); break;
        case GUI_EV_LBUTTON_UP: on_release(id, d, *e); break;
        case GUI_EV_LBUTTON_CLK:
            if (d->dragging != 0 && manager_of(d) != 0) {
                end_showing(d);
                if ((d = drag_data(id)) == nullptr) return result;
                d->target = 0;
            }
            d->dragging = d->armed = 0;
            break;
        default: break;
    }
    return result;
}

intptr_t dr_get_graphic(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const DragData* d = drag_data(id);
    return d != nullptr ? d->onoff.on_graphic : 0;
}

intptr_t dr_get_type(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const DragData* d = drag_data(id);
    return d != nullptr ? d->type : 0;
}

intptr_t dr_get_pos(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const DragData* d = drag_data(id);
    return d != nullptr ? d->position : 0;
}

// Sent by a slot that is replacing this item. The item passes the news to its own parent as
// im_lost, with its id and type, so the parent learns which item has no slot now.
intptr_t dr_evicted(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const DragData* d = drag_data(id);
    if (d == nullptr) return 0;
    const int32_t parent = d->onoff.button.region.parent;
    if (parent != 0) send3(parent, dragdrop_msg.im_lost, id, d->type);
    return id;
}

}  // namespace

int init_drag_class() {
    intern_dragdrop_messages();
    class_drag = create_class(sizeof(ClassRecord), "Drag", sizeof(DragData), class_onoff);
    ClassRecord* c = class_drag;
    // The number after each name counts the object itself as well as the values sent with the
    // message: update has 1, and drop, which also carries an item, has 2.
    declare_method(c, "create", 1, dr_create);
    declare_method(c, "fd_read", 2, dr_fd_read);
    declare_method(c, "update", 1, dr_update);
    declare_method(c, "can_drop", 1, dr_can_drop);
    declare_method(c, "drop", 2, dr_drop);
    declare_method(c, "picked", 1, dr_picked);
    declare_method(c, "lost", 1, dr_lost);
    declare_gui_action(c, "GUI_exit", 1, dr_exit);
    declare_gui_action(c, "GUI_enter", 1, dr_enter);
    declare_method(c, "GUI_handle_event", 2, dr_handle_event);
    declare_method(c, "get_graphic", 1, dr_get_graphic);
    declare_method(c, "get_type", 1, dr_get_type);
    declare_method(c, "get_pos", 1, dr_get_pos);
    declare_method(c, "evicted", 1, dr_evicted);
    return 1;
}
