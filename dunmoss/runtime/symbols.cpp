// The symbol table: 503 buckets of singly linked entries, each entry holding
// its symbol record inline. Entries and names come from the block allocator.
#include "dunmoss/runtime/symbols.h"

#include <cstring>
#include <initializer_list>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"

Symbol* sym_nil = nullptr;
Symbol* sym_t = nullptr;

namespace {

struct SymbolEntry {
    SymbolEntry* next;
    char* name;     // block of strlen + 1 bytes; the symbol's name points here
    Symbol symbol;  // inline, so a symbol's address never changes
};

SymbolEntry* buckets[SYMBOL_BUCKETS];

// ASCII only: the result must not depend on the process locale, and bytes
// above 127 keep their value.
unsigned char lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Whole names, without regard to case. Names of up to 32 characters compare
// as they always have; longer ones are still found again by the same name.
bool same_name(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const unsigned char ca = lower(static_cast<unsigned char>(*a));
        const unsigned char cb = lower(static_cast<unsigned char>(*b));
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

TaggedValue nil_value() { return make_symbol_value(sym_nil); }

// Allocates an entry with its name copy and pushes it on the front of its
// bucket's chain. None when the entry itself cannot be allocated (the caller
// names the failure); a failed name copy is fatal here.
SymbolEntry* new_entry(const char* name) {
    auto* entry = static_cast<SymbolEntry*>(block_alloc(sizeof(SymbolEntry)));
    if (entry == nullptr) return nullptr;
    const size_t size = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(block_alloc(size));
    if (copy == nullptr) stop("Failed to block_alloc string size %s\n", name);
    std::memcpy(copy, name, size);
    entry->name = copy;
    entry->symbol.name = copy;

    const int bucket = symbol_bucket(name);
    entry->next = buckets[bucket];
    buckets[bucket] = entry;
    return entry;
}

}  // namespace

int symbol_bucket(const char* name) {
    // Unsigned bytes: a name with characters above 127 still lands in a
    // bucket between 0 and 502. The sum may wrap; the remainder stays valid.
    uint32_t sum = 0;
    for (const char* p = name; *p != 0; ++p) sum += lower(static_cast<unsigned char>(*p));
    return static_cast<int>(sum % SYMBOL_BUCKETS);
}

void setup_symbols() {
    for (SymbolEntry*& head : buckets) head = nullptr;
    SymbolEntry* entry = new_entry("nil");
    if (entry == nullptr) stop("Failed to alloc nil symbol");
    sym_nil = &entry->symbol;
    sym_nil->value = nil_value();
    sym_nil->class_binding = nil_value();
    sym_nil->spare = nil_value();
    sym_nil->message_number = make_int_value(0);
}

void setup_symbol_t() {
    for (const char* name : {"t", ")"}) {
        Symbol* symbol = getsym(name);
        symbol->value = TaggedValue{TAG_SELF, reinterpret_cast<intptr_t>(symbol)};
    }
    sym_t = getsym("t");
}

Symbol* getsym(const char* name) {
    for (SymbolEntry* entry = buckets[symbol_bucket(name)]; entry != nullptr; entry = entry->next) {
        if (same_name(entry->name, name)) return &entry->symbol;
    }
    SymbolEntry* entry = new_entry(name);
    if (entry == nullptr) stop("Failed to block_alloc hash entry\n");
    Symbol& symbol = entry->symbol;
    symbol.value = nil_value();
    symbol.class_binding = nil_value();
    symbol.spare = nil_value();
    symbol.message_number = make_int_value(0);
    return &symbol;
}

void map_symbols(void (*fn)(Symbol* symbol, void* data), void* data) {
    for (SymbolEntry* head : buckets) {
        for (SymbolEntry* entry = head; entry != nullptr; entry = entry->next) fn(&entry->symbol, data);
    }
}

void freesym() {
    for (SymbolEntry*& head : buckets) {
        while (head != nullptr) {
            SymbolEntry* entry = head;
            head = entry->next;
            block_free(entry->name, std::strlen(entry->name) + 1);
            block_free(entry, sizeof(SymbolEntry));
        }
    }
    sym_nil = nullptr;
    sym_t = nullptr;
}

TaggedValue make_int_value(int32_t value) { return TaggedValue{TAG_INT, value}; }

TaggedValue make_object_value(int32_t object_id) { return TaggedValue{TAG_OBJECT, object_id}; }

TaggedValue make_class_value(void* class_record) {
    return TaggedValue{TAG_CLASS, reinterpret_cast<intptr_t>(class_record)};
}

TaggedValue make_symbol_value(Symbol* symbol) {
    return TaggedValue{TAG_SYMBOL, reinterpret_cast<intptr_t>(symbol)};
}

intptr_t value_payload(TaggedValue value) { return value.payload; }
