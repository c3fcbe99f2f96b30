// The repeat block grid: filing placements under their 2000 m blocks,
// spreading one kind's placements over copies of its Repeat, the grid
// generator, and the per-frame hand-out of the blocks that come into the
// 5 x 5 window around the viewer.
#include <algorithm>
#include <cstring>
#include <new>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "sim/scenery/repeat_local.h"
#include "sim/common/geometry.h"

int32_t clusters_placed = 0;

namespace {

struct AreaGrid {
    int32_t area;
    int32_t grid_size;
    int32_t x_origin;
    int32_t z_origin;
    const char* cluster_directory;
};

constexpr AreaGrid AREA_GRIDS[] = {
    {1, 52428800, -26214400, 0, "cluster\\co"},
    {3, 78643200, -52428800, -26214400, "cluster\\ru"},
    {4, 26214400, 0, 0, "cluster\\utah"},
};

// Spreading: a copy's placements keep this many blocks clear around each
// other (the 9 x 9 square), and dense spreading cycles through 3 x 3 phases.
constexpr int32_t SPREAD_REACH = 4;
constexpr int DENSE_PHASES = 9;
// A 100 degree step at most between neighbouring grid locations.
constexpr int32_t RANDOM_HEADING_SPAN = 18200;
constexpr int32_t RANDOM_VALUE_RANGE = 65535;

RepeatGrid grid;
List** block_lists = nullptr;  // blocks_per_side squared lists, none without a grid
int32_t current_block = -1;
List* needed_blocks = nullptr;
// Set for an area the grid knows nothing of: its frames run without a grid.
bool area_without_grid = false;

int32_t block_count() { return grid.blocks_per_side * grid.blocks_per_side; }

// Column and row of a point, truncated toward zero (a point less than a
// block below an origin is still in column or row 0). Always in int32 range:
// a position is at most 2^32 units from an origin.
bool column_row(int32_t x, int32_t z, int32_t& column, int32_t& row) {
    if (grid.block_size <= 0) return false;
    column = static_cast<int32_t>((int64_t{x} - grid.x_origin) / grid.block_size);
    row = static_cast<int32_t>((int64_t{z} - grid.z_origin) / grid.block_size);
    return true;
}

bool inside(int32_t column, int32_t row) {
    return column >= 0 && row >= 0 && column < grid.blocks_per_side && row < grid.blocks_per_side;
}

void free_block_list(List* list) {
    if (list == nullptr) return;
    while (list->next != list) {
        auto* record = reinterpret_cast<block_record*>(list_pop_first(list));
        // An owner showing this placement keeps its own copy of the matrix.
        if (RepeatData* owner = repeat_data(record->owner); owner != nullptr && owner->current == record) {
            WorldData& world = owner->amobile.mobile.world;
            world.matrix = record->location.matrix;
            world.orientation = &world.matrix;
            owner->current = nullptr;
        }
        block_free(record, sizeof(block_record));
    }
    list_free(list);
}

void file_placement(int32_t block, int32_t owner, const location_record& location) {
    auto* record = static_cast<block_record*>(block_alloc(sizeof(block_record)));
    if (record == nullptr) return;
    record->owner = owner;
    record->location = location;
    if (list_append(reinterpret_cast<ListItem>(record), block_lists[block]) == nullptr)
        block_free(record, sizeof(block_record));
}

int32_t block_of_record(const location_record& record) {
    const int32_t block = repeat_block_of(record.x, record.z);
    if (block < 0) stop("Bad block in dense_inform_blocks_about_object");
    return block;
}

void take_record(ListNode* node) {
    free_location_record(reinterpret_cast<location_record*>(node->item));
    list_remove_node(node);
}

// Without a grid (an area that has none) placements have nowhere to go.
bool drop_without_grid(List* list) {
    if (block_lists != nullptr) return false;
    empty_location_list(list);
    return true;
}

void mark_square(int32_t* taken, int32_t block) {
    const int32_t column = block % grid.blocks_per_side;
    const int32_t row = block / grid.blocks_per_side;
    const int32_t right = std::min(column + SPREAD_REACH, grid.blocks_per_side - 1);
    const int32_t bottom = std::min(row + SPREAD_REACH, grid.blocks_per_side - 1);
    for (int32_t r = std::max(row - SPREAD_REACH, 0); r <= bottom; ++r)
        for (int32_t c = std::max(column - SPREAD_REACH, 0); c <= right; ++c) taken[c + r * grid.blocks_per_side] = 1;
}

int32_t* new_taken_map() {
    return static_cast<int32_t*>(block_alloc(sizeof(int32_t) * static_cast<size_t>(block_count())));
}

void free_taken_map(int32_t* taken) { block_free(taken, sizeof(int32_t) * static_cast<size_t>(block_count())); }

void clear_taken_map(int32_t* taken) { std::memset(taken, 0, sizeof(int32_t) * static_cast<size_t>(block_count())); }

int32_t integer_sqrt(int32_t value) {
    int64_t root = 0;
    while ((root + 1) * (root + 1) <= value) ++root;
    return static_cast<int32_t>(root);
}

// Blocks of the window around (column, row) that the old window did not
// hold, column by column; every in-grid block of it when there was no old
// window or the viewer is outside the grid.
void collect_needed_blocks(int32_t column, int32_t row, bool outside) {
    if (needed_blocks == nullptr) needed_blocks = list_new();
    if (needed_blocks == nullptr) stop("error in which_blocks_do_I_need_to_update");
    const bool had_block = current_block >= 0;
    const int32_t old_column = had_block ? current_block % grid.blocks_per_side : 0;
    const int32_t old_row = had_block ? current_block / grid.blocks_per_side : 0;
    for (int32_t c = column - REPEAT_WINDOW_HALF; c <= column + REPEAT_WINDOW_HALF; ++c) {
        for (int32_t r = row - REPEAT_WINDOW_HALF; r <= row + REPEAT_WINDOW_HALF; ++r) {
            if (!inside(c, r)) continue;
            const bool fresh = !had_block || outside || std::abs(c - old_column) > REPEAT_WINDOW_HALF ||
                               std::abs(r - old_row) > REPEAT_WINDOW_HALF;
            if (fresh) list_append(c + r * grid.blocks_per_side, needed_blocks);
        }
    }
}

void hand_out_block(int32_t block) {
    List* list = block_lists[block];
    for (ListNode* node = list->next; node != list;) {
        ListNode* next = node->next;
        auto* record = reinterpret_cast<block_record*>(node->item);
        const bool shown = record->owner != 0 &&
                           send5(record->owner, repeat_messages.repeat_object_update,
                                 reinterpret_cast<intptr_t>(&record->location.x),
                                 reinterpret_cast<intptr_t>(&record->location.matrix), record->location.damage,
                                 reinterpret_cast<intptr_t>(record)) != 0;
        if (!shown) {
            block_free(record, sizeof(block_record));
            list_remove_node(node);
        }
        node = next;
    }
}

}  // namespace

