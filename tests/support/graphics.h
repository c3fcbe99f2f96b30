// Helpers for tests of the graphics engine over drivers of their own: lock
// requests and the lock bookkeeping that every memory driver does, a driver
// whose stores are sColour pixels, and the 3D view of a 640 x 480 window.
// Header only: each test program and fuzz target is one source file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/lists.h"

namespace test_graphics {

// ---- locks --------------------------------------------------------------------

// A request for the rectangle (x, y, width, height) of a level.
inline sSurfaceLock lock_of(uint32_t flags, int level, int x, int y, int width, int height) {
    sSurfaceLock lock{};
    lock.flags = flags;
    lock.mip_level = level;
    lock.x = x;
    lock.y = y;
    lock.width = width;
    lock.height = height;
    return lock;
}

// What a memory driver's lock does once the lock points at its pixels: the
// lock is held and listed on the surface.
inline void hold_lock(sSurface* surface, sSurfaceLock* lock) {
    lock->surface = surface;
    lock->flags &= ~LOCK_NOT_HELD;
    list_append(reinterpret_cast<ListItem>(lock), surface->locks);
}

// A memory driver's unlock: a held lock is unlisted and points nowhere.
inline void release_lock(sSurfaceLock* lock) {
    if (lock->flags & LOCK_NOT_HELD) return;
    list_remove(reinterpret_cast<ListItem>(lock), lock->surface->locks);
    lock->surface = nullptr;
    lock->pixels = nullptr;
    lock->pitch = 0;
    lock->flags |= LOCK_NOT_HELD;
}

// Every lock still held on a surface released, before its store goes.
inline void release_locks(sSurface* surface) {
    while (list_count(surface->locks) > 0)
        release_lock(reinterpret_cast<sSurfaceLock*>(list_first(surface->locks)));
}

// ---- a driver of colour pixels ------------------------------------------------

// Level 0 of a surface, each pixel the sColour written to it.
struct ColourStore {
    int width, height;
    std::vector<sColour> pixels;
};

struct ColourDriverState {
    int plots = 0;  // put_pixel calls
    int blits = 0;  // blit_prim calls
    bool refuse_stores = false;
};

inline ColourDriverState& colour_driver() {
    static ColourDriverState state;
    return state;
}

inline ColourStore* colour_store(const sSurface* surface) { return static_cast<ColourStore*>(surface->store); }

namespace detail {

// Any write outside a store ends the program: drawing must stay inside the
// surface it lands in, whatever a test or fuzz input asks for.
inline sColour& colour_at(const sSurface* surface, int x, int y) {
    ColourStore* store = colour_store(surface);
    if (x < 0 || y < 0 || x >= store->width || y >= store->height) std::abort();
    return store->pixels[static_cast<size_t>(y) * store->width + x];
}

inline bool all_zero(sColour c) { return c.blue == 0 && c.green == 0 && c.red == 0 && c.alpha == 0; }

// Rows are written within their lock's rectangle only.
inline void colour_put_row(sSurfaceLock* lock, int x, int y, int count, const sColour* colours) {
    if (x < 0 || y < 0 || count < 0 || x + count > lock->width || y >= lock->height) std::abort();
    for (int i = 0; i < count; ++i) colour_at(lock->surface, lock->x + x + i, lock->y + y) = colours[i];
}

inline int colour_create_store(sSurface* surface) {
    if (colour_driver().refuse_stores) return 0;
    surface->store = new ColourStore{surface->width, surface->height,
                                     std::vector<sColour>(static_cast<size_t>(surface->width) * surface->height)};
    return 1;
}

inline void colour_destroy_store(sSurface* surface) {
    release_locks(surface);
    delete colour_store(surface);
    surface->store = nullptr;
}

inline int colour_lock(sSurface* surface, sSurfaceLock* lock) {
    ColourStore* store = colour_store(surface);
    if (lock->flags & LOCK_WHOLE_LEVEL) {
        lock->x = lock->y = 0;
        lock->width = store->width;
        lock->height = store->height;
    }
    lock->pitch = 4 * store->width;
    lock->pixels = reinterpret_cast<uint8_t*>(store->pixels.data());
    lock->rows = {colour_put_row, nullptr, nullptr, nullptr};
    hold_lock(surface, lock);
    return 1;
}

inline void colour_put_pixel(int x, int y, const sColour* colour) {
    colour_at(graphics_state.driver_kept->render_target, x, y) = *colour;
    ++colour_driver().plots;
}

// Keyed blits (flag 1) skip all-zero source pixels, as a keyed surface
// stores them.
inline void colour_blit(sSurface* source, int, const GfxRect* r, sSurface* destination, int, int x, int y,
                        int flags) {
    for (int j = 0; j < r->height; ++j)
        for (int i = 0; i < r->width; ++i) {
            const sColour c = colour_at(source, r->x + i, r->y + j);
            if ((flags & 1) && all_zero(c)) continue;
            colour_at(destination, x + i, y + j) = c;
        }
    ++colour_driver().blits;
}

inline int colour_create_palette(sPalette*) { return 1; }
inline void colour_destroy_palette(sPalette*) {}

}  // namespace detail

// The null driver with stores of colour pixels, put_pixel into the render
// target and blits between stores, the driver's counts cleared, and a
// width x height screen configuration with the clip window over all of it.
// The screen surface itself is made here too and becomes the render target.
inline sSurface* set_up_colour_screen(int width, int height) {
    install_null_driver();
    graphics_ops.create_surface_store = detail::colour_create_store;
    graphics_ops.destroy_surface_store = detail::colour_destroy_store;
    graphics_ops.lock_surface_store = detail::colour_lock;
    graphics_ops.unlock_surface_store = release_lock;
    graphics_ops.create_palette_store = detail::colour_create_palette;
    graphics_ops.destroy_palette_store = detail::colour_destroy_palette;
    graphics_ops.put_pixel = detail::colour_put_pixel;
    graphics_ops.blit_prim = detail::colour_blit;
    colour_driver() = {};
    graphics_state.config.width = width;
    graphics_state.config.height = height;
    graphics_state.clip_left = 0;
    graphics_state.clip_right = width - 1;
    graphics_state.clip_top = 0;
    graphics_state.clip_bottom = height - 1;
    if (surface_list == nullptr) init_surface_list();
    sSurface* screen = create_surface(0, width, height, 0, 0, nullptr, nullptr);
    graphics_state.driver_kept->render_target = screen;
    return screen;
}

// ---- operation tables ----------------------------------------------------------

// The operations of GraphicsOperations in the order of its fields.
inline constexpr std::array<const char*, GRAPHICS_OPERATION_COUNT> GRAPHICS_OPERATION_NAMES = {
    "set_render_state", "wait_vertical_blank", "flip_frame", "set_driver_clip_window",
    "restore_surfaces", "set_display_suspended", "set_front_buffer_mode", "create_surface_store",
    "destroy_surface_store", "clear_surface_rows", "fill_surface_rect", "blit_prim",
    "blit_alpha_prim", "stretch_blit_prim", "blit_fx_prim", "lock_surface_store",
    "unlock_surface_store", "create_palette_store", "destroy_palette_store", "update_palette_store",
    "upload_texture", "evict_texture", "set_texture", "update_texture_palette",
    "get_texture_memory", "set_render_target", "clear_rows", "put_pixel",
    "put_pixels", "put_hline", "put_pattern_hline", "put_line",
    "put_rect", "put_polygon", "change_render_flags", "set_render_flags",
    "set_texture_modes", "set_3d_window", "clear_viewport", "draw_3d_points",
    "draw_3d_line", "draw_3d_lines", "draw_3d_polygon", "set_translucency",
};

using OperationWords = std::array<uintptr_t, GRAPHICS_OPERATION_COUNT>;
static_assert(sizeof(GraphicsOperations) == sizeof(OperationWords), "the table is its operations only");

inline OperationWords operation_words(const GraphicsOperations& table) {
    OperationWords words{};
    std::memcpy(words.data(), &table, sizeof words);
    return words;
}

// The operations of a table that are empty (marked "(empty)") or still the
// null driver's, in table order.
inline std::vector<std::string> operations_left_null(const GraphicsOperations& table) {
    const OperationWords words = operation_words(table);
    const OperationWords null_words = operation_words(null_driver_operations());
    std::vector<std::string> names;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == 0)
            names.push_back(std::string(GRAPHICS_OPERATION_NAMES[i]) + " (empty)");
        else if (words[i] == null_words[i])
            names.push_back(GRAPHICS_OPERATION_NAMES[i]);
    }
    return names;
}

// ---- the 3D view --------------------------------------------------------------

// Where project_640x480 puts the centre, in quarter pixels: at zoom 1 a point
// (x, y, z) in view units lands at screen x = 1024 x / z + VIEW_CENTRE_QX and
// screen y = VIEW_CENTRE_QY - 1024 y / z.
inline constexpr int32_t VIEW_CENTRE_QX = 1282;
inline constexpr int32_t VIEW_CENTRE_QY = 962;

// Where a test of the 3D view starts: the trigonometric tables, an empty
// matrix stack and the null driver.
inline void reset_3d() {
    setup_trig_tables();
    matrix_stack_reset();
    install_null_driver();
}

// The projection into a 640 x 480 window centred at (320, 240), at zoom 1.
inline void project_640x480() {
    set_view_centre(320, 240);
    set_projection_window(0, 639, 0, 479);
    set_view_zoom(1.0f);
}

}  // namespace test_graphics
