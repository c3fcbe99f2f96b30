#include "dunmoss/runtime/symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"

namespace {

class Symbols : public ::testing::Test {
protected:
    void SetUp() override {
        block_alloc_setup();
        setup_symbols();
    }
    void TearDown() override { freesym(); }
};

std::vector<Symbol*> all_symbols() {
    std::vector<Symbol*> seen;
    map_symbols([](Symbol* s, void* data) { static_cast<std::vector<Symbol*>*>(data)->push_back(s); },
                &seen);
    return seen;
}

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
        Symbol* a = getsym(c.first.c_str());
        Symbol* b = getsym(c.second.c_str());
        EXPECT_EQ(a == b, c.same);
        EXPECT_EQ(getsym(c.first.c_str()), a);
        EXPECT_STREQ(a->name, c.first.c_str());
    }
}

TEST_F(Symbols, LongNamesDoNotGrowTheTable) {
    const std::string long_name(100, 'q');
    Symbol* first = getsym(long_name.c_str());
    const size_t count = all_symbols().size();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(getsym(long_name.c_str()), first);
    EXPECT_EQ(all_symbols().size(), count);
}

struct BucketCase {
    const char* name;
    int bucket;
};

TEST_F(Symbols, BucketIsTheLowerCasedByteSumModulo503) {
    const BucketCase cases[] = {
        {"", 0},
        {"a", 97},
        {"A", 97},
        {"nil", (110 + 105 + 108) % 503},
        {"\x80", 128},
        {"\xff\xff\xff", 765 % 503},
        {"\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9", 8 * 233 % 503},
    };
    for (const BucketCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(symbol_bucket(c.name), c.bucket);
        // High bytes must land in a real bucket: found again, and listed.
        Symbol* s = getsym(c.name);
        EXPECT_EQ(getsym(c.name), s);
        const std::vector<Symbol*> seen = all_symbols();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), s), 1);
    }
}

TEST_F(Symbols, NilAndNewSymbols) {
    ASSERT_NE(sym_nil, nullptr);
    EXPECT_EQ(getsym("nil"), sym_nil);
    EXPECT_EQ(getsym("NIL"), sym_nil);
    for (const TaggedValue& v : {sym_nil->value, sym_nil->class_binding}) {
        EXPECT_EQ(v.tag, TAG_SYMBOL);
        EXPECT_EQ(v.payload, reinterpret_cast<intptr_t>(sym_nil));
    }

    char name[] = "Threat";
    Symbol* s = getsym(name);
    std::strcpy(name, "Other");  // the table keeps its own copy
    EXPECT_STREQ(s->name, "Threat");
    EXPECT_EQ(getsym("threat"), s);
    for (const TaggedValue& v : {s->value, s->class_binding, s->spare}) {
        EXPECT_EQ(v.tag, TAG_SYMBOL);
        EXPECT_EQ(v.payload, reinterpret_cast<intptr_t>(sym_nil));
    }
    EXPECT_EQ(s->message_number.tag, TAG_INT);
    EXPECT_EQ(s->message_number.payload, 0);
}

TEST_F(Symbols, TAndCloseParenStandForThemselves) {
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

TEST_F(Symbols, MapVisitsBucketsInOrderNewestFirstWithinABucket) {
    // "ab" and "ba" share a bucket; "c" lies in a lower one.
    ASSERT_EQ(symbol_bucket("ab"), symbol_bucket("ba"));
    Symbol* ab = getsym("ab");
    Symbol* ba = getsym("ba");
    Symbol* c = getsym("c");
    ASSERT_LT(symbol_bucket("c"), symbol_bucket("ab"));

    const std::vector<Symbol*> seen = all_symbols();
    ASSERT_EQ(seen.size(), 4u);  // nil too
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_LE(symbol_bucket(seen[i - 1]->name), symbol_bucket(seen[i]->name));
    }
    const auto at = [&](Symbol* s) { return std::find(seen.begin(), seen.end(), s) - seen.begin(); };
    EXPECT_LT(at(c), at(ba));
    EXPECT_EQ(at(ba) + 1, at(ab));
}

// A heap that refuses every request, or only blocks larger than a chunk.
void* no_heap(size_t) { return nullptr; }
void* small_heap(size_t size) { return size > 4096 ? nullptr : std::malloc(size); }

TEST_F(Symbols, AllocationFailuresAreFatal) {
    const std::string huge(5000, 'h');
    EXPECT_EXIT(
        {
            freesym();
            block_alloc_reset();
            block_alloc_set_heap(no_heap, std::free);
            setup_symbols();
        },
        ::testing::ExitedWithCode(FATAL_EXIT_CODE), "Fatal Error: Failed to alloc nil symbol");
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
