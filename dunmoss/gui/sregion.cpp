// sRegion: the interactive screen rectangle every visible GUI element
// derives from. Object names, texts and tip texts are kept whole whatever
// their length.
#include "dunmoss/gui/sregion.h"

#include <cstring>
#include <string>

#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"

// Holds a rectangle with its graphic, text, events and child regions, and answers the messages a
// GUI manager sends to it. Input goes down the tree to children first, and a region that is hit
// runs its own events. State changes mostly just set bits in gui_flags; sr_update later turns them
// into repaint requests to the manager, which sr_draw_gui serves in numbered passes. Child removal
// is also put off until sr_update, so that lists are not changed while they are walked. Handlers
// look the record up again after sending messages that could destroy the region.
ClassRecord* class_sregion = nullptr;

// No class check is made here, so the id must belong to an sRegion or a class derived from it.
RegionData* region_data(int32_t id) { return instance_as<RegionData>(id); }

int32_t sregion_layer(int32_t id) {
    const RegionData* r = region_data(id);
    return r != nullptr ? r->layer : 0;
}

namespace {

bool has(const RegionData* r, uint32_t flag) { return (r->gui.gui_flags & flag) != 0; }

void run(int32_t id, RegionData* r, int32_t number) { gui_run_event(id, &r->events, number); }

std::string underscores_to_spaces(std::string text) {
    for (char& c : text) {
        if (c == '_') c = ' ';
    }
    return text;
}

// Climbs the parent classes, so objects of derived classes such as sListBox count as regions too.
// An id without a record gives false.
bool is_region(int32_t id) {
    const ObjectRecord* record = object_record(id);
    for (const ClassRecord* c = record != nullptr ? record->object_class : nullptr; c != nullptr; c = c->parent) {
        if (c == class_sregion) return true;
    }
    return false;
}

// A graphic is a picture object; a region standing as one would draw and
// load through itself without end.
int32_t checked_graphic(int32_t id, int32_t graphic) {
    if (is_region(graphic)) {
        stop_titled("GUI_ERROR", "Graphic object '%s' for sregion %s is a region", gui_object_name(graphic),
                    gui_object_name(id));
    }
    return graphic;
}

int32_t read_named(RecordBody* body, const char* key, int32_t id) {
    std::string name;
    const int32_t found = gui_read_object_name(body, &name);
    if (found == 0) stop_titled("GUI error", "No '%s' %s for sregion %s", key, name.c_str(), gui_object_name(id));
    return found;
}

// Each number is both the index of the key text and the id of the event entry. Keys that are
// absent create no entry. :Timeout is not handled here, since its time has to be read before its
// event.
void read_event_keys(int32_t id, RegionData* r, RecordBody* body) {
    static const int32_t order[] = {17, 18, 23, 24, 19, 20, 21, 22, 25, 1,  2,  3,
                                    13, 4,  5,  6,  7,  14, 8,  9,  10, 11, 15, 12};
    for (const int32_t number : order) {
        if (!reader_find_key(body, gui_event_keys[number])) continue;
        EventEntry* entry = add_unique_id(&r->events, number);
        send3(id, gui_msg.GUI_load_event, reinterpret_cast<intptr_t>(body), reinterpret_cast<intptr_t>(entry));
    }
}

// Reuses the buffer when the text fits and replaces it otherwise. With a capacity of 32, a text of
// 10 characters is copied in place, while one of 40 gets a new buffer of 41 bytes. The capacity
// leaves out the terminating zero.
void set_text(RegionData* r, const char* text) {
    if (text == nullptr) {
        delete[] r->text;
        r->text = new char[2]{};
        r->text_capacity = 1;
    } else {
        const auto length = static_cast<int32_t>(std::strlen(text));
        if (r->text == nullptr || length > r->text_capacity) {
            delete[] r->text;
            r->text = new char[static_cast<size_t>(length) + 1];
            r->text_capacity = length;
        }
        std::memcpy(r->text, text, static_cast<size_t>(length) + 1);
    }
    if (r->text_record == nullptr) r->text_record = new GuiTextRecord{nullptr, nullptr, 0, 0, {255, 255, 255, 255}};
    // The text record does not own the characters; it has to follow whenever the buffer may have
    // been replaced.
    r->text_record->text = r->text;
    r->gui.gui_flags |= GUI_REDRAW;
}

GuiTextRecord* text_record(RegionData* r) {
    if (r->text_record == nullptr) r->text_record = new GuiTextRecord{nullptr, nullptr, 0, 0, {255, 255, 255, 255}};
    return r->text_record;
}

// Reads the region's keys after the base class has read its own. Only :area is required. Order
// matters in places: :text_buf comes before :text so that the text can use the reserved buffer,
// and flags are changed on top of the defaults set by sr_reset.
intptr_t sr_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_gui_base, id, reader);
    RegionData* r = region_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (r == nullptr || body == nullptr) return 0;
    if (!reader_find_key(body, ":area")) stop_titled("GUI error", "sRegion %s MUST have ':area'", gui_object_name(id));
    gui_read_area(body, &r->area, id);
    if (reader_find_key(body, ":active_area")) r->gui.gui_flags |= GUI_ACTIVE_AREA;
    if (reader_find_key(body, ":inactive_area")) r->gui.gui_flags |= GUI_INACTIVE;
    if (reader_find_key(body, ":parent")) {
        r->parent = read_named(body, "':parent'", id);
        // A region among its own ancestors would make every walk of the
        // tree endless.
        int32_t above = r->parent;
        // Climbs from the new parent to the root. Meeting this region means a loop through it;
        // taking more steps than there are objects means a loop further up that never passes
        // through it. The check comes before GUI_add_child, so a looping parent is never given the
        // child.
        for (int32_t steps = 0; above != 0; ++steps) {
            if (above == id || steps > object_table_size()) {
                stop_titled("GUI error", "sregion %s is its own ':parent'", gui_object_name(id));
            }
            const RegionData* ancestor = region_data(above);
            above = ancestor != nullptr ? ancestor->parent : 0;
        }
        send2(r->parent, gui_msg.GUI_add_child, id);
    }
    if (reader_find_key(body, ":cursor")) r->cursor = read_named(body, "':cursor'", id);
    if (reader_find_key(body, ":font")) r->font = read_named(body, "':font'", id);
    if (reader_find_key(body, ":text_buf")) {
        int32_t size = 0;
        reader_read_int(body, &size);
        if (size < 0 || size > GUI_TEXT_BUF_MAX) {
            stop_titled("GUI error", "sRegion %s has a ':text_buf' of %d (0 to %d)", gui_object_name(id), size,
                        GUI_TEXT_BUF_MAX);
        }
        // One extra byte holds the terminator, so even a size of 0 gives a valid empty string.
        delete[] r->text;
        r->text = new char[static_cast<size_t>(size) + 1]{};
        r->text_capacity = size;
        text_record(r)->text = r->text;
    }
    if (reader_find_key(body, ":text")) {
        GuiTextRecord* record = text_record(r);
        reader_read_int(body, &record->x);
        reader_read_int(body, &record->y);
        std::string text;
        gui_read_token(body, &text);
        // An underscore in the description stands for a space: Quit_game is shown as Quit game.
        text = underscores_to_spaces(text);
        if (!text.empty()) set_text(r, text.c_str());
    }
    if (reader_find_key(body, ":text_colour")) {
        int32_t c[4] = {255, 255, 255, 255};
        for (int32_t& v : c) reader_read_int(body, &v);
        GuiTextRecord* record = text_record(r);
        // Bytes in memory c4, c3, c2, c1.
        record->colour = {static_cast<uint8_t>(c[3] & 255), static_cast<uint8_t>(c[2] & 255),
                          static_cast<uint8_t>(c[1] & 255), static_cast<uint8_t>(c[0] & 255)};
    }
    if (reader_find_key(body, ":trans")) r->gui.gui_flags |= GUI_TRANS;
    // Regions start enabled after sr_reset, so this key only has to clear the bit.
    if (reader_find_key(body, ":disabled")) r->gui.gui_flags &= ~GUI_ENABLED;
    if (reader_find_key(body, ":Timeout")) {
        reader_read_int(body, &r->timeout);
        EventEntry* entry = add_unique_id(&r->events, GUI_EV_TIMEOUT);
        send3(id, gui_msg.GUI_load_event, reinterpret_cast<intptr_t>(body), reinterpret_cast<intptr_t>(entry));
    }
    read_event_keys(id, r, body);
    if (reader_find_key(body, ":graphic")) {
        r->graphic = checked_graphic(id, static_cast<int32_t>(send2(id, gui_msg.GUI_internal_object, reader)));
        if (r->graphic == 0) {
            stop_titled("GUI_ERROR", "Could not create or find graphic for sregion '%s'", gui_object_name(id));
        }
    }
    if (reader_find_key(body, ":graphic_grayed")) {
        r->grayed_graphic =
            checked_graphic(id, static_cast<int32_t>(send2(id, gui_msg.GUI_internal_object, reader)));
    }
    if (reader_find_key(body, ":grayed")) r->gui.gui_flags |= GUI_GRAYED;
    if (reader_find_key(body, ":dummy")) reader_read_int(body, &r->dummy);
    if (reader_find_key(body, ":tip")) {
        r->tip_object = read_named(body, "':tip'", id);
        std::string text;
        gui_read_token(body, &text);
        text = underscores_to_spaces(text);
        if (!text.empty()) r->tip_text = new std::string(text);
    }
    if (reader_find_key(body, ":layer")) {
        reader_read_int(body, &r->layer);
        r->gui.gui_flags |= GUI_FIXED_LAYER;
    }
    return id;
}

