// Memory surfaces shared by the SDL display and the double's surface_display.
#include "platform/display_surfaces_common.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Keeps 16-bit pictures in memory and lets callers create, lock, fill, blit and flip them with
// DirectDraw-style result codes. All state sits in the global surface_display; callers hold bare
// PlatSurface pointers, which the functions look up through known() before use. surfaces_open has
// to run before a surface can be created, and surfaces_close ends every surface at once. Fills,
// blits, flips and unlocks that touch the primary end in present(), which counts the picture and
// calls the display's hook. A primary's pixels are always the visible picture, because a flip
// swaps buffer contents and not surfaces.
PlatPixelFormat layout_format(PlatPixelLayout layout) {
    if (layout == PlatPixelLayout::rgb555) return {PLAT_PF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0};
    return {PLAT_PF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
}

// Only the exact text "555" selects rgb555; an unset variable or any other text gives rgb565.
PlatPixelLayout layout_from_environment() {
    const char* text = std::getenv("VORTAK_DISPLAY_LAYOUT");
    if (text && std::strcmp(text, "555") == 0) return PlatPixelLayout::rgb555;
    return PlatPixelLayout::rgb565;
}

// A layout set through plat_display_set_layout wins over the environment.
PlatPixelLayout wanted_layout() {
    return surface_display.wanted_layout.value_or(layout_from_environment());
}

// The count goes up before the hook runs, as the hook is promised, and the hook's result becomes
// the result of the drawing call.
uint32_t present() {
    ++surface_display.presents;
    return surfaces_show_primary();
}

// Whole surface for none; false for a rectangle that does not lie inside.
bool resolve_rect(const PlatSurface* s, const PlatRect* rect, PlatRect* out) {
    if (!rect) {
        *out = {0, 0, s->width, s->height};
        return true;
    }
    // Right and bottom are exclusive, so they may equal the size: on a 640x480 surface {0, 0, 640,
    // 480} passes and {0, 0, 641, 480} fails. Empty rectangles such as {5, 5, 5, 5} pass too.
    if (rect->left < 0 || rect->top < 0 || rect->right > s->width || rect->bottom > s->height ||
        rect->left > rect->right || rect->top > rect->bottom)
        return false;
    *out = *rect;
    return true;
}

// Compares addresses without reading through s, so null and pointers no longer in the list are
// turned down before any field is touched.
bool known(const PlatSurface* s) {
    const std::vector<PlatSurface*>& surfaces = surface_display.surfaces;
    return s && std::find(surfaces.begin(), surfaces.end(), s) != surfaces.end();
}

// The surface starts zeroed with one reference and is entered in the list that known() searches.
// Callers must have checked the size already.
PlatSurface* new_surface(PlatSurfaceKind kind, int width, int height) {
    auto* s = new PlatSurface{kind, width, height,
                              std::vector<uint16_t>(static_cast<size_t>(width) * height),
                              1, false, false, nullptr, nullptr};
    surface_display.surfaces.push_back(s);
    return s;
}

// s must still be in the list, since erasing the end iterator is undefined; plat_surface_release
// makes sure of that through known().
void free_surface(PlatSurface* s) {
    std::vector<PlatSurface*>& surfaces = surface_display.surfaces;
    surfaces.erase(std::find(surfaces.begin(), surfaces.end(), s));
    // The shared state forgets the primary before the hook runs, so the hook already sees a
    // display without one.
    if (s == surface_display.primary) {
        surface_display.primary = nullptr;
        surface_display.flipped = false;
        surfaces_primary_freed();
    }
    // Drops the primary's own reference to its back buffer. A caller may hold another one and keep
    // the buffer alive, so its front link is cleared first and cannot dangle.
    if (s->back_buffer) {
        s->back_buffer->front = nullptr;
        plat_surface_release(s->back_buffer);
    }
    // A back buffer freed before its primary leaves that primary without one, and later flips
    // answer PLAT_DDERR_NOTFLIPPABLE.
    if (s->front) s->front->back_buffer = nullptr;
    delete s;
}

void copy_rect(PlatSurface* dst, const PlatRect& to, const PlatSurface* src, const PlatRect& from) {
    const int dw = to.right - to.left, dh = to.bottom - to.top;
    const int sw = from.right - from.left, sh = from.bottom - from.top;
    // Empty rectangles get through resolve_rect; stopping here also keeps dh and dw from being
    // zero divisors below.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    // A copy within one surface reads from a snapshot so overlaps come out right.
    std::vector<uint16_t> snapshot;
    const uint16_t* source = src->pixels.data();
    if (src == dst) {
        snapshot = src->pixels;
        source = snapshot.data();
    }
    for (int y = 0; y < dh; ++y) {
        // Picks the nearest earlier source row, without blending: stretching 4 rows to 8, row 5
        // reads 5 * 4 / 8 = 2. The 64-bit product cannot overflow.
        const int sy = from.top + static_cast<int>(static_cast<int64_t>(y) * sh / dh);
        const uint16_t* srow = source + static_cast<size_t>(sy) * src->width + from.left;
        uint16_t* drow = dst->pixels.data() + static_cast<size_t>(to.top + y) * dst->width + to.left;
        // Equal widths need no column mapping, so the row is copied whole at two bytes a pixel,
        // even when the height is being scaled.
        if (sw == dw) {
            std::memcpy(drow, srow, static_cast<size_t>(dw) * 2);
        } else {
            for (int x = 0; x < dw; ++x) drow[x] = srow[static_cast<int64_t>(x) * sw / dw];
        }
    }
}

}  // namespace

