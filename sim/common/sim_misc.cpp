/*
 * Answers small requests of the shell: it traces the block allocator's totals, tests for a
 * directory and supplies a handler that returns 1.
 */
#include "sim/common/sim_misc.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"

void print_heap_report(const char* title) {
    size_t used = 0, free_bytes = 0;
    block_alloc_totals(&used, &free_bytes);
    // %7d takes an int, so larger totals are capped: 3000000000 bytes print as 2147483647.
    const int u = static_cast<int>(std::min<size_t>(used, INT32_MAX));
    const int f = static_cast<int>(std::min<size_t>(free_bytes, INT32_MAX));
    if (title)
        debug_trace("MEMORY", "%20s Used %7d  Free %7d", title, u, f);
    else
        debug_trace("MEMORY", "Used %7d  Free %7d", u, f);
}

int directory_exists(const FilePath* path) {
    if (!path) return 0;
    std::string name = path->dir;
    // The last root goes in front of the path's own directory; without roots that directory is
    // used alone.
    if (path->has_roots && !path->roots.empty()) name = path->roots.back()->dir + path->dir;
    char full[FILEIO_MAX_PATH];
    if (!fileio_full_path(full, name.c_str(), sizeof full)) return 0;
    const std::string disk = fileio_find_on_disk(full, 0);
    struct stat st;
    return !disk.empty() && stat(disk.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

intptr_t is_true(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }
