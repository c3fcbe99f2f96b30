// Scroller: dragged by its slider, paged by 5 per cent with a click beside
// it, stepped by programs; every change runs ":Changed".
#include "dunmoss/gui/scroller.h"

#include <algorithm>

#include "dunmoss/gui/widgets.h"
#include "dunmoss/runtime/symbols.h"

// Keeps a whole-number position and a picture's place on a line in step, in both directions.
// Messages change the position, and the next sc_update moves the picture through place_slider; a
// drag moves the picture, and position_from_slider works the number out from it. SCROLLER_PLACE,
// or a position that differs from placed_position, asks for a placing, while SCROLLER_DRAGGING
// holds it back. Dragging and stepping run the changed event; sc_set_pos and sc_set_max_pos only
// store. The messages looked up in init_Scroller_class must be there before any of this runs.
ClassRecord* class_scroller = nullptr;

// Null for an object of another class as well as for an id without a record, so the handlers' one
// null test covers both.
ScrollerData* scroller_data(int32_t id) {
    return gui_is_kind_of(id, class_scroller) ? instance_as<ScrollerData>(id) : nullptr;
}

namespace {

Symbol* msg_move = nullptr;
Symbol* msg_change_percent = nullptr;

bool has(const ScrollerData* s, uint32_t flag) { return (s->region.gui.gui_flags & flag) != 0; }
void set(ScrollerData* s, uint32_t flag) { s->region.gui.gui_flags |= flag; }
void clear(ScrollerData* s, uint32_t flag) { s->region.gui.gui_flags &= ~flag; }

int32_t sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
// At least 1, so place_slider has a divisor even after sc_reset has left max_pos at 0.
int32_t maximum(const ScrollerData* s) { return std::max(s->max_pos, 1); }

void run_changed(int32_t id, ScrollerData* s) {
    send2(id, gui_msg.GUI_do_action, reinterpret_cast<intptr_t>(&s->changed));
}

GuiRect slider_area(const ScrollerData* s) {
    GuiRect area{};
    if (s->slider != 0) send2(s->slider, gui_msg.GUI_get_area, reinterpret_cast<intptr_t>(&area));
    return area;
}

void place_slider(ScrollerData* s) {
    GuiRect area = slider_area(s);
    const int64_t max = maximum(s);
    // Multiplied before dividing, in 64 bits, so that the fraction is not lost and the product
    // does not overflow. From start 100 to finish 300 with a maximum of 50, position 10 gives 100
    // + 200 * 10 / 50 = 140. An axis whose start and finish are equal stays at the start.
    area.x = static_cast<int32_t>(s->start_x + (int64_t{s->finish_x - s->start_x} * s->position / max) * s->dir_x);
    area.y = static_cast<int32_t>(s->start_y + (int64_t{s->finish_y - s->start_y} * s->position / max) * s->dir_y);
    if (s->slider != 0) send2(s->slider, msg_move, reinterpret_cast<intptr_t>(&area));
    s->slider_x = area.x;
    s->slider_y = area.y;
    // Remembering the placed position keeps sc_update from placing the slider again until
    // something changes.
    s->placed_position = s->position;
    clear(s, SCROLLER_PLACE);
    set(s, GUI_REDRAW);
}

// The nearest whole position for the slider's fraction of the way.
int32_t position_from_slider(const ScrollerData* s) {
    const int64_t max = maximum(s);
    int64_t p = s->position;
    // The x axis decides whenever the line moves along it, and y counts only for an upright line.
    // When start and finish are the same point the position stays as it is.
    if (s->dir_x != 0) {
        const int64_t span = s->finish_x - s->start_x;
        // Adding half the span before dividing rounds to the nearest. With start 100, finish 300
        // and a maximum of 50, a slider at 143 gives (43 * 50 + 100) / 200 = 11, where plain
        // division would give 10.
        p = (int64_t{s->slider_x - s->start_x} / s->dir_x * max + span / 2) / span;
    } else if (s->dir_y != 0) {
        const int64_t span = s->finish_y - s->start_y;
        p = (int64_t{s->slider_y - s->start_y} / s->dir_y * max + span / 2) / span;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(p, 0, max));
}

// The point (region coordinates) lies on the slider picture.
// A picture that answers its own hit test (a transparent pixel misses) is
// asked; any other counts by its area.
bool on_slider(const ScrollerData* s, int32_t x, int32_t y) {
    if (s->slider == 0) return false;
    if (responds_to(s->slider, gui_msg.GUI_hit_test) != 0) {
        GuiEvent at{GUI_EV_MOVE, x, y, 0};
        return send2(s->slider, gui_msg.GUI_hit_test, reinterpret_cast<intptr_t>(&at)) != 0;
    }
    const GuiRect a = slider_area(s);
    return gui_rect_holds(a, x, y);
}

void begin_drag(ScrollerData* s) {
    set(s, SCROLLER_DRAGGING);
    // Keeping the offset stops the slider from jumping to the pointer. Grabbed at 150 with the
    // slider at 140, the offset is 10, so on a line running right a pointer at 160 puts the slider
    // at 150.
    s->grab_x = s->region.local_event.x - s->slider_x;
    s->grab_y = s->region.local_event.y - s->slider_y;
}

// Ends a drag, or a click on the slider, by turning the picture's place into a position.
// SCROLLER_PLACE then makes the next sc_update settle the picture exactly on that whole position,
// even if the number did not change. The event comes last, so its handler sees the final state,
// and it runs for an unchanged position too.
void finish_drag(int32_t id, ScrollerData* s) {
    clear(s, SCROLLER_DRAGGING);
    s->position = position_from_slider(s);
    set(s, SCROLLER_PLACE);
    run_changed(id, s);
}

void drag_to(int32_t id, ScrollerData* s) {
    const int32_t x = (s->region.local_event.x - s->grab_x) * s->dir_x;
    const int32_t y = (s->region.local_event.y - s->grab_y) * s->dir_y;
    // Past either end the slider's place is pinned to the end point, so on a line running right or
    // down the position comes out as exactly 0 or the maximum.
    if (s->start_x >= x && s->start_y >= y) {
        s->slider_x = s->start_x;
        s->slider_y = s->start_y;
        set(s, GUI_REDRAW);
    } else if (x >= s->finish_x && y >= s->finish_y) {
        s->slider_x = s->finish_x;
        s->slider_y = s->finish_y;
        set(s, GUI_REDRAW);
    } else {
        GuiRect area = slider_area(s);
        s->slider_x = x;
        s->slider_y = y;
        if (area.x != x || area.y != y) {
            area.x = x;
            area.y = y;
            send2(s->slider, msg_move, reinterpret_cast<intptr_t>(&area));
            set(s, GUI_REDRAW);
        }
    }
    if (has(s, SCROLLER_ACTIVE_CHANGE)) {
        s->position = position_from_slider(s);
        // sc_update places nothing during a drag, so this compares with the position placed before
        // it began. Each pointer move runs the event while the two differ.
        if (s->position != s->placed_position) run_changed(id, s);
    }
}

intptr_t sc_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_sregion, id);
    ScrollerData* s = scroller_data(id);
    if (s == nullptr) return 0;
    // Both are set alike so that the comparison in sc_update finds nothing to place.
    s->position = s->placed_position = 0;
    s->start_x = s->start_y = s->finish_x = s->finish_y = s->slider_x = s->slider_y = 0;
    s->max_pos = s->dir_x = s->dir_y = s->grab_x = s->grab_y = s->slider = 0;
    s->changed = {0, nullptr};
    return id;
}