void surfaces_open() {
    surface_display.open = true;
    surface_display.layout = wanted_layout();
    surface_display.cooperation = PlatCooperation::normal;
    surface_display.flipped = false;
}

// Deletes directly and not through free_surface, which would erase from the list while this loop
// walks it.
void surfaces_close() {
    for (PlatSurface* s : surface_display.surfaces) delete s;
    surface_display.surfaces.clear();
    surface_display.primary = nullptr;
    surface_display.flipped = false;
    surface_display.open = false;
}

void surfaces_lose_video() {
    for (PlatSurface* s : surface_display.surfaces) {
        // A back buffer is created as video_memory, so it is lost along with its primary.
        if (s->kind == PlatSurfaceKind::system_memory) continue;
        s->lost = true;
        std::fill(s->pixels.begin(), s->pixels.end(), uint16_t{0});
    }
}

// ---- the device ------------------------------------------------------------

bool plat_display_is_open() { return surface_display.open; }

uint32_t plat_display_flip_to_desktop() {
    PlatSurface* primary = surface_display.primary;
    if (!primary) return PLAT_DDERR_NOTFLIPPABLE;
    // After an odd number of flips the first buffer's picture sits in the back buffer; swapping
    // brings it back into view. A primary without a back buffer is just shown again.
    if (surface_display.flipped && primary->back_buffer) {
        if (primary->locked || primary->back_buffer->locked) return PLAT_DDERR_SURFACEBUSY;
        std::swap(primary->pixels, primary->back_buffer->pixels);
        surface_display.flipped = false;
    }
    return primary->lost ? PLAT_DDERR_SURFACELOST : present();
}

// The primary's picture is the client area itself.
PlatRect plat_display_client_rect() {
    return {0, 0, surface_display.mode_width, surface_display.mode_height};
}

// While open, the layout fixed by surfaces_open is reported, so a later change of the wanted
// layout shows only after reopening.
PlatPixelLayout plat_display_layout() {
    return surface_display.open ? surface_display.layout : wanted_layout();
}

// ---- surfaces --------------------------------------------------------------

