// Mouse: queues the input module's mouse messages as they arrive and turns
// them into GUI events for the current screen once per GUI frame: focus,
// capture while a button is held, clicks, ticks for a resting pointer, and
// the cursor object that follows the pointer.
#include <memory>
#include <new>

#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/mouse_query.h"
#include "dunmoss/gui/sregion.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"

// Separates the arrival of mouse messages from their handling. The hook sends each message to the
// Mouse object, which queues a copy; GUI_update_event later drains the queues through process,
// which moves the focus and tracks the captured button. The update method then places the cursor
// object at the last recorded pointer position. Handlers called on the way can send new messages
// or destroy the Mouse, which is why there are two queues and why the instance data is looked up
// again after some calls.
ClassRecord* class_mouse = nullptr;

namespace {

// Stored in down_event while no button is captured. A tick is not a button press, so its number is
// free for this use.
constexpr int32_t NO_CAPTURE = GUI_EV_TICK;

struct MouseData {
    GuiBaseData gui;
    int32_t left_down, right_down, middle_down;
    // Set while a button is captured and the pointer is off the focused region.
    int32_t outside;
    // The numbers sent for the captured button; they have meaning only while down_event is not
    // NO_CAPTURE.
    int32_t down_event, up_event, click_event;
    int32_t focused;
    // 0 while the default cursor is the one in use.
    int32_t cursor;
    int32_t default_cursor;
    // Ids of cursors that were replaced and wait for ms_update to take them off the screen.
    List* retired;
    // Cleared when a message is handled without capture, so such a frame sends no tick.
    int32_t tick_wanted;
    int32_t pointer_x, pointer_y;
    // Pointer position at the last message handled without capture, which during a capture is
    // where the button went down.
    int32_t press_x, press_y;
    MouseEventHook previous_hook;
    List* queue;       // of GuiEvent*
    int32_t processing;
    List* late_queue;  // of GuiEvent*
    int32_t layer_counter;
    // Asks the next GUI_update_event to throw away the queued input instead of handling it.
    int32_t clean;
    int32_t tidying;
};

// The Mouse that receives the hook's messages; while it is 0 they are dropped.
int32_t hook_target = 0;
Symbol* msg_get_hot_area = nullptr;
Symbol* msg_get_current_screen = nullptr;

MouseData* mouse_data(int32_t id) { return instance_as<MouseData>(id); }

// The event lives on the stack for the length of the call, so the receiver has to copy it, as
// ms_handle_event does.
void mouse_hook(const MouseMessage* message) {
    if (hook_target == 0 || message == nullptr) return;
    GuiEvent event{static_cast<int32_t>(message->message), static_cast<int32_t>(message->x),
                   static_cast<int32_t>(message->y), static_cast<int32_t>(message->buttons)};
    send2(hook_target, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&event));
}

// Deletes the events but keeps the list itself, so the queue can be filled again.
void free_queue(List* queue) {
    if (queue == nullptr) return;
    while (list_count(queue) > 0) delete reinterpret_cast<GuiEvent*>(list_pop_first(queue));
}

int32_t current_screen(const MouseData* m) {
    if (m->gui.manager == 0) return 0;
    return static_cast<int32_t>(send1(m->gui.manager, msg_get_current_screen));
}

// The old region hears of its loss before the new one gains the focus. An unchanged region gets no
// message, and 0 as the new region just takes the focus away.
void move_focus(MouseData* m, int32_t to) {
    if (to == m->focused) return;
    if (m->focused != 0) send1(m->focused, gui_msg.GUI_unfocus);
    if (to != 0) send1(to, gui_msg.GUI_focus);
    m->focused = to;
}

intptr_t ms_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    return class_chain_send2(class_gui_base, id, reader);
}

intptr_t ms_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_gui_base, id);
    MouseData* m = mouse_data(id);
    if (m == nullptr) return result;
    m->tick_wanted = 1;
    m->gui.gui_flags |= GUI_ENABLED;
    m->queue = list_new();
    m->late_queue = list_new();
    m->retired = list_new();
    m->layer_counter = -1;
    // The first GUI_update_event therefore starts with empty queues.
    m->clean = 1;
    m->down_event = m->up_event = m->click_event = NO_CAPTURE;
    // The earlier hook is kept so that ms_kill can put it back.
    m->previous_hook = set_mouse_event_hook(mouse_hook);
    hook_target = id;
    return id;
}

