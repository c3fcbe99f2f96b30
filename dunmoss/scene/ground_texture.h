// Ground texture memory: square places of power-of-two widths handed out
// inside a few large square surfaces (the regions), each managed as a quad
// tree of tex leaves that split into four quadrants on demand. Places whose
// user has not drawn for two frames may be taken over; all places go back
// at once when the terrain rebuilds its textures.
#pragma once

#include <cstdint>

struct sSurface;

// Slot flag: set while the slot holds a place.
inline constexpr uint32_t GROUND_SLOT_PLACED = 0x400;

// Leaf flags.
inline constexpr uint32_t TEX_LEAF_GIVEN_OUT = 0x1;
inline constexpr uint32_t TEX_LEAF_SPLIT = 0x2;

inline constexpr int TEX_LEAF_BLOCK = 64;         // leaves taken from the allocator at once
inline constexpr int GROUND_REGION_GROWTH = 32;   // region table entries added at once

// The caller's record of one ground texture.
struct GroundTextureSlot {
    int32_t width;     // the side it needs, texels
    uint32_t flags;    // GROUND_SLOT_PLACED; a failed request clears the word
    int32_t last_use;  // the frame counter when the caller last drew with it
    int32_t x, y;      // its place, texels within the surface
    sSurface* surface;
};

// A square part of a region.
struct TexLeaf {
    int32_t width, x, y;
    uint32_t flags;    // TEX_LEAF_*
    int32_t stamp;     // frame counter when made or last given out
    sSurface* surface;
    GroundTextureSlot* owner;
    TexLeaf* children[4];  // (x, y), (x + w/2, y), (x, y + w/2), (x + w/2, y + w/2)
};

struct GroundTexRegion {
    int32_t width;  // equal to the height
    int32_t x, y;   // always 0: the whole surface
    sSurface* surface;  // the caller's; never freed here
    TexLeaf* root;      // none until first needed
};

// Fatal for a surface that is not square.
void register_ground_tex_surface(sSurface* surface);
// 1 when the slot got a place, 0 when none could be found. Fatal for a
// width above the largest region's.
int alloc_ground_texture(GroundTextureSlot* slot);
// A given-out leaf of the slot's width in the leaf's subtree that was not
// drawn in the current or the previous frame (with use_age; without it any
// given-out leaf of that width), or none.
TexLeaf* reuse_tex_leaf(const GroundTextureSlot* slot, TexLeaf* leaf, int use_age);
// Takes every place back; the regions stay registered.
void free_ground_textures();
// Forgets every region; places still handed out return to the leaf free
// list without their slots being told.
void free_ground_tex_regions();

// For tests and the terrain's statistics.
int ground_tex_region_count();
const GroundTexRegion* ground_tex_region(int index);
int free_tex_leaf_count();
