// sListBox: lines added by programs, laid out from the first shown line
// down the inner rectangle, drawn as text with the selected line over the
// selected graphic; a click on a line selects it and runs ":Modified".
#include "dunmoss/gui/slistbox.h"

#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/runtime/symbols.h"

// Keeps a heap list of text lines, numbers them as they are added, and turns scroll positions and
// clicks into one selected index. Changes only set GUI_REDRAW; the next update follows the
// scroller, places the lines and then lets the button base do its own update, and drawing in pass
// 4 uses the positions stored there. Clicks are matched against those same positions, so a line
// can be hit only once it has been laid out. GUI_flush followed by GUI_add_item calls refills the
// list. init_sListBox_class has to run after the button class exists.
ClassRecord* class_slistbox = nullptr;

// Null for an object that is not an sListBox, so the handlers test the result before they touch
// any field.
ListBoxData* listbox_data(int32_t id) {
    return gui_is_kind_of(id, class_slistbox) ? instance_as<ListBoxData>(id) : nullptr;
}

namespace {

// Symbols this class sends that are looked up here rather than taken from gui_msg.
// init_sListBox_class fills them by position, so a new member has to be added in both places in
// the same order.
struct Messages {
    Symbol *get_pos, *set_max_pos, *set_pos_event, *flush, *move;
};
Messages msg{};

bool has(const ListBoxData* b, uint32_t flag) { return (b->button.region.gui.gui_flags & flag) != 0; }
void set_redraw(ListBoxData* b) { b->button.region.gui.gui_flags |= GUI_REDRAW; }

// Walks the whole list comparing the stored index. The -1 that a flush leaves in selected gives
// null, as does a list with no lines.
ListBoxLine* line_at(const ListBoxData* b, int32_t index) {
    if (b->lines == nullptr || index < 0) return nullptr;
    for (ListNode* n = b->lines->next; n != b->lines; n = n->next) {
        auto* line = reinterpret_cast<ListBoxLine*>(n->item);
        if (line->index == index) return line;
    }
    return nullptr;
}

// The actions attached here may call back into this list box, even to flush it, so callers touch
// no line after this returns.
void run_modified(int32_t id, ListBoxData* b) {
    send2(id, gui_msg.GUI_do_action, reinterpret_cast<intptr_t>(&b->modified));
}

// The name is read even when no such object exists, because the error text shows it.
int32_t read_named(RecordBody* body, const char* key, int32_t id) {
    std::string name;
    const int32_t found = gui_read_object_name(body, &name);
    if (found == 0) stop("No '%s' %s for sListBox %s", key, name.c_str(), gui_object_name(id));
    return found;
}

// The button base reads its keys first, then the list box keys follow. A selected graphic and a
// positive item height are required; scroller, font, inner area and indent are optional and leave
// their fields alone when absent.
intptr_t lb_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_sbutton, id, reader);
    ListBoxData* b = listbox_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (b == nullptr || body == nullptr) return 0;
    if (reader_find_key(body, ":Modified")) {
        send3(id, gui_msg.GUI_load_event, reader, reinterpret_cast<intptr_t>(&b->modified));
    }
    if (reader_find_key(body, ":scroller")) b->scroller = read_named(body, ":scroller", id);
    if (reader_find_key(body, ":font_selected")) b->selected_font = read_named(body, ":font_selected", id);
    if (!reader_find_key(body, ":selected_graphic")) stop_titled("GUI error", "A listbox needs a selected graphic");
    b->selected_graphic = static_cast<int32_t>(send2(id, gui_msg.GUI_internal_object, reader));
    // Resolving the graphic sends a message that can run other code, so the record is looked up
    // again before more fields are written.
    if ((b = listbox_data(id)) == nullptr) return 0;
    if (reader_find_key(body, ":internal_area")) gui_read_area(body, &b->internal, id, ":internal_area");
    // Lines are item_height apart: none or a negative height lays nothing out.
    if (!reader_find_key(body, ":item_height")) stop_titled("GUI error", "sListBox needs a item_height");
    reader_read_int(body, &b->item_height);
    if (b->item_height <= 0) stop_titled("GUI error", "sListBox needs a item_height");
    if (reader_find_key(body, ":indent")) {
        reader_read_int(body, &b->indent_x);
        reader_read_int(body, &b->indent_y);
    }
    if (reader_find_key(body, ":always_modify")) b->always_modify = 1;
    return id;
}

