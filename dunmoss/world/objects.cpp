// The object system: the class table, the message numbering shared by
// messages and fields, the object table with its chain of free ids, and the
// sends.
#include "dunmoss/world/objects.h"

#include <algorithm>
#include <cstring>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"

namespace {

// One entry per id. An entry with a record is never on the free chain.
struct ObjectEntry {
    // Null for a free id, and also for one that was cleared without being recycled, which is on no
    // chain.
    ObjectRecord* record;
    int32_t next_free;  // 0 ends the chain
};

// Indexed by id. Growing moves the array, so a pointer to an entry does not survive the creation
// of an object; the records are separate blocks and stay where they are.
ObjectEntry* table = nullptr;
int32_t table_size = 0;
// 0 means no id is free and the next request must grow the table. Id 0 is never handed out, which
// is why it can serve as the end mark.
int32_t free_head = 0;
// Upper bound for sends: an object above it would be unreachable, so take_id raises it with each
// id it gives.
int32_t highest_id = 1;
// The first id that delete_objects_above_mark removes.
int32_t id_mark = 1;

ClassRecord* classes[OBJ_CLASS_MAX + 1];  // numbered from 1; slot 0 unused
int class_count = 0;

// Numbers are handed out once per process and stay in the symbols, so the
// counter and the arities recorded for its numbers survive a new set-up.
int32_t message_counter = 1;
int8_t arities[OBJ_MESSAGE_SLOTS];  // 0 for a number that only names a field

// The number of the message whose handler runs now; 0 outside any send.
int32_t current_message = 0;

// Looked up by setup_objects. While these are null, sends with them answer 0.
const Symbol* msg_create = nullptr;
const Symbol* msg_reset = nullptr;
const Symbol* msg_destroy = nullptr;
const Symbol* msg_remove = nullptr;
const Symbol* msg_class_init = nullptr;

const char* class_name_of(const ClassRecord* object_class) {
    return object_class != nullptr ? object_class->name : "nil";
}

const char* symbol_name_of(const Symbol* symbol) {
    return symbol != nullptr && symbol->name != nullptr ? symbol->name : "nil";
}

// 0 unless the symbol carries a number that indexes the tables.
int32_t message_number(const Symbol* symbol) {
    if (symbol == nullptr) return 0;
    const intptr_t number = symbol->message_number.payload;
    return number > 0 && number < OBJ_MESSAGE_SLOTS ? static_cast<int32_t>(number) : 0;
}

// Messages and fields draw from one counter with one limit.
int32_t give_message_number(Symbol* symbol) {
    // Counting starts at 1 because 0 stands for "no number", so the usable numbers are 1 to
    // OBJ_MESSAGE_SLOTS - 1.
    if (message_counter >= OBJ_MESSAGE_SLOTS) stop("Too many methods declared");
    const int32_t number = message_counter++;
    symbol->message_number = make_int_value(number);
    return number;
}

// The record of a live or reserved id that sends may reach.
ObjectRecord* live_record(int32_t id) {
    // Both upper bounds matter. With a table of 100 entries and id 99 in use, the mark becomes 100
    // and deleting above it sets highest_id to 100, one past the last entry.
    if (id <= 0 || id > highest_id || id >= table_size) return nullptr;
    return table[id].record;
}

void set_class_name(ClassRecord* object_class, const char* name) {
    // strncpy leaves a long name unterminated, hence the next line. Only the record's copy is cut;
    // register_class binds the full name.
    std::strncpy(object_class->name, name, OBJ_CLASS_NAME_MAX);
    object_class->name[OBJ_CLASS_NAME_MAX] = 0;
}

constexpr size_t FIELD_TABLE_BYTES = sizeof(int32_t) * OBJ_MESSAGE_SLOTS;

int32_t* new_field_table(const int32_t* source) {
    auto* fields = static_cast<int32_t*>(block_alloc(FIELD_TABLE_BYTES));
    if (fields == nullptr) return nullptr;
    if (source != nullptr) {
        std::memcpy(fields, source, FIELD_TABLE_BYTES);
    } else {
        // Every slot needs a negative mark, since 0 is a valid offset and would read as a declared
        // field.
        std::fill_n(fields, OBJ_MESSAGE_SLOTS, OBJ_NO_FIELD);
    }
    return fields;
}

// Appends to the class table and binds the name; frees the record and gives
// none when the table is full.
ClassRecord* register_class(ClassRecord* object_class, const char* name) {
    if (class_count >= OBJ_CLASS_MAX) {
        debug_trace("WARNING", "class table full, class %s not created", name);
        // The field table belongs to this record alone, so it goes with it.
        if (object_class->fields != nullptr) block_free(object_class->fields, FIELD_TABLE_BYTES);
        block_free(object_class, static_cast<size_t>(object_class->record_size));
        return nullptr;
    }
    classes[++class_count] = object_class;
    // Creating a second class under the same name rebinds it, and class_by_name then finds the
    // newer one.
    getsym(name)->class_binding = make_class_value(object_class);
    return object_class;
}

intptr_t call_message(int arity, ClassRecord* object_class, int32_t id, const Symbol* message,
                      intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    const int32_t saved = current_message;
    const int32_t number = message_number(message);
    // Chained sends read this to learn which message they continue. Handlers send messages of
    // their own, so the previous number is put back afterwards.
    current_message = number;
    intptr_t result = 0;
    // A send whose argument count differs from the declaration answers 0 without calling anything:
    // send1 of a message declared with arity 2 does nothing. Numbers that only name a field have
    // arity 0, so no send matches them.
    if (object_class != nullptr && number != 0 && arities[number] == arity) {
        const Handler handler = object_class->handlers[number];
        if (handler != nullptr) result = handler(id, a, b, c, d);
    }
    current_message = saved;
    return result;
}

intptr_t send_message(int arity, int32_t id, const Symbol* message, intptr_t a, intptr_t b,
                      intptr_t c, intptr_t d) {
    const ObjectRecord* record = live_record(id);
    // A reserved id passes this test with a null class, which call_message answers with 0.
    if (record == nullptr || message == nullptr) return 0;
    return call_message(arity, record->object_class, id, message, a, b, c, d);
}

intptr_t chain_message(ClassRecord* object_class, int32_t id, intptr_t a, intptr_t b) {
    if (object_class == nullptr || live_record(id) == nullptr) return 0;
    // Outside any send the number is 0, and that slot holds no handler because declare_method
    // never fills it. Arity is not compared here, so the caller must chain with the form that fits
    // the running message; a shorter one passes zeros.
    const Handler handler = object_class->handlers[current_message];
    return handler != nullptr ? handler(id, a, b, 0, 0) : 0;
}

// Chains ids first .. table_size - 1 in order; none when first is past the end.
void chain_free_ids(int32_t first) {
    // With first 5 and a table of 8 the chain becomes 5, 6, 7, end. The old chain is dropped, and
    // the ids from first upward must hold no records.
    for (int32_t id = first; id < table_size; ++id) {
        table[id].next_free = id + 1 < table_size ? id + 1 : 0;
    }
    free_head = first < table_size ? first : 0;
}

bool grow_table() {
    // Tested before adding, so the new size cannot overflow.
    if (table_size > INT32_MAX - OBJ_TABLE_GROWTH) return false;
    const int32_t old_size = table_size;
    const int32_t new_size = old_size + OBJ_TABLE_GROWTH;
    auto* grown = static_cast<ObjectEntry*>(
        block_alloc_zeroed(sizeof(ObjectEntry) * static_cast<size_t>(new_size)));
    if (grown == nullptr) return false;
    std::copy_n(table, old_size, grown);
    block_free(table, sizeof(ObjectEntry) * static_cast<size_t>(old_size));
    table = grown;
    table_size = new_size;
    // The table grows only when the free chain is empty, so starting a new chain at the first
    // added id loses nothing.
    chain_free_ids(old_size);
    highest_id = old_size;
    return true;
}

// Takes the head of the free chain for the record; 0 when no id can be had.
int32_t take_id(ObjectRecord* record) {
    if (table == nullptr) return 0;
    if (free_head == 0 && !grow_table()) return 0;
    const int32_t id = free_head;
    // The next link is saved as the new head before it is cleared in the entry.
    free_head = table[id].next_free;
    table[id].next_free = 0;
    table[id].record = record;
    highest_id = std::max(highest_id, id);
    return id;
}

int32_t take_id_with_record() {
    auto* record = static_cast<ObjectRecord*>(block_alloc(sizeof(ObjectRecord)));
    if (record == nullptr) return 0;
    // No class and no instance is the state of a reserved id, which fill_reserved_object insists
    // on. The block comes uncleared, so both must be set.
    record->object_class = nullptr;
    record->instance = nullptr;
    const int32_t id = take_id(record);
    if (id == 0) block_free(record, sizeof(ObjectRecord));
    return id;
}

// destroy, remove, then the record goes. A class without a remove handler
// would leave the entry pointing at the freed record, so the entry is
// emptied here when the handler did not do it.
void destroy_object(int32_t id) {
    ObjectRecord* record = table[id].record;
    // Destroy has to precede remove: once the entry is emptied, no send reaches the object and its
    // instance data could not be released.
    send1(id, msg_destroy);
    send1(id, msg_remove);
    // The comparison leaves the entry alone if a handler has already given the id to another
    // record. The size test matters because the id is used as an index again after the handlers
    // ran.
    if (id < table_size && table[id].record == record) table[id].record = nullptr;
    block_free(record, sizeof(ObjectRecord));
}

void send_create_and_reset(int32_t id) {
    // Create first, since reset works on the instance data it allocates. Neither answer is looked
    // at.
    send1(id, msg_create);
    send1(id, msg_reset);
}

}  // namespace

