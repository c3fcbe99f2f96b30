// Small services of the game shell: the memory report, the directory test
// and the handler that answers yes.
#pragma once

#include <cstdint>

struct FilePath;

// The engine allocator's used and free totals to the trace output.
void print_heap_report(const char* title);
// 1 when the path's directory (under its last root) exists.
int directory_exists(const FilePath* path);
// A message handler that returns 1, for the classes' type queries.
intptr_t is_true(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