// The event's contents and the lines are released while the record still exists; the base class
// destroys the rest afterwards.
intptr_t lb_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (ListBoxData* b = listbox_data(id)) {
        send2(id, gui_msg.GUI_remove_event, reinterpret_cast<intptr_t>(&b->modified));
        send1(id, msg.flush);
    }
    return class_chain_send1(class_sbutton, id);
}

void follow_scroller(ListBoxData* b) {
    const int32_t rows = b->item_height > 0 ? b->internal.height / b->item_height : 0;
    const auto p = static_cast<int32_t>(send1(b->scroller, msg.get_pos));
    if (p < b->first_shown) {
        b->first_shown = p;
        set_redraw(b);
    } else if (p >= b->first_shown + rows) {
        b->first_shown = p - rows + 1;
        set_redraw(b);
    }
}

void lay_out(ListBoxData* b) {
    if (b->lines == nullptr) return;
    int32_t y = 0;
    for (ListNode* n = b->lines->next; n != b->lines; n = n->next) {
        auto* line = reinterpret_cast<ListBoxLine*>(n->item);
        if (line->index < b->first_shown || y >= b->internal.height) {
            line->visible = 0;
            continue;
        }
        line->x = b->internal.x;
        line->y = b->internal.y + y;
        line->width = b->internal.width;
        line->height = b->item_height;
        line->visible = 1;
        y += b->item_height;
    }
}

intptr_t lb_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ListBoxData* b = listbox_data(id);
    if (b == nullptr) return 0;
    if (b->scroller != 0) follow_scroller(b);
    if ((b = listbox_data(id)) == nullptr) return 0;
    // Layout must come before the call to the base class, because the sRegion update clears
    // GUI_REDRAW once it has posted the repaint.
    if (has(b, GUI_REDRAW)) lay_out(b);
    if (b->selected_graphic != 0) send2(id, gui_msg.GUI_graphic_update, b->selected_graphic);
    return class_chain_send1(class_sbutton, id);
}

// For the selected line the highlight graphic is moved onto the line's rectangle and drawn before
// the text, so the text ends up on top. Without a selected font the region's own font stays in
// use.
void draw_line(const ListBoxData* b, ListBoxLine* line, int32_t x, int32_t y, intptr_t part, bool selected) {
    int32_t font = b->button.region.font;
    if (selected) {
        if (b->selected_graphic != 0) {
            GuiRect area{line->x, line->y, line->width, line->height};
            send2(b->selected_graphic, msg.move, reinterpret_cast<intptr_t>(&area));
            send3(b->selected_graphic, gui_msg.GUI_set_surface,
                  reinterpret_cast<intptr_t>(graphics_state.driver_kept->render_target), part);
        }
        if (b->selected_font != 0) font = b->selected_font;
    }
    GuiRect area = b->internal;
    GuiTextRecord record{line->text.c_str(), &area, x, y, {255, 255, 255, 255}};
    send2(font, gui_msg.GUI_draw_text, reinterpret_cast<intptr_t>(&record));
}

intptr_t lb_draw_gui(int32_t id, intptr_t part_arg, intptr_t pass, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send3(class_sbutton, id, part_arg, pass);
    const ListBoxData* b = listbox_data(id);
    const auto* part = reinterpret_cast<const UpdatePart*>(part_arg);
    if (b == nullptr || part == nullptr || pass != 4 || has(b, GUI_GRAYED) || b->button.region.font == 0) {
        return result;
    }
    if (b->lines == nullptr) return result;
    // Drawing sends messages to graphics and fonts, so the walk goes over a copy of the list; only
    // the copy is freed, the lines belong to the list box.
    List* lines = list_copy(b->lines);
    for (ListNode* n = lines->next; n != lines; n = n->next) {
        auto* line = reinterpret_cast<ListBoxLine*>(n->item);
        if (line->visible == 0) continue;
        // Converts region coordinates to the target of this update part. With rect_x 100, region_x
        // 4, indent_x 2 and line x 10 the text starts at 100 - 4 + 2 + 10 = 108.
        const int32_t x = part->rect_x - part->region_x + b->indent_x + line->x;
        const int32_t y = part->rect_y - part->region_y + b->indent_y + line->y;
        if (x + b->internal.x + b->internal.width <= 0 || y + b->internal.y + b->item_height <= 0) continue;
        draw_line(b, line, x, y, part_arg, line->index == b->selected);
    }
    list_free(lines);
    return result;
}