ClassRecord* create_class(int32_t record_size, const char* name, int32_t instance_size,
                          ClassRecord* parent) {
    if (name == nullptr) return nullptr;
    // A class may ask for a longer record to keep class-wide data behind the ClassRecord; a
    // smaller request is raised to the plain size.
    const int32_t size = std::max(record_size, static_cast<int32_t>(sizeof(ClassRecord)));
    auto* object_class = static_cast<ClassRecord*>(block_alloc_zeroed(static_cast<size_t>(size)));
    if (object_class == nullptr) return nullptr;
    // The parent's class-wide data comes along as far as the new record holds it.
    if (parent != nullptr) {
        // Brings the handlers too, as they stand now; methods declared on the parent later do not
        // reach this class. Bytes beyond the parent's record stay zero.
        std::memcpy(object_class, parent, static_cast<size_t>(std::min(size, parent->record_size)));
    }
    // The copy has overwritten name, sizes, parent and field table with the parent's, so these are
    // set only after it.
    set_class_name(object_class, name);
    object_class->record_size = size;
    object_class->instance_size = std::max(instance_size, 0);
    object_class->parent = parent;
    object_class->fields = nullptr;
    if (parent != nullptr && parent->fields != nullptr) {
        // A table of its own, so that fields declared on this class do not appear in the parent.
        object_class->fields = new_field_table(parent->fields);
        if (object_class->fields == nullptr) {
            block_free(object_class, static_cast<size_t>(size));
            return nullptr;
        }
    }
    return register_class(object_class, name);
}

