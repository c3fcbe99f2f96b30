// Lists: circular doubly linked nodes from the block allocator. A head is a
// node whose item is its own address; an empty list's head links to itself.
#include "dunmoss/runtime/lists.h"

#include "dunmoss/runtime/alloc.h"

namespace {

// Keeps items in rings of nodes closed by a sentinel head, so inserting and unlinking need no
// special case for an empty list or for either end. Searches go through one linear walk that stops
// on returning to the head, and insertions go through one linking step. Sorting borrows the same
// links for a binary tree, then threads them back into a ring without allocating.
bool is_head(const ListNode* node) {
    return node != nullptr && node->item == reinterpret_cast<ListItem>(node);
}

ListNode* new_node(ListItem item) {
    auto* node = static_cast<ListNode*>(block_alloc(sizeof(ListNode)));
    // The links are left unset; the caller must set them before the node is walked or unlinked.
    if (node != nullptr) node->item = item;
    return node;
}

void free_node(ListNode* node) { block_free(node, sizeof(ListNode)); }

void link_before(ListNode* node, ListNode* next) {
    node->next = next;
    node->prev = next->prev;
    // The old predecessor is reachable only through next->prev, so its forward link must be set
    // before the next line overwrites that pointer.
    next->prev->next = node;
    next->prev = node;
}

void unlink(ListNode* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

ListNode* find_node(ListItem item, const List* list) {
    if (list == nullptr) return nullptr;
    for (ListNode* node = list->next; node != list; node = node->next) {
        if (node->item == item) return node;
    }
    return nullptr;
}

ListItem unlink_item(ListNode* node) {
    // Read first, because the node is gone once it is freed.
    const ListItem item = node->item;
    unlink(node);
    free_node(node);
    return item;
}

void free_nodes(List* list) {
    ListNode* node = list->next;
    while (node != list) {
        ListNode* next = node->next;
        free_node(node);
        node = next;
    }
    list->next = list;
    list->prev = list;
}

// The sort tree reuses the links: prev is the "before" side, next the
// "after" side. Equal items go after, which keeps the sort stable.
void insert_in_tree(ListNode* root, ListNode* node, int (*compare)(ListItem a, ListItem b)) {
    node->prev = nullptr;
    node->next = nullptr;
    for (ListNode* at = root;;) {
        // A reference to the link itself, so that assigning to it below hangs the node in the
        // tree. An already sorted list always descends to the right, making the number of
        // comparisons quadratic.
        ListNode*& side = compare(node->item, at->item) ? at->prev : at->next;
        if (side == nullptr) {
            side = node;
            return;
        }
        at = side;
    }
}

// Rotates the tree hanging on head->next into a chain along next in sorted
// order, then restores the prev links and closes the ring. No recursion: a
// tree from a long sorted list is as deep as the list is long.
void relink_in_order(List* head) {
    ListNode* tail = head;
    ListNode* rest = head->next;
    while (rest != nullptr) {
        if (rest->prev == nullptr) {
            tail = rest;
            rest = rest->next;
        } else {
            // Rotates the smaller side above rest. With 2 at the root and 1 before it, 1 takes
            // over the chain and 2 becomes its next, giving head, 1, 2.
            ListNode* before = rest->prev;
            rest->prev = before->next;
            before->next = rest;
            rest = before;
            // Keeps the finished part joined to the new top; at the start tail is the head, so
            // this also updates head->next.
            tail->next = before;
        }
    }
    ListNode* prev = head;
    for (ListNode* node = head->next; node != nullptr; node = node->next) {
        node->prev = prev;
        prev = node;
    }
    prev->next = head;
    head->prev = prev;
}

}  // namespace

List* list_new() {
    List* head = new_node(0);
    if (head == nullptr) return nullptr;
    head->item = reinterpret_cast<ListItem>(head);
    head->next = head;
    head->prev = head;
    return head;
}

ListNode* list_prepend(ListItem item, List* list) {
    if (list == nullptr) return nullptr;
    // In an empty list, list->next is the head itself, so the new node becomes the only one.
    return list_insert_before(item, list->next);
}

ListNode* list_append(ListItem item, List* list) { return list_insert_before(item, list); }

ListNode* list_insert_before(ListItem item, ListNode* node) {
    if (node == nullptr) return nullptr;
    ListNode* added = new_node(item);
    if (added != nullptr) link_before(added, node);
    return added;
}

ListNode* list_add_unique(ListItem item, List* list) {
    if (ListNode* node = find_node(item, list)) return node;
    // Only a new item goes to the front; one already present keeps its place.
    return list_prepend(item, list);
}

void list_remove_node(ListNode* node) {
    if (node == nullptr || is_head(node)) return;
    unlink_item(node);
}

void list_remove(ListItem item, List* list) {
    if (ListNode* node = find_node(item, list)) unlink_item(node);
}

ListItem list_first(const List* list) {
    // A stored item of 0 looks the same as an empty list.
    return list == nullptr || list->next == list ? 0 : list->next->item;
}

ListItem list_last(const List* list) {
    return list == nullptr || list->prev == list ? 0 : list->prev->item;
}

ListItem list_pop_first(List* list) {
    return list == nullptr || list->next == list ? 0 : unlink_item(list->next);
}

ListItem list_pop_last(List* list) {
    return list == nullptr || list->prev == list ? 0 : unlink_item(list->prev);
}

ListItem list_next(ListItem item, const List* list) {
    // 0 starts a walk, so walking this way needs distinct, non-zero items: in 5, 7, 5, the
    // successor of 5 is always 7.
    if (item == 0) return list_first(list);
    const ListNode* node = find_node(item, list);
    if (node == nullptr || node->next == list) return 0;
    return node->next->item;
}

ListItem list_next_cyclic(ListItem item, const List* list) {
    const ListNode* node = find_node(item, list);
    if (node == nullptr) return 0;
    // Steps over the head when wrapping round; a sole item is its own successor.
    return node->next == list ? list->next->item : node->next->item;
}

ListItem list_prev_cyclic(ListItem item, const List* list) {
    const ListNode* node = find_node(item, list);
    if (node == nullptr) return 0;
    return node->prev == list ? list->prev->item : node->prev->item;
}

int list_contains(ListItem item, const List* list) { return find_node(item, list) != nullptr ? 1 : 0; }

int list_count(const List* list) {
    if (list == nullptr) return 0;
    int count = 0;
    for (const ListNode* node = list->next; node != list; node = node->next) ++count;
    return count;
}

List* list_copy(const List* list) {
    if (list == nullptr) return nullptr;
    List* copy = list_new();
    if (copy == nullptr) return nullptr;
    for (const ListNode* node = list->next; node != list; node = node->next) {
        if (list_append(node->item, copy) == nullptr) {
            // Drops the partial copy, so the caller gets a complete list or none.
            list_free(copy);
            return nullptr;
        }
    }
    return copy;
}

void list_clear(List* list) {
    if (is_head(list)) free_nodes(list);
}

void list_free(List* list) {
    if (!is_head(list)) return;
    free_nodes(list);
    free_node(list);
}

void list_sort(List* list, int (*compare)(ListItem a, ListItem b)) {
    if (list == nullptr || compare == nullptr || list->next == list) return;
    ListNode* root = list->next;
    ListNode* node = root->next;
    root->prev = nullptr;
    root->next = nullptr;
    while (node != list) {
        // Saved first, because the insertion clears the node's links. Nodes not yet inserted keep
        // their original next, so the loop still ends at the head.
        ListNode* following = node->next;
        insert_in_tree(root, node, compare);
        node = following;
    }
    list->next = root;
    relink_in_order(list);
}