// The selected graphic is loaded here and freed again in lb_exit, so enter and exit have to stay
// balanced. Exit frees it before the base class, the reverse of this order.
intptr_t lb_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sbutton, id);
    if (const ListBoxData* b = listbox_data(id); b != nullptr && b->selected_graphic != 0) {
        send2(b->selected_graphic, gui_msg.GUI_graphic_load, id);
    }
    return result;
}

intptr_t lb_exit(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (const ListBoxData* b = listbox_data(id); b != nullptr && b->selected_graphic != 0) {
        send2(b->selected_graphic, gui_msg.GUI_graphic_free, id);
    }
    return class_chain_send1(class_sbutton, id);
}

intptr_t lb_handle_event(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_sbutton, id, event_arg);
    ListBoxData* b = listbox_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    // A result other than id means that a child took the event or that the pointer missed, so the
    // lines are searched only for a click that landed on this region itself.
    if (b == nullptr || e == nullptr || result != id || e->number != GUI_EV_LBUTTON_CLK || b->lines == nullptr) {
        return result;
    }
    // The region's handler has already stored the event relative to the region's corner, the same
    // coordinates that lay_out gives the lines. The test is half open: a line at y 25 with height
    // 20 takes 25 to 44.
    const GuiEvent& at = b->button.region.local_event;
    for (ListNode* n = b->lines->next; n != b->lines; n = n->next) {
        const auto* line = reinterpret_cast<const ListBoxLine*>(n->item);
        if (line->visible == 0 || at.x < line->x || at.x >= line->x + line->width || at.y < line->y ||
            at.y >= line->y + line->height) {
            continue;
        }
        // Clicking the line that is already selected does nothing unless always_modify is set.
        if (line->index != b->selected || b->always_modify != 0) {
            b->selected = line->index;
            set_redraw(b);
            run_modified(id, b);
        }
        break;
    }
    return result;
}

// Returns the new line's index, or -1 for empty or null text. The count before appending is the
// index, so indexes stay 0, 1, 2 without gaps as long as lines are removed only all at once.
intptr_t lb_add_item(int32_t id, intptr_t text_arg, intptr_t, intptr_t, intptr_t) {
    ListBoxData* b = listbox_data(id);
    const auto* text = reinterpret_cast<const char*>(text_arg);
    if (b == nullptr || text == nullptr || text[0] == 0) return -1;
    if (b->lines == nullptr) {
        b->lines = list_new();
        // A flush leaves selected at -1; the first line of a new list becomes the selection
        // without running the modified event.
        b->selected = 0;
    }
    const int32_t index = list_count(b->lines);
    list_append(reinterpret_cast<ListItem>(new ListBoxLine{text, 0, 0, 0, 0, index, 0}), b->lines);
    set_redraw(b);
    if (const int32_t scroller = b->scroller) {
        // The scroller's highest position is the last index. It stays disabled for the first two
        // lines; the third, index 2, enables it with a maximum of 2.
        if (index > 1) {
            send1(scroller, gui_msg.GUI_enable);
            send2(scroller, msg.set_max_pos, index);
        } else {
            send1(scroller, gui_msg.GUI_disable);
        }
    }
    return index;
}

