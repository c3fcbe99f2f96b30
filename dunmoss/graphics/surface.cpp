// Surfaces, palettes and surface locks: creation and destruction, palette
// changes, clipped blits and the checked locks through which loaders and
// renderers reach pixels.
#include "dunmoss/graphics/surface.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/fatal.h"

namespace {

// Zero until something fills it, so every system colour starts with all bytes 0. Palette records
// share this array by pointer until their first change, so it must never be passed to block_free.
sColour system_palette_entries[PALETTE_SIZE];

// block_free takes the size as well as the pointer, so the allocation in set_palette_entries and
// the release in free_palette both use this constant and must stay in step.
constexpr size_t PALETTE_ENTRIES_BYTES = sizeof(sColour) * PALETTE_SIZE;

// The text goes in as an argument, not as the format, so a percent sign in it prints as is.
void warn(const char* text) { debug_trace("WARNING", "%s\n", text); }

// Ownership is not stored anywhere; it is deduced by comparing pointers. The system palette itself
// therefore counts as not owning its entries, and callers have to test for it separately.
bool owns_entries(const sPalette* palette) {
    return palette->entries != nullptr && palette->entries != system_palette.entries;
}

// Frees a surface's palette record with its driver side and its own entries.
void free_palette(sPalette* palette) {
    if (palette == nullptr || palette == &system_palette) return;
    // The driver side goes first, while the record and its entries are still intact. The entries
    // go before the record because the ownership test reads the record.
    graphics_ops.destroy_palette_store(palette);
    if (owns_entries(palette)) block_free(palette->entries, PALETTE_ENTRIES_BYTES);
    block_free(palette, sizeof(sPalette));
}

// Everything create_surface allocated, in reverse.
void free_descriptor(sSurface* surface) {
    free_palette(surface->palette);
    list_free(surface->locks);
    block_free(surface, sizeof(sSurface));
}

// The fields are 64-bit so that sums of int coordinates in blit_surface cannot wrap.
struct Bounds {
    int64_t left, right, top, bottom;  // inclusive
};

// A surface of width 0 gives right = -1, an empty span that makes a blit drop out by its last <
// first test.
Bounds whole_surface(const sSurface* s) { return {0, int64_t{s->width} - 1, 0, int64_t{s->height} - 1}; }

// Each level halves the size and rounds down: width 5 gives 2 at level 1, 1 at level 2 and 0 at
// level 3. There is no minimum of 1.
int level_width(const sSurface* s, int level) { return s->width >> level; }
int level_height(const sSurface* s, int level) { return s->height >> level; }

// The rectangle a lock covers within its level.
GfxRect lock_area(const sSurface* s, const sSurfaceLock* lock) {
    // With LOCK_WHOLE_LEVEL the record's own x, y, width and height are ignored, so they may hold
    // anything.
    if (lock->flags & LOCK_WHOLE_LEVEL)
        return {0, 0, level_width(s, lock->mip_level), level_height(s, lock->mip_level)};
    return {lock->x, lock->y, lock->width, lock->height};
}

// Right and bottom edges are exclusive, so touching rectangles do not overlap: x 0 width 10
// against x 10 width 5 fails on 10 < 10.
bool overlap(const GfxRect& a, const GfxRect& b) {
    return int64_t{a.x} < int64_t{b.x} + b.width && int64_t{b.x} < int64_t{a.x} + a.width &&
           int64_t{a.y} < int64_t{b.y} + b.height && int64_t{b.y} < int64_t{a.y} + a.height;
}

// A lock with neither LOCK_READ nor LOCK_WRITE is not read-only, so it conflicts with other locks
// just as a writer does.
bool read_only(const sSurfaceLock* lock) { return (lock->flags & (LOCK_READ | LOCK_WRITE)) == LOCK_READ; }

sSurface* or_render_target(sSurface* surface) {
    return surface != nullptr ? surface : graphics_state.driver_kept->render_target;
}

// A rectangle cut to its surface; false when nothing of it lies inside.
bool cut_to_surface(const sSurface* s, int x, int y, int width, int height, GfxRect* out) {
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t y0 = std::max<int64_t>(y, 0);
    // The far edge is exclusive and summed in 64 bits. For x = -5, width = 20 on a surface 10
    // wide, x0 is 0 and x1 is min(15, 10) = 10, giving a width of 10.
    const int64_t x1 = std::min<int64_t>(int64_t{x} + width, s->width);
    const int64_t y1 = std::min<int64_t>(int64_t{y} + height, s->height);
    if (x1 <= x0 || y1 <= y0) return false;
    *out = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
            static_cast<int32_t>(y1 - y0)};
    return true;
}

}  // namespace

