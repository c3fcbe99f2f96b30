// Copies between surfaces: plain and transparent blits, alpha blending and
// nearest-pixel scaling. Each copy locks both rectangles for the length of
// the call, so the lock checks keep every read and write inside its level.
// Pixel values are copied as they are, never converted, except by the blend.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "dunmoss/render_soft/soft_2d.h"
#include "dunmoss/render_soft/soft_surface.h"

namespace {

constexpr uint16_t TRANSPARENCY_555 = 0x8000;
constexpr uint16_t TRANSPARENCY_565 = 0x0020;

// A rectangle seen through a lock: pixel (x, y) of the view is pixel
// (x + dx, y + dy) of the lock's rectangle.
struct View {
    sSurfaceLock* lock;
    int dx, dy;

    uint16_t* row(int y) const {
        return reinterpret_cast<uint16_t*>(lock->pixels + static_cast<ptrdiff_t>(y + dy) * lock->pitch) + dx;
    }
};

// The locks of one copy. A copy within one level of one surface takes a
// single lock over both rectangles: a display surface cannot be locked
// twice, and one lock gives the overlapping copy its reference order.
struct BlitLocks {
    sSurfaceLock source{};
    sSurfaceLock destination{};
    bool shared = false;
    View from{}, to{};
};

bool valid_rect(const GfxRect* rect) { return rect && rect->width > 0 && rect->height > 0; }

bool usable(const sSurface* surface) { return surface && surface->store; }

void set_lock_rect(sSurfaceLock* lock, uint32_t flags, int level, const GfxRect& r) {
    *lock = {};
    lock->flags = flags;
    lock->mip_level = level;
    lock->x = r.x;
    lock->y = r.y;
    lock->width = r.width;
    lock->height = r.height;
}

bool lock_shared(sSurface* surface, int level, const GfxRect& from, const GfxRect& to, BlitLocks* l) {
    const int64_t left = std::min(from.x, to.x);
    const int64_t top = std::min(from.y, to.y);
    const int64_t right = std::max(int64_t{from.x} + from.width, int64_t{to.x} + to.width);
    const int64_t bottom = std::max(int64_t{from.y} + from.height, int64_t{to.y} + to.height);
    if (right - left > SURFACE_MAX_SIZE || bottom - top > SURFACE_MAX_SIZE) return false;
    const GfxRect both{static_cast<int32_t>(left), static_cast<int32_t>(top),
                       static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
    set_lock_rect(&l->destination, LOCK_WRITE, level, both);
    if (!swr_lock_surface_store(surface, &l->destination)) return false;
    l->shared = true;
    l->from = {&l->destination, static_cast<int>(from.x - left), static_cast<int>(from.y - top)};
    l->to = {&l->destination, static_cast<int>(to.x - left), static_cast<int>(to.y - top)};
    return true;
}

// Source read-only, destination write-only; false, with nothing held, when
// either lock fails.
bool lock_both(sSurface* source, int source_level, const GfxRect& from, sSurface* destination,
               int destination_level, const GfxRect& to, BlitLocks* l) {
    if (source == destination && source_level == destination_level)
        return lock_shared(source, source_level, from, to, l);
    set_lock_rect(&l->source, LOCK_READ, source_level, from);
    if (!swr_lock_surface_store(source, &l->source)) return false;
    set_lock_rect(&l->destination, LOCK_WRITE, destination_level, to);
    if (!swr_lock_surface_store(destination, &l->destination)) {
        swr_unlock_surface_store(&l->source);
        return false;
    }
    l->from = {&l->source, 0, 0};
    l->to = {&l->destination, 0, 0};
    return true;
}

void unlock_destination_first(BlitLocks* l) {
    swr_unlock_surface_store(&l->destination);
    if (!l->shared) swr_unlock_surface_store(&l->source);
}

void unlock_source_first(BlitLocks* l) {
    if (!l->shared) swr_unlock_surface_store(&l->source);
    swr_unlock_surface_store(&l->destination);
}

bool is_texture(const sSurface* surface) { return (surface->flags & SURFACE_TEXTURE) != 0; }

enum class CopyKind { all, with_transparency_bit, non_zero, none };

CopyKind copy_kind(const sSurface* source, const sSurface* destination, int flags) {
    if (!(flags & 1)) return CopyKind::all;
    const bool from_texture = is_texture(source);
    if (from_texture != is_texture(destination)) return CopyKind::none;
    return from_texture ? CopyKind::with_transparency_bit : CopyKind::non_zero;
}

// Rows top to bottom, pixels left to right: the order that defines an
// overlapping copy within one surface.
void copy_rows(const BlitLocks& l, int width, int height, CopyKind kind) {
    const uint16_t bit = swr_state.layout == SwrLayout::rgb555 ? TRANSPARENCY_555 : TRANSPARENCY_565;
    for (int y = 0; y < height; ++y) {
        const uint16_t* from = l.from.row(y);
        uint16_t* to = l.to.row(y);
        switch (kind) {
        case CopyKind::all:
            if (l.shared)
                for (int x = 0; x < width; ++x) to[x] = from[x];
            else
                std::memcpy(to, from, static_cast<size_t>(width) * 2);
            break;
        // Select-and-store without a branch per pixel, so the loops run on
        // packed registers; the destination is read and written in order.
        case CopyKind::with_transparency_bit:
            for (int x = 0; x < width; ++x) to[x] = (from[x] & bit) ? from[x] : to[x];
            break;
        case CopyKind::non_zero:
            for (int x = 0; x < width; ++x) to[x] = from[x] != 0 ? from[x] : to[x];
            break;
        case CopyKind::none:
            return;
        }
    }
}

uint8_t blend(uint8_t source, uint8_t destination, int a) {
    return static_cast<uint8_t>((source * a + destination * (255 - a)) >> 8);
}

}  // namespace

void swr_blit_prim(sSurface* source, int source_level, const GfxRect* source_rect,
                   sSurface* destination, int destination_level, int x, int y, int flags) {
    if (!usable(source) || !usable(destination) || !valid_rect(source_rect)) return;
    const GfxRect to{x, y, source_rect->width, source_rect->height};
    BlitLocks locks;
    if (!lock_both(source, source_level, *source_rect, destination, destination_level, to, &locks)) return;
    copy_rows(locks, to.width, to.height, copy_kind(source, destination, flags));
    unlock_destination_first(&locks);
}

void swr_blit_fx_prim(sSurface* source, int source_level, const GfxRect* source_rect,
                      sSurface* destination, int destination_level, int x, int y, int flags) {
    swr_blit_prim(source, source_level, source_rect, destination, destination_level, x, y, flags);
}

void swr_blit_alpha_prim(sSurface* source, int source_level, const GfxRect* source_rect,
                         sSurface* destination, int destination_level, int x, int y, int opacity) {
    if (!usable(source) || !usable(destination) || !valid_rect(source_rect)) return;
    const GfxRect to{x, y, source_rect->width, source_rect->height};
    BlitLocks locks;
    if (!lock_both(source, source_level, *source_rect, destination, destination_level, to, &locks)) return;
    const int a = opacity & 255;
    // Within one surface a row may overlap itself: pixel by pixel then, in
    // the reference order.
    const int chunk = locks.shared ? 1 : to.width;
    std::vector<sColour> from(static_cast<size_t>(chunk)), onto(static_cast<size_t>(chunk));
    for (int row = 0; row < to.height; ++row) {
        for (int column = 0; column < to.width; column += chunk) {
            sSurfaceLock* s = locks.from.lock;
            sSurfaceLock* d = locks.to.lock;
            s->rows.get_rgba_row(s, locks.from.dx + column, locks.from.dy + row, chunk, from.data());
            d->rows.get_rgba_row(d, locks.to.dx + column, locks.to.dy + row, chunk, onto.data());
            for (int i = 0; i < chunk; ++i) {
                onto[i] = {blend(from[i].blue, onto[i].blue, a), blend(from[i].green, onto[i].green, a),
                           blend(from[i].red, onto[i].red, a), 255};
            }
            d->rows.put_rgba_row(d, locks.to.dx + column, locks.to.dy + row, chunk, onto.data());
        }
    }
    unlock_destination_first(&locks);
}

void swr_stretch_blit_prim(sSurface* source, int source_level, const GfxRect* source_rect,
                           sSurface* destination, int destination_level,
                           const GfxRect* destination_rect) {
    if (!usable(source) || !usable(destination) || !valid_rect(source_rect) ||
        !valid_rect(destination_rect))
        return;
    BlitLocks locks;
    if (!lock_both(source, source_level, *source_rect, destination, destination_level,
                   *destination_rect, &locks))
        return;
    const int sw = source_rect->width, sh = source_rect->height;
    const int dw = destination_rect->width, dh = destination_rect->height;
    const int step_x = sw / dw, rest_x = sw % dw;
    const int step_y = sh / dh, rest_y = sh % dh;
    // The source column and row of destination pixel i stay at most
    // floor(i * source / destination), so never past the source rectangle.
    int column_error = -dw, row_error = -dh;
    int source_row = 0;
    for (int y = 0; y < dh; ++y) {
        const uint16_t* from = locks.from.row(source_row);
        uint16_t* to = locks.to.row(y);
        int source_column = 0;
        for (int x = 0; x < dw; ++x) {
            to[x] = from[source_column];
            source_column += step_x;
            column_error += rest_x;
            if (column_error >= 0) {
                ++source_column;
                column_error -= dw;
            }
        }
        source_row += step_y;
        row_error += rest_y;
        if (row_error >= 0) {
            ++source_row;
            row_error -= dh;
        }
    }
    unlock_source_first(&locks);
}