intptr_t sr_draw(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) {
    stop_titled("GUI CHANGE", "PLEASE UPDATE YOU GUI CODE THIS FUNCTION IS NO LONGER SUPPORTED");
}

intptr_t sr_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return class_chain_send1(class_gui_base, id);
}

// Releases what the region owns: both child lists, the events, the text, the tip and the text
// record. The child objects themselves are not destroyed here; sr_kill passes the kill on to them.
intptr_t sr_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r != nullptr) {
        list_free(r->children);
        list_free(r->removed_children);
        r->children = r->removed_children = nullptr;
        if (r->events != nullptr) {
            while (list_count(r->events) > 0) {
                auto* entry = reinterpret_cast<EventEntry*>(list_pop_first(r->events));
                // The message releases what the entry holds, then the entry itself is deleted.
                send2(id, gui_msg.GUI_remove_event, reinterpret_cast<intptr_t>(entry));
                delete entry;
            }
            list_free(r->events);
            r->events = nullptr;
        }
        delete[] r->text;
        r->text = nullptr;
        delete r->tip_text;
        r->tip_text = nullptr;
        delete r->text_record;
        r->text_record = nullptr;
    }
    return class_chain_send1(class_gui_base, id);
}

// Clears the whole record except the object base and the serial, which identify the object. The
// owned pointers are zeroed rather than freed, so this belongs before fd_read fills them.
intptr_t sr_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_gui_base, id);
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    RegionData fresh{};
    fresh.gui.base = r->gui.base;
    fresh.gui.serial = r->gui.serial;
    *r = fresh;
    r->gui.manager = 0;
    r->gui.gui_flags = GUI_ENABLED;
    // A countdown that is not above 0 is ignored by sr_handle_event, so -1 means no timeout.
    r->timeout_countdown = -1;
    r->timeout = -1;
    return id;
}

