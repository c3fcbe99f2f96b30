// Circular doubly linked lists of untyped items with a sentinel head. Items
// are compared by identity. Nodes and heads are blocks of the block
// allocator; operations that create nodes return none when it has no memory
// and leave the list unchanged. A list argument of none is ignored.
#pragma once

#include <cstdint>

using ListItem = intptr_t;

struct ListNode {
    ListNode* next;
    ListNode* prev;
    ListItem item;  // in a head: the head's own address
};
using List = ListNode;

List* list_new();
ListNode* list_prepend(ListItem item, List* list);
ListNode* list_append(ListItem item, List* list);
ListNode* list_insert_before(ListItem item, ListNode* node);
ListNode* list_add_unique(ListItem item, List* list);
// A head is not a node of its list: given one, nothing happens.
void list_remove_node(ListNode* node);
void list_remove(ListItem item, List* list);
ListItem list_first(const List* list);
ListItem list_last(const List* list);
ListItem list_pop_first(List* list);
ListItem list_pop_last(List* list);
ListItem list_next(ListItem item, const List* list);
ListItem list_next_cyclic(ListItem item, const List* list);
ListItem list_prev_cyclic(ListItem item, const List* list);
int list_contains(ListItem item, const List* list);
int list_count(const List* list);
List* list_copy(const List* list);
// Both do nothing when given something that is not a head.
void list_clear(List* list);
void list_free(List* list);
// compare(a, b) is non-zero when a must come before b; stable.
void list_sort(List* list, int (*compare)(ListItem a, ListItem b));

// Iteration over the nodes: for (ListNode* n = list->next; n != list; n = n->next)
