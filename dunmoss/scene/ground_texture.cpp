// Ground texture memory: regions of registered square surfaces, each a quad
// tree of tex leaves.
#include "dunmoss/scene/ground_texture.h"

#include <cstring>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"

namespace {

struct RegionTable {
    GroundTexRegion* entries = nullptr;
    int count = 0;
    int capacity = 0;
    int32_t largest_width = 0;
};

RegionTable regions;
TexLeaf* free_leaves = nullptr;  // linked through children[0]
int free_leaf_total = 0;

int32_t frame_now() { return static_cast<int32_t>(graphics_state.frame_counter); }

// Leaves are never given back to the allocator: a block of 64 is carved
// once, its first leaf used at once and the rest kept on the free list.
TexLeaf* take_leaf() {
    TexLeaf* leaf = free_leaves;
    if (leaf != nullptr) {
        free_leaves = leaf->children[0];
        --free_leaf_total;
    } else {
        auto* block = static_cast<TexLeaf*>(block_alloc(sizeof(TexLeaf) * TEX_LEAF_BLOCK));
        if (block == nullptr) stop("No memory for more tex leaves");
        for (int i = TEX_LEAF_BLOCK - 1; i >= 1; --i) {
            block[i].children[0] = free_leaves;
            free_leaves = &block[i];
        }
        free_leaf_total += TEX_LEAF_BLOCK - 1;
        leaf = &block[0];
    }
    std::memset(leaf, 0, sizeof *leaf);
    return leaf;
}

void give_back_leaf(TexLeaf* leaf) {
    std::memset(leaf, 0, sizeof *leaf);
    leaf->children[0] = free_leaves;
    free_leaves = leaf;
    ++free_leaf_total;
}

TexLeaf* new_leaf(int32_t width, int32_t x, int32_t y, sSurface* surface) {
    TexLeaf* leaf = take_leaf();
    leaf->width = width;
    leaf->x = x;
    leaf->y = y;
    leaf->surface = surface;
    leaf->stamp = frame_now();
    return leaf;
}

void unplace(GroundTextureSlot* owner) {
    if (owner != nullptr) owner->flags &= ~GROUND_SLOT_PLACED;
}

bool has_children(const TexLeaf* leaf) {
    for (const TexLeaf* child : leaf->children) {
        if (child != nullptr) return true;
    }
    return false;
}

// A leaf with quadrants counts as split even when none of them yielded a
// place, so that it is never given out whole over its own sub-leaves.
bool is_split(const TexLeaf* leaf) { return (leaf->flags & TEX_LEAF_SPLIT) != 0 || has_children(leaf); }

TexLeaf* split_allocate(TexLeaf* leaf, int32_t w) {
    if ((leaf->flags & TEX_LEAF_GIVEN_OUT) != 0 || leaf->width < w) return nullptr;
    if (leaf->width == w) {
        if (is_split(leaf)) return nullptr;
        leaf->flags |= TEX_LEAF_GIVEN_OUT;
        return leaf;
    }
    if (leaf->width <= 2) return nullptr;
    const int32_t half = leaf->width / 2;
    for (int q = 0; q < 4; ++q) {
        TexLeaf*& child = leaf->children[q];
        if (child == nullptr) {
            child = new_leaf(half, leaf->x + (q & 1) * half, leaf->y + (q >> 1) * half, leaf->surface);
        }
        if (TexLeaf* found = split_allocate(child, w)) {
            leaf->flags |= TEX_LEAF_SPLIT;
            return found;
        }
    }
    return nullptr;
}

TexLeaf* make_root(GroundTexRegion& region) {
    if (region.root == nullptr) region.root = new_leaf(region.width, region.x, region.y, region.surface);
    return region.root;
}

TexLeaf* exact_region_place(int32_t w) {
    for (int i = 0; i < regions.count; ++i) {
        GroundTexRegion& region = regions.entries[i];
        if (region.root != nullptr || region.width != w) continue;
        TexLeaf* root = make_root(region);
        root->flags |= TEX_LEAF_GIVEN_OUT;
        return root;
    }
    return nullptr;
}

// The partly used region that fits best: its root exists and is not given
// out, and its width is the smallest above w (the first such on a tie).
TexLeaf* best_partly_used_place(int32_t w) {
    GroundTexRegion* best = nullptr;
    for (int i = 0; i < regions.count; ++i) {
        GroundTexRegion& region = regions.entries[i];
        if (region.root == nullptr || (region.root->flags & TEX_LEAF_GIVEN_OUT) != 0) continue;
        if (region.width <= w) continue;
        if (best == nullptr || region.width < best->width) best = &region;
    }
    return best != nullptr ? split_allocate(best->root, w) : nullptr;
}

TexLeaf* any_region_place(int32_t w) {
    for (int i = 0; i < regions.count; ++i) {
        GroundTexRegion& region = regions.entries[i];
        if (region.width <= w) continue;
        if (TexLeaf* found = split_allocate(make_root(region), w)) return found;
    }
    return nullptr;
}

TexLeaf* find_free_place(int32_t w) {
    if (TexLeaf* leaf = exact_region_place(w)) return leaf;
    if (TexLeaf* leaf = best_partly_used_place(w)) return leaf;
    return any_region_place(w);
}

void give_place(GroundTextureSlot* slot, TexLeaf* leaf) {
    slot->flags |= GROUND_SLOT_PLACED;
    slot->x = leaf->x;
    slot->y = leaf->y;
    slot->surface = leaf->surface;
    leaf->owner = slot;
    leaf->stamp = frame_now();
}

// Places are powers of two from 1 up; any other width could never be met by
// splitting and would only fill the trees with leaves.
bool usable_width(int32_t w) { return w >= 1 && (w & (w - 1)) == 0; }

// Children before their parent. The owners lose their places unless the
// slots may be gone already (at the terrain's tidy-up).
void release_subtree(TexLeaf* leaf, bool tell_owners) {
    for (TexLeaf*& child : leaf->children) {
        if (child != nullptr) release_subtree(child, tell_owners);
        child = nullptr;
    }
    if (tell_owners) unplace(leaf->owner);
    give_back_leaf(leaf);
}

void release_all_places(bool tell_owners) {
    for (int i = 0; i < regions.count; ++i) {
        GroundTexRegion& region = regions.entries[i];
        if (region.root == nullptr) continue;
        region.root->flags = 0;
        release_subtree(region.root, tell_owners);
        region.root = nullptr;
    }
}

}  // namespace

