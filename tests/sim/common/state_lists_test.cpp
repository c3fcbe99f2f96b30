/*
 * Checks how lists and symbols are written to a saved state as text and read back. Helpers turn
 * strings and item lists into temporary streams and run-time lists and back again, so that a test
 * can compare the exact text as well as the items. Loading appends to a list the caller supplies,
 * and a null list is saved as a count of 0. Bad counts, missing items and null targets must end
 * the process with a message.
 */
#include "sim/common/state_lists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"

namespace {

// Matches a child process that ended by a normal exit with the fatal code, not by a signal.
const auto fatal_exit = ::testing::ExitedWithCode(FATAL_EXIT_CODE);

// A run-time stream over a text, read from its start.
std::FILE* stream_of(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    // Besides going back to the start, this is the repositioning that C requires between writing
    // and reading one stream.
    std::rewind(f);
    return f;
}

// Leaves the stream at its end, so a caller that wants to load from it must rewind first.
std::string text_of(std::FILE* f) {
    std::rewind(f);
    std::string out;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) out += static_cast<char>(c);
    return out;
}

List* list_of(std::initializer_list<ListItem> items) {
    List* list = list_new();
    for (ListItem i : items) list_append(i, list);
    return list;
}

std::vector<ListItem> items_of(const List* list) {
    std::vector<ListItem> out;
    // The list is a ring whose head holds no item: the walk ends when it comes back to the head,
    // and an empty list gives nothing.
    for (const ListNode* n = list->next; n != list; n = n->next) out.push_back(n->item);
    return out;
}

class StateListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        block_alloc_setup();
        setup_symbols();
    }
};

TEST_F(StateListsTest, IntListRoundTrip) {
    std::FILE* f = std::tmpfile();
    List* list = list_of({7, -3, 0, 2000000});
    SaveIntList(f, list);
    // The second list lies directly behind the first in the stream, so the later loads also show
    // that reading stops exactly after the last item.
    SaveIntList(f, nullptr);
    EXPECT_EQ(text_of(f), "4\n7\n-3\n0\n2000000\n0\n");
    std::rewind(f);
    List* back = list_new();
    LoadIntList(f, back);
    EXPECT_EQ(items_of(back), items_of(list));
    LoadIntList(f, back);  // the absent list adds nothing
    EXPECT_EQ(list_count(back), 4);
    std::fclose(f);
}

// Covers a count below zero, one just above the limit, no count, too few items and an item that is
// not a number.
TEST_F(StateListsTest, BadIntListsAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"-1\n", "LoadIntList: bad list count <-1>"},
        {"2001\n", "LoadIntList: bad list count <2001>"},
        {"", "LoadIntList: list count missing"},
        {"3\n1\n2\n", "LoadIntList: list item missing"},
        {"2\n1\nx\n", "LoadIntList: list item missing"},
    };
    for (const auto& [text, message] : cases) {
        List* list = list_new();
        // The stream is created inside the statement, so it exists in the child process alone.
        EXPECT_EXIT(LoadIntList(stream_of(text), list), fatal_exit, message) << text;
    }
    EXPECT_EXIT(LoadIntList(stream_of("0\n"), nullptr), fatal_exit, "NULL list passed to LoadIntList");
}

TEST_F(StateListsTest, TooLongListsAreNeverWritten) {
    List* list = list_new();
    // Note the <=: it makes one item more than the limit.
    for (int i = 0; i <= STATE_INT_LIST_MAX; ++i) list_append(i, list);
    EXPECT_EXIT(SaveIntList(std::tmpfile(), list), fatal_exit, "must be an infinite loop by now");
}

void write_pair(std::FILE* f, ListNode* node) { std::fprintf(f, "%ld %ld ", static_cast<long>(node->item), 1L); }
// Adds the two numbers, so 10 comes back as 11 and a round trip proves that the item functions
// were used. On a short read the list simply does not grow.
void read_pair(std::FILE* f, List* list) {
    long a = 0, b = 0;
    if (std::fscanf(f, "%ld %ld", &a, &b) == 2) list_append(a + b, list);
}

TEST_F(StateListsTest, IdListRoundTripThroughItemFunctions) {
    std::FILE* f = std::tmpfile();
    List* list = list_of({10, 20});
    save_gen_list(write_pair, f, list);
    save_gen_list(write_pair, f, nullptr);
    // The function given writes the items; the count before them and the line end after them come
    // from save_gen_list.
    EXPECT_EQ(text_of(f), " 2 10 1 20 1 \n 0 ");
    std::rewind(f);
    List* back = list_new();
    LoadIDList(read_pair, f, back);
    EXPECT_EQ(items_of(back), (std::vector<ListItem>{11, 21}));
    LoadIDList(read_pair, f, back);
    EXPECT_EQ(list_count(back), 2);
    std::fclose(f);
}

TEST_F(StateListsTest, BadIdListCountsAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {" -5 ", "LoadIDList: bad list count <-5>"},
        {" 9001 ", "LoadIDList: bad list count <9001>"},
        {"", "LoadIDList: list count missing"},
        {" 3 1 1 ", "LoadIDList: list item missing"},
    };
    for (const auto& [text, message] : cases) {
        List* list = list_new();
        EXPECT_EXIT(LoadIDList(read_pair, stream_of(text), list), fatal_exit, message) << text;
    }
    EXPECT_EXIT(LoadIDList(read_pair, stream_of(" 0 "), nullptr), fatal_exit,
                "NULL list passed to LoadIDList");
}

TEST_F(StateListsTest, SymbolsByName) {
    std::FILE* f = std::tmpfile();
    save_symbol(f, getsym("Vortak3"));
    save_symbol(f, nullptr);
    EXPECT_EQ(text_of(f), "\"Vortak3\"\n\"nil\"\n");
    std::rewind(f);
    // Names are looked up without regard to case, and "nil" loads as null. An unquoted name or one
    // of 40 letters is fatal.
    EXPECT_EQ(load_symbol(f), getsym("vortak3"));
    EXPECT_EQ(load_symbol(f), nullptr);
    EXPECT_EXIT(load_symbol(stream_of("unquoted\n")), fatal_exit, "load_symbol: no quoted name");
    EXPECT_EXIT(load_symbol(stream_of("\"" + std::string(40, 'a') + "\"\n")), fatal_exit,
                "load_symbol: no quoted name");
    std::fclose(f);
}

// The result is the list node, not the item; an absent item and a null list both give null.
TEST_F(StateListsTest, FindInList) {
    List* list = list_of({4, 5, 6});
    ASSERT_NE(find_in_list(5, list), nullptr);
    EXPECT_EQ(find_in_list(5, list)->item, 5);
    EXPECT_EQ(find_in_list(9, list), nullptr);
    EXPECT_EQ(find_in_list(9, nullptr), nullptr);
}

}  // namespace
