// The screen snapshot of the main window.
#include "sim/shell/screen_snapshot.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/graphics/pixfmt.h"
#include "dunmoss/graphics/surface.h"
#include "platform/window.h"

namespace {

// One copy is held at a time, in two forms with different lifetimes: the picture serves painting
// while inactive and can be freed early, while the rows stay until snapshot_restore is done with
// them.
struct ScreenCopy {
    bool exists;
    int width, height;
    int row_bytes;                  // width x bytes per pixel
    sPixelFormat format;            // of the surface the rows came from
    std::vector<uint8_t> rows;      // height x row_bytes
    std::vector<uint32_t> picture;  // 0xAARRGGBB, painted while inactive
};
ScreenCopy copy;

bool same_format(const sPixelFormat& a, const sPixelFormat& b) {
    return a.format == b.format && std::memcmp(&a.layout, &b.layout, sizeof a.layout) == 0;
}

int bytes_per_pixel(const sSurface* surface) {
    // Rounds up to whole bytes: 15 bits give 22 / 8 = 2, and 24 bits give 31 / 8 = 3.
    return static_cast<int>((surface->format.format & PIXFMT_BITS_MASK) + 7) / 8;
}

bool lock_screen(sSurface* screen, uint32_t flags, sSurfaceLock* lock) {
    *lock = {};
    lock->flags = flags | LOCK_WHOLE_LEVEL;
    lock->mip_level = 0;
    lock->width = screen->width;
    lock->height = screen->height;
    return lock_surface(screen, lock) != 0;
}

// The copy as colours, through the surface's own unpacking.
void make_picture(const sSurface* screen) {
    copy.picture.resize(static_cast<size_t>(copy.width) * copy.height);
    // The width cannot be 0 here, because snapshot_take refuses an empty surface.
    const int bytes = copy.row_bytes / copy.width;
    for (int y = 0; y < copy.height; ++y) {
        const uint8_t* row = copy.rows.data() + static_cast<size_t>(y) * copy.row_bytes;
        for (int x = 0; x < copy.width; ++x) {
            uint32_t pixel = 0;
            // A pixel may take fewer than four bytes and need not be aligned, so its bytes are
            // copied into a zeroed value. Pixels wider than four bytes would not fit.
            std::memcpy(&pixel, row + x * bytes, static_cast<size_t>(bytes));
            sColour c = {0, 0, 0, 255};
            // Without an unpack function each pixel stays black.
            if (copy.format.unpack) copy.format.unpack(screen, pixel, &c);
            copy.picture[static_cast<size_t>(y) * copy.width + x] =
                0xFF000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
        }
    }
}

}  // namespace

void snapshot_take() {
    sSurface* screen = graphics_state.driver_kept->render_target;
    // An existing copy is kept until it is restored, so a second pause before that does not
    // overwrite it.
    if (copy.exists || !screen || screen->width == 0 || screen->height == 0) return;
    sSurfaceLock lock;
    if (!lock_screen(screen, LOCK_READ, &lock)) return;
    copy.width = screen->width;
    copy.height = screen->height;
    copy.row_bytes = screen->width * bytes_per_pixel(screen);
    copy.format = screen->format;
    copy.rows.resize(static_cast<size_t>(copy.row_bytes) * copy.height);
    // Copied row by row because the surface's pitch may be larger than the packed row: 640 pixels
    // of 16 bits take 1280 bytes here.
    for (int y = 0; y < copy.height; ++y)
        std::memcpy(copy.rows.data() + static_cast<size_t>(y) * copy.row_bytes,
                    lock.pixels + static_cast<std::ptrdiff_t>(y) * lock.pitch, static_cast<size_t>(copy.row_bytes));
    unlock_surface(&lock);
    copy.exists = true;
    make_picture(screen);
}

bool snapshot_exists() { return copy.exists; }

bool snapshot_paint(PlatPaint* paint, const PlatRect& dest) {
    // On false the window's paint fills the area with colour 0 instead.
    if (copy.picture.empty()) return false;
    plat_paint_image(paint, copy.picture.data(), copy.width, copy.height, dest);
    return true;
}

// Swapping with an empty vector gives the memory back, which clear() need not do.
void snapshot_free_picture() { std::vector<uint32_t>().swap(copy.picture); }

int snapshot_restore() {
    // Having nothing to restore counts as success, so the caller can clear its pending flag.
    if (!copy.exists) return 1;
    sSurface* screen = graphics_state.driver_kept->render_target;
    if (!screen) return 0;
    const bool fits = screen->width == copy.width && screen->height == copy.height &&
                      same_format(screen->format, copy.format) &&
                      screen->width * bytes_per_pixel(screen) == copy.row_bytes;
    if (fits) {
        sSurfaceLock lock;
        // A failed lock keeps the copy, so a later call can try again.
        if (!lock_screen(screen, LOCK_WRITE, &lock)) return 0;
        for (int y = 0; y < copy.height; ++y)
            std::memcpy(lock.pixels + static_cast<std::ptrdiff_t>(y) * lock.pitch,
                        copy.rows.data() + static_cast<size_t>(y) * copy.row_bytes,
                        static_cast<size_t>(copy.row_bytes));
        unlock_surface(&lock);
    }
    // The copy is dropped even when it did not fit, for example after a change of resolution, so
    // the next pause can take a new one.
    copy = ScreenCopy{};
    return 1;
}
