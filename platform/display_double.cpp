// The display of the platform double: the same surfaces of plain memory as
// the SDL display, with presentation into a picture kept in memory and the
// window placement written to the double's log.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/display.h"
#include "platform/double.h"

struct PlatSurface {
    PlatSurfaceKind kind;
    int width, height;
    std::vector<uint16_t> pixels;  // of a primary: the visible buffer
    int refs;
    bool locked;
    bool lost;
    PlatSurface* back_buffer;  // of a flipping primary
    PlatSurface* front;        // of a back buffer: its primary
};

namespace {

constexpr int LARGEST_MODE_SIDE = 16384;
constexpr int DEFAULT_WIDTH = 640, DEFAULT_HEIGHT = 480;

struct Display {
    bool open = false;
    PlatCooperation cooperation = PlatCooperation::normal;
    int mode_width = DEFAULT_WIDTH, mode_height = DEFAULT_HEIGHT;
    PlatPixelLayout layout = PlatPixelLayout::rgb565;
    std::optional<PlatPixelLayout> wanted_layout;
    std::optional<PlatPixelFormat> reported_format;
    bool refused[4] = {};
    std::vector<PlatSurface*> surfaces;
    PlatSurface* primary = nullptr;
    bool flipped = false;
    std::vector<uint16_t> presented;
    int presented_width = 0, presented_height = 0;
    uint32_t presents = 0;
};

Display display;

void note(const std::string& line) { double_log().push_back(line); }

PlatPixelFormat layout_format(PlatPixelLayout layout) {
    if (layout == PlatPixelLayout::rgb555) return {PLAT_PF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0};
    return {PLAT_PF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
}

PlatPixelLayout layout_from_environment() {
    const char* text = std::getenv("VORTAK_DISPLAY_LAYOUT");
    if (text && std::strcmp(text, "555") == 0) return PlatPixelLayout::rgb555;
    return PlatPixelLayout::rgb565;
}

bool resolve_rect(const PlatSurface* s, const PlatRect* rect, PlatRect* out) {
    if (!rect) {
        *out = {0, 0, s->width, s->height};
        return true;
    }
    if (rect->left < 0 || rect->top < 0 || rect->right > s->width || rect->bottom > s->height ||
        rect->left > rect->right || rect->top > rect->bottom)
        return false;
    *out = *rect;
    return true;
}

uint32_t present() {
    ++display.presents;
    if (const PlatSurface* primary = display.primary) {
        display.presented = primary->pixels;
        display.presented_width = primary->width;
        display.presented_height = primary->height;
    }
    return PLAT_DD_OK;
}

bool known(const PlatSurface* s) {
    return s && std::find(display.surfaces.begin(), display.surfaces.end(), s) !=
                    display.surfaces.end();
}

PlatSurface* new_surface(PlatSurfaceKind kind, int width, int height) {
    auto* s = new PlatSurface{kind, width, height,
                              std::vector<uint16_t>(static_cast<size_t>(width) * height),
                              1, false, false, nullptr, nullptr};
    display.surfaces.push_back(s);
    return s;
}

void free_surface(PlatSurface* s) {
    display.surfaces.erase(std::find(display.surfaces.begin(), display.surfaces.end(), s));
    if (s == display.primary) {
        display.primary = nullptr;
        display.flipped = false;
    }
    if (s->back_buffer) {
        s->back_buffer->front = nullptr;
        plat_surface_release(s->back_buffer);
    }
    if (s->front) s->front->back_buffer = nullptr;
    delete s;
}

void copy_rect(PlatSurface* dst, const PlatRect& to, const PlatSurface* src, const PlatRect& from) {
    const int dw = to.right - to.left, dh = to.bottom - to.top;
    const int sw = from.right - from.left, sh = from.bottom - from.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    const std::vector<uint16_t> source = src->pixels;
    for (int y = 0; y < dh; ++y) {
        const int sy = from.top + static_cast<int>(static_cast<int64_t>(y) * sh / dh);
        const uint16_t* srow = source.data() + static_cast<size_t>(sy) * src->width + from.left;
        uint16_t* drow = dst->pixels.data() + static_cast<size_t>(to.top + y) * dst->width + to.left;
        for (int x = 0; x < dw; ++x) drow[x] = srow[static_cast<int64_t>(x) * sw / dw];
    }
}

}  // namespace

uint32_t plat_display_open() {
    if (display.open) return PLAT_DD_OK;
    display.open = true;
    display.layout = display.wanted_layout.value_or(layout_from_environment());
    display.cooperation = PlatCooperation::normal;
    display.flipped = false;
    note("display_open");
    return PLAT_DD_OK;
}

void plat_display_close() {
    if (!display.open) return;
    for (PlatSurface* s : display.surfaces) delete s;
    display.surfaces.clear();
    display.primary = nullptr;
    display.open = false;
    note("display_close");
}

bool plat_display_is_open() { return display.open; }

uint32_t plat_display_set_cooperation(PlatCooperation level, bool) {
    if (!display.open) return PLAT_DDERR_INVALIDOBJECT;
    display.cooperation = level;
    note(level == PlatCooperation::exclusive ? "display_cooperation exclusive"
                                             : "display_cooperation normal");
    return PLAT_DD_OK;
}

uint32_t plat_display_set_mode(int width, int height, int depth) {
    if (!display.open) return PLAT_DDERR_INVALIDOBJECT;
    if (display.cooperation != PlatCooperation::exclusive) return PLAT_DDERR_NOEXCLUSIVEMODE;
    if (depth != 16 || width < 1 || height < 1 || width > LARGEST_MODE_SIDE ||
        height > LARGEST_MODE_SIDE)
        return PLAT_DDERR_UNSUPPORTEDMODE;
    if (display.primary) return PLAT_DDERR_PRIMARYSURFACEALREADYEXISTS;
    display.mode_width = width;
    display.mode_height = height;
    note("display_mode " + std::to_string(width) + "x" + std::to_string(height));
    return PLAT_DD_OK;
}

std::vector<PlatDisplayMode> plat_display_modes() {
    return {{1920, 1080, 16}, {1280, 1024, 16}, {1024, 768, 16}, {800, 600, 16}, {640, 480, 16}};
}

uint32_t plat_display_wait_vertical_blank() {
    note("display_wait_vertical_blank");
    return PLAT_DD_OK;
}

uint32_t plat_display_flip_to_desktop() {
    PlatSurface* primary = display.primary;
    if (!primary) return PLAT_DDERR_NOTFLIPPABLE;
    if (display.flipped && primary->back_buffer) {
        if (primary->locked || primary->back_buffer->locked) return PLAT_DDERR_SURFACEBUSY;
        std::swap(primary->pixels, primary->back_buffer->pixels);
        display.flipped = false;
    }
    return primary->lost ? PLAT_DDERR_SURFACELOST : present();
}

PlatRect plat_display_client_rect() { return {0, 0, display.mode_width, display.mode_height}; }

PlatPixelLayout plat_display_layout() {
    return display.open ? display.layout : display.wanted_layout.value_or(layout_from_environment());
}

bool plat_display_save_window(PlatWindowPlacement* placement) {
    *placement = {0, 0, display.mode_width, display.mode_height, false, true, false};
    return true;
}

bool plat_display_fit_window_to_screen() {
    note("display_fit_window_to_screen");
    return true;
}

bool plat_display_size_window(int width, int height) {
    if (width < 1 || height < 1) return false;
    note("display_size_window " + std::to_string(width) + "x" + std::to_string(height));
    if (!display.primary) {
        display.mode_width = width;
        display.mode_height = height;
    }
    return true;
}

void plat_display_restore_window(const PlatWindowPlacement& placement) {
    note("display_restore_window " + std::to_string(placement.width) + "x" +
         std::to_string(placement.height));
}

uint32_t plat_surface_create(PlatSurfaceKind kind, int width, int height, PlatSurface** out) {
    *out = nullptr;
    if (!display.open) return PLAT_DDERR_INVALIDOBJECT;
    const bool primary = kind == PlatSurfaceKind::primary || kind == PlatSurfaceKind::primary_flipping;
    if (primary) {
        if (display.primary) return PLAT_DDERR_PRIMARYSURFACEALREADYEXISTS;
        if (kind == PlatSurfaceKind::primary_flipping &&
            display.cooperation != PlatCooperation::exclusive)
            return PLAT_DDERR_NOEXCLUSIVEMODE;
        width = display.mode_width;
        height = display.mode_height;
    }
    if (width < 1 || height < 1 || width > LARGEST_MODE_SIDE || height > LARGEST_MODE_SIDE)
        return PLAT_DDERR_INVALIDPARAMS;
    if (display.refused[static_cast<int>(kind)]) return PLAT_DDERR_OUTOFVIDEOMEMORY;
    PlatSurface* s = new_surface(kind, width, height);
    if (kind == PlatSurfaceKind::primary_flipping) {
        s->back_buffer = new_surface(PlatSurfaceKind::video_memory, width, height);
        s->back_buffer->front = s;
    }
    if (primary) {
        display.primary = s;
        display.flipped = false;
    }
    *out = s;
    return PLAT_DD_OK;
}

uint32_t plat_surface_get_back_buffer(PlatSurface* primary, PlatSurface** out) {
    *out = nullptr;
    if (!known(primary)) return PLAT_DDERR_INVALIDOBJECT;
    if (!primary->back_buffer) return PLAT_DDERR_NOTFLIPPABLE;
    ++primary->back_buffer->refs;
    *out = primary->back_buffer;
    return PLAT_DD_OK;
}

void plat_surface_release(PlatSurface* surface) {
    if (!known(surface)) return;
    if (--surface->refs <= 0) free_surface(surface);
}

uint32_t plat_surface_pixel_format(const PlatSurface* surface, PlatPixelFormat* format) {
    if (!known(surface)) return PLAT_DDERR_INVALIDOBJECT;
    *format = surface == display.primary && display.reported_format ? *display.reported_format
                                                                    : layout_format(display.layout);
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
    surface->locked = true;
    *pitch = surface->width * 2;
    *pixels = surface->pixels.data() + static_cast<size_t>(r.top) * surface->width + r.left;
    return PLAT_DD_OK;
}

uint32_t plat_surface_unlock(PlatSurface* surface) {
    if (!known(surface)) return PLAT_DDERR_INVALIDOBJECT;
    if (!surface->locked) return PLAT_DDERR_NOTLOCKED;
    surface->locked = false;
    if (surface == display.primary && !surface->lost) return present();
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
        std::fill(row + r.left, row + r.right, static_cast<uint16_t>(pixel));
    }
    return surface == display.primary ? present() : PLAT_DD_OK;
}