// Walks the live list, so the message must not take nodes out of it. Removal through
// GUI_remove_child meets this because it only queues the child.
void each_child(const RegionData* r, const Symbol* message) {
    if (r->children == nullptr) return;
    for (ListNode* n = r->children->next; n != r->children; n = n->next) {
        send1(static_cast<int32_t>(n->item), message);
    }
}

// Children go first, each asking this region to remove it while the walk is still running; that
// request is only queued. Then the region leaves its own parent in the same way.
intptr_t sr_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    each_child(r, gui_msg.kill);
    if (r->parent != 0) send2(r->parent, gui_msg.GUI_remove_child, id);
    return class_chain_send1(class_gui_base, id);
}

// Runs the enter event, loads both graphics, enters the children and starts the timeout afresh
// from its full length.
intptr_t sr_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    run(id, r, GUI_EV_ENTER);
    send2(id, gui_msg.GUI_graphic_load, id);
    if (r->grayed_graphic != 0) send2(r->grayed_graphic, gui_msg.GUI_graphic_load, id);
    each_child(r, gui_msg.GUI_enter);
    r->last_time = game_time;
    r->timeout_countdown = r->timeout;
    r->gui.gui_flags = (r->gui.gui_flags | GUI_ENTERED) & ~GUI_GRAYED_SHOWN;
    return id;
}

