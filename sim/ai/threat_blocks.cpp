// The world-block grid and the world threat lists. The grid's settings come
// with the mission area; its blocks exist while the Threat that made them
// lives. An object joins the world threat lists the first time it is filed
// in a block, and leaves them when it is killed or purged.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "sim/ai/threat.h"
#include "sim/ai/threat_local.h"

namespace {

// Files object ids in a square grid of blocks, so that a range query need look just at the blocks
// it overlaps. The area's settings must be chosen before the grid is made: coordinates are
// converted with the settings, while block numbers are checked against the size copied at
// creation. Filing an object also enters it once in the world lists, with a byte per id preventing
// duplicates. Taking it out of a block leaves the world lists alone, so an object can move between
// blocks without losing its place there.
constexpr int32_t METRE = 1024;

WorldBlockSettings settings{};  // size 0: no grid

struct WorldBlock {
    List* lists[4];  // side 2, side 1, side 0, all
};
WorldBlock* blocks = nullptr;
int32_t block_count = 0;  // blocks per side of the grid made
// Id of the Threat whose creation made the grid; free_world_blocks ignores any other.
int32_t grid_owner = 0;

// The four world lists, made at class set-up and kept for the run.
List* threat_all = nullptr;
// Indexed directly by side, unlike the lists in a block, which run from side 2 down to side 0.
List* threat_side[3] = {nullptr, nullptr, nullptr};
// Which ids stand on the all-objects list.
std::vector<uint8_t> on_world_lists;

// A block's list slot for a selector: side 2 first, all objects last.
int list_slot(int32_t selector) { return selector == BLOCK_ALL ? 3 : 2 - selector; }

// Checks against the grid that was made, so the -1 from get_block_index gives null and callers
// report 0.
WorldBlock* block_at(int32_t block) {
    if (blocks == nullptr || block < 0 || block >= block_count * block_count) return nullptr;
    return &blocks[block];
}

bool listed(int32_t id) {
    return id >= 0 && static_cast<size_t>(id) < on_world_lists.size() && on_world_lists[static_cast<size_t>(id)];
}

// The table grows when an id is marked; clearing one beyond its end changes nothing, as such an id
// already counts as unlisted.
void set_listed(int32_t id, bool on) {
    if (id < 0) return;
    if (static_cast<size_t>(id) >= on_world_lists.size()) {
        if (!on) return;
        on_world_lists.resize(static_cast<size_t>(id) + 1, 0);
    }
    on_world_lists[static_cast<size_t>(id)] = on ? 1 : 0;
}

// The side given at the first filing decides the side list; filing again under another side does
// not move the object. A side outside 0..2 joins the all-objects list alone.
void join_threat_lists(int32_t id, int32_t side) {
    if (threat_all == nullptr || listed(id)) return;
    list_append(id, threat_all);
    if (side >= 0 && side <= 2) list_append(id, threat_side[side]);
    set_listed(id, true);
}

// The offset is 64 bits wide because a coordinate minus a negative origin can exceed 32 bits.
int32_t column_of(int64_t offset, int32_t size) { return static_cast<int32_t>(offset / size); }

}  // namespace

void setup_world_blocks(int32_t area) {
    switch (area) {
    // Ten blocks of 5120 m from -25600 m cover x up to 25600 m, and z from 0 to 51200 m.
    case 1: settings = {5120 * METRE, -25600 * METRE, 0, 10}; break;
    case 2: settings = {}; break;
    case 3: settings = {5120 * METRE, -51200 * METRE, -25600 * METRE, 15}; break;
    case 4: settings = {2560 * METRE, 0, 0, 10}; break;
    default: break;
    }
}

WorldBlockSettings world_block_settings() { return settings; }

int32_t get_block_index(int32_t x, int32_t z) {
    if (settings.size <= 0 || settings.count <= 0) return -1;
    const int32_t bx = column_of(int64_t{x} - settings.origin_x, settings.size);
    const int32_t bz = column_of(int64_t{z} - settings.origin_z, settings.size);
    if (bx < 0 || bz < 0 || bx >= settings.count || bz >= settings.count) return -1;
    // Rows follow one another: in area 1, x = 0 and z = 6000 m give column 5 and row 1, so block
    // 15.
    return bx + bz * settings.count;
}