// The owner is null, which is how set_palette_entries knows there is no texture to update for this
// palette.
sPalette system_palette = {PALETTE_SIZE, system_palette_entries, nullptr, nullptr, nullptr};
List* surface_list = nullptr;

// Repeated calls do nothing, so create_surface can call it each time and needs no earlier set-up
// step.
void init_surface_list() {
    if (surface_list != nullptr) return;
    surface_list = list_new();
    if (surface_list == nullptr) stop("No memory for new surface");
}

// Builds the record, then its palette, then the driver store, then the pixels, and lists the
// surface last. A refused argument, a failed store or a failed loader gives null with everything
// undone; running out of memory goes to stop, and the code after each such check relies on stop
// not returning.
sSurface* create_surface(uint16_t flags, int width, int height, int mip_levels, int32_t texel_size,
                         SurfaceLoader load, void* load_data) {
    if ((flags & SURFACE_TRANSPARENCY_MASK) == SURFACE_TRANSPARENCY_MASK) {
        warn("Surface cannot be both colour-keyed and alpha");
        return nullptr;
    }
    // The limits keep the later casts to uint16_t from cutting off bits.
    if (width < 0 || height < 0 || width > SURFACE_MAX_SIZE || height > SURFACE_MAX_SIZE ||
        mip_levels < 0 || mip_levels > 0xFFFF) {
        warn("Illegal size for new surface");
        return nullptr;
    }
    init_surface_list();

    auto* surface = static_cast<sSurface*>(block_alloc_zeroed(sizeof(sSurface)));
    if (surface == nullptr) stop("No memory for new surface");
    surface->flags = flags;
    surface->width = static_cast<uint16_t>(width);
    surface->height = static_cast<uint16_t>(height);
    surface->load = load;
    surface->load_data = load_data;
    surface->locks = list_new();
    if (surface->locks == nullptr) stop("No memory for new surface");

    auto* palette = static_cast<sPalette*>(block_alloc_zeroed(sizeof(sPalette)));
    if (palette == nullptr) stop("Unable to create palette");
    palette->count = PALETTE_SIZE;
    // The new palette borrows the system entries; set_palette_entries makes a private copy at the
    // first change.
    palette->entries = system_palette.entries;
    palette->owner = surface;
    surface->palette = palette;
    graphics_ops.create_palette_store(palette);

    // Other surfaces keep the zeros of the cleared record, so their mip_levels of 0 lets
    // check_surface_lock accept level 0 only.
    if (flags & SURFACE_TEXTURE) {
        surface->log2_width = static_cast<uint16_t>(log2_floor(width));
        surface->mip_levels = static_cast<uint16_t>(mip_levels);
        surface->texel_size = texel_size;
    }

    if (!graphics_ops.create_surface_store(surface)) {
        free_descriptor(surface);
        return nullptr;
    }
    // The loader runs after the store exists, so it can lock and fill pixels, but before the
    // surface is listed. A failure therefore needs no list_remove.
    if (load != nullptr && !load(surface, load_data)) {
        graphics_ops.destroy_surface_store(surface);
        free_descriptor(surface);
        return nullptr;
    }
    if (list_prepend(reinterpret_cast<ListItem>(surface), surface_list) == nullptr)
        stop("No memory for new surface");
    return surface;
}

// Null and the current render target are ignored, so the render target survives this call. The
// surface's load_data is not freed here; it stays with the creator.
void destroy_surface(sSurface* surface) {
    if (surface == nullptr || surface == graphics_state.driver_kept->render_target) return;
    list_remove(reinterpret_cast<ListItem>(surface), surface_list);
    graphics_ops.destroy_surface_store(surface);
    free_descriptor(surface);
}

void free_all_surfaces() {
    if (surface_list == nullptr) return;
    // destroy_surface removes nodes from the list, so the pointers are copied first and the walk
    // never steps through a removed node. The list is circular, and its head marks the end.
    std::vector<sSurface*> listed;
    for (ListNode* n = surface_list->next; n != surface_list; n = n->next)
        listed.push_back(reinterpret_cast<sSurface*>(n->item));
    for (sSurface* surface : listed) destroy_surface(surface);
    list_free(surface_list);
    // Clearing the pointer lets init_surface_list make a new list for later surfaces.
    surface_list = nullptr;
}

