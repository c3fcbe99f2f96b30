// The symbol table: interned, case-insensitive names carrying tagged values.
#pragma once

#include <cstdint>

enum : int32_t {
    TAG_INT = 1,
    TAG_SELF = 4,  // a symbol that stands for itself (t and ")")
    TAG_SYMBOL = 8,
    TAG_OBJECT = 128,
    TAG_GROUP = 2048,  // a unit group's record (the game's groups)
    TAG_CLASS = 4096,
};

// Payloads are pointer-sized: symbol and class payloads are addresses.
struct TaggedValue {
    int32_t tag;
    intptr_t payload;
};

struct Symbol {
    TaggedValue value;
    TaggedValue class_binding;
    TaggedValue spare;
    TaggedValue message_number;  // TAG_INT; 0 = no message number
    char* name;
};

inline constexpr int SYMBOL_NAME_MAX = 32;
inline constexpr int SYMBOL_BUCKETS = 503;  // at set-up; the table grows with its names

extern Symbol* sym_nil;  // the symbol nil, set by setup_symbols
extern Symbol* sym_t;    // the symbol t, set by setup_symbol_t

// Empties the table and draws a new key for its hash.
void setup_symbols();
void setup_symbol_t();
Symbol* getsym(const char* name);
void map_symbols(void (*fn)(Symbol* symbol, void* data), void* data);
void freesym();
// The bucket a name hashes to in the table as it stands, and the number of
// buckets; map_symbols visits buckets in order, each chain newest first. The
// hash is keyed at set-up, so the layout and the visiting order change from
// one set-up to the next.
int symbol_bucket(const char* name);
int symbol_bucket_count();

TaggedValue make_int_value(int32_t value);
TaggedValue make_object_value(int32_t object_id);
TaggedValue make_class_value(void* class_record);
TaggedValue make_symbol_value(Symbol* symbol);
intptr_t value_payload(TaggedValue value);
