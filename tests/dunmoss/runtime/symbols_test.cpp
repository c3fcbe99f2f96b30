/*
 * Checks a symbol table that interns names in hash buckets, ignores ASCII case and grows as names
 * are added. The fixture sets up the allocator and then the table for each test, and frees the
 * table afterwards. Tests get symbols with getsym, compare them by pointer, and list the whole
 * table through map_symbols. Set-up itself makes nil, so counts of the table include one symbol
 * the test did not ask for. Tests that need a fresh table call freesym and setup_symbols again.
 */
#include "dunmoss/runtime/symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "tests/support/colliding_names.h"

namespace {

class Symbols : public ::testing::Test {
protected:
    void SetUp() override {
        // The table allocates its nil symbol during set-up, so the allocator has to be ready
        // first.
        block_alloc_setup();
        setup_symbols();
    }
    void TearDown() override { freesym(); }
};

std::vector<Symbol*> all_symbols() {
    std::vector<Symbol*> seen;
    // The callback captures nothing; the vector reaches it through the data pointer, which
    // map_symbols passes along with each symbol.
    map_symbols([](Symbol* s, void* data) { static_cast<std::vector<Symbol*>*>(data)->push_back(s); },
                &seen);
    return seen;
}

// Exactly 32 characters, 26 letters and 6 digits. With name40 it lets cases differ only after the
// 32nd character, where a comparison that stopped early would wrongly report a match.
const std::string name32 = "abcdefghijklmnopqrstuvwxyz012345";
const std::string name40 = name32 + "ABCDEFGH";

struct SameCase {
    std::string first;
    std::string second;
    bool same;
};

TEST_F(Symbols, NamesAreInternedWithoutRegardToCase) {
    const SameCase cases[] = {
        {"Mission", "MISSION", true},
        {"A_mobile", "a_MOBILE", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        {"", "", true},
        {name32, name32, true},
        {name32, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", true},
        {name32, name32 + "x", false},
        {name40, name40, true},
        {name40, name32 + "abcdefgh", true},
        {name40, name32 + "ABCDEFGX", false},
        {"\xe9t\xe9", "\xe9T\xe9", true},
        {"\xe9t\xe9", "\xc9t\xc9", false},  // only ASCII letters fold
    };
    for (const SameCase& c : cases) {
        SCOPED_TRACE(c.first + " / " + c.second);
        // The table is shared by the cases, so a name may already be there from an earlier one;
        // the pointers must agree either way.
        Symbol* a = getsym(c.first.c_str());
        Symbol* b = getsym(c.second.c_str());
        EXPECT_EQ(a == b, c.same);
        // The symbol keeps the spelling that created it: after "MISSION" has found it, its name
        // still reads "Mission".
        EXPECT_EQ(getsym(c.first.c_str()), a);
        EXPECT_STREQ(a->name, c.first.c_str());
    }
}

TEST_F(Symbols, LongNamesDoNotGrowTheTable) {
    const std::string long_name(100, 'q');
    Symbol* first = getsym(long_name.c_str());
    // Counted once the name is in the table, so the ten lookups that follow must add nothing.
    const size_t count = all_symbols().size();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(getsym(long_name.c_str()), first);
    EXPECT_EQ(all_symbols().size(), count);
}

// Every permutation of "abcdefgh" (40320 names).
std::vector<std::string> anagrams() {
    // The letters start in ascending order, so next_permutation passes through all 8! = 40320
    // orders before it returns false. The loop stores the word before stepping, which keeps the
    // first order too.
    std::string word = "abcdefgh";
    std::vector<std::string> out;
    do out.push_back(word);
    while (std::next_permutation(word.begin(), word.end()));
    return out;
}

size_t longest_chain() {
    // Chain lengths are rebuilt from outside by hashing each listed name again. The bucket count
    // is read here, at call time, because the table may have grown since the names were added.
    std::vector<size_t> chain(static_cast<size_t>(symbol_bucket_count()), 0);
    size_t longest = 0;
    for (Symbol* s : all_symbols()) longest = std::max(longest, ++chain[static_cast<size_t>(symbol_bucket(s->name))]);
    return longest;
}

TEST_F(Symbols, BucketsIgnoreCaseAndTakeAnyBytes) {
    EXPECT_EQ(symbol_bucket_count(), SYMBOL_BUCKETS);
    EXPECT_EQ(symbol_bucket("Mission"), symbol_bucket("mISSION"));
    // Bytes above 127 are negative where char is signed, so a hash that used them directly as
    // numbers could give a bucket below zero.
    for (const char* name : {"", "a", "nil", "\x80", "\xff\xff\xff", "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9"}) {
        SCOPED_TRACE(name);
        const int bucket = symbol_bucket(name);
        EXPECT_GE(bucket, 0);
        EXPECT_LT(bucket, symbol_bucket_count());
        // High bytes must land in a real bucket: found again, and listed.
        Symbol* s = getsym(name);
        EXPECT_EQ(getsym(name), s);
        const std::vector<Symbol*> seen = all_symbols();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), s), 1);
    }
}