intptr_t ms_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    MouseData* m = mouse_data(id);
    if (m != nullptr) {
        list_free(m->retired);
        m->retired = nullptr;
        // The tidy deletes the queued events, so it has to come before the lists are freed.
        send1(id, getsym("GUI_tidy"));
        list_free(m->queue);
        list_free(m->late_queue);
        m->queue = m->late_queue = nullptr;
    }
    // GUI_tidy points hook_target back at this object, so the target must be cleared after it, or
    // the hook would send to a destroyed Mouse.
    if (hook_target == id) hook_target = 0;
    return class_chain_send1(class_gui_base, id);
}

intptr_t ms_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_gui_base, id);
    MouseData* m = mouse_data(id);
    if (m == nullptr) return 0;
    m->gui.gui_flags |= GUI_ENABLED;
    m->focused = 0;
    m->down_event = m->up_event = m->click_event = NO_CAPTURE;
    return id;
}

intptr_t ms_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_gui_base, id);
    MouseData* m = mouse_data(id);
    if (m != nullptr) set_mouse_event_hook(m->previous_hook);
    if (hook_target == id) hook_target = 0;
    return result;
}

// Only marks the request; the queues are emptied at the next GUI_update_event, not in the middle
// of whatever is running now.
intptr_t ms_clean(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    MouseData* m = mouse_data(id);
    if (m == nullptr) return 0;
    m->clean = 1;
    return 1;
}

// Messages are kept out in two ways while the queues are emptied: the hook has no target, and
// ms_handle_event refuses events while tidying is set. The buttons then count as released, so a
// capture does not outlive the messages that would have ended it.
intptr_t ms_tidy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    MouseData* m = mouse_data(id);
    if (m == nullptr) return 0;
    m->tidying = 1;
    hook_target = 0;
    free_queue(m->queue);
    free_queue(m->late_queue);
    hook_target = id;
    m->left_down = m->right_down = m->middle_down = 0;
    m->down_event = NO_CAPTURE;
    m->tidying = 0;
    return 1;
}

// With default 5 in use, a request for 9 retires 5 and sets cursor to 9; a request for 5 or 0 then
// retires 9 and sets cursor back to 0. Asking again for the cursor already set changes nothing.
intptr_t ms_set_cursor(int32_t id, intptr_t requested_arg, intptr_t, intptr_t, intptr_t) {
    MouseData* m = mouse_data(id);
    if (m == nullptr) return 0;
    const auto requested = static_cast<int32_t>(requested_arg);
    if (requested != 0 && requested != m->default_cursor) {
        if (requested != m->cursor) {
            const int32_t shown = m->cursor != 0 ? m->cursor : m->default_cursor;
            if (shown != 0) list_prepend(shown, m->retired);
            m->cursor = requested;
        }
    } else if (m->cursor != 0) {
        list_prepend(m->cursor, m->retired);
        m->cursor = 0;
    }
    // Without a default, the first cursor requested becomes the default as well.
    if (m->default_cursor == 0) m->default_cursor = requested;
    return id;
}

intptr_t ms_set_def_cursor(int32_t id, intptr_t cursor, intptr_t, intptr_t, intptr_t) {
    MouseData* m = mouse_data(id);
    if (m == nullptr) return 0;
    m->default_cursor = static_cast<int32_t>(cursor);
    return id;
}

// Input queued before the change is discarded through the clean flag. The result is 0 when the
// mouse was already enabled.
intptr_t ms_enable(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    MouseData* m = mouse_data(id);
    if (m == nullptr || (m->gui.gui_flags & GUI_ENABLED) != 0) return 0;
    m->gui.gui_flags |= GUI_ENABLED;
    if (m->cursor != 0) send1(m->cursor, gui_msg.GUI_enable);
    if (m->default_cursor != 0) send1(m->default_cursor, gui_msg.GUI_enable);
    m->clean = 1;
    return 1;
}