// Undoes sr_enter: children leave first, then the layer is given up and the graphics are freed.
// The exit event runs while GUI_ENTERED is still set.
intptr_t sr_exit(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    each_child(r, gui_msg.GUI_exit);
    if (r->gui.manager != 0) send2(r->gui.manager, gui_msg.GUI_remove_layer, id);
    send2(id, gui_msg.GUI_graphic_free, id);
    if (r->grayed_graphic != 0) send2(r->grayed_graphic, gui_msg.GUI_graphic_free, id);
    run(id, r, GUI_EV_EXIT);
    r->gui.gui_flags &= ~GUI_ENTERED;
    return id;
}

// Returns 0 when already enabled, so the event runs only on a real change. The flag is set before
// the event here, while sr_disable runs its event first; both events therefore see an enabled
// region.
intptr_t sr_enable(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr || has(r, GUI_ENABLED)) return 0;
    r->gui.gui_flags |= GUI_ENABLED | GUI_REDRAW;
    run(id, r, GUI_EV_ENABLE);
    return id;
}

intptr_t sr_disable(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr || !has(r, GUI_ENABLED)) return 0;
    run(id, r, GUI_EV_DISABLE);
    r->gui.gui_flags = (r->gui.gui_flags & ~GUI_ENABLED) | GUI_REDRAW;
    return id;
}

intptr_t sr_state(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const RegionData* r = region_data(id);
    return r != nullptr ? r->gui.gui_flags : 0;
}

int32_t manager_mouse(const RegionData* r) {
    return r->gui.manager != 0 ? static_cast<int32_t>(send1(r->gui.manager, gui_msg.GUI_get_mouse)) : 0;
}

intptr_t sr_focus(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    // The flag records the focus even for an inactive region, which then gets no cursor, event or
    // tip.
    r->gui.gui_flags |= GUI_FOCUSED;
    if (has(r, GUI_INACTIVE)) return 0;
    if (const int32_t mouse = manager_mouse(r)) send2(mouse, gui_msg.GUI_set_cursor, r->cursor);
    run(id, r, GUI_EV_FOCUS);
    if (r->tip_object != 0 && r->tip_text != nullptr) {
        send3(r->tip_object, gui_msg.GUI_tip, reinterpret_cast<intptr_t>(r->tip_text->c_str()), id);
    }
    return id;
}

intptr_t sr_unfocus(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    r->gui.gui_flags &= ~GUI_FOCUSED;
    if (has(r, GUI_INACTIVE)) return 0;
    // A cursor of 0 and a null tip take back what sr_focus set.
    if (const int32_t mouse = manager_mouse(r)) send2(mouse, gui_msg.GUI_set_cursor, 0);
    run(id, r, GUI_EV_UNFOCUS);
    if (r->tip_object != 0) send3(r->tip_object, gui_msg.GUI_tip, 0, 0);
    return id;
}

intptr_t sr_message(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    run(id, r, GUI_EV_MESSAGE);
    return id;
}

// Answers whether a point belongs to this region. Disabled, grayed and inactive regions are never
// hit. Inside the area, GUI_ACTIVE_AREA is enough by itself; otherwise a graphic is needed, and
// with GUI_TRANS the graphic decides for the exact point.
intptr_t sr_hit_test(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    if (r == nullptr || e == nullptr) return 0;
    if (!has(r, GUI_ENABLED) || has(r, GUI_GRAYED) || has(r, GUI_INACTIVE)) return 0;
    if (!gui_rect_holds(r->area, e->x, e->y)) return 0;
    if (has(r, GUI_ACTIVE_AREA)) return 1;
    if (r->graphic == 0) return 0;
    if (!has(r, GUI_TRANS)) return 1;
    // The graphic gets coordinates relative to the region: a click at 130, 60 on an area starting
    // at 100, 50 becomes 30, 10.
    r->local_event = {e->number, e->x - r->area.x, e->y - r->area.y, e->keys};
    return send2(r->graphic, gui_msg.GUI_hit_test, reinterpret_cast<intptr_t>(&r->local_event));
}