const RepeatGrid& repeat_grid() { return grid; }

List** repeat_block_lists() { return block_lists; }

int32_t repeat_block_count() { return block_lists != nullptr ? block_count() : 0; }

int32_t repeat_block_of(int32_t x, int32_t z) {
    int32_t column = 0, row = 0;
    if (block_lists == nullptr || !column_row(x, z, column, row) || !inside(column, row)) return -1;
    return column + grid.blocks_per_side * row;
}

List* repeat_block_list(int32_t block) {
    if (block_lists == nullptr || block < 0 || block >= block_count()) return nullptr;
    return block_lists[block];
}

location_record* new_location_record(int32_t x, int32_t y, int32_t z, const Matrix& matrix, int32_t damage) {
    auto* record = static_cast<location_record*>(block_alloc(sizeof(location_record)));
    if (record == nullptr) return nullptr;
    *record = location_record{x, y, z, matrix, damage};
    return record;
}

void free_location_record(location_record* record) {
    if (record != nullptr) block_free(record, sizeof(location_record));
}

void empty_location_list(List* list) {
    if (list == nullptr) return;
    while (list->next != list) free_location_record(reinterpret_cast<location_record*>(list_pop_first(list)));
}

void free_location_list(List* list) {
    if (list == nullptr) return;
    empty_location_list(list);
    list_free(list);
}

void setup_repeat_blocks(int32_t area) {
    free_repeat_blocks();
    const AreaGrid* chosen = nullptr;
    for (const AreaGrid& g : AREA_GRIDS)
        if (g.area == area) chosen = &g;
    if (chosen == nullptr) {
        // No grid for an area the table does not know: its placements have
        // nowhere to go and its frames have nothing to hand out.
        grid = RepeatGrid{};
        area_without_grid = true;
        return;
    }
    grid.grid_size = chosen->grid_size;
    grid.x_origin = chosen->x_origin;
    grid.z_origin = chosen->z_origin;
    grid.block_size = REPEAT_BLOCK_SIZE;
    grid.blocks_per_side = grid.grid_size / grid.block_size + 1;
    grid.cluster_directory = chosen->cluster_directory;
    grid.cluster_path = fileio_new_path(chosen->cluster_directory, fileio_current_root);
    const auto count = static_cast<size_t>(block_count());
    block_lists = static_cast<List**>(block_alloc_zeroed(sizeof(List*) * count));
    if (block_lists == nullptr) stop("Unable to allocate memory for terrain collidables list");
    for (size_t i = 0; i < count; ++i) {
        block_lists[i] = list_new();
        if (block_lists[i] == nullptr) stop("Unable to allocate memory for terrain collidables list");
    }
    current_block = -1;
}