intptr_t ms_disable(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    MouseData* m = mouse_data(id);
    if (m == nullptr || (m->gui.gui_flags & GUI_ENABLED) == 0) return 0;
    m->gui.gui_flags &= ~GUI_ENABLED;
    if (m->cursor != 0) send1(m->cursor, gui_msg.GUI_disable);
    if (m->default_cursor != 0) send1(m->default_cursor, gui_msg.GUI_disable);
    m->clean = 1;
    return 0;
}

intptr_t ms_handle_event(int32_t id, intptr_t message, intptr_t, intptr_t, intptr_t) {
    MouseData* m = mouse_data(id);
    const auto* event = reinterpret_cast<const GuiEvent*>(message);
    if (m == nullptr || event == nullptr) return 0;
    if ((m->gui.gui_flags & GUI_ENABLED) == 0 || m->tidying != 0) return 0;
    auto* copy = new (std::nothrow) GuiEvent(*event);
    if (copy == nullptr) stop("Memory error allocating for mouse message");
    // Messages that arrive while the main queue is being handled go to the other list, so they
    // cannot keep that loop running.
    list_append(reinterpret_cast<ListItem>(copy), m->processing != 0 ? m->late_queue : m->queue);
    return id;
}

intptr_t ms_gui_manager(int32_t id, intptr_t manager, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_gui_base, id, manager);
    send2(static_cast<int32_t>(manager), gui_msg.GUI_set_mouse, id);
    return id;
}

// WM_MOUSEMOVE (512) .. WM_MBUTTONDBLCLK (521) to GUI events.
int32_t map_message(MouseData* m, int32_t message) {
    // Presses and releases also update the held state read by update_capture. Double clicks leave
    // it alone, so a double-click message by itself starts no capture. Every number without a case
    // of its own counts as a move.
    switch (message) {
        case 513: m->left_down = 1; return GUI_EV_LBUTTON_DOWN;
        case 514: m->left_down = 0; return GUI_EV_LBUTTON_UP;
        case 515: return GUI_EV_LBUTTON_DBLCLK;
        case 516: m->right_down = 1; return GUI_EV_RBUTTON_DOWN;
        case 517: m->right_down = 0; return GUI_EV_RBUTTON_UP;
        case 518: return GUI_EV_RBUTTON_DBLCLK;
        case 519: m->middle_down = 1; return GUI_EV_MBUTTON_DOWN;
        case 520: m->middle_down = 0; return GUI_EV_MBUTTON_UP;
        case 521: return GUI_EV_MBUTTON_DBLCLK;
        default: return GUI_EV_MOVE;
    }
}

// With several buttons held, left goes before right and right before middle. With none held only
// down_event is cleared, which is enough to end the capture.
void update_capture(MouseData* m) {
    if (m->left_down != 0) {
        m->down_event = 2, m->up_event = 1, m->click_event = 13;
    } else if (m->right_down != 0) {
        m->down_event = 6, m->up_event = 5, m->click_event = 14;
    } else if (m->middle_down != 0) {
        m->down_event = 10, m->up_event = 9, m->click_event = 15;
    } else {
        m->down_event = NO_CAPTURE;
    }
}

void send_event(int32_t region, int32_t number, int32_t x, int32_t y, int32_t keys) {
    GuiEvent event{number, x, y, keys};
    send2(region, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&event));
}