uint32_t plat_surface_blit(PlatSurface* destination, const PlatRect* destination_rect,
                           PlatSurface* source, const PlatRect* source_rect) {
    if (!known(destination) || !known(source)) return PLAT_DDERR_INVALIDOBJECT;
    PlatRect to, from;
    if (!resolve_rect(destination, destination_rect, &to) || !resolve_rect(source, source_rect, &from))
        return PLAT_DDERR_INVALIDRECT;
    if (destination->lost || source->lost) return PLAT_DDERR_SURFACELOST;
    if (destination->locked || source->locked) return PLAT_DDERR_SURFACEBUSY;
    copy_rect(destination, to, source, from);
    return destination == display.primary ? present() : PLAT_DD_OK;
}

uint32_t plat_surface_flip(PlatSurface* primary) {
    if (!known(primary)) return PLAT_DDERR_INVALIDOBJECT;
    if (primary != display.primary || !primary->back_buffer) return PLAT_DDERR_NOTFLIPPABLE;
    if (primary->lost || primary->back_buffer->lost) return PLAT_DDERR_SURFACELOST;
    if (primary->locked || primary->back_buffer->locked) return PLAT_DDERR_SURFACEBUSY;
    std::swap(primary->pixels, primary->back_buffer->pixels);
    display.flipped = !display.flipped;
    return present();
}

