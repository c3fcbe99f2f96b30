// The duty roster's screen and the mission text list, standing in until the
// campaign's screens exist.
#include "sim/campaign/dutygui_placeholder.h"

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/worldfile.h"
#include "sim/common/placeholder_log.h"

// Runs a Screen subclass that tracks which crew item sits in which duty slot, and keeps a small
// list of mission paragraphs. The slots report placements and removals through messages; the
// handlers update the items table, hide an item that a slot holds, and line up the others in a
// named pool area. Handlers reach their state through dutygui_data and give up when it answers
// null. The class must be created by init_DutyGUI_class before that lookup can succeed.
ClassRecord* class_dutygui = nullptr;
MissionText mission_text;

int32_t read_mission_text(const std::vector<std::string>& paragraphs) {
    mission_text.paragraphs = paragraphs;
    // The count has to follow the vector, because du_enter takes a count of 0 to mean that no text
    // was read yet.
    mission_text.count = static_cast<int32_t>(paragraphs.size());
    return mission_text.count;
}

DutyGuiData* dutygui_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    // The class is compared before the instance data is cast, so an id of another class, or a call
    // before the class exists, gives null instead of foreign memory.
    if (record == nullptr || class_dutygui == nullptr || record->object_class != class_dutygui) return nullptr;
    return instance_as<DutyGuiData>(id);
}

namespace {

// The arguments come as (position, type), but the table is indexed items[type][position]; both are
// checked here as wide integers before being used as indexes.
bool in_table(intptr_t position, intptr_t type) {
    return position >= 0 && position < DUTY_POSITIONS && type >= 0 && type < DUTY_TYPES;
}

int32_t item_type(int32_t item) { return static_cast<int32_t>(send1(item, getsym("get_type"))); }

GuiRect area_of(int32_t id) {
    GuiRect area{};
    send2(id, gui_msg.GUI_get_area, reinterpret_cast<intptr_t>(&area));
    return area;
}

// The screen position of a pool slot for an item of that size.
GuiRect pool_slot(const GuiRect& pool, int32_t type, int32_t slot, const GuiRect& item) {
    // Types 0 and 1 share the first row. With the pool at 100,50 and a 40x20 item, type 2 in slot
    // 1 lands at x = 100 + 8 + 48 = 156 and y = 50 + 8 + 28 = 86.
    const int32_t row = type > 0 ? type - 1 : 0;  // types count from 1
    return {pool.x + DUTY_POOL_GAP + slot * (item.width + DUTY_POOL_GAP),
            pool.y + DUTY_POOL_GAP + row * (item.height + DUTY_POOL_GAP), item.width, item.height};
}

bool held(const DutyGuiData* d, int32_t item) {
    for (const auto& row : d->items)
        for (const int32_t held_item : row)
            if (held_item == item) return true;
    return false;
}

// Whether an item other than `item` waits in that pool place.
bool pool_place_taken(int32_t screen, int32_t item, const GuiRect& place) {
    const RegionData* s = region_data(screen);
    if (s == nullptr || s->children == nullptr) return false;
    const DutyGuiData* d = dutygui_data(screen);
    // The children form a ring whose head carries no item, so the walk ends when it comes back to
    // the head.
    for (ListNode* n = s->children->next; n != s->children; n = n->next) {
        const auto other = static_cast<int32_t>(n->item);
        const RegionData* r = region_data(other);
        // An item held by a duty slot may still have the coordinates of its former pool place, so
        // it must not count as waiting there.
        if (other == item || r == nullptr || held(d, other)) continue;
        // Places are compared by exact corner, which works because to_pool moves items to corners
        // computed by pool_slot. Asking for get_type leaves out children that are not crew items.
        if (r->area.x == place.x && r->area.y == place.y && responds_to(other, getsym("get_type"))) return true;
    }
    return false;
}

// The item waits in the first free pool slot of its type, shown.
void to_pool(int32_t screen, int32_t item) {
    const DutyGuiData* d = dutygui_data(screen);
    if (d == nullptr || d->pool_name == nullptr) return;
    const int32_t pool = gui_named_object(d->pool_name->c_str());
    if (pool == 0) return;
    const GuiRect pool_area = area_of(pool), item_area = area_of(item);
    const int32_t type = item_type(item);
    // When all eight places of the row are taken, the loop ends without a move and the item is
    // shown where it already is.
    for (int32_t slot = 0; slot < DUTY_POOL_SLOTS; ++slot) {
        GuiRect place = pool_slot(pool_area, type, slot, item_area);
        if (pool_place_taken(screen, item, place)) continue;
        send2(item, getsym("GUI_move"), reinterpret_cast<intptr_t>(&place));
        break;
    }
    // Undoes the GUI_disable sent when a slot took the item; without it the item would stay hidden
    // in the pool.
    send1(item, gui_msg.GUI_enable);
}

// Clears each cell that holds the item instead of stopping at the first, so no stale copy can make
// held answer true later.
void forget(DutyGuiData* d, int32_t item) {
    for (auto& row : d->items)
        for (int32_t& held_item : row)
            if (held_item == item) held_item = 0;
}

intptr_t du_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_screen, id, reader);
    DutyGuiData* d = dutygui_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (d == nullptr || body == nullptr) return 0;
    // The key is optional. Without a pool name, to_pool returns early and neither moves nor
    // enables an item.
    if (reader_find_key(body, ":pool")) {
        std::string name;
        gui_read_token(body, &name);
        delete d->pool_name;
        d->pool_name = new std::string(name);
    }
    return id;
}