// Returns the id of the region that took the event, or 0. The local copy of the event is stored
// before anything else looks at it, and derived classes such as sListBox read it afterwards.
intptr_t sr_handle_event(int32_t id, intptr_t event_arg, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    const auto* e = reinterpret_cast<const GuiEvent*>(event_arg);
    if (r == nullptr || e == nullptr || has(r, GUI_INACTIVE)) return 0;
    r->local_event = {e->number, e->x - r->area.x, e->y - r->area.y, e->keys};
    // Numbers from GUI_EV_TIMEOUT up are not pointer input and are refused, apart from the tick.
    if (e->number >= GUI_EV_TIMEOUT && e->number != GUI_EV_TICK) return 0;
    intptr_t result = 0;
    if (r->children != nullptr) {
        // Goes from the last child to the first, because later children get higher layers in
        // sr_make_layers. The first child that takes the event ends the search.
        for (ListNode* n = r->children->prev; n != r->children && result == 0; n = n->prev) {
            result = send2(static_cast<int32_t>(n->item), gui_msg.GUI_handle_event, event_arg);
        }
    }
    r = region_data(id);
    if (r == nullptr) return result;
    // The region itself is tried only when no child took the event. A tick that hits returns the
    // id but runs no event.
    if (result == 0 && !has(r, GUI_GRAYED) && send2(id, gui_msg.GUI_hit_test, event_arg) != 0) {
        result = id;
        if (e->number != GUI_EV_TICK) run(id, r, e->number);
    }
    r = region_data(id);
    // The timeout advances only when an event arrives, whoever took it. With a timeout of 100
    // entered at time 1000, an event at 1060 leaves 40 and one at 1100 leaves 0 and runs the
    // timeout event. It runs once, since the countdown is then no longer above 0.
    if (r != nullptr && r->timeout_countdown > 0) {
        r->timeout_countdown -= game_time - r->last_time;
        r->last_time = game_time;
        if (r->timeout_countdown <= 0) run(id, r, GUI_EV_TIMEOUT);
    }
    return result;
}

// Creates the list on first use. Adding the same child twice keeps one entry, so it is not updated
// or drawn in twice.
intptr_t sr_add_child(int32_t id, intptr_t child, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    if (r->children == nullptr) r->children = list_new();
    if (!list_contains(child, r->children)) list_append(child, r->children);
    return id;
}

// Only queues the child. It stays in the list, and goes on receiving messages, until the next
// sr_update takes it out, which lets a child be removed while its parent is walking the list.
intptr_t sr_remove_child(int32_t id, intptr_t child, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr || r->children == nullptr) return 0;
    if (list_contains(child, r->children)) {
        if (r->removed_children == nullptr) r->removed_children = list_new();
        list_add_unique(child, r->removed_children);
    }
    return id;
}

// A region without a graphic returns 0 quietly, while a graphic that fails to load stops the
// program.
intptr_t sr_graphic_load(int32_t id, intptr_t user, intptr_t, intptr_t, intptr_t) {
    const RegionData* r = region_data(id);
    if (r == nullptr || r->graphic == 0) return 0;
    if (send2(r->graphic, gui_msg.GUI_graphic_load, user) == 0) {
        stop_titled("GUI error", "Error loading graphic for sregion %s", gui_object_name(id));
    }
    return id;
}

// Lets a graphic advance and marks the region for redraw when it answers above 0. Disabled regions
// are skipped, and so are grayed ones without a grayed graphic, whose picture therefore stands
// still. The graphic is passed in, so a derived class can use this for extra graphics.
intptr_t sr_graphic_update(int32_t id, intptr_t graphic, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr || graphic == 0 || !has(r, GUI_ENABLED)) return id;
    if (has(r, GUI_GRAYED) && r->grayed_graphic == 0) return id;
    if (send2(static_cast<int32_t>(graphic), gui_msg.GUI_graphic_update, id) > 0) r->gui.gui_flags |= GUI_REDRAW;
    return id;
}