// Makes a sibling rather than a child: parent, instance size, handlers and class-wide data are the
// source's, and only the name and the field table are its own.
ClassRecord* derive_class(ClassRecord* source, const char* name) {
    if (source == nullptr || name == nullptr) return nullptr;
    const auto size = static_cast<size_t>(source->record_size);
    auto* object_class = static_cast<ClassRecord*>(block_alloc(size));
    if (object_class == nullptr) return nullptr;
    std::memcpy(object_class, source, size);
    set_class_name(object_class, name);
    if (source->fields != nullptr) {
        object_class->fields = new_field_table(source->fields);
        if (object_class->fields == nullptr) {
            block_free(object_class, size);
            return nullptr;
        }
    }
    return register_class(object_class, name);
}

ClassRecord* class_by_name(const char* name) {
    if (name == nullptr) return nullptr;
    const TaggedValue binding = getsym(name)->class_binding;
    if (binding.tag != TAG_CLASS) return nullptr;
    return reinterpret_cast<ClassRecord*>(binding.payload);
}

void* class_data(ClassRecord* object_class) {
    // A record no longer than ClassRecord has no data behind it.
    if (object_class == nullptr || object_class->record_size <= static_cast<int32_t>(sizeof(ClassRecord))) {
        return nullptr;
    }
    return reinterpret_cast<char*>(object_class) + sizeof(ClassRecord);
}

// A null class registers just the name and its arity. The arity holds for the name across all
// classes, whatever class declared it first.
void declare_method(ClassRecord* object_class, const char* name, int arity, Handler handler) {
    if (name == nullptr) return;
    Symbol* symbol = getsym(name);
    int32_t number = message_number(symbol);
    if (number == 0) {
        number = give_message_number(symbol);
        arities[number] = static_cast<int8_t>(arity);
    } else if (arities[number] != arity) {
        stop("Inconsistent method declaration %s %s arity=%d, was %d", class_name_of(object_class),
             name, arity, arities[number]);
    }
    // Replaces a handler copied from the parent, in this class alone.
    if (object_class != nullptr) object_class->handlers[number] = handler;
}