// Names that share their letters (a map of many permutations of one word)
// spread over the buckets, and the table grows with its names, so no chain
// gets long and every name is still found.
TEST_F(Symbols, AnagramsSpreadAndTheTableGrows) {
    const std::vector<std::string> names = anagrams();
    std::vector<Symbol*> made;
    for (const std::string& name : names) made.push_back(getsym(name.c_str()));
    // For 40320 names this asks for more than 20160 buckets, which keeps the average chain under
    // two names.
    EXPECT_GT(symbol_bucket_count(), static_cast<int>(names.size()) / 2);
    EXPECT_LE(longest_chain(), 16u);
    // A step of 97 samples 416 names. Looking them up in capitals also shows that folding still
    // finds the right symbol after growth.
    for (size_t i = 0; i < names.size(); i += 97) {
        std::string upper = names[i];
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        EXPECT_EQ(getsym(upper.c_str()), made[i]) << names[i];
    }
    EXPECT_EQ(all_symbols().size(), names.size() + 1);  // nil too
}

// Names made offline to share one hash under an unkeyed FNV-1a (4096 of
// them, 72 letters each) spread like any others: a map of such names would
// otherwise put them all on one chain and make loading it quadratic.
TEST_F(Symbols, NamesBuiltToCollideSpread) {
    const std::vector<std::string> names = colliding_names::make(12);
    ASSERT_EQ(names.size(), 4096u);
    // Confirms the premise first: short chains would prove nothing if the names did not share this
    // hash.
    for (const std::string& name : names)
        ASSERT_EQ(colliding_names::fnv1a(0, name), colliding_names::fnv1a(0, names[0])) << name;
    std::vector<Symbol*> made;
    for (const std::string& name : names) made.push_back(getsym(name.c_str()));
    EXPECT_LE(longest_chain(), 16u);
    for (size_t i = 0; i < names.size(); i += 61) {
        std::string upper = names[i];
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        EXPECT_EQ(getsym(upper.c_str()), made[i]) << names[i];
    }
    EXPECT_EQ(all_symbols().size(), names.size() + 1);
}

// Each set-up draws a new key: the same names land in other buckets.
TEST_F(Symbols, EachSetUpPlacesNamesAnew) {
    std::vector<std::string> names;
    for (int i = 0; i < 32; ++i) names.push_back("name" + std::to_string(i));
    const auto layout = [&] {
        std::vector<int> buckets;
        for (const std::string& name : names) buckets.push_back(symbol_bucket(name.c_str()));
        return buckets;
    };
    const std::vector<int> first = layout();
    // Within one set-up the placement is stable, so a difference after the next set-up comes from
    // that set-up.
    EXPECT_EQ(layout(), first);
    freesym();
    setup_symbols();
    // One name out of the 32 landing elsewhere is enough to pass.
    EXPECT_NE(layout(), first);
}

TEST_F(Symbols, NilAndNewSymbols) {
    ASSERT_NE(sym_nil, nullptr);
    EXPECT_EQ(getsym("nil"), sym_nil);
    EXPECT_EQ(getsym("NIL"), sym_nil);
    // Nil refers to itself, so following its value or class binding leads back to nil and not to a
    // null pointer.
    for (const TaggedValue& v : {sym_nil->value, sym_nil->class_binding}) {
        EXPECT_EQ(v.tag, TAG_SYMBOL);
        EXPECT_EQ(v.payload, reinterpret_cast<intptr_t>(sym_nil));
    }

    char name[] = "Threat";
    Symbol* s = getsym(name);
    std::strcpy(name, "Other");  // the table keeps its own copy
    EXPECT_STREQ(s->name, "Threat");
    EXPECT_EQ(getsym("threat"), s);
    // Unset fields of a new symbol read as nil, while its message number starts as the integer 0.
    for (const TaggedValue& v : {s->value, s->class_binding, s->spare}) {
        EXPECT_EQ(v.tag, TAG_SYMBOL);
        EXPECT_EQ(v.payload, reinterpret_cast<intptr_t>(sym_nil));
    }
    EXPECT_EQ(s->message_number.tag, TAG_INT);
    EXPECT_EQ(s->message_number.payload, 0);
}