void register_ground_tex_surface(sSurface* surface) {
    if (surface == nullptr || surface->width != surface->height) {
        stop("Surface must be square in register_ground_tex_surface");
    }
    const int32_t width = surface->width;
    if (width > regions.largest_width) regions.largest_width = width;
    if (regions.count == regions.capacity) {
        const int capacity = regions.capacity + GROUND_REGION_GROWTH;
        auto* entries = static_cast<GroundTexRegion*>(block_alloc(sizeof(GroundTexRegion) * capacity));
        if (entries == nullptr) stop("No memory for more tiles in set_tex_mem_region");
        if (regions.entries != nullptr) {
            std::memcpy(entries, regions.entries, sizeof(GroundTexRegion) * regions.count);
            block_free(regions.entries, sizeof(GroundTexRegion) * regions.capacity);
        }
        regions.entries = entries;
        regions.capacity = capacity;
    }
    regions.entries[regions.count++] = {width, 0, 0, surface, nullptr};
}

int alloc_ground_texture(GroundTextureSlot* slot) {
    const int32_t w = slot->width;
    if (w > regions.largest_width) {
        stop("Texture region width %d: biggest available %d", w, regions.largest_width);
    }
    if (usable_width(w)) {
        if (TexLeaf* leaf = find_free_place(w)) {
            give_place(slot, leaf);
            return 1;
        }
        for (int i = 0; i < regions.count; ++i) {
            TexLeaf* root = regions.entries[i].root;
            if (root == nullptr) continue;
            if (TexLeaf* leaf = reuse_tex_leaf(slot, root, 1)) {
                unplace(leaf->owner);  // it keeps its stale position
                give_place(slot, leaf);
                return 1;
            }
        }
    }
    slot->flags = 0;
    slot->x = 0;
    slot->y = 0;
    slot->surface = nullptr;
    return 0;
}

TexLeaf* reuse_tex_leaf(const GroundTextureSlot* slot, TexLeaf* leaf, int use_age) {
    if (leaf == nullptr || leaf->width < slot->width) return nullptr;
    int32_t age = 100;
    if (use_age != 0 && leaf->owner != nullptr) {
        age = static_cast<int32_t>(graphics_state.frame_counter - static_cast<uint32_t>(leaf->owner->last_use));
    }
    if (leaf->width == slot->width && (leaf->flags & TEX_LEAF_GIVEN_OUT) != 0 && age > 1) {
        if (has_children(leaf)) stop("Used tex_leaf has sub_leaves in reuse_tex_leaf");
        return leaf;
    }
    for (TexLeaf* child : leaf->children) {
        if (TexLeaf* found = reuse_tex_leaf(slot, child, use_age)) return found;
    }
    return nullptr;
}

void free_ground_textures() { release_all_places(true); }

void free_ground_tex_regions() {
    // The leaves of places still handed out go back to the free list, so
    // that none is lost; their slots are not touched.
    release_all_places(false);
    if (regions.entries != nullptr) {
        block_free(regions.entries, sizeof(GroundTexRegion) * regions.capacity);
    }
    regions = {};
}

int ground_tex_region_count() { return regions.count; }

const GroundTexRegion* ground_tex_region(int index) {
    if (index < 0 || index >= regions.count) return nullptr;
    return &regions.entries[index];
}

int free_tex_leaf_count() { return free_leaf_total; }