intptr_t sc_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (ScrollerData* s = scroller_data(id)) {
        // The event entry lies inside this record, so it is removed before the base class destroys
        // the object.
        send2(id, gui_msg.GUI_remove_event, reinterpret_cast<intptr_t>(&s->changed));
    }
    return class_chain_send1(class_sregion, id);
}

intptr_t sc_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_sregion, id, reader);
    ScrollerData* s = scroller_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (s == nullptr || body == nullptr) return 0;
    if (reader_find_key(body, ":slider")) {
        s->slider = static_cast<int32_t>(send2(id, gui_msg.GUI_internal_object, reader));
    }
    if (reader_find_key(body, ":start")) {
        reader_read_int(body, &s->start_x);
        reader_read_int(body, &s->start_y);
    }
    if (reader_find_key(body, ":finish")) {
        reader_read_int(body, &s->finish_x);
        reader_read_int(body, &s->finish_y);
    }
    if (reader_find_key(body, ":active_change")) set(s, SCROLLER_ACTIVE_CHANGE);
    // The maximum is read before the position but does not limit it here. A record without the key
    // gets 1, whatever max_pos held before.
    const bool has_max = reader_find_key(body, ":max_pos");
    if (has_max) reader_read_int(body, &s->max_pos);
    if (reader_find_key(body, ":current_pos")) reader_read_int(body, &s->position);
    // A maximum given in the file stands whatever the first position.
    if (!has_max || s->max_pos < 1) s->max_pos = 1;
    if (reader_find_key(body, ":Changed")) {
        send3(id, gui_msg.GUI_load_event, reader, reinterpret_cast<intptr_t>(&s->changed));
    }
    // Must follow the reading of both points. Start (100, 20) and finish (300, 20) give 1 and 0,
    // which makes x the axis that position_from_slider reads.
    s->dir_x = sign(s->finish_x - s->start_x);
    s->dir_y = sign(s->finish_y - s->start_y);
    return id;
}

