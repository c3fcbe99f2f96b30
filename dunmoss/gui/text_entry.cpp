// TextEntry: edits the region's text buffer in place with a "*" cursor at
// the end of the text. Every editing field shares one character hook,
// installed while any field edits; a field that stops while a character is
// being handed out leaves the list only after the hand-out.
#include "dunmoss/gui/text_entry.h"

#include <cstring>

#include "dunmoss/graphics/font.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/runtime/symbols.h"

// A left click starts editing: the cursor is put into the buffer and the field joins the capture
// list. From then on text_entry_char_hook sends each character to the listed fields as
// GUI_ascii_char, and te_ascii_char changes the buffer. Enter in a single-line field, or losing
// focus, ends the edit by replacing the cursor with a terminator, leaving the list and running the
// ":Modified" actions. The list, the earlier hook and the hand-out depth live in one shared
// Capture. When the last field leaves, release_capture puts the earlier hook back.
ClassRecord* class_text_entry = nullptr;
int32_t text_entry_active = 0;

TextEntryData* text_entry_data(int32_t id) {
    // Gives null for an object of another kind, so handlers and the hook can pass any id and test
    // the result.
    return gui_is_kind_of(id, class_text_entry) ? instance_as<TextEntryData>(id) : nullptr;
}

namespace {

constexpr int32_t CH_BACKSPACE = 8, CH_ENTER = 13, CH_ESCAPE = 27, CH_DELETE = 127;

// fields and kept go together: while fields is null our hook is not installed and kept has no
// meaning. release_capture ends that state and start_capture begins it.
struct Capture {
    List* fields = nullptr;   // ids receiving characters, in starting order
    List* pending = nullptr;  // ids that stopped during a hand-out
    int32_t depth = 0;        // above 0 while characters are handed out
    CharHook kept = nullptr;  // the hook before the first field started
};
Capture capture;

Symbol* msg_ascii_char = nullptr;

void release_capture() {
    list_free(capture.fields);
    list_free(capture.pending);
    capture.fields = capture.pending = nullptr;
    // Characters still queued were typed for the field that has stopped, so they are dropped
    // before the earlier hook returns.
    flush_char_queue();
    set_char_hook(capture.kept);
    capture.kept = nullptr;
}

void start_capture(int32_t id) {
    // Only the first field installs the hook. Doing it again for a second field would store our
    // own hook in kept, and passing a character on would then call itself without end.
    if (capture.fields == nullptr) {
        capture.fields = list_new();
        flush_char_queue();
        capture.kept = set_char_hook(text_entry_char_hook);
    }
    if (capture.pending == nullptr) capture.pending = list_new();
    if (!list_contains(id, capture.fields)) list_append(id, capture.fields);
}

void stop_capture(int32_t id) {
    // During a hand-out the list must not shrink or be released, so the id is only noted;
    // text_entry_char_hook removes it afterwards.
    if (capture.depth > 0) {
        if (capture.pending != nullptr) list_add_unique(id, capture.pending);
    } else if (capture.fields != nullptr) {
        list_remove(id, capture.fields);
        if (list_count(capture.fields) == 0) release_capture();
    }
    text_entry_active = 0;
}

void set_redraw(TextEntryData* t) { t->button.region.gui.gui_flags |= GUI_REDRAW; }

int32_t mouse_of(const TextEntryData* t) {
    const int32_t manager = t->button.region.gui.manager;
    return manager != 0 ? static_cast<int32_t>(send1(manager, gui_msg.GUI_get_mouse)) : 0;
}

// The buffer holds the text, the cursor and the terminator: a text as long
// as the block (set whole by ":text" or GUI_set_text) gets a larger block.
// The capacity, and so what the field accepts, stays.
char* buffer_with_cursor_room(TextEntryData* t) {
    RegionData& r = t->button.region;
    if (r.text == nullptr) return nullptr;
    // Text, cursor and terminator need length + 2 characters, and the block has text_capacity + 1.
    // With capacity 8, a length of 7 needs 9 and fits, while a length of 8 needs 10 and gets a new
    // block.
    if (t->length + 1 > r.text_capacity) {
        auto* grown = new char[static_cast<size_t>(t->length) + 2]{};
        std::memcpy(grown, r.text, static_cast<size_t>(t->length) + 1);
        delete[] r.text;
        r.text = grown;
        // The font draws from text_record, so its pointer has to follow the move or it would still
        // point at the deleted block.
        if (r.text_record != nullptr) r.text_record->text = grown;
    }
    return r.text;
}

// Ends an edit on Enter. The caller has made sure there is a buffer. The terminator overwrites the
// cursor first, so the actions find the plain text.
void commit(int32_t id, TextEntryData* t) {
    t->button.region.text[t->length] = 0;
    set_redraw(t);
    stop_capture(id);
    t->editing = 0;
    // The mouse is looked up before the actions run, because they may destroy this field. After
    // them only the local id is used and t is left alone.
    const int32_t mouse = t->hold_focus != 0 ? mouse_of(t) : 0;
    send2(id, gui_msg.GUI_do_action, reinterpret_cast<intptr_t>(&t->modified));
    if (mouse != 0) send1(mouse, gui_msg.GUI_enable);
}

void insert(TextEntryData* t, int32_t ch) {
    char* text = t->button.region.text;
    // A full field drops the character silently. The reserve keeps space at the end of the block
    // for the cursor and terminator.
    if (t->length >= t->button.region.text_capacity - TEXT_ENTRY_RESERVE) return;
    text[t->length] = static_cast<char>(ch);
    ++t->length;
    // The new character takes the cursor's place and the cursor moves one along: "a*" with b typed
    // becomes "ab*".
    text[t->length] = '*';
    text[t->length + 1] = 0;
    set_redraw(t);
}

intptr_t te_ascii_char(int32_t id, intptr_t ch_arg, intptr_t, intptr_t, intptr_t) {
    TextEntryData* t = text_entry_data(id);
    if (t == nullptr || buffer_with_cursor_room(t) == nullptr) return 0;
    const auto ch = static_cast<int32_t>(ch_arg & 255);
    char* text = t->button.region.text;
    switch (ch) {
        case CH_BACKSPACE:
        case CH_DELETE:
            if (t->length > 0) {
                // The old cursor becomes the terminator and the last character becomes the cursor:
                // "ab*" with length 2 turns into "a*" with length 1. With length 0 nothing
                // happens, so the cursor can't be erased.
                text[t->length] = 0;
                --t->length;
                text[t->length] = '*';
                set_redraw(t);
            }
            break;
        case CH_ENTER:
            // Enter is ordinary text in a multi-line field. In a single-line one it commits,
            // unless ":non_empty" is set and the text is empty; then editing just goes on.
            if (t->single_line == 0) {
                insert(t, ch);
            } else if (t->non_empty == 0 || t->length > 0) {
                commit(id, t);
            }
            break;
        case CH_ESCAPE: break;
        default: insert(t, ch); break;
    }
    return id;
}

intptr_t te_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_sbutton, id, reader);
    TextEntryData* t = text_entry_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (t == nullptr || body == nullptr) return 0;
    if (reader_find_key(body, ":Modified")) {
        send3(id, gui_msg.GUI_load_event, reader, reinterpret_cast<intptr_t>(&t->modified));
    }
    // These flags are only ever switched on here; te_reset is what clears them.
    if (reader_find_key(body, ":single_line")) t->single_line = 1;
    if (reader_find_key(body, ":hold_focus")) t->hold_focus = 1;
    if (reader_find_key(body, ":non_empty")) t->non_empty = 1;
    // A multi-line field stores Enter as character 13, so the font is told to treat that as a line
    // break.
    set_font_cr_newline(1);
    const char* text = t->button.region.text;
    // length counts the text without the cursor, and every edit indexes the buffer by it, so it is
    // measured as soon as the record's text is in place.
    t->length = text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0;
    return id;
}