intptr_t sr_graphic_free(int32_t id, intptr_t user, intptr_t, intptr_t, intptr_t) {
    const RegionData* r = region_data(id);
    if (r != nullptr && r->graphic != 0) send2(r->graphic, gui_msg.GUI_graphic_free, user);
    return id;
}

intptr_t sr_draw_gui(int32_t id, intptr_t part_arg, intptr_t pass, intptr_t, intptr_t) {
    const RegionData* r = region_data(id);
    const auto* part = reinterpret_cast<const UpdatePart*>(part_arg);
    if (r == nullptr || part == nullptr) return 0;
    // Pass 2 draws the graphic and pass 4 the text, so text lies over the pictures; other passes
    // draw nothing here.
    if (pass == 2 && r->graphic != 0) {
        send3(r->graphic, gui_msg.GUI_set_surface,
              reinterpret_cast<intptr_t>(graphics_state.driver_kept->render_target), part_arg);
    }
    if (pass == 4 && !has(r, GUI_GRAYED) && r->font != 0 && r->text_record != nullptr &&
        r->text_record->text != nullptr) {
        // Works on a copy, because the stored position is relative to the region and has to stay
        // so. With text x 10, region_x 4 and rect_x 100 the copy gets x 106.
        GuiTextRecord copy = *r->text_record;
        copy.x = copy.x - part->region_x + part->rect_x;
        copy.y = copy.y - part->region_y + part->rect_y;
        GuiRect area = r->area;
        // The text starts x to the right, so that much less width is left: an area 200 wide with x
        // 10 leaves 190.
        area.width -= r->text_record->x;
        copy.area = &area;
        send2(r->font, gui_msg.GUI_draw_text, reinterpret_cast<intptr_t>(&copy));
    }
    return id;
}

intptr_t sr_get_area(int32_t id, intptr_t rect, intptr_t, intptr_t, intptr_t) {
    const RegionData* r = region_data(id);
    if (r == nullptr || rect == 0) return 0;
    *reinterpret_cast<GuiRect*>(rect) = r->area;
    return id;
}

intptr_t sr_redraw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    r->gui.gui_flags |= GUI_REDRAW;
    each_child(r, gui_msg.GUI_redraw);
    return id;
}

// Only changes the bit. sr_update notices that it differs from GUI_GRAYED_SHOWN and then swaps the
// graphic and asks for a redraw.
intptr_t sr_grayed(int32_t id, intptr_t flag, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    if (flag != 0) {
        r->gui.gui_flags |= GUI_GRAYED;
    } else {
        r->gui.gui_flags &= ~GUI_GRAYED;
    }
    return id;
}

// A nonzero flag makes the region active, which means clearing GUI_INACTIVE. An inactive region
// takes no events and passes none to its children, but it is still drawn.
intptr_t sr_active(int32_t id, intptr_t flag, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    if (flag != 0) {
        r->gui.gui_flags &= ~GUI_INACTIVE;
    } else {
        r->gui.gui_flags |= GUI_INACTIVE;
    }
    r->gui.gui_flags |= GUI_REDRAW;
    return id;
}

// Sent by a Sound when an instance that this region started has ended.
intptr_t sr_sound_end(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    run(id, r, GUI_EV_SOUND_END);
    return id;
}

// The base class handles the manager first, so the load event runs after that.
intptr_t sr_gui_manager(int32_t id, intptr_t manager, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_gui_base, id, manager);
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    run(id, r, GUI_EV_LOAD);
    return id;
}

intptr_t sr_set_text(int32_t id, intptr_t text, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    set_text(r, reinterpret_cast<const char*>(text));
    return id;
}

// Gives out the region's own buffer, or null when no text was ever set. A later sr_set_text may
// free it.
intptr_t sr_get_text(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const RegionData* r = region_data(id);
    return r != nullptr ? reinterpret_cast<intptr_t>(r->text) : 0;
}

intptr_t sr_set_dummy(int32_t id, intptr_t value, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    r->dummy = static_cast<int32_t>(value);
    return id;
}

intptr_t sr_get_dummy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const RegionData* r = region_data(id);
    return r != nullptr ? r->dummy : 0;
}

