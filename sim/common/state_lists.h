// Integer lists, id lists and symbols in the saved-state text files (the
// run time's streams, one "%ld" item per line).
#pragma once

#include <cstdio>

#include "dunmoss/runtime/lists.h"

struct Symbol;

// The most items a state file's lists ever hold (the writers' limits).
inline constexpr int STATE_INT_LIST_MAX = 2000;
inline constexpr int STATE_ID_LIST_MAX = 9000;

using ListItemWriter = void (*)(std::FILE* file, ListNode* node);
using ListItemReader = void (*)(std::FILE* file, List* list);

void SaveIntList(std::FILE* file, const List* list);
void LoadIntList(std::FILE* file, List* list);
void save_gen_list(ListItemWriter writer, std::FILE* file, List* list);
void LoadIDList(ListItemReader reader, std::FILE* file, List* list);
void save_symbol(std::FILE* file, const Symbol* symbol);
Symbol* load_symbol(std::FILE* file);  // none for "nil"
ListNode* find_in_list(ListItem value, List* list);