void get_blocks_in_range(int32_t x, int32_t z, int32_t r, List* list) {
    if (list == nullptr || settings.size <= 0 || settings.count <= 0) return;
    const int32_t last = settings.count - 1;
    // Clamping keeps the loops inside the grid, so a square lying wholly outside still yields edge
    // blocks and callers must test distances themselves. In area 1, a half-side of 1000 m around
    // (0, 0) gives columns 4 to 5 and row 0, so blocks 4 and 5.
    const int32_t x0 = std::clamp(column_of(int64_t{x} - settings.origin_x - r, settings.size), 0, last);
    const int32_t x1 = std::clamp(column_of(int64_t{x} + r - settings.origin_x, settings.size), 0, last);
    const int32_t z0 = std::clamp(column_of(int64_t{z} - settings.origin_z - r, settings.size), 0, last);
    const int32_t z1 = std::clamp(column_of(int64_t{z} + r - settings.origin_z, settings.size), 0, last);
    for (int32_t bz = z0; bz <= z1; ++bz)
        for (int32_t bx = x0; bx <= x1; ++bx) list_append(bx + bz * settings.count, list);
}

// Block lists are not checked for duplicates, so an object that moves must be removed from its old
// block first.
int32_t add_obj_to_block(int32_t id, int32_t block, int32_t side) {
    WorldBlock* b = block_at(block);
    if (b == nullptr) return 0;
    list_append(id, b->lists[3]);
    if (side >= 0 && side <= 2) list_append(id, b->lists[list_slot(side)]);
    join_threat_lists(id, side);
    return 1;
}

// The block and side must be those used when filing, or the entry in the side list stays behind.
int32_t remove_obj_from_block(int32_t id, int32_t block, int32_t side) {
    WorldBlock* b = block_at(block);
    if (b == nullptr) return 0;
    list_remove(id, b->lists[3]);
    if (side >= 0 && side <= 2) list_remove(id, b->lists[list_slot(side)]);
    return 1;
}

List* get_objs_on_block(int32_t block, int32_t selector) {
    if (selector < BLOCK_SIDE0 || selector > BLOCK_ALL) stop("BAD SIDE in get_objs_on_block");
    WorldBlock* b = block_at(block);
    return b != nullptr ? b->lists[list_slot(selector)] : nullptr;
}

void make_world_blocks(int32_t owner) {
    if (blocks != nullptr) return;  // the first Threat's grid serves
    const int32_t count = settings.size > 0 ? settings.count : 0;
    if (count <= 0) return;
    const size_t total = static_cast<size_t>(count) * static_cast<size_t>(count);
    blocks = static_cast<WorldBlock*>(block_alloc_zeroed(total * sizeof(WorldBlock)));
    if (blocks == nullptr) stop("Unable to allocate memory for terrain collidables list");
    // Kept apart from the settings so that lookups and the later free use the size really
    // allocated.
    block_count = count;
    grid_owner = owner;
    for (size_t i = 0; i < total; ++i)
        for (List*& list : blocks[i].lists) {
            list = list_new();
            if (list == nullptr) stop("Unable to allocate memory for terrain collidables list");
        }
}

void free_world_blocks(int32_t owner) {
    if (blocks == nullptr || owner != grid_owner) return;
    const size_t total = static_cast<size_t>(block_count) * static_cast<size_t>(block_count);
    for (size_t i = 0; i < total; ++i)
        for (List* list : blocks[i].lists) list_free(list);
    block_free(blocks, total * sizeof(WorldBlock));
    blocks = nullptr;
    block_count = 0;
    grid_owner = 0;
}

// A repeated call keeps the list objects, so pointers handed out by the getters stay valid.
void make_threat_lists() {
    if (threat_all == nullptr) {
        threat_all = list_new();
        for (List*& list : threat_side) list = list_new();
    }
    empty_threat_lists();
}

// The marks are cleared with the lists; a mark left behind would keep its object from joining
// again.
void empty_threat_lists() {
    list_clear(threat_all);
    for (List* list : threat_side) list_clear(list);
    on_world_lists.clear();
}

List* get_threat_all_list() { return threat_all; }
List* get_threat_side_list(int32_t side) { return side >= 0 && side <= 2 ? threat_side[side] : nullptr; }
List* get_threat_side1_list() { return threat_side[1]; }
List* get_threat_side2_list() { return threat_side[2]; }

void remove_from_threat_lists(int32_t id) {
    if (threat_all == nullptr) return;
    list_remove(id, threat_all);
    for (List* list : threat_side) list_remove(id, list);
    set_listed(id, false);
}

void purge_threat_lists() {
    if (threat_all == nullptr) return;
    for (List* list : {threat_all, threat_side[0], threat_side[1], threat_side[2]}) {
        for (ListNode* n = list->next; n != list;) {
            // Taken before the node can be removed, since the removed node can no longer lead on.
            ListNode* next = n->next;
            const auto id = static_cast<int32_t>(n->item);
            if (object_data(id) == nullptr) {
                list_remove_node(n);
                // Clearing the mark lets a new object that receives the same id be listed when it
                // is filed.
                set_listed(id, false);
            }
            n = next;
        }
    }
}