// Returns 0 when the rectangle is unchanged, so no repaint is requested. Otherwise the old area is
// kept, because sr_update has to repaint the place the region left as well as the new one.
intptr_t sr_move(int32_t id, intptr_t rect, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr || rect == 0) return 0;
    const GuiRect to = *reinterpret_cast<const GuiRect*>(rect);
    if (gui_same_rect(to, r->area)) return 0;
    r->old_area = r->area;
    r->area = to;
    r->gui.gui_flags |= GUI_MOVED | GUI_REDRAW;
    return id;
}

// Numbers the tree from the parent down, each child with its whole subtree before the next one.
// Starting at 3, the region gets 3, its first child 4, that child's only child 5 and the second
// child 6. A region with GUI_FIXED_LAYER keeps its own layer and uses up no number.
intptr_t sr_make_layers(int32_t id, intptr_t counter_arg, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    auto* counter = reinterpret_cast<int32_t*>(counter_arg);
    if (r == nullptr || counter == nullptr) return 0;
    if (!has(r, GUI_FIXED_LAYER)) r->layer = (*counter)++;
    if (r->gui.manager != 0) send3(r->gui.manager, gui_msg.GUI_register_layer, id, r->layer);
    if (r->children != nullptr) {
        for (ListNode* n = r->children->next; n != r->children; n = n->next) {
            send2(static_cast<int32_t>(n->item), gui_msg.GUI_make_layers, counter_arg);
        }
    }
    return id;
}

intptr_t sr_construction(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    // A disabled region is not checked itself, but its children are still asked.
    if (r->gui.manager != 0 && has(r, GUI_ENABLED)) send2(r->gui.manager, gui_msg.GUI_check_update, id);
    each_child(r, gui_msg.GUI_construction);
    return id;
}

intptr_t sr_graphic_direct(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const RegionData* r = region_data(id);
    return r != nullptr && r->graphic != 0 ? send1(r->graphic, gui_msg.GUI_graphic_direct) : 0;
}

// Hands the manager one repaint request. A source of 0 names no region.
void post(int32_t manager, const GuiRect& area, int32_t all_layers, int32_t from_layer, int32_t source) {
    UpdateStruct s{area.x, area.y, area.width, area.height, all_layers, from_layer, nullptr, source, 0};
    send2(manager, gui_msg.GUI_attach_update_struct, reinterpret_cast<intptr_t>(&s));
}

// Brings the shown state in line with the flags. First the graphic is switched for graying and
// advanced, then repaint requests are posted, then queued removals are carried out, and finally
// the children are updated, so removed children get no further update.
intptr_t sr_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    RegionData* r = region_data(id);
    if (r == nullptr) return 0;
    if (has(r, GUI_ENABLED)) {
        // GUI_GRAYED is the wanted state and GUI_GRAYED_SHOWN the state already applied. When they
        // differ the graphic is saved or restored once; without a grayed graphic the normal one
        // stays in place, but the redraw still happens and leaves the text out.
        if (has(r, GUI_GRAYED) && !has(r, GUI_GRAYED_SHOWN)) {
            r->saved_graphic = r->graphic;
            if (r->grayed_graphic != 0) r->graphic = r->grayed_graphic;
            r->gui.gui_flags |= GUI_GRAYED_SHOWN | GUI_REDRAW;
        } else if (has(r, GUI_GRAYED_SHOWN) && !has(r, GUI_GRAYED)) {
            r->graphic = r->saved_graphic;
            r->saved_graphic = 0;
            r->gui.gui_flags = (r->gui.gui_flags | GUI_REDRAW) & ~GUI_GRAYED_SHOWN;
        }
        if (has(r, GUI_GRAYED) && r->grayed_graphic != 0) r->graphic = r->grayed_graphic;
        send2(id, gui_msg.GUI_graphic_update, r->graphic);
    }
    // The graphic update is a message to the region itself and may set GUI_REDRAW, so the flags
    // are read again after it.
    r = region_data(id);
    if (r == nullptr) return 0;
    if (has(r, GUI_REDRAW) && r->gui.manager != 0) {
        const int32_t trans = has(r, GUI_TRANS) ? 1 : 0;
        if (has(r, GUI_MOVED)) {
            // The old place is posted from layer 0 and without a source, so that what lies there
            // is painted again without this region.
            post(r->gui.manager, r->old_area, trans, 0, 0);
            r->gui.gui_flags &= ~GUI_MOVED;
        }
        if (has(r, GUI_ENABLED)) {
            post(r->gui.manager, r->area, trans, r->layer, id);
        } else {
            // A disabled region is no longer the source of its picture, so all layers at its place
            // are asked for instead.
            post(r->gui.manager, r->area, 1, 0, 0);
        }
        r->gui.gui_flags &= ~GUI_REDRAW;
    }
    if (r->removed_children != nullptr) {
        for (ListNode* n = r->removed_children->next; n != r->removed_children; n = n->next) {
            list_remove(n->item, r->children);
        }
        list_free(r->removed_children);
        r->removed_children = nullptr;
    }
    // An empty list is dropped, so a null pointer stands for no children in the other handlers.
    if (r->children != nullptr && list_count(r->children) == 0) {
        list_free(r->children);
        r->children = nullptr;
    }
    if (r->children != nullptr) {
        // A child's update may add children to this region, so the walk goes over a copy.
        List* copy = list_copy(r->children);
        for (ListNode* n = copy->next; n != copy; n = n->next) send1(static_cast<int32_t>(n->item), gui_msg.update);
        list_free(copy);
    }
    return class_chain_send1(class_gui_base, id);
}

}  // namespace

