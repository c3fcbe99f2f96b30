// Gui_DataBase: the per-frame walk over a container's active members.
#include <vector>

#include "dunmoss/gui/database.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/runtime/symbols.h"

ClassRecord* class_gui_database = nullptr;

void setup_database_class();

void database_walk(int32_t id, const Symbol* message) {
    DataBaseData* data = database_data(id);
    if (data == nullptr || message == nullptr) return;
    // The container's own lock: a manager's lock also takes the mouse input.
    class_send1(class_database, id, gui_msg.lock);
    // A member detached during the walk leaves the list at once (its node
    // goes), so the walk runs over a copy; it stays alive until update.
    std::vector<int32_t> members;
    for (ListNode* n = data->active->next; n != data->active; n = n->next) {
        members.push_back(static_cast<int32_t>(n->item));
    }
    for (const int32_t member : members) send1(member, message);
    class_send1(class_database, id, gui_msg.unlock);
}

namespace {

intptr_t gdb_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    database_walk(id, gui_msg.update);
    return class_chain_send1(class_database, id);
}

intptr_t gdb_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    database_walk(id, gui_msg.draw);
    return class_chain_send1(class_database, id);
}

intptr_t gdb_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DataBaseData* data = database_data(id);
    if (data == nullptr) return 0;
    class_send1(class_database, id, gui_msg.lock);
    while (list_count(data->members) > 0) {
        delete_object(static_cast<int32_t>(list_pop_first(data->members)));
    }
    class_send1(class_database, id, gui_msg.unlock);
    return class_chain_send1(class_database, id);
}

intptr_t gdb_multiple(int32_t id, intptr_t message, intptr_t, intptr_t, intptr_t) {
    database_walk(id, reinterpret_cast<const Symbol*>(message));
    return id;
}

}  // namespace

void setup_database_classes() {
    setup_database_class();
    class_gui_database = create_class(sizeof(ClassRecord), "Gui_DataBase", sizeof(DataBaseData), class_database);
    ClassRecord* c = class_gui_database;
    declare_method(c, "update", 1, gdb_update);
    declare_method(c, "draw", 1, gdb_draw);
    declare_method(c, "destroy", 1, gdb_destroy);
    declare_method(c, "GUI_multiple", 2, gdb_multiple);
}