void free_repeat_blocks() {
    if (block_lists != nullptr) {
        const auto count = static_cast<size_t>(block_count());
        for (size_t i = 0; i < count; ++i) free_block_list(block_lists[i]);
        block_free(block_lists, sizeof(List*) * count);
        block_lists = nullptr;
    }
    list_free(needed_blocks);
    needed_blocks = nullptr;
    if (grid.cluster_path != nullptr) fileio_free_path(grid.cluster_path);
    grid = RepeatGrid{};
    current_block = -1;
    area_without_grid = false;
    clusters_placed = 0;
}

void update_repeat_objects() {
    if (!clusters_placed) stop("Haven't called setup_cluster");
    if (block_lists == nullptr) {
        if (area_without_grid) return;
        stop("No repeat_class_lists in update_repeat_objects");
    }
    const Vector& eye = view_state.viewer_position;
    const int32_t block = repeat_block_of(eye.x, eye.z);
    if (block == current_block) return;
    int32_t column = 0, row = 0;
    column_row(eye.x, eye.z, column, row);
    collect_needed_blocks(column, row, block < 0);
    for (ListNode* node = needed_blocks->next; node != needed_blocks; node = node->next)
        hand_out_block(static_cast<int32_t>(node->item));
    list_clear(needed_blocks);
    current_block = block;
}

void normal_inform_blocks_about_object(int32_t object, List* list) {
    if (list == nullptr || drop_without_grid(list)) return;
    int32_t* taken = new_taken_map();
    if (taken == nullptr) return;
    int32_t copy = object;
    for (bool first = true; list->next != list; first = false) {
        if (!first) {
            copy = static_cast<int32_t>(send1(object, repeat_messages.copy_object));
            if (copy == 0) break;
        }
        clear_taken_map(taken);
        for (ListNode* node = list->next; node != list;) {
            ListNode* next = node->next;
            const auto* record = reinterpret_cast<const location_record*>(node->item);
            const int32_t block = block_of_record(*record);
            if (!taken[block]) {
                mark_square(taken, block);
                file_placement(block, copy, *record);
                take_record(node);
            }
            node = next;
        }
    }
    free_taken_map(taken);
}

void dense_inform_blocks_about_object(int32_t object, List* list) {
    if (list == nullptr || drop_without_grid(list)) return;
    int32_t* taken = new_taken_map();
    if (taken == nullptr) return;
    bool object_used = false;
    bool out_of_copies = false;
    while (list->next != list && !out_of_copies) {
        clear_taken_map(taken);
        int32_t owners[DENSE_PHASES] = {};
        for (ListNode* node = list->next; node != list;) {
            ListNode* next = node->next;
            const auto* record = reinterpret_cast<const location_record*>(node->item);
            const int32_t block = block_of_record(*record);
            if (!taken[block]) {
                taken[block] = 1;
                const int32_t column = block % grid.blocks_per_side;
                const int32_t row = block / grid.blocks_per_side;
                int32_t& owner = owners[column % 3 + 3 * (row % 3)];
                if (owner == 0) {
                    owner = object_used ? static_cast<int32_t>(send1(object, repeat_messages.copy_object)) : object;
                    object_used = true;
                    if (owner == 0) {
                        out_of_copies = true;
                        break;
                    }
                }
                file_placement(block, owner, *record);
                take_record(node);
            }
            node = next;
        }
    }
    free_taken_map(taken);
}

void make_random_locations(List* list, int32_t count) {
    // A count below 1 has no spacing: no locations.
    if (list == nullptr || count < 1 || grid.grid_size <= 0) return;
    const int32_t spacing = grid.grid_size / integer_sqrt(count);
    if (spacing <= 0) return;
    // The grid's points in x-major order, per_side along each axis. When
    // there are more than one source may give, an even share of them is
    // kept (the k-th kept point is the first whose share reaches k + 1), so
    // the placements still cover the whole area.
    const int64_t per_side = (int64_t{grid.grid_size} + spacing - 1) / spacing;
    const int64_t points = per_side * per_side;
    const int64_t kept = std::min<int64_t>(points, REPEAT_PLACEMENTS_MAX);
    Matrix current = identity_matrix;
    for (int64_t k = 0; k < kept; ++k) {
        const auto index = static_cast<int64_t>((static_cast<__int128>(k + 1) * points + kept - 1) / kept - 1);
        const int64_t x = grid.x_origin + index / per_side * spacing;
        const int64_t z = grid.z_origin + index % per_side * spacing;
        location_record* record = new_location_record(static_cast<int32_t>(x), 0, static_cast<int32_t>(z), current, 0);
        if (record == nullptr || list_append(reinterpret_cast<ListItem>(record), list) == nullptr) {
            free_location_record(record);
            return;
        }
        const int32_t t = next_random_value();
        matrix_rotate_y(&current, t * RANDOM_HEADING_SPAN / RANDOM_VALUE_RANGE);
    }
}