void process(int32_t id, GuiEvent* event) {
    MouseData* m = mouse_data(id);
    if (m == nullptr) return;
    m->pointer_x = event->x;
    m->pointer_y = event->y;
    const int32_t screen = current_screen(m);
    // Without a screen the position is still recorded, but the message is dropped and the button
    // state stays as it was.
    if (screen == 0) return;
    event->number = map_message(m, event->number);
    if (m->down_event == NO_CAPTURE) {
        // The screen answers with the region that took the event, and that region gets the focus.
        const auto taken = static_cast<int32_t>(send2(screen, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(event)));
        m = mouse_data(id);
        if (m == nullptr) return;
        move_focus(m, taken);
        m->tick_wanted = 0;
        m->outside = 0;
        m->press_x = m->pointer_x;
        m->press_y = m->pointer_y;
        // If this message was a press, capture starts here, and later messages go to the focused
        // region directly.
        update_capture(m);
        return;
    }
    // The captured region no longer exists. The screen gets the message instead, and the capture
    // still ends once the buttons are up.
    if (m->focused == 0 || object_record(m->focused) == nullptr) {
        send2(screen, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(event));
        update_capture(m);
        return;
    }
    const int32_t region = m->focused;
    // The captured region gets the message wherever the pointer is; the hit test below only
    // decides what is sent in addition.
    send2(region, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(event));
    const int32_t was_outside = m->outside;
    m->outside = send2(region, gui_msg.GUI_hit_test, reinterpret_cast<intptr_t>(event)) == 0 ? 1 : 0;
    if (was_outside == 0 && m->outside != 0) {
        // Dragging off the region with the left button held sends event 1 at the press position,
        // so the region sees a release inside itself. Dragging back on sends event 2 at the
        // current position.
        send_event(region, m->up_event, m->press_x, m->press_y, event->keys);
    } else if (was_outside != 0 && m->outside == 0) {
        send_event(region, m->down_event, event->x, event->y, event->keys);
    } else if (m->left_down != 0) {
        update_capture(m);
        // No button is held any more and the region's edge was not crossed by this message, so the
        // click follows the release. For the left button the region gets GUI_EV_LBUTTON_UP and
        // then event 13.
        return;
    } else if (m->right_down == 0 && m->middle_down == 0) {
        send_event(region, m->click_event, event->x, event->y, event->keys);
        m->outside = 0;
    }
    update_capture(m);
}

intptr_t ms_do_event(int32_t id, intptr_t queue_arg, intptr_t, intptr_t, intptr_t) {
    MouseData* m = mouse_data(id);
    auto* queue = reinterpret_cast<List*>(queue_arg);
    if (m == nullptr || queue == nullptr || (m->gui.gui_flags & GUI_ENABLED) == 0) return 0;
    while (list_count(queue) > 0) {
        // Owns the event taken from the list, so it is deleted after handling, whichever way
        // process returns.
        const std::unique_ptr<GuiEvent> event(reinterpret_cast<GuiEvent*>(list_pop_first(queue)));
        process(id, event.get());
    }
    return id;
}

intptr_t ms_update_event(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    MouseData* m = mouse_data(id);
    if (m == nullptr || (m->gui.gui_flags & GUI_ENABLED) == 0) return 0;
    // A frame that tidies handles no messages and sends no tick.
    if (m->clean != 0) {
        send1(id, getsym("GUI_tidy"));
        m->clean = 0;
        return 0;
    }
    m->processing = 1;
    send2(id, getsym("GUI_do_event"), reinterpret_cast<intptr_t>(m->queue));
    m->processing = 0;
    // The flag is already 0 here, so messages arriving during this second pass join the main queue
    // and wait for the next frame.
    send2(id, getsym("GUI_do_event"), reinterpret_cast<intptr_t>(m->late_queue));
    m = mouse_data(id);
    if (m == nullptr) return 0;
    if (m->tick_wanted != 0) {
        // Without capture the tick goes through the screen, and its answer moves the focus, so
        // focus follows regions that change under a resting pointer. During a capture the tick
        // goes straight to the focused region.
        if (m->down_event == NO_CAPTURE) {
            if (m->gui.manager == 0) return 0;
            const int32_t screen = current_screen(m);
            if (screen != 0) {
                GuiEvent tick{GUI_EV_TICK, m->pointer_x, m->pointer_y, 0};
                move_focus(m, static_cast<int32_t>(send2(screen, gui_msg.GUI_handle_event,
                                                         reinterpret_cast<intptr_t>(&tick))));
            }
        } else if (m->focused != 0) {
            send_event(m->focused, GUI_EV_TICK, m->pointer_x, m->pointer_y, 0);
        }
    }
    m->tick_wanted = 1;
    return id;
}

// The counter is passed by address and put back to -1 afterwards, so each cursor starts from the
// same value.
void place_layer(MouseData* m, int32_t cursor) {
    send2(cursor, gui_msg.GUI_make_layers, reinterpret_cast<intptr_t>(&m->layer_counter));
    m->layer_counter = -1;
}