intptr_t te_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_sbutton, id);
    TextEntryData* t = text_entry_data(id);
    if (t == nullptr) return 0;
    t->length = t->single_line = t->editing = t->hold_focus = t->non_empty = 0;
    t->modified = {0, nullptr};
    text_entry_active = 0;
    return id;
}

intptr_t te_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (TextEntryData* t = text_entry_data(id)) {
        // A field going away stops receiving characters.
        if (capture.fields != nullptr && list_contains(id, capture.fields)) {
            // stop_capture clears text_entry_active, but destroying one field should not change
            // that flag for the others, so its value is kept and put back.
            const int32_t active = text_entry_active;
            stop_capture(id);
            text_entry_active = active;
        }
        send2(id, gui_msg.GUI_remove_event, reinterpret_cast<intptr_t>(&t->modified));
    }
    return class_chain_send1(class_sbutton, id);
}

intptr_t te_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sbutton, id);
    text_entry_active = 0;
    return result;
}

intptr_t te_unfocus(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sbutton, id);
    TextEntryData* t = text_entry_data(id);
    // Losing focus finishes the edit as Enter would, and does so for multi-line fields as well. A
    // single-line ":non_empty" field with no text is left in editing instead, with its cursor and
    // its place in the list.
    if (t != nullptr && t->editing != 0 && t->button.region.text != nullptr &&
        (t->single_line == 0 || t->non_empty == 0 || t->length > 0)) {
        t->button.region.text[t->length] = 0;
        set_redraw(t);
        stop_capture(id);
        send2(id, gui_msg.GUI_do_action, reinterpret_cast<intptr_t>(&t->modified));
        // The actions may have destroyed the field, so it is looked up again before editing is
        // cleared.
        if ((t = text_entry_data(id)) != nullptr) t->editing = 0;
    }
    text_entry_active = 0;
    return result;
}