uint32_t plat_surface_create(PlatSurfaceKind kind, int width, int height, PlatSurface** out) {
    *out = nullptr;
    if (!surface_display.open) return PLAT_DDERR_INVALIDOBJECT;
    const bool primary = kind == PlatSurfaceKind::primary || kind == PlatSurfaceKind::primary_flipping;
    if (primary) {
        if (surface_display.primary) return PLAT_DDERR_PRIMARYSURFACEALREADYEXISTS;
        if (kind == PlatSurfaceKind::primary_flipping &&
            surface_display.cooperation != PlatCooperation::exclusive)
            return PLAT_DDERR_NOEXCLUSIVEMODE;
        // The size passed in is ignored for a primary. The range check below therefore also covers
        // the mode, and a mode still at 0x0 gives PLAT_DDERR_INVALIDPARAMS.
        width = surface_display.mode_width;
        height = surface_display.mode_height;
    }
    if (width < 1 || height < 1 || width > SURFACES_LARGEST_SIDE || height > SURFACES_LARGEST_SIDE)
        return PLAT_DDERR_INVALIDPARAMS;
    // Only the requested kind is looked up: refusing video_memory does not stop a flipping primary
    // from getting its back buffer.
    if (surface_display.refused[static_cast<int>(kind)]) return PLAT_DDERR_OUTOFVIDEOMEMORY;
    PlatSurface* s = new_surface(kind, width, height);
    if (kind == PlatSurfaceKind::primary_flipping) {
        // The back buffer's initial reference belongs to the primary, and free_surface gives it
        // up.
        s->back_buffer = new_surface(PlatSurfaceKind::video_memory, width, height);
        s->back_buffer->front = s;
    }
    if (primary) {
        surface_display.primary = s;
        surface_display.flipped = false;
    }
    *out = s;
    return PLAT_DD_OK;
}

uint32_t plat_surface_get_back_buffer(PlatSurface* primary, PlatSurface** out) {
    *out = nullptr;
    if (!known(primary)) return PLAT_DDERR_INVALIDOBJECT;
    if (!primary->back_buffer) return PLAT_DDERR_NOTFLIPPABLE;
    // The caller gets a reference of its own and has to release it separately from the primary.
    ++primary->back_buffer->refs;
    *out = primary->back_buffer;
    return PLAT_DD_OK;
}

void plat_surface_release(PlatSurface* surface) {
    if (!known(surface)) return;
    if (--surface->refs <= 0) free_surface(surface);
}

// A format set by plat_display_report_format replaces the answer for the primary alone; other
// surfaces keep reporting the real layout.
uint32_t plat_surface_pixel_format(const PlatSurface* surface, PlatPixelFormat* format) {
    if (!known(surface)) return PLAT_DDERR_INVALIDOBJECT;
    const std::optional<PlatPixelFormat>& reported = surface_display.reported_format;
    *format = surface == surface_display.primary && reported ? *reported
                                                             : layout_format(surface_display.layout);
    return PLAT_DD_OK;
}

int plat_surface_width(const PlatSurface* surface) { return known(surface) ? surface->width : 0; }
int plat_surface_height(const PlatSurface* surface) { return known(surface) ? surface->height : 0; }

uint32_t plat_surface_lock(PlatSurface* surface, const PlatRect* rect, uint32_t, void** pixels,
                           int* pitch) {
    if (!known(surface)) return PLAT_DDERR_INVALIDOBJECT;
    PlatRect r;
    if (!resolve_rect(surface, rect, &r)) return PLAT_DDERR_INVALIDRECT;
    if (surface->lost) return PLAT_DDERR_SURFACELOST;
    if (surface->locked) return PLAT_DDERR_SURFACEBUSY;
    // One lock covers the whole surface, whatever the rectangle. The pitch stays that of a full
    // row: at width 640, a rectangle at left 10, top 2 starts 2 * 640 + 10 = 1290 pixels in, with
    // a pitch of 1280 bytes.
    surface->locked = true;
    *pitch = surface->width * 2;
    *pixels = surface->pixels.data() + static_cast<size_t>(r.top) * surface->width + r.left;
    return PLAT_DD_OK;
}