// Deletes each line and then the list itself, so a null list means no lines and the next
// GUI_add_item starts again at index 0. The modified event is not run.
intptr_t lb_flush(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ListBoxData* b = listbox_data(id);
    if (b == nullptr) return 0;
    if (b->lines != nullptr) {
        while (list_count(b->lines) > 0) delete reinterpret_cast<ListBoxLine*>(list_pop_first(b->lines));
        list_free(b->lines);
        b->lines = nullptr;
    }
    b->selected = -1;
    set_redraw(b);
    return 1;
}

intptr_t lb_get_pos(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const ListBoxData* b = listbox_data(id);
    return b != nullptr ? b->selected : 0;
}

intptr_t lb_set_pos_event(int32_t id, intptr_t n, intptr_t flag, intptr_t, intptr_t) {
    ListBoxData* b = listbox_data(id);
    if (b == nullptr || b->lines == nullptr) return 0;
    // An index outside the list is ignored, yet the call still returns id.
    if (n < 0 || n >= list_count(b->lines)) return id;
    b->selected = static_cast<int32_t>(n);
    set_redraw(b);
    // Only flag 1 runs the event, so a program can move the selection silently. Unlike a click,
    // this runs it even when the line was already selected.
    if (flag == 1) run_modified(id, b);
    return id;
}

intptr_t lb_set_pos(int32_t id, intptr_t n, intptr_t, intptr_t, intptr_t) {
    return send3(id, msg.set_pos_event, n, 1);
}

intptr_t lb_set_text(int32_t id, intptr_t text_arg, intptr_t, intptr_t, intptr_t) {
    ListBoxData* b = listbox_data(id);
    if (b == nullptr) return 0;
    const auto* text = reinterpret_cast<const char*>(text_arg);
    ListBoxLine* line = line_at(b, b->selected);
    // Null or empty text leaves the line as it was. The cleared rectangle is filled in again by
    // the layout that the redraw flag triggers.
    if (line != nullptr && text != nullptr && text[0] != 0) {
        line->text = text;
        line->x = line->y = line->width = line->height = 0;
    }
    set_redraw(b);
    return id;
}

// The pointer refers to the line's own string, so it is good only until that line gets new text or
// the list is flushed. With nothing selected it is an empty string, not null.
intptr_t lb_get_text(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const ListBoxData* b = listbox_data(id);
    const ListBoxLine* line = b != nullptr ? line_at(b, b->selected) : nullptr;
    return reinterpret_cast<intptr_t>(line != nullptr ? line->text.c_str() : "");
}

intptr_t pass_to_button(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return class_chain_send1(class_sbutton, id);
}

}  // namespace

int init_sListBox_class() {
    // The order must match the members of Messages.
    msg = {getsym("GUI_get_pos"), getsym("GUI_set_max_pos"), getsym("GUI_set_pos_event"), getsym("GUI_flush"),
           getsym("GUI_move")};
    class_slistbox = create_class(sizeof(ClassRecord), "sListBox", sizeof(ListBoxData), class_sbutton);
    ClassRecord* c = class_slistbox;
    // The number counts the object id as the first argument: GUI_set_pos_event takes id, index and
    // flag and is declared with 3.
    declare_method(c, "fd_read", 2, lb_fd_read);
    declare_method(c, "create", 1, pass_to_button);
    declare_method(c, "destroy", 1, lb_destroy);
    declare_method(c, "update", 1, lb_update);
    declare_method(c, "GUI_draw_gui", 3, lb_draw_gui);
    declare_gui_action(c, "GUI_enter", 1, lb_enter);
    declare_gui_action(c, "GUI_exit", 1, lb_exit);
    declare_method(c, "GUI_handle_event", 2, lb_handle_event);
    declare_method(c, "GUI_add_item", 2, lb_add_item);
    declare_gui_action(c, "GUI_flush", 1, lb_flush);
    declare_method(c, "GUI_get_pos", 1, lb_get_pos);
    declare_gui_action(c, "GUI_set_pos", 2, lb_set_pos);
    declare_method(c, "GUI_set_pos_event", 3, lb_set_pos_event);
    declare_method(c, "GUI_set_text", 2, lb_set_text);
    declare_method(c, "GUI_get_text", 1, lb_get_text);
    return 1;
}
