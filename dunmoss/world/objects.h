// The object system: classes with handler tables indexed by message number,
// objects addressed by 32-bit ids, and message sends.
#pragma once

#include <cstdint>

struct Symbol;

// Every handler takes the receiving id and four pointer-sized arguments; a
// handler of a smaller arity ignores the arguments it does not take, which
// senders pass as 0.
using Handler = intptr_t (*)(int32_t id, intptr_t a, intptr_t b, intptr_t c, intptr_t d);

inline constexpr int OBJ_MESSAGE_SLOTS = 600;     // message numbers 1 to 599; 0 names none
inline constexpr int OBJ_CLASS_NAME_MAX = 16;     // longer class names are cut
inline constexpr int OBJ_CLASS_MAX = 1023;        // classes numbered 1 to 1023
inline constexpr int32_t OBJ_TABLE_FIRST = 100;   // ids 0 to 99 after set-up
inline constexpr int32_t OBJ_TABLE_GROWTH = 128;  // entries added when no id is free
inline constexpr int32_t OBJ_NO_FIELD = -1;

struct ClassRecord {
    char name[OBJ_CLASS_NAME_MAX + 1];  // always terminated
    int32_t record_size;                // bytes of the whole record, class-wide data included
    int32_t instance_size;              // bytes of each object's instance data
    ClassRecord* parent;                // none for a root class
    Handler handlers[OBJ_MESSAGE_SLOTS];
    int32_t* fields;  // none, or OBJ_MESSAGE_SLOTS byte offsets, OBJ_NO_FIELD when undeclared
};

struct ObjectRecord {
    ClassRecord* object_class;  // none while an id is only reserved
    void* instance;             // made by the class's create handler
};

// Classes. Names are interned; the class is bound to its name's symbol.
// record_size may exceed sizeof(ClassRecord): the rest is class-wide data.
ClassRecord* create_class(int32_t record_size, const char* name, int32_t instance_size,
                          ClassRecord* parent);
ClassRecord* derive_class(ClassRecord* source, const char* name);
ClassRecord* class_by_name(const char* name);
// The class-wide data behind the standard fields, none when the class has none.
void* class_data(ClassRecord* object_class);
void declare_method(ClassRecord* object_class, const char* name, int arity, Handler handler);
int declare_field(ClassRecord* object_class, const char* name, int32_t offset);
void* get_field(int32_t id, const Symbol* name);
int responds_to(int32_t id, const Symbol* message);
void run_class_init();

// Objects.
void setup_objects();
int32_t new_object(ClassRecord* object_class);
void delete_object(int32_t id);
void set_object_class(int32_t id, ClassRecord* object_class);
int32_t reserve_object_id();
void fill_reserved_object(int32_t id, ClassRecord* object_class, const Symbol* symbolic_name);
void mark_object_ids();
void delete_objects_above_mark();

// The object table as the world classes and loaders see it.
int32_t object_table_size();
int32_t highest_object_id();
// Ids that hold an object now.
int32_t live_object_count();
ObjectRecord* object_record(int32_t id);  // none outside the table or for a free id
void* object_data(int32_t id);            // the instance data, or none
// Remove handlers: both empty the id's entry (the record is freed by the
// deleter); the recycling one also puts the id at the head of the free
// chain. 1 when the entry held a record, else 0 and nothing changes.
int clear_object_entry(int32_t id);
int recycle_object_id(int32_t id);

// Sends: the result is the handler's, or 0 when nothing was called.
intptr_t send1(int32_t id, const Symbol* message);
intptr_t send2(int32_t id, const Symbol* message, intptr_t a);
intptr_t send3(int32_t id, const Symbol* message, intptr_t a, intptr_t b);
intptr_t send4(int32_t id, const Symbol* message, intptr_t a, intptr_t b, intptr_t c);
intptr_t send5(int32_t id, const Symbol* message, intptr_t a, intptr_t b, intptr_t c, intptr_t d);
intptr_t class_send1(ClassRecord* object_class, int32_t id, const Symbol* message);
intptr_t class_send2(ClassRecord* object_class, int32_t id, const Symbol* message, intptr_t a);
// The given class's handler for the message being handled now.
intptr_t class_chain_send1(ClassRecord* object_class, int32_t id);
intptr_t class_chain_send2(ClassRecord* object_class, int32_t id, intptr_t a);
intptr_t class_chain_send3(ClassRecord* object_class, int32_t id, intptr_t a, intptr_t b);