intptr_t sc_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ScrollerData* s = scroller_data(id);
    if (s == nullptr) return 0;
    // While grayed, the slider is neither placed nor updated. The flag remembers this, so the
    // first update after graying ends asks for one redraw and catches up on a waiting placement.
    if (has(s, GUI_GRAYED)) {
        set(s, SCROLLER_WAS_GRAYED);
    } else {
        if (has(s, SCROLLER_WAS_GRAYED)) {
            clear(s, SCROLLER_WAS_GRAYED);
            set(s, GUI_REDRAW);
        }
        const bool due = has(s, SCROLLER_PLACE) || s->position != s->placed_position;
        // Placing during a drag would pull the picture from under the pointer back to the stored
        // position.
        if (due && !has(s, SCROLLER_DRAGGING)) place_slider(s);
        if (s->slider != 0) send2(id, gui_msg.GUI_graphic_update, s->slider);
    }
    return class_chain_send1(class_sregion, id);
}

intptr_t sc_draw_gui(int32_t id, intptr_t part, intptr_t pass, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send3(class_sregion, id, part, pass);
    const ScrollerData* s = scroller_data(id);
    if (s != nullptr && pass == 2 && s->slider != 0) {
        send3(s->slider, gui_msg.GUI_set_surface,
              reinterpret_cast<intptr_t>(graphics_state.driver_kept->render_target), part);
    }
    return result;
}

intptr_t sc_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    ScrollerData* s = scroller_data(id);
    if (s == nullptr) return result;
    if (s->slider != 0) send2(s->slider, gui_msg.GUI_graphic_load, id);
    // Fetched again, because the load message runs other code that may end this object.
    s = scroller_data(id);
    if (s == nullptr) return result;
    // A press left over from an earlier visit must not start a drag on the first pointer move.
    clear(s, SCROLLER_HELD);
    place_slider(s);
    return result;
}

intptr_t sc_exit(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (const ScrollerData* s = scroller_data(id); s != nullptr && s->slider != 0) {
        // Gives back the picture that sc_enter had loaded, under the same id.
        send2(s->slider, gui_msg.GUI_graphic_free, id);
    }
    return class_chain_send1(class_sregion, id);
}

intptr_t sc_unfocus(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    // A drag cut short by losing focus does not pass through finish_drag, so no closing event is
    // run for it.
    if (ScrollerData* s = scroller_data(id)) clear(s, SCROLLER_HELD | SCROLLER_DRAGGING);
    return result;
}

void click(int32_t id, ScrollerData* s) {
    const GuiEvent& e = s->region.local_event;
    if (!has(s, SCROLLER_DRAGGING) && !on_slider(s, e.x, e.y)) {
        // Left of or above the slider's corner counts as before it. With the slider at (140, 20),
        // a click at (120, 25) steps by -5 per cent and one beyond the picture at (250, 25) by 5.
        const bool before = e.x < s->slider_x || e.y < s->slider_y;
        send2(id, msg_change_percent, before ? -5 : 5);
    } else {
        finish_drag(id, s);
    }
}

intptr_t sc_handle_event(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_sregion, id, event_arg);
    ScrollerData* s = scroller_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    if (s == nullptr || e == nullptr) return result;
    // An event the region did not take is still followed during a drag, so the pointer may stray
    // outside the region without the slider being dropped.
    if (result == 0 && !has(s, SCROLLER_DRAGGING)) return result;
    // Nothing to drag or place without a slider: such a scroller is only
    // stepped by messages.
    if (s->slider == 0) return result;
    const GuiEvent& local = s->region.local_event;
    switch (e->number) {
        case GUI_EV_MOVE:
            if (has(s, SCROLLER_DRAGGING)) {
                drag_to(id, s);
            } else if (has(s, SCROLLER_HELD) && on_slider(s, local.x, local.y)) {
                begin_drag(s);
            }
            break;
        case GUI_EV_LBUTTON_UP:
            if (has(s, SCROLLER_DRAGGING)) finish_drag(id, s);
            // finish_drag runs the changed event, whose handler may have removed this object, so
            // the record is looked up anew.
            if ((s = scroller_data(id)) != nullptr) clear(s, SCROLLER_HELD);
            break;
        case GUI_EV_LBUTTON_DOWN:
            if (on_slider(s, local.x, local.y)) begin_drag(s);
            set(s, SCROLLER_HELD);
            break;
        case GUI_EV_LBUTTON_CLK: click(id, s); break;
        default: break;
    }
    return result;
}

