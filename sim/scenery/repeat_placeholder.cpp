// Stand-in for the repeated scenery until its module lands: the area's
// cluster directory, no blocks, no population file, placements dropped.
#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/lists.h"
#include "sim/scenery/cluster_local.h"
#include "sim/scenery/repeat.h"

// Keeps one RepeatGrid that records which cluster directory an area uses. setup_repeat_blocks
// fills it and free_repeat_blocks returns it to its defaults; the shape, detail and population
// calls accept their arguments and change nothing.
int32_t clusters_placed = 0;

namespace {
RepeatGrid grid;
}

const RepeatGrid& repeat_grid() { return grid; }

void setup_repeat_blocks(int32_t area) {
    // Releases the path of an earlier setup before cluster_path is overwritten; any area but 1 and
    // 3 gets the Utah directory.
    free_repeat_blocks();
    const char* directory = area == 1 ? "cluster\\colombia" : area == 3 ? "cluster\\russia" : "cluster\\utah";
    grid.cluster_directory = directory;
    grid.cluster_path = fileio_new_path(directory, fileio_current_root);
}

void free_repeat_blocks() {
    if (grid.cluster_path != nullptr) fileio_free_path(grid.cluster_path);
    grid = RepeatGrid{};
    clusters_placed = 0;
}

// Consumes the caller's records: each is popped and deleted, and the list itself stays, empty.
void normal_inform_blocks_about_object(int32_t, List* list) {
    while (list_count(list) != 0) delete reinterpret_cast<location_record*>(list_pop_first(list));
}

void save_populate_file(const char*, const FilePath*, int) {}
void set_repeat_detail_threshold(int32_t, int32_t) {}
void set_repeat_shapes(int32_t, ShapeLOD*) {}
void hide_repeat(int32_t) {}
int init_repeat_class() { return 1; }
