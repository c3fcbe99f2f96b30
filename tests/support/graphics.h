// Helpers for tests of the graphics engine over drivers of their own: lock
// requests and the lock bookkeeping that every memory driver does, a screen
// over the shared memory driver, the names of the operation table and the
// 3D view of a 640 x 480 window.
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
#include "tools/imagekit/memory_driver.h"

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

// ---- a screen over the memory driver ------------------------------------------

// The shared memory driver (tools/imagekit/memory_driver.h) with its counts
// cleared, and a width x height screen configuration with the clip window
// over all of it. The screen surface itself is made here too and becomes the
// render target.
inline sSurface* setup_memory_screen(int width, int height) {
    imagekit::install_memory_driver();
    imagekit::memory_driver() = {};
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