uint32_t plat_surface_is_lost(const PlatSurface* surface) {
    if (!known(surface)) return PLAT_DDERR_INVALIDOBJECT;
    return surface->lost ? PLAT_DDERR_SURFACELOST : PLAT_DD_OK;
}

uint32_t plat_surface_restore(PlatSurface* surface) {
    if (!known(surface)) return PLAT_DDERR_INVALIDOBJECT;
    surface->lost = false;
    return PLAT_DD_OK;
}

void plat_display_set_layout(PlatPixelLayout layout) { display.wanted_layout = layout; }

void plat_display_report_format(const PlatPixelFormat* format) {
    if (format)
        display.reported_format = *format;
    else
        display.reported_format.reset();
}

void plat_display_refuse_surfaces(PlatSurfaceKind kind, bool refuse) {
    display.refused[static_cast<int>(kind)] = refuse;
}

void plat_display_lose_surfaces() {
    for (PlatSurface* s : display.surfaces) {
        if (s->kind == PlatSurfaceKind::system_memory) continue;
        s->lost = true;
        std::fill(s->pixels.begin(), s->pixels.end(), uint16_t{0});
    }
}

bool plat_display_read_presented(std::vector<uint16_t>* pixels, int* width, int* height) {
    if (display.presents == 0) return false;
    *pixels = display.presented;
    *width = display.presented_width;
    *height = display.presented_height;
    return true;
}

uint32_t plat_display_present_count() { return display.presents; }
