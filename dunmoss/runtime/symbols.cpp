// The symbol table: buckets of singly linked entries, each entry holding
// its symbol record inline. Entries and names come from the block allocator.
// The table starts with 503 buckets and doubles (plus one) whenever its
// entries outnumber its buckets twice. Names come from data files, which may
// be built to share a bucket: the hash is keyed with a key drawn afresh at
// every set-up, so no file can know where its names land, and chains stay
// short however many names it holds. Nothing may depend on the order the
// table visits its symbols in.
#include "dunmoss/runtime/symbols.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"

Symbol* sym_nil = nullptr;
Symbol* sym_t = nullptr;

namespace {

struct SymbolEntry {
    SymbolEntry* next;
    char* name;       // block of strlen + 1 bytes; the symbol's name points here
    Symbol symbol;    // inline, so a symbol's address never changes
    uint64_t serial;  // creation order: chains stay newest first when the table grows
};

// SYMBOL_BUCKETS of them from the first use. Never destroyed: exit handlers
// may still look names up after static destructors have run, and the chains
// must stay reachable (their entries live in allocator chunks) until the end.
std::vector<SymbolEntry*>& buckets = *new std::vector<SymbolEntry*>;
size_t entry_count = 0;
uint64_t next_serial = 0;

constexpr size_t ENTRIES_PER_BUCKET = 2;  // the load that makes the table grow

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

// The hash key: drawn at set-up (or at the first use before it).
struct HashKey {
    uint64_t k0 = 0;
    uint64_t k1 = 0;
    bool drawn = false;
};
HashKey hash_key;

// From the system's random source; where there is none, from the clock and
// addresses, which still differ from run to run.
void draw_hash_key() {
    uint64_t words[2] = {0, 0};
    try {
        std::random_device source;
        for (uint64_t& w : words) w = (uint64_t{source()} << 32) ^ source();
    } catch (...) {
        words[0] = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        words[1] = reinterpret_cast<uintptr_t>(&words) ^ (reinterpret_cast<uintptr_t>(&hash_key) << 17);
    }
    hash_key = {words[0], words[1], true};
}

uint64_t rotl(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

// SipHash-2-4 over the lower-cased bytes of a name, fed a byte at a time.
class NameHasher {
public:
    NameHasher(uint64_t k0, uint64_t k1)
        : v0_(k0 ^ 0x736f6d6570736575u),
          v1_(k1 ^ 0x646f72616e646f6du),
          v2_(k0 ^ 0x6c7967656e657261u),
          v3_(k1 ^ 0x7465646279746573u) {}

    void add(unsigned char byte) {
        word_ |= uint64_t{byte} << (8 * (length_ % 8));
        if (++length_ % 8 == 0) {
            compress(word_);
            word_ = 0;
        }
    }

    uint64_t finish() {
        compress(word_ | (uint64_t{length_} << 56));
        v2_ ^= 0xff;
        for (int i = 0; i < 4; ++i) round();
        return v0_ ^ v1_ ^ v2_ ^ v3_;
    }

private:
    void round() {
        v0_ += v1_;
        v1_ = rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = rotl(v0_, 32);
        v2_ += v3_;
        v3_ = rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = rotl(v2_, 32);
    }

    void compress(uint64_t m) {
        v3_ ^= m;
        round();
        round();
        v0_ ^= m;
    }

    uint64_t v0_, v1_, v2_, v3_;
    uint64_t word_ = 0;
    uint64_t length_ = 0;  // only its low byte counts, as the hash defines
};

uint64_t name_hash(const char* name) {
    if (!hash_key.drawn) draw_hash_key();
    NameHasher hasher(hash_key.k0, hash_key.k1);
    for (const char* p = name; *p != 0; ++p) hasher.add(lower(static_cast<unsigned char>(*p)));
    return hasher.finish();
}

void ensure_table() {
    if (buckets.empty()) buckets.assign(SYMBOL_BUCKETS, nullptr);
}

size_t bucket_of(const char* name) {
    ensure_table();
    return name_hash(name) % buckets.size();
}

void push_front(SymbolEntry* entry) {
    SymbolEntry*& head = buckets[bucket_of(entry->name)];
    entry->next = head;
    head = entry;
}

// Rebuilds the chains over twice as many buckets, oldest entry first, so
// every chain is newest first again.
void grow() {
    std::vector<SymbolEntry*> entries;
    entries.reserve(entry_count);
    for (SymbolEntry* head : buckets)
        for (SymbolEntry* entry = head; entry != nullptr; entry = entry->next) entries.push_back(entry);
    std::sort(entries.begin(), entries.end(),
              [](const SymbolEntry* a, const SymbolEntry* b) { return a->serial < b->serial; });
    buckets.assign(2 * buckets.size() + 1, nullptr);
    for (SymbolEntry* entry : entries) push_front(entry);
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
    entry->serial = next_serial++;

    ensure_table();
    if (entry_count >= ENTRIES_PER_BUCKET * buckets.size()) grow();
    push_front(entry);
    ++entry_count;
    return entry;
}

}  // namespace

int symbol_bucket(const char* name) { return static_cast<int>(bucket_of(name)); }

int symbol_bucket_count() {
    ensure_table();
    return static_cast<int>(buckets.size());
}

void setup_symbols() {
    draw_hash_key();
    buckets.assign(SYMBOL_BUCKETS, nullptr);
    entry_count = 0;
    next_serial = 0;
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
    for (SymbolEntry* entry = buckets[bucket_of(name)]; entry != nullptr; entry = entry->next) {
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
    // The function may intern names, and so grow the table: walk a copy of
    // the chains as they stand.
    std::vector<SymbolEntry*> entries;
    entries.reserve(entry_count);
    for (SymbolEntry* head : buckets)
        for (SymbolEntry* entry = head; entry != nullptr; entry = entry->next) entries.push_back(entry);
    for (SymbolEntry* entry : entries) fn(&entry->symbol, data);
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
    entry_count = 0;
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