intptr_t te_handle_event(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_sbutton, id, event_arg);
    TextEntryData* t = text_entry_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    // A click on a field already being edited changes nothing, so the cursor isn't written twice
    // and the mouse isn't disabled again.
    if (t == nullptr || e == nullptr || result != id || e->number != GUI_EV_LBUTTON_CLK || t->editing != 0) {
        return result;
    }
    // Without ":text_buf" there is nothing to edit.
    char* text = buffer_with_cursor_room(t);
    if (text == nullptr) return result;
    t->editing = 1;
    text[t->length] = '*';
    text[t->length + 1] = 0;
    set_redraw(t);
    start_capture(id);
    // Limited to single-line fields because commit() is what enables the mouse again, and a
    // multi-line field never gets there: its Enter is inserted as text.
    if (t->hold_focus != 0 && t->single_line != 0) {
        if (const int32_t mouse = mouse_of(t)) send1(mouse, gui_msg.GUI_disable);
    }
    text_entry_active = 1;
    return result;
}

intptr_t te_set_text(int32_t id, intptr_t text, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send2(class_sbutton, id, text);
    TextEntryData* t = text_entry_data(id);
    if (result != 0 && t != nullptr && t->button.region.text != nullptr) {
        // The text was replaced as a whole, so the length is measured again; otherwise the next
        // character would go in at the old end.
        t->length = static_cast<int32_t>(std::strlen(t->button.region.text));
    }
    return result;
}

intptr_t pass_to_button(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return class_chain_send1(class_sbutton, id);
}

}  // namespace

void text_entry_char_hook(int32_t ch) {
    // Marks the hand-out, so a field that commits on this character is put on pending by
    // stop_capture.
    ++capture.depth;
    if (capture.fields != nullptr) {
        // Walks a copy, because a handler may start another field and so append to the real list.
        // That field gets its first character with the next call. The list is a ring through its
        // head, so the walk ends on coming back to it.
        List* order = list_copy(capture.fields);
        for (ListNode* n = order->next; n != order; n = n->next) {
            send2(static_cast<int32_t>(n->item), msg_ascii_char, ch);
        }
        list_free(order);
    }
    --capture.depth;
    bool restored = false;
    // The hand-out is over, so the fields noted meanwhile leave the list now, and the capture is
    // released if none remain.
    if (capture.fields != nullptr && capture.pending != nullptr) {
        while (list_count(capture.pending) > 0) list_remove(list_pop_first(capture.pending), capture.fields);
        if (list_count(capture.fields) == 0) {
            release_capture();
            restored = true;
        }
    }
    // The earlier hook still sees each character while fields go on editing. The character that
    // ended the last edit is not passed on to it.
    if (!restored && capture.kept != nullptr) capture.kept(ch);
    get_queued_char();  // a captured character reaches no other reader of the ring
}

int32_t text_entry_capture_count() { return capture.fields != nullptr ? list_count(capture.fields) : 0; }

int init_TextEntry_class() {
    msg_ascii_char = getsym("GUI_ascii_char");
    // If the class is set up again during an edit, the earlier hook is put back before the shared
    // state is wiped, since wiping it first would lose kept.
    if (capture.fields != nullptr) release_capture();
    capture = {};
    text_entry_active = 0;
    class_text_entry = create_class(sizeof(ClassRecord), "TextEntry", sizeof(TextEntryData), class_sbutton);
    ClassRecord* c = class_text_entry;
    declare_method(c, "draw", 1, pass_to_button);
    declare_method(c, "fd_read", 2, te_fd_read);
    declare_method(c, "reset", 1, te_reset);
    declare_method(c, "destroy", 1, te_destroy);
    declare_gui_action(c, "GUI_enter", 1, te_enter);
    declare_method(c, "GUI_focus", 1, pass_to_button);
    declare_method(c, "GUI_unfocus", 1, te_unfocus);
    declare_method(c, "GUI_handle_event", 2, te_handle_event);
    declare_method(c, "GUI_ascii_char", 2, te_ascii_char);
    declare_method(c, "GUI_set_text", 2, te_set_text);
    return 1;
}
