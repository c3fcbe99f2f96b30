// DataBase: members, the active subset, and activation changes deferred
// while the container walks its active list.
#include "dunmoss/gui/database.h"

#include "dunmoss/gui/gui.h"
#include "dunmoss/runtime/symbols.h"

// Keeps object ids in lists and controls when changes to the active one take effect. While the
// lock is held, activate and deactivate queue their change, and the unlock that brings the depth
// to zero replays the queue in order. Detaching unlinks a member at once but leaves its deletion
// to the next update. The pending list differs from the others in holding pointers to heap
// records, which must be deleted as they are taken out.
ClassRecord* class_database = nullptr;

intptr_t gui_save_state_nil(int32_t id, intptr_t file, intptr_t a, intptr_t b, intptr_t c);

namespace {

// Allocated by queue_change and owned by the pending list, which stores its address as a list
// item. It is deleted when unlock replays it or when the container is destroyed.
struct PendingChange {
    int32_t id;
    int32_t operation;  // 1 activate, 2 deactivate
};

constexpr int32_t OP_ACTIVATE = 1;
constexpr int32_t OP_DEACTIVATE = 2;

intptr_t db_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_base, id);
    DataBaseData* data = database_data(id);
    if (data == nullptr) return 0;
    data->active = list_new();
    data->pending = list_new();
    data->members = list_new();
    data->detached = list_new();
    data->lock = 0;
    return 1;
}

intptr_t db_dbattach(int32_t id, intptr_t member, intptr_t, intptr_t, intptr_t) {
    DataBaseData* data = database_data(id);
    if (data == nullptr) return 0;
    list_append(member, data->members);
    return 1;
}

intptr_t db_dbdetach(int32_t id, intptr_t member, intptr_t, intptr_t, intptr_t) {
    DataBaseData* data = database_data(id);
    if (data == nullptr) return 0;
    list_remove(member, data->members);
    list_remove(member, data->active);
    // Detaching ends in deletion: the object lives on until update takes its id from this list, so
    // code still using it in the meantime finds it there.
    list_append(member, data->detached);
    return 1;
}

void queue_change(DataBaseData* data, intptr_t member, int32_t operation) {
    auto* change = new PendingChange{static_cast<int32_t>(member), operation};
    list_append(reinterpret_cast<ListItem>(change), data->pending);
}

intptr_t db_activate(int32_t id, intptr_t member, intptr_t, intptr_t, intptr_t) {
    DataBaseData* data = database_data(id);
    if (data == nullptr) return 0;
    // Someone is walking the active list, so the change waits for the last unlock.
    if (data->lock > 0) {
        queue_change(data, member, OP_ACTIVATE);
    } else {
        // Removing first moves an already active member to the end instead of listing it twice:
        // with A, B active, activating A gives B, A.
        list_remove(member, data->active);
        list_append(member, data->active);
    }
    return 1;
}

intptr_t db_deactivate(int32_t id, intptr_t member, intptr_t, intptr_t, intptr_t) {
    DataBaseData* data = database_data(id);
    if (data == nullptr) return 0;
    if (data->lock > 0) {
        queue_change(data, member, OP_DEACTIVATE);
    } else {
        list_remove(member, data->active);
    }
    return 1;
}

intptr_t db_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DataBaseData* data = database_data(id);
    if (data == nullptr) return 0;
    // The id is taken off before its object is deleted, and the count is read again on each turn,
    // so objects detached during a deletion go in the same update.
    while (list_count(data->detached) > 0) {
        delete_object(static_cast<int32_t>(list_pop_first(data->detached)));
    }
    return id;
}

void free_pending(List* pending) {
    if (pending == nullptr) return;
    while (list_count(pending) > 0) delete reinterpret_cast<PendingChange*>(list_pop_first(pending));
}

intptr_t db_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DataBaseData* data = database_data(id);
    if (data == nullptr) return 0;
    // Has to come before the lists are freed, since the queued records can be reached just through
    // the pending list. The other lists hold plain ids, and their objects are not deleted here.
    free_pending(data->pending);
    for (List** list : {&data->members, &data->active, &data->pending, &data->detached}) {
        list_free(*list);
        *list = nullptr;
    }
    class_chain_send1(class_base, id);
    return id;
}

intptr_t db_lock(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DataBaseData* data = database_data(id);
    if (data == nullptr) return 0;
    // Locks nest; the return value is the new depth.
    return ++data->lock;
}

intptr_t db_unlock(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DataBaseData* data = database_data(id);
    if (data == nullptr) return 0;
    // An inner unlock changes just the depth: going from 2 to 1 leaves the queue waiting for the
    // outer one.
    if (--data->lock > 0) return id;
    // An unlock without a matching lock would leave -1, and the next lock would then give 0 and
    // defer nothing.
    data->lock = 0;
    // Replayed oldest first, so the later request wins: activate then deactivate of one member
    // leaves it inactive.
    while (list_count(data->pending) > 0) {
        auto* change = reinterpret_cast<PendingChange*>(list_pop_first(data->pending));
        if (change->operation == OP_ACTIVATE) {
            list_append(change->id, data->active);
        } else {
            list_remove(change->id, data->active);
        }
        delete change;
    }
    return id;
}

}  // namespace

DataBaseData* database_data(int32_t id) { return instance_as<DataBaseData>(id); }

// class_base must exist before this runs. The declared counts include the object id, so dbattach
// with its one member is 2.
void setup_database_class() {
    class_database = create_class(sizeof(ClassRecord), "DataBase", sizeof(DataBaseData), class_base);
    ClassRecord* c = class_database;
    declare_method(c, "save_state", 2, gui_save_state_nil);
    declare_method(c, "create", 1, db_create);
    declare_method(c, "dbattach", 2, db_dbattach);
    declare_method(c, "dbdetach", 2, db_dbdetach);
    declare_method(c, "activate", 2, db_activate);
    declare_method(c, "deactivate", 2, db_deactivate);
    declare_method(c, "update", 1, db_update);
    declare_method(c, "destroy", 1, db_destroy);
    declare_method(c, "lock", 1, db_lock);
    declare_method(c, "unlock", 1, db_unlock);
}
