// The graphics driver that keeps surfaces in memory, shared by the tools and
// the tests that load pictures or draw through the engine without a display.
// Each pixel keeps the colour written to it and, when it was written as a
// palette index, that index, so that a caller can tell which routine wrote
// it. Any write or read outside a store ends the program: drawing must stay
// inside the surface it lands in, whatever a test or fuzz input asks for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/surface.h"
#include "tools/imagekit/picture.h"

namespace imagekit {

struct MemoryPixel {
    sColour colour;
    int index;  // -1 when written as a colour
};

struct MemoryStore {
    std::vector<std::vector<MemoryPixel>> levels;
};

struct MemoryDriverState {
    size_t pixel_budget = size_t{1} << 24;  // larger stores are refused, as out of memory
    bool refuse_stores = false;             // every store refused
    int stores_created = 0;
    int stores_destroyed = 0;
    int palette_updates = 0;
    int plots = 0;  // put_pixel calls
    int blits = 0;  // blit_prim calls
};

inline MemoryDriverState& memory_driver() {
    static MemoryDriverState state;
    return state;
}

namespace detail {

// Rows are reached within their lock's rectangle only.
inline MemoryPixel* memory_row(sSurfaceLock* lock, int x, int y, int count) {
    if (x < 0 || y < 0 || count < 0 || x + count > lock->width || y >= lock->height) std::abort();
    return reinterpret_cast<MemoryPixel*>(lock->pixels + static_cast<ptrdiff_t>(y) * lock->pitch) + x;
}

inline void memory_put_rgba(sSurfaceLock* lock, int x, int y, int count, const sColour* colours) {
    MemoryPixel* p = memory_row(lock, x, y, count);
    for (int i = 0; i < count; ++i) p[i] = {colours[i], -1};
}

inline void memory_get_rgba(sSurfaceLock* lock, int x, int y, int count, sColour* colours) {
    const MemoryPixel* p = memory_row(lock, x, y, count);
    for (int i = 0; i < count; ++i) colours[i] = p[i].colour;
}

inline void memory_put_index(sSurfaceLock* lock, int x, int y, int count, const uint8_t* indices) {
    MemoryPixel* p = memory_row(lock, x, y, count);
    const sColour* entries = lock->surface->palette->entries;
    for (int i = 0; i < count; ++i) p[i] = {entries[indices[i]], indices[i]};
}

inline void memory_get_index(sSurfaceLock* lock, int x, int y, int count, uint8_t* indices) {
    const MemoryPixel* p = memory_row(lock, x, y, count);
    for (int i = 0; i < count; ++i)
        indices[i] = static_cast<uint8_t>(p[i].index >= 0 ? p[i].index : nearest_colour(lock->surface->palette, p[i].colour));
}

inline constexpr RowAccessors memory_rows = {memory_put_rgba, memory_get_rgba, memory_put_index, memory_get_index};

inline int level_width(const sSurface* s, int level) { return s->width >> level; }
inline int level_height(const sSurface* s, int level) { return s->height >> level; }

inline int memory_create_store(sSurface* s) {
    if (memory_driver().refuse_stores) return 0;
    size_t total = 0;
    for (int k = 0; k <= s->mip_levels; ++k)
        total += static_cast<size_t>(level_width(s, k)) * static_cast<size_t>(level_height(s, k));
    if (total > memory_driver().pixel_budget) return 0;
    auto* store = new MemoryStore;
    // A level without rows or columns still gets a pixel, so that every
    // level has an address to lock.
    for (int k = 0; k <= s->mip_levels; ++k)
        store->levels.emplace_back(
            std::max<size_t>(static_cast<size_t>(level_width(s, k)) * static_cast<size_t>(level_height(s, k)), 1),
            MemoryPixel{{0, 0, 0, 0}, -1});
    s->store = store;
    s->format = {};
    s->format.format = 32;
    s->format.rows = &memory_rows;
    ++memory_driver().stores_created;
    return 1;
}

inline void memory_unlock(sSurfaceLock* lock) {
    if (lock->surface == nullptr || (lock->flags & LOCK_NOT_HELD)) return;
    list_remove(reinterpret_cast<ListItem>(lock), lock->surface->locks);
    lock->surface = nullptr;
    lock->pixels = nullptr;
    lock->pitch = 0;
    lock->flags |= LOCK_NOT_HELD;
}

inline void memory_destroy_store(sSurface* s) {
    if (s->store == nullptr) return;
    while (list_count(s->locks) > 0) memory_unlock(reinterpret_cast<sSurfaceLock*>(list_first(s->locks)));
    delete static_cast<MemoryStore*>(s->store);
    s->store = nullptr;
    ++memory_driver().stores_destroyed;
}

inline int memory_lock(sSurface* s, sSurfaceLock* lock) {
    if (s == nullptr || lock == nullptr || s->store == nullptr || lock->mip_level < 0 || lock->mip_level > s->mip_levels)
        return 0;
    const int w = level_width(s, lock->mip_level), h = level_height(s, lock->mip_level);
    if (lock->flags & LOCK_WHOLE_LEVEL) {
        lock->x = lock->y = 0;
        lock->width = w;
        lock->height = h;
    }
    if (lock->x < 0 || lock->y < 0 || lock->width < 0 || lock->height < 0 || lock->x + lock->width > w ||
        lock->y + lock->height > h)
        return 0;
    auto* store = static_cast<MemoryStore*>(s->store);
    lock->pitch = w * static_cast<int>(sizeof(MemoryPixel));
    lock->pixels = reinterpret_cast<uint8_t*>(store->levels[lock->mip_level].data() +
                                              static_cast<size_t>(lock->y) * w + lock->x);
    lock->rows = memory_rows;
    lock->surface = s;
    lock->flags &= ~LOCK_NOT_HELD;
    list_append(reinterpret_cast<ListItem>(lock), s->locks);
    return 1;
}

// Pixel (x, y) of a level; outside the level the program ends.
inline MemoryPixel& memory_at(const sSurface* s, int level, int x, int y) {
    auto* store = static_cast<MemoryStore*>(s->store);
    if (store == nullptr || level < 0 || static_cast<size_t>(level) >= store->levels.size() || x < 0 || y < 0 ||
        x >= level_width(s, level) || y >= level_height(s, level))
        std::abort();
    return store->levels[static_cast<size_t>(level)][static_cast<size_t>(y) * level_width(s, level) + x];
}

// flags bit 0: a keyed copy that skips source pixels whose four bytes are 0.
inline void memory_blit(sSurface* source, int source_level, const GfxRect* rect, sSurface* destination,
                        int destination_level, int x, int y, int flags) {
    for (int r = 0; r < rect->height; ++r)
        for (int c = 0; c < rect->width; ++c) {
            const MemoryPixel& from = memory_at(source, source_level, rect->x + c, rect->y + r);
            const sColour k = from.colour;
            if ((flags & 1) && k.blue == 0 && k.green == 0 && k.red == 0 && k.alpha == 0) continue;
            memory_at(destination, destination_level, x + c, y + r) = from;
        }
    ++memory_driver().blits;
}

inline void memory_put_pixel(int x, int y, const sColour* colour) {
    memory_at(graphics_state.driver_kept->render_target, 0, x, y) = {*colour, -1};
    ++memory_driver().plots;
}

inline int memory_create_palette(sPalette*) { return 1; }
inline void memory_update_palette(sPalette*, int, int) { ++memory_driver().palette_updates; }

}  // namespace detail

// The null driver with the memory driver's stores, locks, blits and
// put_pixel into the render target.
inline void install_memory_driver() {
    install_null_driver();
    graphics_ops.create_surface_store = detail::memory_create_store;
    graphics_ops.destroy_surface_store = detail::memory_destroy_store;
    graphics_ops.lock_surface_store = detail::memory_lock;
    graphics_ops.unlock_surface_store = detail::memory_unlock;
    graphics_ops.create_palette_store = detail::memory_create_palette;
    graphics_ops.update_palette_store = detail::memory_update_palette;
    graphics_ops.blit_prim = detail::memory_blit;
    graphics_ops.put_pixel = detail::memory_put_pixel;
}

// Pixel (x, y) of a level of a surface the memory driver holds.
inline const MemoryPixel& memory_pixel(const sSurface* s, int level, int x, int y) {
    return detail::memory_at(s, level, x, y);
}

// Every pixel of a level set to one colour, as written by colour.
inline void fill_memory_level(const sSurface* s, int level, sColour colour) {
    auto* store = static_cast<MemoryStore*>(s->store);
    std::fill(store->levels.at(static_cast<size_t>(level)).begin(), store->levels.at(static_cast<size_t>(level)).end(),
              MemoryPixel{colour, -1});
}

// A level as a picture of the colours written to it.
inline Picture memory_level(const sSurface* s, int level) {
    Picture p(detail::level_width(s, level), detail::level_height(s, level));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.at(x, y) = memory_pixel(s, level, x, y).colour;
    return p;
}

}  // namespace imagekit
