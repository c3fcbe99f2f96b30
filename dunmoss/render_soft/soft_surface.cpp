// Surface stores, the two 16-bit layouts and their converters, surface locks
// with their row functions, the screen lock, and the scene, texture, render
// flag and translucency state of the software renderer.
#include "dunmoss/render_soft/soft_surface.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>

#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_local.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/dxerror.h"
#include "dunmoss/runtime/fatal.h"
#include "platform/display.h"

// State derived for the drawing code, apart from the settings in swr_kept. The texture part is a
// snapshot taken by swr_set_texture, so a later change of render flags or modes does not reach it
// until that function runs again.
SwrRenderState swr_state = {
    .layout = SwrLayout::rgb565,
    .scene_type = SCENE_NONE,
    .screen_locked = false,
    .screen_lock = {},
    .texture_lock = {},
    .texture = {},
    .translucency = SwrTranslucency::off,
};

// Starts empty; swr_fit_buffers enlarges it when a render target is set.
SwrSpanBuffers swr_buffers = {};

namespace {

// Decides what a 16-bit pixel says about transparency, both when packing and when unpacking.
enum class Kind { texture, keyed, plain };

// Texture wins over colour-keyed; the alpha flag plays no part.
Kind kind_of(const sSurface* surface) {
    if (surface->flags & SURFACE_TEXTURE) return Kind::texture;
    if (surface->flags & SURFACE_KEYED) return Kind::keyed;
    return Kind::plain;
}

// Top bits of a channel byte.
uint32_t top5(uint8_t channel) { return channel >> 3; }
uint32_t top6(uint8_t channel) { return channel >> 2; }

// Five bits widened to a byte by repeating the top bits.
uint8_t widen5(uint32_t five) { return static_cast<uint8_t>(five << 3 | five >> 2); }

// The 555 layout has bit 15 to spare. The 565 layout uses all sixteen bits for colour, so
// transparency borrows bit 5, the lowest of green.
constexpr uint32_t TRANSPARENCY_555 = 0x8000;
constexpr uint32_t TRANSPARENCY_565 = 0x0020;

// A texel is opaque when its layout's transparency bit is set; a keyed
// pixel when it is not 0; a plain pixel always.
uint8_t unpacked_alpha(const sSurface* surface, uint32_t p, uint32_t transparency_bit) {
    switch (kind_of(surface)) {
    case Kind::texture:
        return (p & transparency_bit) ? 255 : 0;
    case Kind::keyed:
        return (p & 0xFFFF) ? 255 : 0;
    case Kind::plain:
        break;
    }
    return 255;
}

// ---- row functions -----------------------------------------------------------

// The part of a row request that lies inside the locked rectangle; false
// when none does. Rows never write outside their lock.
bool clip_row(const sSurfaceLock* lock, int* x, int y, int* count, int* skip) {
    *skip = 0;
    if (y < 0 || y >= lock->height || *count <= 0) return false;
    // A row that starts left of the lock loses its first pixels, and skip tells the caller how
    // many source entries to pass over. With x = -3, count = 10 and a lock 5 wide, skip is 3,
    // count drops to 7 and then to 5: entries 3 to 7 land in columns 0 to 4.
    if (*x < 0) {
        *skip = -*x;
        *count += *x;
        *x = 0;
    }
    *count = std::min(*count, lock->width - *x);
    // The count is zero or negative when the row lies wholly to the left or right of the lock.
    return *count > 0;
}

// The pitch is in bytes and x in pixels, so the row offset is added before the cast and x after
// it.
uint16_t* row_address(const sSurfaceLock* lock, int x, int y) {
    return reinterpret_cast<uint16_t*>(lock->pixels + static_cast<ptrdiff_t>(y) * lock->pitch) + x;
}

// The layout is a template argument, so the row loops are built once per layout and need not look
// at swr_state for each pixel.
template <SwrLayout L>
uint32_t pack(const sSurface* s, sColour c) {
    return L == SwrLayout::rgb555 ? swr_pack_555(s, c) : swr_pack_565(s, c);
}

template <SwrLayout L>
void unpack(const sSurface* s, uint32_t p, sColour* c) {
    if (L == SwrLayout::rgb555)
        swr_unpack_555(s, p, c);
    else
        swr_unpack_565(s, p, c);
}

template <SwrLayout L>
void put_colour_row(sSurfaceLock* lock, int x, int y, int count, const sColour* colours) {
    int skip;
    if (!clip_row(lock, &x, y, &count, &skip)) return;
    uint16_t* row = row_address(lock, x, y);
    for (int i = 0; i < count; ++i) row[i] = static_cast<uint16_t>(pack<L>(lock->surface, colours[skip + i]));
}

// Entries of the caller's array that fall outside the lock are left as they were.
template <SwrLayout L>
void get_colour_row(sSurfaceLock* lock, int x, int y, int count, sColour* colours) {
    int skip;
    if (!clip_row(lock, &x, y, &count, &skip)) return;
    const uint16_t* row = row_address(lock, x, y);
    for (int i = 0; i < count; ++i) unpack<L>(lock->surface, row[i], &colours[skip + i]);
}

template <SwrLayout L>
void put_index_row(sSurfaceLock* lock, int x, int y, int count, const uint8_t* indices) {
    int skip;
    if (!clip_row(lock, &x, y, &count, &skip)) return;
    const sSurface* s = lock->surface;
    // Without palette entries there is no colour to look up, so the row stays unchanged.
    if (!s->palette || !s->palette->entries) return;
    uint16_t* row = row_address(lock, x, y);
    for (int i = 0; i < count; ++i)
        row[i] = static_cast<uint16_t>(pack<L>(s, s->palette->entries[indices[skip + i]]));
}

bool same_colour(sColour a, sColour b) {
    return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

// An index is written only where a palette entry equals the pixel's colour
// in all four bytes.
template <SwrLayout L>
void get_index_row(sSurfaceLock* lock, int x, int y, int count, uint8_t* indices) {
    int skip;
    if (!clip_row(lock, &x, y, &count, &skip)) return;
    const sSurface* s = lock->surface;
    if (!s->palette || !s->palette->entries) return;
    const int entries = std::min<int>(s->palette->count, PALETTE_SIZE);
    const uint16_t* row = row_address(lock, x, y);
    for (int i = 0; i < count; ++i) {
        sColour colour;
        unpack<L>(s, row[i], &colour);
        // The first equal entry wins, so duplicates in the palette give the lowest index. The
        // comparison is with the unpacked colour, whose alpha is only 0 or 255 and whose channels
        // are widened from five bits: a red of 200 is stored as 25 and comes back as 206, which
        // does not equal an entry with 200.
        for (int e = 0; e < entries; ++e) {
            if (same_colour(colour, s->palette->entries[e])) {
                indices[skip + i] = static_cast<uint8_t>(e);
                break;
            }
        }
    }
}

// One table per layout. Surfaces point at it through their pixel format, and locks receive a copy.
constexpr RowAccessors rows_555 = {put_colour_row<SwrLayout::rgb555>, get_colour_row<SwrLayout::rgb555>,
                                   put_index_row<SwrLayout::rgb555>, get_index_row<SwrLayout::rgb555>};
constexpr RowAccessors rows_565 = {put_colour_row<SwrLayout::rgb565>, get_colour_row<SwrLayout::rgb565>,
                                   put_index_row<SwrLayout::rgb565>, get_index_row<SwrLayout::rgb565>};

const RowAccessors& layout_rows() { return swr_state.layout == SwrLayout::rgb555 ? rows_555 : rows_565; }

// ---- stores ----------------------------------------------------------------

SwrStore* store_of(const sSurface* surface) { return static_cast<SwrStore*>(surface->store); }

// Levels without a block are skipped, so a store whose creation stopped halfway can be freed here
// too. Each block is returned with the size recorded when it was allocated.
void free_store(SwrStore* store) {
    for (int k = 0; k < store->level_count; ++k)
        if (store->levels[k]) block_free(store->levels[k], store->level_bytes[k]);
    block_free(store, sizeof(SwrStore));
}

// A plain shift, so a small side reaches 0 at deep levels: a width of 4 is 1 at level 2 and 0 at
// level 3.
int level_width(const sSurface* s, int level) { return s->width >> level; }
int level_height(const sSurface* s, int level) { return s->height >> level; }

// Takes a lock out of its surface's list and marks it not held.
void forget_lock(sSurfaceLock* lock) {
    // The surface pointer leads to the list, so the removal comes before the pointer is cleared.
    // Nothing is told to the platform here; ending a display lock is the job of
    // swr_unlock_surface_store.
    if (lock->surface) list_remove(reinterpret_cast<ListItem>(lock), lock->surface->locks);
    lock->surface = nullptr;
    lock->pixels = nullptr;
    lock->pitch = 0;
    lock->flags |= LOCK_NOT_HELD;
}

// Each request waits for the surface. One with neither flag carries no hint about the kind of
// access.
uint32_t display_lock_flags(uint32_t flags) {
    if (flags & LOCK_READ) return PLAT_LOCK_READONLY | PLAT_LOCK_WAIT;
    if (flags & LOCK_WRITE) return PLAT_LOCK_WRITEONLY | PLAT_LOCK_WAIT;
    return PLAT_LOCK_WAIT;
}

bool lock_display_surface(const sSurface* surface, PlatSurface* display_surface, sSurfaceLock* lock) {
    // A screen lock still held is ended before any other display lock is taken. The screen lock
    // itself is exempt, because it comes through here too. It is not taken again afterwards.
    if (swr_state.screen_locked && lock != &swr_state.screen_lock) swr_release_screen_lock();
    int dx = 0, dy = 0;
    uint32_t flags = display_lock_flags(lock->flags);
    if (!swr_front_buffer_offset(surface, &dx, &dy)) flags |= PLAT_LOCK_NOSYSLOCK;
    // The request is in surface coordinates and the platform wants display coordinates with
    // exclusive right and bottom edges. A lock of 100 x 50 at (10, 20) with an offset of (300,
    // 200) becomes 310, 220, 410, 270.
    const PlatRect rect{lock->x + dx, lock->y + dy, lock->x + dx + lock->width,
                        lock->y + dy + lock->height};
    void* pixels = nullptr;
    int pitch = 0;
    if (!swr_result(plat_surface_lock(display_surface, &rect, flags, &pixels, &pitch))) {
        debug_trace("SWR", "SWR failed lock dd draw-surface: %s\n", dx_error_name(swr_display.last_result));
        return false;
    }
    lock->pixels = static_cast<uint8_t*>(pixels);
    lock->pitch = pitch;
    return true;
}

// The kept pointer and the derived snapshot are cleared together, so that no texel address
// outlives the surface it came from.
void set_texture_none() {
    swr_kept.current_texture = nullptr;
    swr_state.texture = {};
}

}  // namespace

// ---- buffers sized by the render target ----------------------------------------

void swr_fit_buffers(int width, int height) {
    // The buffers only grow, each side on its own, so going back to a smaller target costs no
    // allocation and leaves them larger than needed.
    SwrSpanBuffers& b = swr_buffers;
    if (width > b.width) {
        b.width = width;
        b.span_copy.assign(static_cast<size_t>(width), 0);
    }
    if (height > b.height) {
        b.height = height;
        b.polygon_stack.assign(static_cast<size_t>(height) + 1, 0);
        // Reciprocals in 16.16 fixed point, with the entry for n at index n - 1: index 0 holds
        // 65536, index 2 holds 65536 / 3 rounded to 21845. There is no entry for zero.
        b.reciprocal.resize(static_cast<size_t>(height));
        for (int i = 0; i < height; ++i)
            b.reciprocal[i] = static_cast<int32_t>(std::lround(65536.0 / (i + 1)));
    }
}

// ---- layouts and converters ---------------------------------------------------

void swr_set_layout(SwrLayout layout) { swr_state.layout = layout; }

// The converters follow the layout in force at this moment. A surface keeps them if swr_set_layout
// is called later, whereas a lock takes its row functions from the layout current when it is made.
void swr_give_pixel_format(sSurface* surface) {
    sPixelFormat& f = surface->format;
    f.format = 16;
    if (swr_state.layout == SwrLayout::rgb555) {
        f.layout = {0, 0, 10, 5, 5, 5, 0, 5};
        f.pack = swr_pack_555;
        f.unpack = swr_unpack_555;
    } else {
        f.layout = {0, 0, 11, 5, 5, 6, 0, 5};
        f.pack = swr_pack_565;
        f.unpack = swr_unpack_565;
    }
    // The tables are static, so the pointer stays valid as long as the surface does.
    f.rows = &layout_rows();
}

// Red 255, green 128 and blue 0 become 31, 16 and 0, packed as 0x7E00; with the transparency bit
// set the result is 0xFE00.
uint32_t swr_pack_555(const sSurface* surface, sColour c) {
    const uint32_t rgb = top5(c.red) << 10 | top5(c.green) << 5 | top5(c.blue);
    switch (kind_of(surface)) {
    case Kind::texture:
        // Only the top bit of alpha survives in a texel: 127 gives a transparent one, 128 an
        // opaque one.
        return (c.alpha >> 7) << 15 | rgb;
    case Kind::keyed:
        // Any alpha but 0 counts as opaque here. The extra bit keeps opaque black at 0x8000, apart
        // from the 0 that means transparent.
        return c.alpha == 0 ? 0 : TRANSPARENCY_555 | rgb;
    case Kind::plain:
        break;
    }
    return TRANSPARENCY_555 | rgb;
}

uint32_t swr_pack_565(const sSurface* surface, sColour c) {
    switch (kind_of(surface)) {
    case Kind::texture:
        // Texels give the lowest green bit to the transparency bit.
        return top5(c.red) << 11 | top5(c.green) << 6 | (c.alpha >> 7) << 5 | top5(c.blue);
    case Kind::keyed: {
        // Pixel value 0 is reserved for transparency in keyed surfaces, whatever colour came with
        // the zero alpha.
        if (c.alpha == 0) return 0;
        const uint32_t p = top5(c.red) << 11 | top6(c.green) << 5 | top5(c.blue);
        // An opaque colour dark enough to pack to 0 would read as transparent, so it gets the
        // lowest green bit instead. swr_unpack_565 drops that bit and returns black with alpha
        // 255.
        return p == 0 ? TRANSPARENCY_565 : p;
    }
    case Kind::plain:
        break;
    }
    return top5(c.red) << 11 | top6(c.green) << 5 | top5(c.blue);
}

void swr_unpack_555(const sSurface* surface, uint32_t p, sColour* c) {
    c->blue = widen5(p & 31);
    c->green = widen5(p >> 5 & 31);
    c->red = widen5(p >> 10 & 31);
    c->alpha = unpacked_alpha(surface, p, TRANSPARENCY_555);
}

// Green is read back from five bits for every kind of surface, because bit 5 may be a transparency
// mark. A plain pixel packed with green 4 has just that bit set in its green field and comes back
// with green 0.
void swr_unpack_565(const sSurface* surface, uint32_t p, sColour* c) {
    c->blue = widen5(p & 31);
    const uint32_t g5 = p >> 6 & 31;  // the lowest green bit counts as 0
    c->green = static_cast<uint8_t>(g5 << 3 | g5 >> 3);
    c->red = widen5(p >> 11 & 31);
    c->alpha = unpacked_alpha(surface, p, TRANSPARENCY_565);
}

// ---- scene type and the screen lock ---------------------------------------------

int swr_lock_screen() {
    // Asking again while the lock is held succeeds without a second lock, so calls need not be
    // counted.
    if (swr_state.screen_locked) return 1;
    sSurfaceLock& lock = swr_state.screen_lock;
    // The descriptor is reused, so it is cleared of its last lock. The whole-level flag lets the
    // lock function fill in the rectangle from the target.
    lock = {};
    lock.flags = LOCK_WRITE | LOCK_WHOLE_LEVEL;
    if (swr_lock_surface_store(swr_kept.render_target, &lock)) swr_state.screen_locked = true;
    return swr_state.screen_locked ? 1 : 0;
}

void swr_release_screen_lock() {
    sSurfaceLock& lock = swr_state.screen_lock;
    // With nothing held, only the flag below is cleared, so callers may release without asking
    // first.
    if (lock.surface && !(lock.flags & LOCK_NOT_HELD)) swr_unlock_surface_store(&lock);
    swr_state.screen_locked = false;
}

int swr_set_render_state(int state, int value) {
    // A state not handled here is handed back as the result and changes nothing.
    if (state != RENDER_STATE_SCENE) return state;
    const int previous = swr_state.scene_type;
    if (value == SCENE_3D) {
        // The screen lock spans the 3D scene: taken on entry, ended on the change to 2D or to no
        // scene. Setting 3D while already in 3D takes no new lock. If the lock fails, the scene
        // type still changes; screen_locked tells whether it is held.
        if (previous != SCENE_3D && !swr_state.screen_locked) swr_lock_screen();
    } else if (value == SCENE_2D || value == SCENE_NONE) {
        if (previous == SCENE_3D && swr_state.screen_locked) swr_release_screen_lock();
    }
    swr_state.scene_type = value;
    return previous;
}

sSurface* swr_set_render_target(sSurface* surface) {
    // The screen lock belongs to the old target, so it is ended before the target is replaced. No
    // lock is taken on the new one here.
    swr_release_screen_lock();
    sSurface* previous = swr_kept.render_target;
    swr_kept.render_target = surface;
    if (surface) swr_fit_buffers(surface->width, surface->height);
    return previous;
}

// ---- stores ----------------------------------------------------------------

namespace {

// Bytes of level k's block, in 64 bits: a 16-bit width times a 16-bit
// height times two overflows 32. Levels below one pixel still get a block,
// so every level has an address.
uint64_t level_block_bytes(const sSurface* surface, int level) {
    const uint64_t pixels = uint64_t{static_cast<uint32_t>(level_width(surface, level))} *
                            static_cast<uint32_t>(level_height(surface, level));
    return std::max<uint64_t>(pixels * 2, BLOCK_GRAIN);
}

// The mip level count leaves out level 0, hence the inclusive bound. The sum covers all levels
// together, so a surface can be refused although each level alone would fit.
bool store_fits(const sSurface* surface) {
    uint64_t total = 0;
    for (int k = 0; k <= surface->mip_levels; ++k) total += level_block_bytes(surface, k);
    if (total <= SWR_MAX_STORE_BYTES) return true;
    debug_trace("SWR", "Surface %d x %d too large for a store\n", surface->width, surface->height);
    return false;
}

}  // namespace

int swr_create_surface_store(sSurface* surface) {
    // These tests run before an existing store is touched, so a surface refused here keeps the
    // store it had. A failed allocation further down comes after the old store is gone and leaves
    // the surface without one.
    if (!surface || surface->mip_levels > SWR_MAX_LEVELS - 1 || !store_fits(surface)) return 0;
    if (surface->store) swr_destroy_surface_store(surface);  // a fresh store, never a leaked one
    // Zeroed, so unallocated levels are null and free_store can clean up after a failure at any
    // level.
    auto* store = static_cast<SwrStore*>(block_alloc_zeroed(sizeof(SwrStore)));
    if (!store) return 0;
    store->level_count = surface->mip_levels + 1;
    for (int k = 0; k < store->level_count; ++k) {
        store->level_bytes[k] = static_cast<size_t>(level_block_bytes(surface, k));
        store->levels[k] = static_cast<uint16_t*>(block_alloc_zeroed(store->level_bytes[k]));
        if (!store->levels[k]) {
            free_store(store);
            return 0;
        }
    }
    // Attached only once all its levels exist; no one sees a partly built store.
    surface->store = store;
    swr_give_pixel_format(surface);
    return 1;
}

void swr_destroy_surface_store(sSurface* surface) {
    if (!surface || !surface->store) return;
    // Noted before the loop, because unlocking clears the surface pointer in the screen lock and
    // the question could not be answered afterwards.
    const bool holds_screen_lock = swr_state.screen_locked && swr_state.screen_lock.surface == surface;
    if (surface->locks) {
        // The first lock is taken anew on each pass, since unlocking removes it from the list.
        while (list_count(surface->locks) > 0) {
            auto* lock = reinterpret_cast<sSurfaceLock*>(list_first(surface->locks));
            swr_unlock_surface_store(lock);
            // A display lock that would not end is dropped with the store.
            if (list_contains(reinterpret_cast<ListItem>(lock), surface->locks)) {
                list_remove(reinterpret_cast<ListItem>(lock), surface->locks);
                forget_lock(lock);
            }
        }
    }
    if (holds_screen_lock) swr_state.screen_locked = false;
    // The texture snapshot holds a raw address into this store, so it is dropped before the blocks
    // are freed.
    if (surface == swr_kept.current_texture) swr_clear_texture();
    SwrStore* store = store_of(surface);
    // A store owned by the driver is only detached from the surface; its memory is not freed here.
    if (!store->owned_by_driver) free_store(store);
    surface->flags &= ~SURFACE_RESIDENT;
    surface->store = nullptr;
}

// ---- locks -----------------------------------------------------------------

int swr_lock_surface_store(sSurface* surface, sSurfaceLock* lock) {
    if (!lock) return 0;
    // A lock already held is refused and left exactly as it is.
    if (lock->surface && list_contains(reinterpret_cast<ListItem>(lock), lock->surface->locks)) {
        debug_trace("WARNING", "Attempt to lock with a lock descriptor already in use\n");
        return 0;
    }
    // The level is range-checked before it is used as a shift count. Out of range, the rectangle
    // is left as given for the check below.
    if (surface && (lock->flags & LOCK_WHOLE_LEVEL) && lock->mip_level >= 0 &&
        lock->mip_level < SWR_MAX_LEVELS) {
        // The whole of the level asked for, not of level 0.
        lock->x = 0;
        lock->y = 0;
        lock->width = level_width(surface, lock->mip_level);
        lock->height = level_height(surface, lock->mip_level);
    }
    // Returns the text of the problem, or null when the request is acceptable.
    if (const char* problem = check_surface_lock(surface, lock)) {
        debug_trace("WARNING", "%s\n", problem);
        // Marks the descriptor so that a later unlock of it does nothing.
        lock->flags |= LOCK_NOT_HELD;
        return 0;
    }
    SwrStore* store = store_of(surface);
    // Display surfaces are locked through the platform, which supplies address and pitch. Other
    // stores are plain memory, and the address is worked out here.
    if (store->display_surface) {
        if (!lock_display_surface(surface, store->display_surface, lock)) {
            lock->flags |= LOCK_NOT_HELD;
            return 0;
        }
    } else {
        if (lock->mip_level >= store->level_count) {
            lock->flags |= LOCK_NOT_HELD;
            return 0;
        }
        // The pitch comes from the width of the level, not of the locked rectangle, because rows
        // are stored packed. At x = 3, y = 2 in a level 64 wide, the pitch is 128 and the address
        // lies 2 * 128 + 2 * 3 = 262 bytes in.
        lock->pitch = 2 * level_width(surface, lock->mip_level);
        lock->pixels = reinterpret_cast<uint8_t*>(store->levels[lock->mip_level]) +
                       static_cast<ptrdiff_t>(lock->y) * lock->pitch + 2 * lock->x;
    }
    lock->flags &= ~LOCK_NOT_HELD;
    lock->surface = surface;
    // A copy of the table, so the lock keeps its row functions even if the layout changes while it
    // is held.
    lock->rows = layout_rows();
    if (!list_append(reinterpret_cast<ListItem>(lock), surface->locks)) {
        // Out of list nodes: the lock cannot be tracked, so it is not given.
        if (store->display_surface) plat_surface_unlock(store->display_surface);
        forget_lock(lock);
        return 0;
    }
    return 1;
}

void swr_unlock_surface_store(sSurfaceLock* lock) {
    if (!lock || (lock->flags & LOCK_NOT_HELD) || !lock->surface) return;
    const SwrStore* store = store_of(lock->surface);
    // If the platform refuses to unlock, the descriptor stays held and listed, so the unlock can
    // be tried again. swr_destroy_surface_store looks for exactly this case.
    if (store && store->display_surface &&
        !swr_result(plat_surface_unlock(store->display_surface)))
        return;
    forget_lock(lock);
}

// ---- textures --------------------------------------------------------------

void swr_clear_texture() { set_texture_none(); }

// Returns 1 on each path, also when no texture ends up selected; swr_kept.current_texture tells
// the difference.
int swr_set_texture(sSurface* surface, int level) {
    if (!surface || !surface->store || !(swr_kept.render_flags & SWR_RENDER_TEXTURE)) {
        set_texture_none();
        return 1;
    }
    if ((surface->flags & SURFACE_RESIDENT) && (surface->flags & SURFACE_CHANGED))
        surface->flags &= ~SURFACE_CHANGED;
    surface->last_frame_used = graphics_state.frame_counter;
    // Without one of these mipmap bits the requested level is ignored and the full-size level is
    // used.
    if (!(swr_kept.mipmap_mode & 0xC)) level = 0;

    // The level's texel address; the lock is taken out of the list at once
    // so it never counts as outstanding.
    sSurfaceLock& lock = swr_state.texture_lock;
    lock = {};
    lock.flags = LOCK_WHOLE_LEVEL | LOCK_WRITE;
    lock.mip_level = level;
    // Fails, among other cases, when the level is deeper than the store. Drawing then goes on
    // without a texture.
    if (!swr_lock_surface_store(surface, &lock)) {
        set_texture_none();
        return 1;
    }
    // Read before the lock is forgotten, which clears the pointer. The address remains usable
    // until the store is freed.
    const uint16_t* texels = reinterpret_cast<const uint16_t*>(lock.pixels);
    forget_lock(&lock);

    swr_kept.current_texture = surface;
    SwrTexture& t = swr_state.texture;
    const int32_t flags = swr_kept.render_flags;
    t.level = level;
    t.width = surface->width >> level;
    t.height = surface->height >> level;
    t.width_f = static_cast<float>(t.width);
    t.height_f = static_cast<float>(t.height);
    // The masks wrap coordinates with a single AND, which needs sides that are powers of two. For
    // a width of 64 the mask is 63, so column 70 becomes 6 and column -1 becomes 63.
    t.mask_u = static_cast<uint32_t>(t.width - 1);
    t.mask_v = static_cast<uint32_t>(t.height - 1);
    t.log2_width = surface->log2_width - level;
    // Minus the texel count of the level: 64 x 32 gives 32 << 6 = 2048, stored as -2048. A
    // negative logarithm yields 0, since it cannot be a shift count.
    t.negative_texels = -(t.log2_width >= 0 ? t.height << t.log2_width : 0);
    // Needs both the render flag and a surface with transparency. swr_set_translucency may clear
    // it again, so that call has to follow this one.
    t.keyed = (flags & SWR_RENDER_KEYED) && (surface->flags & SURFACE_TRANSPARENCY_MASK);
    t.smoothing = (swr_kept.filter_mode & 2) != 0;
    t.tint = (flags & SWR_RENDER_TINT) != 0;
    t.texels = texels;
    return 1;
}

// ---- render flags, texture modes, translucency -----------------------------------

int swr_change_render_flags(int32_t bits, int on) {
    // The bits are judged as a group: it counts as on when any of them is set, and nothing is
    // written if that already matches the request.
    const int was = (swr_kept.render_flags & bits) != 0 ? 1 : 0;
    const int wanted = on != 0 ? 1 : 0;
    if (wanted != was) {
        if (wanted)
            swr_kept.render_flags |= bits;
        else
            swr_kept.render_flags &= ~bits;
    }
    return was;
}

int32_t swr_set_render_flags(int32_t flags) {
    const int32_t previous = swr_kept.render_flags;
    swr_kept.render_flags = flags;
    return previous;
}

void swr_set_texture_modes(int filter, int mipmap) {
    // Folded into the values the rest of the code tests: filter 2 is the bit that turns on
    // smoothing, mipmap 4 is one of the bits that allow levels below the first. This comes before
    // the masking, which works on the folded values.
    if (filter == 8 || filter == 32) filter = 2;
    if (mipmap == 16) mipmap = 4;
    swr_kept.filter_mode = filter & SWR_TEXTURE_MODE_MASK;
    swr_kept.mipmap_mode = mipmap & SWR_TEXTURE_MODE_MASK;
}

void swr_set_translucency() {
    SwrTranslucency mode = SwrTranslucency::off;
    const int32_t flags = swr_kept.render_flags;
    if (flags & SWR_RENDER_TRANSLUCENT) {
        // The render flag alone is not enough: a mode other than 1, 2 or 3 leaves translucency
        // off. Only mode 3 looks at the additive flag, and without it averages as well.
        switch (graphics_state.translucency_mode) {
        case 1:
        case 2:
            mode = SwrTranslucency::average;
            break;
        case 3:
            mode = (flags & SWR_RENDER_ADDITIVE) ? SwrTranslucency::additive : SwrTranslucency::average;
            break;
        default:
            break;
        }
    }
    swr_state.translucency = mode;
    // Translucent drawing switches the keyed test off in the texture snapshot. Turning
    // translucency off does not bring it back; the next swr_set_texture works it out again.
    if (mode != SwrTranslucency::off) swr_state.texture.keyed = false;
}