// Drops the old store and makes one from the record's present flags and size. The loader is not
// run here, so filling the new store is up to the caller. A clash of transparency flags is found
// only after the old store has gone.
int rebuild_surface_store(sSurface* surface) {
    if (surface == nullptr) return 0;
    graphics_ops.destroy_surface_store(surface);
    if ((surface->flags & SURFACE_TRANSPARENCY_MASK) == SURFACE_TRANSPARENCY_MASK) {
        warn("Surface cannot be both colour-keyed and alpha");
        return 0;
    }
    // Recomputed because it derives from width, which may have changed since creation.
    if (surface->flags & SURFACE_TEXTURE) surface->log2_width = static_cast<uint16_t>(log2_floor(surface->width));
    return graphics_ops.create_surface_store(surface) ? 1 : 0;
}

// Copies on first write, then tells the driver. Changing one surface's colours thus leaves the
// system palette and the other surfaces as they were.
void set_palette_entries(sSurface* surface, int first, int count, const sColour* colours) {
    if (surface == nullptr || surface->palette == nullptr) return;
    sPalette* palette = surface->palette;
    // first must be a valid index even when count is 0. With 256 entries, first 250 and count 6
    // just fits, while count 7 stops the program.
    if (first < 0 || count < 0 || first >= palette->count || first + count > palette->count)
        stop("Attempt to set out of range palette entries");
    if (palette != &system_palette && !owns_entries(palette)) {
        auto* own = static_cast<sColour*>(block_alloc_zeroed(PALETTE_ENTRIES_BYTES));
        if (own == nullptr) stop("Unable to create palette");
        // All entries are copied, not just the range being set, because those outside it must keep
        // the colours they showed while shared.
        if (palette->entries != nullptr) std::memcpy(own, palette->entries, PALETTE_ENTRIES_BYTES);
        palette->entries = own;
    }
    // With null colours the entries stay as they are, yet the driver calls below still run and
    // resend the range.
    if (count > 0 && colours != nullptr)
        std::memcpy(palette->entries + first, colours, sizeof(sColour) * static_cast<size_t>(count));
    graphics_ops.update_palette_store(palette, first, count);
    // Textures get a second call, made after the palette store has been updated.
    if (palette->owner != nullptr && (palette->owner->flags & SURFACE_TEXTURE))
        graphics_ops.update_texture_palette(palette->owner, first, count);
}

void blit_surface(sSurface* source, int x, int y, int width, int height, sSurface* destination,
                  int dx, int dy, int flags) {
    if (width < 1 || height < 1) return;
    source = or_render_target(source);
    destination = or_render_target(destination);
    if (source == nullptr || destination == nullptr) return;
    if (source->store == nullptr || destination->store == nullptr) return;

    Bounds bounds = whole_surface(destination);
    // The clip rectangle applies only to a render target of the configured screen size; any other
    // destination is cut to its own edges. Clip edges are inclusive, as in Bounds.
    if (destination == graphics_state.driver_kept->render_target &&
        destination->width == graphics_state.config.width && destination->height == graphics_state.config.height)
        bounds = {graphics_state.clip_left, graphics_state.clip_right, graphics_state.clip_top,
                  graphics_state.clip_bottom};

    // Source columns and rows that lie inside the requested rectangle, the
    // source surface and, once moved to dx, dy, the destination bounds.
    const int64_t first_x = std::max({int64_t{x}, int64_t{0}, x + bounds.left - dx});
    // Example: x = 0, width = 32, dx = -10, with source and destination both 64 wide. first_x is
    // max(0, 0, 10) = 10 and last_x is min(31, 63, 73) = 31, so 22 columns are copied.
    const int64_t last_x = std::min({int64_t{x} + width - 1, int64_t{source->width} - 1, x + bounds.right - dx});
    const int64_t first_y = std::max({int64_t{y}, int64_t{0}, y + bounds.top - dy});
    const int64_t last_y = std::min({int64_t{y} + height - 1, int64_t{source->height} - 1, y + bounds.bottom - dy});
    if (last_x < first_x || last_y < first_y) return;

    const GfxRect rect = {static_cast<int32_t>(first_x), static_cast<int32_t>(first_y),
                          static_cast<int32_t>(last_x - first_x + 1), static_cast<int32_t>(last_y - first_y + 1)};
    // The destination moves by as much as was cut from the left and top. In the example above, -10
    // + 10 - 0 puts the first copied column at 0.
    graphics_ops.blit_prim(source, 0, &rect, destination, 0, static_cast<int>(dx + first_x - x),
                           static_cast<int>(dy + first_y - y), flags);
}

void blit_whole_surface(sSurface* source, sSurface* destination, int x, int y, int flags) {
    // Resolved here only to read the size. The original pointer is passed on, and blit_surface
    // resolves it again.
    const sSurface* s = or_render_target(source);
    if (s == nullptr) return;
    blit_surface(source, 0, 0, s->width, s->height, destination, x, y, flags);
}

