// Colour fills: one display fill for the screen, rows of pixels written
// through a lock for the driver's own stores. Rectangles pass the same lock
// checks as every other lock, so a fill never writes outside its surface.
#include "dunmoss/render_soft/soft_2d.h"

#include <algorithm>
#include <cstddef>

#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/render_soft/soft_local.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "platform/display.h"

namespace {

void fill_display_surface(const sSurface* surface, PlatSurface* display_surface, const GfxRect& r,
                          uint32_t pixel) {
    int dx = 0, dy = 0;
    swr_front_buffer_offset(surface, &dx, &dy);
    const PlatRect rect{r.x + dx, r.y + dy, r.x + dx + r.width, r.y + dy + r.height};
    swr_release_screen_lock();
    swr_result(plat_surface_fill(display_surface, &rect, pixel));
}

}  // namespace

void swr_fill_surface_rect(sSurface* surface, int level, const GfxRect* rect, const sColour* colour) {
    if (!surface || !surface->store || !rect || !colour || !surface->format.pack) return;
    const auto pixel = static_cast<uint16_t>(surface->format.pack(surface, *colour));
    const auto* store = static_cast<const SwrStore*>(surface->store);
    if (store->display_surface) {
        fill_display_surface(surface, store->display_surface, *rect, pixel);
        return;
    }
    if (rect->height == 0) return;
    sSurfaceLock lock{};
    lock.flags = LOCK_WRITE;
    lock.mip_level = level;
    lock.x = rect->x;
    lock.y = rect->y;
    lock.width = rect->width;
    lock.height = rect->height;
    if (!swr_lock_surface_store(surface, &lock)) return;
    for (int y = lock.height - 1; y >= 0; --y) {
        auto* row = reinterpret_cast<uint16_t*>(lock.pixels + static_cast<ptrdiff_t>(y) * lock.pitch);
        std::fill(row, row + lock.width, pixel);
    }
    swr_unlock_surface_store(&lock);
}

void swr_clear_surface_rows(sSurface* surface, int level, int top, int bottom, const sColour* colour) {
    if (!surface) return;
    // As wide as the level cleared; a level that does not exist is refused
    // by the lock.
    const int width = surface->width >> std::clamp(level, 0, SWR_MAX_LEVELS - 1);
    const GfxRect rect{0, top, width, bottom - top + 1};
    swr_fill_surface_rect(surface, level, &rect, colour);
}

void swr_clear_rows(int top, int bottom, const sColour* colour) {
    swr_clear_surface_rows(swr_kept.render_target, 0, top, bottom, colour);
}

void swr_clear_viewport(int which, const sColour* colour) {
    sSurface* target = swr_kept.render_target;
    if (which != 1 || !target) return;
    // The screen's height, or the target's when the target is smaller.
    const GfxRect rect{0, 0, target->width, std::min<int>(graphics_state.config.height, target->height)};
    swr_fill_surface_rect(target, 0, &rect, colour);
}

void swr_put_rect(int x0, int y0, int x1, int y1, const sColour* colour) {
    const GfxRect rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    swr_fill_surface_rect(swr_kept.render_target, 0, &rect, colour);
}