int declare_field(ClassRecord* object_class, const char* name, int32_t offset) {
    if (name == nullptr) return 0;
    Symbol* symbol = getsym(name);
    int32_t number = message_number(symbol);
    // The name gets its number even when the class is null or the offset negative, though the
    // answer is then 0.
    if (number == 0) number = give_message_number(symbol);
    if (object_class == nullptr || offset < 0) return 0;
    if (object_class->fields == nullptr) {
        object_class->fields = new_field_table(nullptr);
        if (object_class->fields == nullptr) return 0;
    }
    // The first offset stands, an inherited one included; declaring the field again changes
    // nothing and answers 0.
    if (object_class->fields[number] >= 0) return 0;
    object_class->fields[number] = offset;
    return 1;
}

void* get_field(int32_t id, const Symbol* name) {
    const ObjectRecord* record = live_record(id);
    if (record == nullptr || record->object_class == nullptr || record->instance == nullptr) {
        return nullptr;
    }
    const ClassRecord* object_class = record->object_class;
    const int32_t number = message_number(name);
    if (object_class->fields == nullptr || number == 0) return nullptr;
    const int32_t offset = object_class->fields[number];
    // Checks where the field starts, not how wide it is: with an instance size of 40, offset 40 is
    // refused and 39 passes.
    if (offset < 0 || offset >= object_class->instance_size) return nullptr;
    return static_cast<char*>(record->instance) + offset;
}

int responds_to(int32_t id, const Symbol* message) {
    const ObjectRecord* record = live_record(id);
    const int32_t number = message_number(message);
    if (record == nullptr || record->object_class == nullptr || number == 0) return 0;
    // Tells only that a handler is there. A send with the wrong number of arguments still answers
    // 0.
    return record->object_class->handlers[number] != nullptr ? 1 : 0;
}

void run_class_init() {
    const int32_t number = message_number(msg_class_init);
    if (number == 0 || arities[number] != 0) return;
    // Handlers are copied on creation, so an inherited one runs once for each class holding it.
    // The count is read afresh every round, which also covers classes that a handler creates.
    for (int n = 1; n <= class_count; ++n) {
        const Handler handler = classes[n]->handlers[number];
        // Called directly with id 0, as there is no object, and without setting the current
        // message.
        if (handler != nullptr) handler(0, 0, 0, 0, 0);
    }
}

void setup_objects() {
    block_alloc_setup();
    const auto first_bytes = sizeof(ObjectEntry) * OBJ_TABLE_FIRST;
    // A table still at its first size is reused; a grown one is replaced, which brings the size
    // back to OBJ_TABLE_FIRST.
    if (table != nullptr && table_size != OBJ_TABLE_FIRST) {
        block_free(table, sizeof(ObjectEntry) * static_cast<size_t>(table_size));
        table = nullptr;
    }
    // A kept table is emptied too: an id left holding a record must not also
    // sit on the free chain.
    if (table == nullptr) {
        table = static_cast<ObjectEntry*>(block_alloc_zeroed(first_bytes));
    } else {
        std::memset(table, 0, first_bytes);
    }
    // With no table the size is 0, the free chain comes out empty, and requests for an id answer
    // 0.
    table_size = table != nullptr ? OBJ_TABLE_FIRST : 0;
    chain_free_ids(1);
    highest_id = 1;
    id_mark = 1;

    std::fill_n(classes, OBJ_CLASS_MAX + 1, nullptr);
    class_count = 0;
    current_message = 0;

    msg_create = getsym("create");
    msg_reset = getsym("reset");
    msg_destroy = getsym("destroy");
    msg_remove = getsym("remove");
    msg_class_init = getsym("class_init");
}

int32_t new_object(ClassRecord* object_class) {
    const int32_t id = take_id_with_record();
    if (id == 0) return 0;
    // The class must be in place before the sends, which find their handlers through it.
    table[id].record->object_class = object_class;
    send_create_and_reset(id);
    return id;
}

void delete_object(int32_t id) {
    if (id <= 0 || id >= table_size || table[id].record == nullptr) return;
    destroy_object(id);
}

void set_object_class(int32_t id, ClassRecord* object_class) {
    if (id <= 0 || id >= table_size || table[id].record == nullptr) return;
    // Later sends use the new class at once, but the instance block stays as it is. Base's destroy
    // frees by the class's instance size, so old and new class must agree on it.
    table[id].record->object_class = object_class;
}

// The id is held by a record without class or instance, so nobody else gets it, and sends to it
// answer 0 until fill_reserved_object supplies the class.
int32_t reserve_object_id() { return take_id_with_record(); }

