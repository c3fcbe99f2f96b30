/*
 * Exercises a circular doubly linked list whose head is itself a ListNode, along with the block
 * allocator that supplies its nodes. Tests build lists through make(), which also records them for
 * TearDown to free, and read them back with items_of(), so the links are checked at each read. The
 * out-of-memory tests build their list first, then swap the allocator's heap for one fixed buffer
 * that holds a chosen number of nodes. Sorting is checked for stability and, on a separate thread,
 * for its use of stack.
 */
#include "dunmoss/runtime/lists.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <vector>

#include "dunmoss/runtime/alloc.h"

namespace {

using Items = std::vector<ListItem>;

// Walks both directions so a broken prev link shows as well as a broken next.
Items items_of(const List* list) {
    Items forward;
    // The head is the end marker. An empty list links to itself, so both loops run zero times and
    // the result is empty.
    for (const ListNode* n = list->next; n != list; n = n->next) forward.push_back(n->item);
    Items backward;
    // Inserting at the front undoes the reverse walk: for 1, 2, 3 it meets 3, 2, 1 and leaves {1,
    // 2, 3}.
    for (const ListNode* n = list->prev; n != list; n = n->prev) backward.insert(backward.begin(), n->item);
    EXPECT_EQ(forward, backward) << "next and prev links disagree";
    return forward;
}

List* make_list(const Items& items) {
    List* list = list_new();
    for (ListItem item : items) list_append(item, list);
    return list;
}

class Lists : public ::testing::Test {
protected:
    void SetUp() override { block_alloc_setup(); }
    void TearDown() override {
        // A null entry may be here, since list_free accepts null; a test can therefore record a
        // list before asserting that it exists.
        for (List* list : made) list_free(list);
    }
    List* make(const Items& items) { return made.emplace_back(make_list(items)); }
    std::vector<List*> made;
};

TEST_F(Lists, BuildingAndTakingApart) {
    List* list = make({});
    ASSERT_NE(list, nullptr);
    // A new head carries its own address as its item, so the item is not zero even while the list
    // is empty.
    EXPECT_EQ(list->item, reinterpret_cast<ListItem>(list));
    // On an empty list these calls answer 0, so a stored item of 0 would look the same as no item.
    EXPECT_EQ(list_first(list), 0);
    EXPECT_EQ(list_last(list), 0);
    EXPECT_EQ(list_pop_first(list), 0);
    EXPECT_EQ(list_pop_last(list), 0);

    list_append(20, list);
    ListNode* front = list_prepend(10, list);
    ListNode* end = list_append(40, list);
    EXPECT_EQ(front->item, 10);
    // Insertion goes by node, not by value: 30 lands before the node holding 40, and 5 before the
    // first node, which makes 5 the new first item.
    list_insert_before(30, end);
    list_insert_before(5, front);
    EXPECT_EQ(items_of(list), (Items{5, 10, 20, 30, 40}));
    EXPECT_EQ(list_count(list), 5);
    EXPECT_EQ(list_first(list), 5);
    EXPECT_EQ(list_last(list), 40);
    EXPECT_EQ(list_contains(30, list), 1);
    EXPECT_EQ(list_contains(31, list), 0);

    EXPECT_EQ(list_pop_first(list), 5);
    EXPECT_EQ(list_pop_last(list), 40);
    // The two pops took 5 and 40, so front, which holds 10, is still linked and may be removed by
    // pointer. Removing the absent 99 changes nothing.
    list_remove_node(front);
    list_remove(99, list);
    EXPECT_EQ(items_of(list), (Items{20, 30}));
}

TEST_F(Lists, RemovingAndAddingUnique) {
    List* list = make({5, 7, 5});
    // One call removes one match, the first: {5, 7, 5} keeps its second 5.
    list_remove(5, list);
    EXPECT_EQ(items_of(list), (Items{7, 5}));

    // Keeping the node lets the test see that adding a present item returns the existing node. An
    // item that is absent goes to the front instead.
    ListNode* seven = list->next;
    EXPECT_EQ(list_add_unique(7, list), seven);
    EXPECT_EQ(items_of(list), (Items{7, 5}));
    ListNode* added = list_add_unique(9, list);
    EXPECT_EQ(added->item, 9);
    EXPECT_EQ(items_of(list), (Items{9, 7, 5}));
}

TEST_F(Lists, HeadsAndNoneAreRefusedWhereTheyWouldBreakAList) {
    List* list = make({1, 2});
    // A head is not a removable node, and a plain node is not a list to clear or free; both
    // mistakes must leave the list as it was.
    list_remove_node(list);
    list_remove_node(nullptr);
    list_clear(list->next);
    list_free(list->next);
    EXPECT_EQ(items_of(list), (Items{1, 2}));

    EXPECT_EQ(list_append(1, nullptr), nullptr);
    EXPECT_EQ(list_prepend(1, nullptr), nullptr);
    EXPECT_EQ(list_insert_before(1, nullptr), nullptr);
    EXPECT_EQ(list_count(nullptr), 0);
    EXPECT_EQ(list_next(0, nullptr), 0);
    EXPECT_EQ(list_copy(nullptr), nullptr);
    list_clear(nullptr);
    list_free(nullptr);

    // Clearing drops the nodes but keeps the head, so the same pointer takes new items afterwards.
    list_clear(list);
    EXPECT_EQ(items_of(list), Items{});
    list_append(3, list);
    EXPECT_EQ(items_of(list), Items{3});
}

TEST_F(Lists, Iteration) {
    enum Step { NEXT, NEXT_CYCLIC, PREV_CYCLIC };
    struct Case {
        // The lookup is by value. From 0, list_next starts at the first item; at the end, or from
        // an item not in the list, it gives 0. With {1, 2, 1, 3} the step from 1 gives 2, and the
        // second 1 is never the starting point, so a walk by value would not reach 3.
        Items list;
        Step step;
        ListItem from;
        ListItem expected;
    };
    const Case cases[] = {
        {{}, NEXT, 0, 0},
        {{1, 2, 3}, NEXT, 0, 1},
        {{1, 2, 3}, NEXT, 1, 2},
        {{1, 2, 3}, NEXT, 3, 0},
        {{1, 2, 3}, NEXT, 9, 0},
        {{1, 2, 1, 3}, NEXT, 1, 2},  // after the first node holding it
        {{1, 2, 3}, NEXT_CYCLIC, 2, 3},
        {{1, 2, 3}, NEXT_CYCLIC, 3, 1},
        {{1, 2, 3}, PREV_CYCLIC, 2, 1},
        {{1, 2, 3}, PREV_CYCLIC, 1, 3},
        {{4}, NEXT_CYCLIC, 4, 4},
        {{4}, PREV_CYCLIC, 4, 4},
        {{1, 2, 3}, NEXT_CYCLIC, 9, 0},
        {{}, NEXT_CYCLIC, 0, 0},
        {{}, PREV_CYCLIC, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " from " << c.from << " in a list of "
                                        << c.list.size());
        List* list = make(c.list);
        const ListItem got = c.step == NEXT          ? list_next(c.from, list)
                             : c.step == NEXT_CYCLIC ? list_next_cyclic(c.from, list)
                                                     : list_prev_cyclic(c.from, list);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(Lists, CopyIsIndependent) {
    List* list = make({3, 1, 2});
    List* copy = made.emplace_back(list_copy(list));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, list);
    // One change is made on each side, so a node shared by the two lists would show up in one of
    // the comparisons.
    list_pop_first(copy);
    list_append(8, list);
    EXPECT_EQ(items_of(copy), (Items{1, 2}));
    EXPECT_EQ(items_of(list), (Items{3, 1, 2, 8}));
}

// A heap of one chunk with room for a given number of nodes, then nothing.
struct NodeHeap {
    // Room for 16 nodes, which is the most leave_room_for may be asked for; a larger size would
    // let alloc promise more than the buffer holds.
    alignas(16) static inline unsigned char memory[16 * sizeof(ListNode)];
    static inline size_t size = 0;
    static inline bool given = false;
    static void* alloc(size_t request) {
        // A request that is too large does not use up the buffer, so a smaller one can still have
        // it.
        if (given || request > size) return nullptr;
        given = true;
        return memory;
    }
    static void free(void*) { given = false; }
};

class ListsOutOfMemory : public Lists {
protected:
    void SetUp() override {
        // The base set-up must come first, since make needs the allocator. These three nodes come
        // from the ordinary heap, before any test limits it.
        Lists::SetUp();
        list = make({1, 2, 3});
    }
    // The arena's nodes are freed before the allocator forgets them, so no
    // later test gets them from a free list.
    void TearDown() override {
        Lists::TearDown();
        block_alloc_reset();
        block_alloc_set_heap(nullptr, nullptr);
    }
    // Forgets the allocator's memory; only `nodes` more nodes can be had.
    static void leave_room_for(size_t nodes) {
        // The reset makes the next node need a new chunk, which then comes from NodeHeap. With 0
        // nodes, given starts true and so alloc refuses every request. Lists made earlier stay
        // readable, as the tests rely on.
        block_alloc_reset();
        NodeHeap::size = nodes * sizeof(ListNode);
        NodeHeap::given = nodes == 0;
        block_alloc_set_heap(NodeHeap::alloc, NodeHeap::free);
    }
    List* list = nullptr;
};

TEST_F(ListsOutOfMemory, CreatingGivesNoneAndLeavesTheListAlone) {
    leave_room_for(0);
    EXPECT_EQ(list_new(), nullptr);
    EXPECT_EQ(list_append(4, list), nullptr);
    EXPECT_EQ(list_prepend(4, list), nullptr);
    EXPECT_EQ(list_insert_before(4, list->next), nullptr);
    EXPECT_EQ(list_add_unique(4, list), nullptr);
    // The item is already present, so no node is needed and the call succeeds without memory.
    EXPECT_EQ(list_add_unique(2, list)->item, 2);
    EXPECT_EQ(list_copy(list), nullptr);
    EXPECT_EQ(items_of(list), (Items{1, 2, 3}));
}

TEST_F(ListsOutOfMemory, FailedCopyGivesBackItsNodes) {
    leave_room_for(3);  // a head and two of the three nodes
    EXPECT_EQ(list_copy(list), nullptr);
    // The failed copy took three nodes. A head and two items fit again, and the third item fails,
    // so all three came back and no more than three exist.
    List* other = made.emplace_back(list_new());
    ASSERT_NE(other, nullptr);
    EXPECT_NE(list_append(7, other), nullptr);
    EXPECT_NE(list_append(8, other), nullptr);
    EXPECT_EQ(list_append(9, other), nullptr);
    EXPECT_EQ(items_of(other), (Items{7, 8}));
}

// A comparison answers whether a goes before b. Dividing by ten makes 31 and 33 equal, so their
// input order must survive: 31, 12, 33, 14, 25 becomes 12, 14, 25, 31, 33.
int before_by_tens(ListItem a, ListItem b) { return a / 10 < b / 10; }
int never_before(ListItem, ListItem) { return 0; }
int after(ListItem a, ListItem b) { return a > b; }

TEST_F(Lists, SortIsStable) {
    struct Case {
        Items input;
        int (*compare)(ListItem, ListItem);
        Items expected;
    };
    const Case cases[] = {
        {{}, before_by_tens, {}},
        {{50}, before_by_tens, {50}},
        {{31, 12, 33, 14, 25}, before_by_tens, {12, 14, 25, 31, 33}},
        {{40, 30, 20, 10}, before_by_tens, {10, 20, 30, 40}},
        {{11, 12, 13, 14}, before_by_tens, {11, 12, 13, 14}},
        {{3, 1, 2}, never_before, {3, 1, 2}},
        {{5, 9, 1, 7, 3, 8}, after, {9, 8, 7, 5, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "list of " << c.input.size() << " starting "
                                        << (c.input.empty() ? 0 : c.input[0]));
        List* list = make(c.input);
        list_sort(list, c.compare);
        EXPECT_EQ(items_of(list), c.expected);
    }
}

// A sorted list makes a tree as deep as the list is long; sorting one on a
// small stack shows the tree is read back without recursion.
TEST_F(Lists, SortsLongSortedListsOnASmallStack) {
    constexpr int length = 4000;
    Items sorted;
    // Steps of ten give each item its own tens value, so before_by_tens sees no equal items.
    for (int i = 0; i < length; ++i) sorted.push_back(i * 10);
    List* ascending = make(sorted);
    List* descending = make(Items(sorted.rbegin(), sorted.rend()));
    List* lists[] = {ascending, descending};

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Spread over 4000 levels, 131072 bytes leave about 32 bytes a level, very little for a call
    // frame.
    pthread_attr_setstacksize(&attr, 128 * 1024);
    pthread_t thread;
    const auto sort_both = [](void* arg) -> void* {
        for (List* list : *static_cast<List* (*)[2]>(arg)) list_sort(list, before_by_tens);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, sort_both, &lists), 0);
    // The thread uses the local array and both lists, so they may be read only after it has ended.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);

    EXPECT_EQ(items_of(ascending), sorted);
    EXPECT_EQ(items_of(descending), sorted);
}

}  // namespace
