// sButton: a region whose Down_Repeat action list runs at a fixed rate while
// a mouse button is held on it. The mouse's ticks drive the countdown while
// the pointer rests; events stop while the pointer is off the button, so
// the repeats pause there.
#include "dunmoss/gui/widgets_local.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/world/worldfile.h"

ClassRecord* class_sbutton = nullptr;

namespace {

constexpr int32_t DEFAULT_REPEAT_DELAY = 5;  // cs
// With the default delay of 5 cs the first repeat comes after 15 cs and later ones 5 cs apart.
constexpr int32_t FIRST_REPEAT_FACTOR = 3;   // the first repeat waits three delays

intptr_t bt_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_sregion, id);
    ButtonData* b = button_data(id);
    if (b == nullptr) return 0;
    b->repeat_countdown = 0;
    b->repeat_delay = DEFAULT_REPEAT_DELAY;
    b->last_step = 0;
    b->repeat_event = BUTTON_NO_REPEAT;
    return id;
}

intptr_t bt_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_sregion, id, reader);
    ButtonData* b = button_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (b == nullptr || body == nullptr) return 0;
    if (reader_find_key(body, ":repeat_delay")) reader_read_int(body, &b->repeat_delay);
    // A delay of 0 or less would leave the countdown used up at all times, and the list would run
    // on every event.
    if (b->repeat_delay <= 0) b->repeat_delay = DEFAULT_REPEAT_DELAY;
    return id;
}

intptr_t bt_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return class_chain_send1(class_sregion, id); }

intptr_t bt_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    if (ButtonData* b = button_data(id)) {
        // A hold from before the last exit must not go on after entry, so the button has to be
        // pressed again.
        b->repeat_event = BUTTON_NO_REPEAT;
        b->repeat_countdown = 0;
        b->last_step = game_time;
    }
    return result;
}

intptr_t bt_focus(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return class_chain_send1(class_sregion, id); }

intptr_t bt_unfocus(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return class_chain_send1(class_sregion, id); }

intptr_t bt_handle_event(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_sregion, id, event_arg);
    ButtonData* b = button_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    // Only events that the base class took for this button start, stop or advance the countdown.
    if (result != id || b == nullptr || e == nullptr) return result;
    switch (e->number) {
        case GUI_EV_LBUTTON_UP:
        case GUI_EV_RBUTTON_UP:
        case GUI_EV_MBUTTON_UP:
            // Releasing any of the three buttons ends the repeat, even if another is still held.
            b->repeat_event = BUTTON_NO_REPEAT;
            b->repeat_countdown = 0;
            break;
        case GUI_EV_LBUTTON_DOWN:
        case GUI_EV_RBUTTON_DOWN:
        case GUI_EV_MBUTTON_DOWN:
            // The repeat event is found by its number, which must directly follow that of the
            // matching down event; renumbering the events would break this.
            b->repeat_event = e->number + 1;
            b->repeat_countdown = FIRST_REPEAT_FACTOR * b->repeat_delay;
            // The press itself falls through to the code below, but with last_step equal to
            // game_time nothing is taken off, so it does not fire at once.
            b->last_step = game_time;
            break;
        default: break;
    }
    if (b->repeat_event == BUTTON_NO_REPEAT) return result;
    if (b->repeat_countdown > 0 && b->last_step < game_time) {
        // Only the time since the last step is taken off. With 15 cs to go and events 4, 10 and 16
        // cs after the press, the countdown runs 11, 5, -1, and the list runs at the third.
        b->repeat_countdown -= game_time - b->last_step;
        b->last_step = game_time;
    }
    if (b->repeat_countdown <= 0) {
        // The countdown starts again from the full delay, so an overshoot is dropped and a long
        // gap between events gives one run, not a burst. It is set before the list runs because an
        // action may end the button, and the record is not touched afterwards.
        b->repeat_countdown = b->repeat_delay;
        gui_run_event(id, &b->region.events, b->repeat_event);
    }
    return result;
}

}  // namespace

ButtonData* button_data(int32_t id) { return instance_as<ButtonData>(id); }

int init_sButton_class() {
    // Needs class_sregion, and must itself run before init_OnOff_class, which builds on this
    // class.
    class_sbutton = create_class(sizeof(ClassRecord), "sButton", sizeof(ButtonData), class_sregion);
    ClassRecord* c = class_sbutton;
    declare_method(c, "reset", 1, bt_reset);
    declare_method(c, "fd_read", 2, bt_fd_read);
    declare_method(c, "destroy", 1, bt_destroy);
    declare_gui_action(c, "GUI_enter", 1, bt_enter);
    declare_method(c, "GUI_focus", 1, bt_focus);
    declare_method(c, "GUI_unfocus", 1, bt_unfocus);
    declare_method(c, "GUI_handle_event", 2, bt_handle_event);
    return 1;
}