intptr_t ms_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    MouseData* m = mouse_data(id);
    if (m == nullptr) return 0;
    // Each replaced cursor is updated once while disabled and then enabled again, so it is ready
    // if it is requested later.
    while (list_count(m->retired) > 0) {
        const auto cursor = static_cast<int32_t>(list_pop_first(m->retired));
        place_layer(m, cursor);
        send1(cursor, gui_msg.GUI_disable);
        send1(cursor, gui_msg.update);
        send1(cursor, gui_msg.GUI_enable);
    }
    // A cursor whose object has gone gives way to the default, and with neither left no cursor is
    // moved.
    const int32_t in_use = m->cursor != 0 && object_record(m->cursor) != nullptr ? m->cursor
                           : m->default_cursor != 0 && object_record(m->default_cursor) != nullptr
                               ? m->default_cursor
                               : 0;
    if (in_use != 0) {
        GuiRect area{};
        send2(in_use, gui_msg.GUI_get_area, reinterpret_cast<intptr_t>(&area));
        int32_t hot[4] = {0, 0, 0, 0};
        send2(in_use, msg_get_hot_area, reinterpret_cast<intptr_t>(hot));
        // The hot spot has to lie on the pointer: with the pointer at 100, 80 and a hot spot of 4,
        // 2 the cursor is moved to 96, 78.
        GuiRect to{m->pointer_x - hot[0], m->pointer_y - hot[1], area.width, area.height};
        place_layer(m, in_use);
        send2(in_use, getsym("GUI_move"), reinterpret_cast<intptr_t>(&to));
        send1(in_use, gui_msg.update);
    }
    return class_chain_send1(class_gui_base, id);
}

intptr_t ms_construction(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const MouseData* m = mouse_data(id);
    if (m == nullptr) return 0;
    const int32_t in_use = m->cursor != 0 ? m->cursor : m->default_cursor;
    if (in_use != 0) send1(in_use, gui_msg.GUI_construction);
    return class_chain_send1(class_gui_base, id);
}

}  // namespace

// The symbols are looked up before any Mouse exists to use them. class_gui_base is the parent and
// has to be created earlier.
void setup_mouse_class() {
    hook_target = 0;
    msg_get_hot_area = getsym("GUI_get_hot_area");
    msg_get_current_screen = getsym("GUI_get_current_screen");
    class_mouse = create_class(sizeof(ClassRecord), "Mouse", sizeof(MouseData), class_gui_base);
    ClassRecord* c = class_mouse;
    declare_method(c, "fd_read", 2, ms_fd_read);
    declare_method(c, "update", 1, ms_update);
    declare_method(c, "create", 1, ms_create);
    declare_method(c, "destroy", 1, ms_destroy);
    declare_method(c, "reset", 1, ms_reset);
    declare_method(c, "kill", 1, ms_kill);
    declare_method(c, "GUI_mouse_clean", 1, ms_clean);
    declare_method(c, "GUI_tidy", 1, ms_tidy);
    declare_method(c, "GUI_set_cursor", 2, ms_set_cursor);
    declare_method(c, "GUI_set_def_cursor", 2, ms_set_def_cursor);
    declare_method(c, "GUI_enable", 1, ms_enable);
    declare_method(c, "GUI_disable", 1, ms_disable);
    declare_method(c, "GUI_handle_event", 2, ms_handle_event);
    declare_method(c, "GUI_manager", 2, ms_gui_manager);
    declare_method(c, "GUI_do_event", 2, ms_do_event);
    declare_method(c, "GUI_update_event", 1, ms_update_event);
    declare_method(c, "GUI_construction", 1, ms_construction);
}

// The class must be exactly Mouse, since the instance data is read as MouseData. On a result of 0
// nothing is written to out.
int mouse_query(int32_t mouse, MousePointer* out) {
    const ObjectRecord* record = object_record(mouse);
    if (out == nullptr || record == nullptr || record->object_class != class_mouse) return 0;
    const MouseData* m = mouse_data(mouse);
    if (m == nullptr) return 0;
    *out = {m->pointer_x, m->pointer_y, m->default_cursor, m->cursor};
    return 1;
}
