/*
 * Writes lists and symbols to saved-state text and reads them back. A list is stored as its count
 * followed by its items, so each loader must read in the order its saver wrote. Savers check the
 * count before writing it and loaders refuse one outside the same limit, going to stop.
 */
#include "sim/common/state_lists.h"

#include <cstring>

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"
#include "dunmoss/world/worldfile.h"

namespace {

// The count a state file gives, refused when it is unreadable or beyond
// what any writer writes.
int read_count(std::FILE* file, const char* format, int limit, const char* function) {
    int count = 0;
    if (std::fscanf(file, format, &count) != 1) stop("%s: list count missing", function);
    if (count < 0 || count > limit) stop("%s: bad list count <%d>", function, count);
    return count;
}

}  // namespace

// A null list is written as a count of 0, which loads as no items.
void SaveIntList(std::FILE* file, const List* list) {
    const int count = list ? list_count(list) : 0;
    if (count > STATE_INT_LIST_MAX) stop("must be an infinite loop by now");
    std::fprintf(file, "%ld\n", static_cast<long>(count));
    if (!list) return;
    for (const ListNode* n = list->next; n != list; n = n->next)
        std::fprintf(file, "%ld\n", static_cast<long>(n->item));
}

// Items are appended, so whatever the list already holds stays in front of them.
void LoadIntList(std::FILE* file, List* list) {
    if (!list) stop("NULL list passed to LoadIntList");
    const int count = read_count(file, "%d", STATE_INT_LIST_MAX, "LoadIntList");
    for (int i = 0; i < count; ++i) {
        int item = 0;
        if (std::fscanf(file, "%d", &item) != 1) stop("LoadIntList: list item missing");
        list_append(item, list);
    }
}

// The writer is given the node, not just its item, and is responsible for the item's whole text.
void save_gen_list(ListItemWriter writer, std::FILE* file, List* list) {
    if (!list) {
        std::fputs(" 0 ", file);
        return;
    }
    const int count = list_count(list);
    if (count > STATE_ID_LIST_MAX) stop("save_gen_list. must be an infinite loop by now");
    std::fprintf(file, " %d ", count);
    for (ListNode* n = list->next; n != list; n = n->next) writer(file, n);
    std::fputc('\n', file);
}

void LoadIDList(ListItemReader reader, std::FILE* file, List* list) {
    if (!list) stop("NULL list passed to LoadIDList");
    // The trailing blank in the format also skips white space after the count, so a file ending
    // there already reports its end at the first check below.
    const int count = read_count(file, " %d ", STATE_ID_LIST_MAX, "LoadIDList");
    for (int i = 0; i < count; ++i) {
        if (std::feof(file)) stop("LoadIDList: list item missing");
        reader(file, list);
    }
}

// No symbol is stored as "nil", which load_symbol turns back into a null pointer.
void save_symbol(std::FILE* file, const Symbol* symbol) {
    write_quoted_line(symbol ? symbol->name : "nil", file);
}

Symbol* load_symbol(std::FILE* file) {
    char name[32];
    if (read_quoted(name, 31, file) < 0) stop("load_symbol: no quoted name");
    if (std::strcmp(name, "nil") == 0) return nullptr;
    Symbol* symbol = getsym(name);
    // A name that is not known is refused, so a null result means "nil" alone.
    if (!symbol) stop("failed getsym %s", name);
    return symbol;
}

// Compares the stored item values themselves and returns the first match.
ListNode* find_in_list(ListItem value, List* list) {
    if (!list) return nullptr;
    for (ListNode* n = list->next; n != list; n = n->next)
        if (n->item == value) return n;
    return nullptr;
}