void stretch_blit_surface(sSurface* source, int x, int y, int width, int height,
                          sSurface* destination, int dx, int dy, int dwidth, int dheight) {
    if (width < 1 || height < 1 || dwidth < 1 || dheight < 1) return;
    source = or_render_target(source);
    destination = or_render_target(destination);
    if (source == nullptr || destination == nullptr) return;
    if (source->store == nullptr || destination->store == nullptr) return;
    GfxRect source_rect;
    GfxRect destination_rect;
    // Each rectangle is cut against its own surface, and the call ends if either lies wholly
    // outside. The clip rectangle plays no part here.
    if (!cut_to_surface(source, x, y, width, height, &source_rect)) return;
    if (!cut_to_surface(destination, dx, dy, dwidth, dheight, &destination_rect)) return;
    graphics_ops.stretch_blit_prim(source, 0, &source_rect, destination, 0, &destination_rect);
}

const char* check_surface_lock(const sSurface* surface, const sSurfaceLock* lock) {
    if (surface == nullptr || lock == nullptr) return "Illegal parameters to lock surface";
    if (surface->store == nullptr) return "Unable to lock surface, no driver data";
    // mip_levels counts the extra levels, so a level equal to it is valid: with 3, levels 0 to 3
    // exist.
    if (lock->mip_level < 0 || lock->mip_level > surface->mip_levels)
        return "Attempt to lock out of range mip-level";
    if (!(lock->flags & LOCK_WHOLE_LEVEL)) {
        const int64_t right = int64_t{lock->x} + lock->width;
        const int64_t bottom = int64_t{lock->y} + lock->height;
        if (lock->x < 0 || lock->y < 0 || lock->width < 0 || lock->height < 0 ||
            right > level_width(surface, lock->mip_level) || bottom > level_height(surface, lock->mip_level))
            return "Illegal rectangle provided to lock surface";
    }
    if ((lock->flags & (LOCK_READ | LOCK_WRITE)) == (LOCK_READ | LOCK_WRITE))
        return "Incompatible flags provided to lock surface";
    // This reads through lock->surface, so a fresh lock record must have that field null, not left
    // uninitialised.
    if (lock->surface != nullptr && list_contains(reinterpret_cast<ListItem>(lock), lock->surface->locks))
        return "Attempt to lock with a lock descriptor already in use";
    if (surface->locks != nullptr) {
        const GfxRect wanted = lock_area(surface, lock);
        for (ListNode* n = surface->locks->next; n != surface->locks; n = n->next) {
            const auto* held = reinterpret_cast<const sSurfaceLock*>(n->item);
            // Locks the driver took without lock_surface lack LOCK_BY_ENGINE and are passed over,
            // and areas on different levels cannot collide.
            if (!(held->flags & LOCK_BY_ENGINE) || held->mip_level != lock->mip_level) continue;
            if (read_only(held) && read_only(lock)) continue;
            if (overlap(wanted, lock_area(surface, held))) return "Attempt to lock an area of a surface already locked";
        }
    }
    return nullptr;
}

int lock_surface(sSurface* surface, sSurfaceLock* lock) {
    if (const char* problem = check_surface_lock(surface, lock)) {
        warn(problem);
        return 0;
    }
    // Set before the driver call, so the flag is already there when the driver sees the lock, and
    // taken back if the driver refuses. Adding the lock to surface->locks is left to the driver;
    // unlock_surface rejects a lock that is not listed.
    lock->flags |= LOCK_BY_ENGINE;
    if (!graphics_ops.lock_surface_store(surface, lock)) {
        lock->flags &= ~LOCK_BY_ENGINE;
        warn("Surface lock failed in driver");
        return 0;
    }
    return 1;
}

int unlock_surface(sSurfaceLock* lock) {
    if (lock == nullptr || lock->surface == nullptr || lock->pixels == nullptr || lock->pitch == 0 ||
        !list_contains(reinterpret_cast<ListItem>(lock), lock->surface->locks)) {
        warn("Attempt to unlock a surface with an illegal lock descriptor");
        return 0;
    }
    // Kept in a local because the driver may change the lock record while releasing it, and the
    // list is still needed afterwards.
    const sSurface* surface = lock->surface;
    graphics_ops.unlock_surface_store(lock);
    // A driver that could not release the lock leaves it listed, still held.
    if (!list_contains(reinterpret_cast<ListItem>(lock), surface->locks)) lock->flags &= ~LOCK_BY_ENGINE;
    // Returns 1 even if the driver kept the lock; LOCK_BY_ENGINE still being set shows that case.
    return 1;
}