TEST_F(Symbols, TAndCloseParenStandForThemselves) {
    // The fixture does not make these symbols, so this call has to come before sym_t is used.
    setup_symbol_t();
    ASSERT_NE(sym_t, nullptr);
    EXPECT_EQ(getsym("T"), sym_t);
    for (const char* name : {"t", ")"}) {
        Symbol* s = getsym(name);
        EXPECT_EQ(s->value.tag, TAG_SELF) << name;
        EXPECT_EQ(s->value.payload, reinterpret_cast<intptr_t>(s)) << name;
    }
}

TEST(TaggedValues, MakersSetTagAndPayload) {
    // Only the addresses of record and symbol matter here; the makers store them as payloads, so
    // no symbol table is needed.
    int record = 0;
    Symbol symbol{};
    const struct {
        TaggedValue value;
        int32_t tag;
        intptr_t payload;
    } cases[] = {
        {make_int_value(-5), TAG_INT, -5},
        {make_int_value(INT32_MAX), TAG_INT, INT32_MAX},
        {make_object_value(42), TAG_OBJECT, 42},
        {make_class_value(&record), TAG_CLASS, reinterpret_cast<intptr_t>(&record)},
        {make_symbol_value(&symbol), TAG_SYMBOL, reinterpret_cast<intptr_t>(&symbol)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.tag, c.tag);
        EXPECT_EQ(value_payload(c.value), c.payload);
    }
}

// Buckets in order, each chain newest first, also after the table has
// grown (chains are rebuilt oldest first).
TEST_F(Symbols, MapVisitsBucketsInOrderNewestFirstWithinABucket) {
    for (const int names : {8, 3000}) {
        SCOPED_TRACE(names);
        freesym();
        setup_symbols();
        // Set-up makes nil before any other name, so it takes index 0 and the vector lists the
        // symbols oldest first.
        std::vector<Symbol*> made = {sym_nil};
        for (int i = 0; i < names; ++i) made.push_back(getsym(("n" + std::to_string(i)).c_str()));
        // Gives a symbol's age rank, where a larger number is newer. If n3 and n7 share a bucket,
        // their ranks are 4 and 8, so n7 must be visited first.
        const auto order = [&](Symbol* s) { return std::find(made.begin(), made.end(), s) - made.begin(); };

        const std::vector<Symbol*> seen = all_symbols();
        ASSERT_EQ(seen.size(), made.size());
        bool shared = false;
        for (size_t i = 1; i < seen.size(); ++i) {
            const int before = symbol_bucket(seen[i - 1]->name), now = symbol_bucket(seen[i]->name);
            EXPECT_LE(before, now);
            // Age is compared only within a bucket; across buckets the bucket number alone sets
            // the order.
            if (before != now) continue;
            shared = true;
            EXPECT_GT(order(seen[i - 1]), order(seen[i])) << seen[i - 1]->name << " " << seen[i]->name;
        }
        // A few names may happen to share no bucket, so a shared one is demanded only when there
        // are more names than starting buckets.
        if (names > SYMBOL_BUCKETS) {
            EXPECT_TRUE(shared);
            EXPECT_GT(symbol_bucket_count(), SYMBOL_BUCKETS);
        }
    }
}

// A heap that refuses every request, or only blocks larger than a chunk.
void* no_heap(size_t) { return nullptr; }
void* small_heap(size_t size) { return size > 4096 ? nullptr : std::malloc(size); }

TEST_F(Symbols, AllocationFailuresAreFatal) {
    // With its terminator the name takes 5001 bytes, above the 4096 that small_heap allows, so its
    // string is refused while smaller requests still succeed.
    const std::string huge(5000, 'h');
    // Each block runs in a child process, so the freed table and replaced heap do not carry over
    // to the next block or to TearDown.
    EXPECT_EXIT(
        {
            freesym();
            block_alloc_reset();
            block_alloc_set_heap(no_heap, std::free);
            setup_symbols();
        },
        ::testing::ExitedWithCode(FATAL_EXIT_CODE), "Fatal Error: Failed to alloc nil symbol");
    // The table is left standing here, so the first thing to need memory is the entry for the new
    // name.
    EXPECT_EXIT(
        {
            block_alloc_reset();
            block_alloc_set_heap(no_heap, std::free);
            getsym("fresh");
        },
        ::testing::ExitedWithCode(FATAL_EXIT_CODE), "Fatal Error: Failed to block_alloc hash entry");
    EXPECT_EXIT(
        {
            block_alloc_set_heap(small_heap, std::free);
            getsym(huge.c_str());
        },
        ::testing::ExitedWithCode(FATAL_EXIT_CODE),
        "Fatal Error: Failed to block_alloc string size hhhh");
}

}  // namespace