intptr_t sc_hit_test(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    const ScrollerData* s = scroller_data(id);
    if (s == nullptr || event_arg == 0) return 0;
    if (!has(s, GUI_ENABLED) || has(s, GUI_GRAYED)) return 0;
    // During a drag only the slider counts, tested at the region's last local event and not at the
    // point passed in.
    if (has(s, SCROLLER_DRAGGING)) return on_slider(s, s->region.local_event.x, s->region.local_event.y) ? 1 : 0;
    return class_chain_send2(class_sregion, id, event_arg);
}

intptr_t sc_change(int32_t id, intptr_t delta, intptr_t, intptr_t, intptr_t) {
    ScrollerData* s = scroller_data(id);
    if (s == nullptr || delta == 0) return 0;
    // Limiting the step to 32 bits first keeps the 64-bit sum below from overflowing.
    const int64_t step = std::clamp<int64_t>(delta, -INT32_MAX, INT32_MAX);
    const int64_t wanted = std::clamp<int64_t>(int64_t{s->position} + step, 0, maximum(s));
    // At an end nothing changes and no event runs. From position 48 with a maximum of 50, a step
    // of 5 stops at 50, and a second one returns 0 here.
    if (wanted == s->position) return 0;
    s->position = static_cast<int32_t>(wanted);
    set(s, GUI_REDRAW);
    run_changed(id, s);
    return id;
}

intptr_t sc_change_percent(int32_t id, intptr_t percent, intptr_t, intptr_t, intptr_t) {
    const ScrollerData* s = scroller_data(id);
    if (s == nullptr || percent == 0) return 0;
    int64_t step = int64_t{percent} * maximum(s) / 100;
    // A short scroller must still move. Five per cent of 50 is 2 after division, but of 10 it is 0
    // and becomes 1.
    if (step == 0) step = percent > 0 ? 1 : -1;
    return sc_change(id, static_cast<intptr_t>(step), 0, 0, 0);
}

intptr_t sc_get_pos(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const ScrollerData* s = scroller_data(id);
    return s != nullptr ? s->position : 0;
}

intptr_t sc_set_pos(int32_t id, intptr_t value, intptr_t, intptr_t, intptr_t) {
    ScrollerData* s = scroller_data(id);
    if (s == nullptr) return 0;
    // Stored without a range check or an event, so callers must keep to 0 up to the maximum. The
    // next sc_update notices the difference and moves the slider.
    s->position = static_cast<int32_t>(value);
    return id;
}

intptr_t sc_set_max_pos(int32_t id, intptr_t n, intptr_t, intptr_t, intptr_t) {
    ScrollerData* s = scroller_data(id);
    if (s == nullptr || n < 1) return 0;
    s->max_pos = static_cast<int32_t>(std::min<intptr_t>(n, INT32_MAX));
    // A position beyond the new maximum goes back to 0, not to the new end: 40 under a maximum of
    // 20 becomes 0. A placement is asked for even if the position stands, since 10 of 50 and 10 of
    // 20 lie at different points.
    if (s->position > s->max_pos) s->position = 0;
    set(s, SCROLLER_PLACE);
    return id;
}

}  // namespace

int init_Scroller_class() {
    msg_move = getsym("GUI_move");
    msg_change_percent = getsym("GUI_change_percent");
    class_scroller = create_class(sizeof(ClassRecord), "Scroller", sizeof(ScrollerData), class_sregion);
    ClassRecord* c = class_scroller;
    declare_method(c, "create", 1, [](int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t {
        return class_chain_send1(class_sregion, id);
    });
    declare_method(c, "reset", 1, sc_reset);
    declare_method(c, "destroy", 1, sc_destroy);
    declare_method(c, "fd_read", 2, sc_fd_read);
    declare_method(c, "update", 1, sc_update);
    declare_method(c, "GUI_draw_gui", 3, sc_draw_gui);
    declare_gui_action(c, "GUI_enter", 1, sc_enter);
    declare_gui_action(c, "GUI_exit", 1, sc_exit);
    declare_method(c, "GUI_focus", 1, [](int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) -> intptr_t {
        return class_chain_send1(class_sregion, id);
    });
    declare_method(c, "GUI_unfocus", 1, sc_unfocus);
    declare_method(c, "GUI_handle_event", 2, sc_handle_event);
    declare_method(c, "GUI_hit_test", 2, sc_hit_test);
    declare_gui_action(c, "GUI_change", 2, sc_change);
    declare_gui_action(c, "GUI_change_percent", 2, sc_change_percent);
    declare_method(c, "GUI_get_pos", 1, sc_get_pos);
    declare_gui_action(c, "GUI_set_pos", 2, sc_set_pos);
    declare_gui_action(c, "GUI_set_max_pos", 2, sc_set_max_pos);
    return 1;
}