intptr_t du_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (DutyGuiData* d = dutygui_data(id)) {
        // The string belongs to this class, so it is freed here before the Screen's own destroy
        // runs on the same object.
        delete d->pool_name;
        d->pool_name = nullptr;
    }
    return class_chain_send1(class_screen, id);
}

// The orders the campaign's reader would have read for the demo.
const std::vector<std::string>& demo_orders() {
    static const std::vector<std::string> paragraphs = {
        "Crews for the river patrol: one pilot and one gunner in each aircraft before the sortie.",
        "",
        "Rest rotations are kept by the duty officer; a crew member moved off a seat returns to the pool.",
    };
    return paragraphs;
}

intptr_t du_enter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // Demo text fills the list only while it is empty; paragraphs read earlier are kept.
    if (mission_text.count == 0) read_mission_text(demo_orders());
    const intptr_t result = class_chain_send1(class_screen, id);
    // Held items are hidden after the Screen's own entry has run, so that nothing the entry shows
    // leaves an item visible beside its slot.
    if (const DutyGuiData* d = dutygui_data(id)) {
        for (const auto& row : d->items)
            for (const int32_t item : row)
                if (item != 0) send1(item, gui_msg.GUI_disable);
    }
    return result;
}

intptr_t du_get_drag_object(int32_t id, intptr_t position, intptr_t type, intptr_t, intptr_t) {
    const DutyGuiData* d = dutygui_data(id);
    // The answer 0 covers both an empty slot and a position or type outside the table.
    if (d == nullptr || !in_table(position, type)) return 0;
    return d->items[type][position];
}

intptr_t du_change_drag_object(int32_t id, intptr_t flag, intptr_t position, intptr_t item_arg, intptr_t) {
    DutyGuiData* d = dutygui_data(id);
    const auto item = static_cast<int32_t>(item_arg);
    if (d == nullptr || item == 0) return 0;
    // The type comes from the item itself, not from the reporting slot, so an item is filed under
    // its own row of the table.
    const int32_t type = item_type(item);
    placeholder_call("DutyGUI change_drag_object %d %d %s", static_cast<int>(flag), static_cast<int>(position),
                     gui_object_name(item));
    debug_trace("DUTY", "change_drag_object %d %d %s", static_cast<int>(flag), static_cast<int>(position),
                gui_object_name(item));
    if (!in_table(position, type)) return 0;
    if (flag != 0) {
        // Removing the item from its old cell first keeps it in one cell at a time: moved from
        // position 2 to 5, it leaves cell 2 before it enters cell 5.
        forget(d, item);
        d->items[type][position] = item;
        send1(item, gui_msg.GUI_disable);
    } else {
        // The cell is cleared only if it still holds this item, so a late removal report cannot
        // wipe out a newer occupant.
        if (d->items[type][position] == item) d->items[type][position] = 0;
        // If the new slot reported before the old one let go, the item is still held and must stay
        // hidden instead of returning to the pool.
        if (!held(d, item)) to_pool(id, item);
    }
    return id;
}

intptr_t du_im_lost(int32_t id, intptr_t item_arg, intptr_t type, intptr_t, intptr_t) {
    DutyGuiData* d = dutygui_data(id);
    const auto item = static_cast<int32_t>(item_arg);
    if (d == nullptr || item == 0) return 0;
    placeholder_call("DutyGUI im_lost %s %d", gui_object_name(item), static_cast<int>(type));
    debug_trace("DUTY", "im_lost %s %d", gui_object_name(item), static_cast<int>(type));
    // Forgetting comes first. The type argument is only logged; the item is cleared from the whole
    // table whatever type is given.
    forget(d, item);
    to_pool(id, item);
    return id;
}

// A dropped item that no slot holds lines up in the pool.
intptr_t du_drop(int32_t id, intptr_t item_arg, intptr_t, intptr_t, intptr_t) {
    const DutyGuiData* d = dutygui_data(id);
    const auto item = static_cast<int32_t>(item_arg);
    if (d == nullptr || item == 0) return 0;
    if (!held(d, item)) to_pool(id, item);
    return id;
}

}  // namespace

int init_DutyGUI_class() {
    class_dutygui = create_class(sizeof(ClassRecord), "DutyGUI", sizeof(DutyGuiData), class_screen);
    ClassRecord* c = class_dutygui;
    // The number after each name counts the object id as well as the message's arguments, so
    // fd_read with its one reader argument is declared with 2.
    declare_method(c, "fd_read", 2, du_fd_read);
    declare_method(c, "destroy", 1, du_destroy);
    declare_gui_action(c, "GUI_enter", 1, du_enter);
    declare_method(c, "get_drag_object", 3, du_get_drag_object);
    declare_method(c, "change_drag_object", 4, du_change_drag_object);
    declare_method(c, "im_lost", 3, du_im_lost);
    declare_method(c, "drop", 2, du_drop);
    return 1;
}