void fill_reserved_object(int32_t id, ClassRecord* object_class, const Symbol* symbolic_name) {
    if (id <= 0 || id >= table_size || table[id].record == nullptr) {
        stop("reserved object id invalid %s %d- can't replace", class_name_of(object_class), id);
    }
    ObjectRecord* record = table[id].record;
    // Guards against filling an id twice. The symbolic name is used only in this message.
    if (record->object_class != nullptr || record->instance != nullptr) {
        stop("reserved object id already in use new %s exist %s %d - can't replace [Symbolic Name: %s]",
             class_name_of(object_class), class_name_of(record->object_class), id,
             symbol_name_of(symbolic_name));
    }
    record->object_class = object_class;
    send_create_and_reset(id);
}

// With 40 as the highest id the mark is 41. A recycled id below it, say 12, that is taken again
// later still lies under the mark and outlives the deletion.
void mark_object_ids() { id_mark = highest_id + 1; }

void delete_objects_above_mark() {
    const int32_t mark = std::max(id_mark, 1);
    // The size is read again each time: a destroy handler may grow the table.
    for (int32_t id = mark; id < table_size; ++id) {
        if (table[id].record != nullptr) destroy_object(id);
    }
    // Rebuilt from the mark upward, so the next object takes the mark itself. Free ids below it
    // are no longer on the chain.
    chain_free_ids(mark);
    highest_id = mark;
}

int32_t object_table_size() { return table_size; }

int32_t highest_object_id() { return highest_id; }

int32_t live_object_count() {
    int32_t count = 0;
    // Reserved ids count as well, since they hold a record.
    for (int32_t id = 1; id < table_size; ++id) count += table[id].record != nullptr ? 1 : 0;
    return count;
}

ObjectRecord* object_record(int32_t id) { return live_record(id); }

void* object_data(int32_t id) {
    const ObjectRecord* record = live_record(id);
    return record != nullptr ? record->instance : nullptr;
}

int clear_object_entry(int32_t id) {
    if (id <= 0 || id >= table_size || table[id].record == nullptr) return 0;
    // Neither frees the record nor chains the id; destroy_object keeps its own pointer to the
    // record and frees it after the remove handler.
    table[id].record = nullptr;
    return 1;
}

int recycle_object_id(int32_t id) {
    // Succeeds only for an entry that held a record, so recycling twice cannot put the id on the
    // chain a second time and tie it into a loop.
    if (clear_object_entry(id) == 0) return 0;
    table[id].next_free = free_head;
    // Goes to the head, so the id freed last is the next one handed out.
    free_head = id;
    return 1;
}

// The digit counts the id as the first argument and must equal the declared arity.
intptr_t send1(int32_t id, const Symbol* message) { return send_message(1, id, message, 0, 0, 0, 0); }

intptr_t send2(int32_t id, const Symbol* message, intptr_t a) {
    return send_message(2, id, message, a, 0, 0, 0);
}

intptr_t send3(int32_t id, const Symbol* message, intptr_t a, intptr_t b) {
    return send_message(3, id, message, a, b, 0, 0);
}

intptr_t send4(int32_t id, const Symbol* message, intptr_t a, intptr_t b, intptr_t c) {
    return send_message(4, id, message, a, b, c, 0);
}

intptr_t send5(int32_t id, const Symbol* message, intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
    return send_message(5, id, message, a, b, c, d);
}

// Runs the handler of the given class instead of the object's own, which lets an overriding
// handler call an ancestor's version.
intptr_t class_send1(ClassRecord* object_class, int32_t id, const Symbol* message) {
    if (object_class == nullptr || message == nullptr || live_record(id) == nullptr) return 0;
    return call_message(1, object_class, id, message, 0, 0, 0, 0);
}

intptr_t class_send2(ClassRecord* object_class, int32_t id, const Symbol* message, intptr_t a) {
    if (object_class == nullptr || message == nullptr || live_record(id) == nullptr) return 0;
    return call_message(2, object_class, id, message, a, 0, 0, 0);
}

// Takes no message: it continues the one whose handler is running, in the given class.
intptr_t class_chain_send1(ClassRecord* object_class, int32_t id) {
    return chain_message(object_class, id, 0, 0);
}

intptr_t class_chain_send2(ClassRecord* object_class, int32_t id, intptr_t a) {
    return chain_message(object_class, id, a, 0);
}

intptr_t class_chain_send3(ClassRecord* object_class, int32_t id, intptr_t a, intptr_t b) {
    return chain_message(object_class, id, a, b);
}