// The base GUI class has to exist before this runs, and this has to run before classes derived
// from sRegion are created.
void setup_sregion_class() {
    class_sregion = create_class(sizeof(ClassRecord), "sRegion", sizeof(RegionData), class_gui_base);
    ClassRecord* c = class_sregion;
    declare_method(c, "fd_read", 2, sr_fd_read);
    declare_method(c, "update", 1, sr_update);
    // The message stays declared so that a program still sending it stops with a notice.
    declare_method(c, "draw", 1, sr_draw);
    declare_method(c, "create", 1, sr_create);
    declare_method(c, "destroy", 1, sr_destroy);
    declare_method(c, "reset", 1, sr_reset);
    declare_method(c, "kill", 1, sr_kill);
    declare_gui_action(c, "GUI_enter", 1, sr_enter);
    declare_gui_action(c, "GUI_exit", 1, sr_exit);
    declare_gui_action(c, "GUI_enable", 1, sr_enable);
    declare_gui_action(c, "GUI_disable", 1, sr_disable);
    declare_method(c, "GUI_state", 1, sr_state);
    declare_method(c, "GUI_focus", 1, sr_focus);
    declare_method(c, "GUI_unfocus", 1, sr_unfocus);
    declare_gui_action(c, "GUI_message", 1, sr_message);
    declare_method(c, "GUI_hit_test", 2, sr_hit_test);
    declare_method(c, "GUI_handle_event", 2, sr_handle_event);
    declare_method(c, "GUI_add_child", 2, sr_add_child);
    declare_method(c, "GUI_remove_child", 2, sr_remove_child);
    declare_method(c, "GUI_graphic_load", 2, sr_graphic_load);
    declare_method(c, "GUI_graphic_update", 2, sr_graphic_update);
    declare_method(c, "GUI_graphic_free", 2, sr_graphic_free);
    declare_method(c, "GUI_draw_gui", 3, sr_draw_gui);
    declare_method(c, "GUI_get_area", 2, sr_get_area);
    declare_gui_action(c, "GUI_redraw", 1, sr_redraw);
    declare_gui_action(c, "GUI_grayed", 2, sr_grayed);
    declare_gui_action(c, "GUI_active", 2, sr_active);
    declare_method(c, "GUI_sound_end", 2, sr_sound_end);
    declare_method(c, "GUI_manager", 2, sr_gui_manager);
    declare_method(c, "GUI_set_text", 2, sr_set_text);
    declare_method(c, "GUI_get_text", 1, sr_get_text);
    declare_gui_action(c, "GUI_set_dummy", 2, sr_set_dummy);
    declare_method(c, "GUI_get_dummy", 1, sr_get_dummy);
    declare_method(c, "GUI_move", 2, sr_move);
    declare_method(c, "GUI_make_layers", 2, sr_make_layers);
    declare_method(c, "GUI_construction", 1, sr_construction);
    declare_method(c, "GUI_graphic_direct", 1, sr_graphic_direct);
}