uint32_t plat_surface_unlock(PlatSurface* surface) {
    if (!known(surface)) return PLAT_DDERR_INVALIDOBJECT;
    if (!surface->locked) return PLAT_DDERR_NOTLOCKED;
    surface->locked = false;
    // Drawing straight into the visible picture shows at once.
    if (surface == surface_display.primary && !surface->lost) return present();
    return PLAT_DD_OK;
}

uint32_t plat_surface_fill(PlatSurface* surface, const PlatRect* rect, uint32_t pixel) {
    if (!known(surface)) return PLAT_DDERR_INVALIDOBJECT;
    PlatRect r;
    if (!resolve_rect(surface, rect, &r)) return PLAT_DDERR_INVALIDRECT;
    if (surface->lost) return PLAT_DDERR_SURFACELOST;
    if (surface->locked) return PLAT_DDERR_SURFACEBUSY;
    for (int y = r.top; y < r.bottom; ++y) {
        uint16_t* row = surface->pixels.data() + static_cast<size_t>(y) * surface->width;
        // Only the low 16 bits of pixel are used, so 0x12345 fills with 0x2345.
        std::fill(row + r.left, row + r.right, static_cast<uint16_t>(pixel));
    }
    return surface == surface_display.primary ? present() : PLAT_DD_OK;
}

uint32_t plat_surface_blit(PlatSurface* destination, const PlatRect* destination_rect,
                           PlatSurface* source, const PlatRect* source_rect) {
    if (!known(destination) || !known(source)) return PLAT_DDERR_INVALIDOBJECT;
    PlatRect to, from;
    if (!resolve_rect(destination, destination_rect, &to) || !resolve_rect(source, source_rect, &from))
        return PLAT_DDERR_INVALIDRECT;
    // Both surfaces are checked before any pixel is written, so a refused blit leaves the
    // destination as it was.
    if (destination->lost || source->lost) return PLAT_DDERR_SURFACELOST;
    if (destination->locked || source->locked) return PLAT_DDERR_SURFACEBUSY;
    copy_rect(destination, to, source, from);
    return destination == surface_display.primary ? present() : PLAT_DD_OK;
}

uint32_t plat_surface_flip(PlatSurface* primary) {
    if (!known(primary)) return PLAT_DDERR_INVALIDOBJECT;
    if (primary != surface_display.primary || !primary->back_buffer) return PLAT_DDERR_NOTFLIPPABLE;
    if (primary->lost || primary->back_buffer->lost) return PLAT_DDERR_SURFACELOST;
    // A lock holder has a pointer into one of these buffers, and a swap would hand that memory to
    // the other surface.
    if (primary->locked || primary->back_buffer->locked) return PLAT_DDERR_SURFACEBUSY;
    // Swapping the vectors exchanges their storage without copying pixels, and the callers'
    // surface pointers keep their roles.
    std::swap(primary->pixels, primary->back_buffer->pixels);
    surface_display.flipped = !surface_display.flipped;
    return present();
}

uint32_t plat_surface_is_lost(const PlatSurface* surface) {
    if (!known(surface)) return PLAT_DDERR_INVALIDOBJECT;
    return surface->lost ? PLAT_DDERR_SURFACELOST : PLAT_DD_OK;
}

// Clears the mark on this surface alone. The pixels stay zeroed until redrawn, and a back buffer
// needs its own call before a flip works.
uint32_t plat_surface_restore(PlatSurface* surface) {
    if (!known(surface)) return PLAT_DDERR_INVALIDOBJECT;
    surface->lost = false;
    return PLAT_DD_OK;
}

// ---- for tests -------------------------------------------------------------

void plat_display_set_layout(PlatPixelLayout layout) { surface_display.wanted_layout = layout; }

void plat_display_report_format(const PlatPixelFormat* format) {
    if (format)
        surface_display.reported_format = *format;
    else
        surface_display.reported_format.reset();
}

void plat_display_refuse_surfaces(PlatSurfaceKind kind, bool refuse) {
    surface_display.refused[static_cast<int>(kind)] = refuse;
}

uint32_t plat_display_present_count() { return surface_display.presents; }
