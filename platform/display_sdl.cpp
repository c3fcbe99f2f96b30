// The 16-bit display on SDL2. Surfaces are plain memory; the primary's
// picture reaches the main window through a streaming texture of the
// display's layout, drawn by the window's SDL renderer scaled to the window
// with the aspect ratio kept. Headless (the dummy video driver) the renderer
// is SDL's software one and the picture can still be read back.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/display.h"
#include "platform/sdl_internal.h"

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
constexpr int DEFAULT_REFRESH_HZ = 60;

struct Display {
    bool open = false;
    PlatWindow* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // of the primary's size and the layout's format
    PlatCooperation cooperation = PlatCooperation::normal;
    int mode_width = 0, mode_height = 0;  // size a primary gets
    bool mode_switched = false;           // the screen itself changed mode
    PlatPixelLayout layout = PlatPixelLayout::rgb565;
    std::optional<PlatPixelLayout> wanted_layout;
    std::optional<PlatPixelFormat> reported_format;
    bool refused[4] = {};
    std::vector<PlatSurface*> surfaces;
    PlatSurface* primary = nullptr;
    bool flipped = false;  // the primary's first buffer is the back buffer now
    uint32_t presents = 0;
};

Display display;

PlatPixelFormat layout_format(PlatPixelLayout layout) {
    if (layout == PlatPixelLayout::rgb555) return {PLAT_PF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0};
    return {PLAT_PF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
}

Uint32 layout_sdl_format(PlatPixelLayout layout) {
    return layout == PlatPixelLayout::rgb555 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565;
}

PlatPixelLayout layout_from_environment() {
    const char* text = std::getenv("VORTAK_DISPLAY_LAYOUT");
    if (text && std::strcmp(text, "555") == 0) return PlatPixelLayout::rgb555;
    return PlatPixelLayout::rgb565;
}

bool environment_flag(const char* name) {
    const char* text = std::getenv(name);
    return text && std::strcmp(text, "1") == 0;
}

bool is_video_surface(const PlatSurface* s) { return s->kind != PlatSurfaceKind::system_memory; }

bool is_visible(const PlatSurface* s) { return s == display.primary; }

// Whole surface for none; false for a rectangle that does not lie inside.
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

void destroy_texture() {
    if (display.texture) SDL_DestroyTexture(display.texture);
    display.texture = nullptr;
}

bool ensure_texture(const PlatSurface* primary) {
    if (display.texture) {
        int w = 0, h = 0;
        SDL_QueryTexture(display.texture, nullptr, nullptr, &w, &h);
        if (w == primary->width && h == primary->height) return true;
        destroy_texture();
    }
    display.texture = SDL_CreateTexture(display.renderer, layout_sdl_format(display.layout),
                                        SDL_TEXTUREACCESS_STREAMING, primary->width, primary->height);
    return display.texture != nullptr;
}

// Draws the primary's picture into the renderer's buffer, letterboxed.
bool render_picture() {
    const PlatSurface* primary = display.primary;
    SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
    SDL_RenderClear(display.renderer);
    if (!primary || primary->lost || !display.texture) return false;
    return SDL_RenderCopy(display.renderer, display.texture, nullptr, nullptr) == 0;
}

void set_logical_size() {
    if (display.renderer && display.primary)
        SDL_RenderSetLogicalSize(display.renderer, display.primary->width, display.primary->height);
}

uint32_t present() {
    ++display.presents;
    PlatSurface* primary = display.primary;
    if (!display.renderer || !primary) return PLAT_DD_OK;
    if (!ensure_texture(primary)) return PLAT_DDERR_OUTOFVIDEOMEMORY;
    if (SDL_UpdateTexture(display.texture, nullptr, primary->pixels.data(), primary->width * 2) != 0)
        return PLAT_DDERR_GENERIC;
    set_logical_size();
    render_picture();
    SDL_RenderPresent(display.renderer);
    return PLAT_DD_OK;
}

void lose_device() {
    for (PlatSurface* s : display.surfaces) {
        if (!is_video_surface(s)) continue;
        s->lost = true;
        std::fill(s->pixels.begin(), s->pixels.end(), uint16_t{0});
    }
    destroy_texture();
}

int SDLCALL watch_device_events(void*, SDL_Event* event) {
    if (event->type == SDL_RENDER_DEVICE_RESET || event->type == SDL_RENDER_TARGETS_RESET)
        lose_device();
    return 0;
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
        destroy_texture();
    }
    if (s->back_buffer) {
        s->back_buffer->front = nullptr;
        plat_surface_release(s->back_buffer);
    }
    if (s->front) s->front->back_buffer = nullptr;
    delete s;
}

bool known(const PlatSurface* s) {
    return s && std::find(display.surfaces.begin(), display.surfaces.end(), s) !=
                    display.surfaces.end();
}

void copy_rect(PlatSurface* dst, const PlatRect& to, const PlatSurface* src, const PlatRect& from) {
    const int dw = to.right - to.left, dh = to.bottom - to.top;
    const int sw = from.right - from.left, sh = from.bottom - from.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    // A copy within one surface reads from a snapshot so overlaps come out right.
    std::vector<uint16_t> snapshot;
    const uint16_t* source = src->pixels.data();
    if (src == dst) {
        snapshot = src->pixels;
        source = snapshot.data();
    }
    for (int y = 0; y < dh; ++y) {
        const int sy = from.top + static_cast<int>(static_cast<int64_t>(y) * sh / dh);
        const uint16_t* srow = source + static_cast<size_t>(sy) * src->width + from.left;
        uint16_t* drow = dst->pixels.data() + static_cast<size_t>(to.top + y) * dst->width + to.left;
        if (sw == dw) {
            std::memcpy(drow, srow, static_cast<size_t>(dw) * 2);
        } else {
            for (int x = 0; x < dw; ++x) drow[x] = srow[static_cast<int64_t>(x) * sw / dw];
        }
    }
}

}  // namespace

// ---- painting over the display (window_sdl.cpp) ------------------------------

SDL_Renderer* sdl_display_renderer(const PlatWindow* window) {
    return display.open && window && window == display.window ? display.renderer : nullptr;
}

void sdl_display_paint_begin() {
    if (!display.renderer) return;
    set_logical_size();
    render_picture();
    // Paints come in window pixels.
    SDL_RenderSetLogicalSize(display.renderer, 0, 0);
    SDL_RenderSetViewport(display.renderer, nullptr);
    SDL_RenderSetScale(display.renderer, 1.0f, 1.0f);
}

void sdl_display_paint_end() {
    if (!display.renderer) return;
    SDL_RenderPresent(display.renderer);
    set_logical_size();
}

// ---- the device ------------------------------------------------------------

uint32_t plat_display_open() {
    if (display.open) return PLAT_DD_OK;
    if (!sdl_ensure_started()) return PLAT_DDERR_GENERIC;
    PlatWindow* window = sdl_main_window();
    if (!window) return PLAT_DDERR_NOHWND;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_Renderer* renderer = SDL_CreateRenderer(window->sdl, -1, 0);
    if (!renderer) renderer = SDL_CreateRenderer(window->sdl, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return PLAT_DDERR_GENERIC;
    display.open = true;
    display.window = window;
    display.renderer = renderer;
    display.layout = display.wanted_layout.value_or(layout_from_environment());
    display.cooperation = PlatCooperation::normal;
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    display.mode_width = w;
    display.mode_height = h;
    display.mode_switched = false;
    display.flipped = false;
    SDL_AddEventWatch(watch_device_events, nullptr);
    return PLAT_DD_OK;
}

void plat_display_close() {
    if (!display.open) return;
    SDL_DelEventWatch(watch_device_events, nullptr);
    while (!display.surfaces.empty()) {
        PlatSurface* s = display.surfaces.back();
        s->refs = 1;
        if (s->front) s->front->back_buffer = nullptr;
        s->front = nullptr;
        s->back_buffer = nullptr;
        free_surface(s);
    }
    destroy_texture();
    SDL_DestroyRenderer(display.renderer);
    display.renderer = nullptr;
    display.window = nullptr;
    display.open = false;
}

bool plat_display_is_open() { return display.open; }

uint32_t plat_display_set_cooperation(PlatCooperation level, bool no_window_changes) {
    if (!display.open) return PLAT_DDERR_INVALIDOBJECT;
    const bool exclusive = level == PlatCooperation::exclusive;
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, exclusive && !no_window_changes ? "1" : "0");
    SDL_RenderSetVSync(display.renderer, exclusive ? 1 : 0);
    if (!exclusive && display.mode_switched) {
        SDL_SetWindowFullscreen(display.window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        display.mode_switched = false;
    }
    display.cooperation = level;
    return PLAT_DD_OK;
}

uint32_t plat_display_set_mode(int width, int height, int depth) {
    if (!display.open) return PLAT_DDERR_INVALIDOBJECT;
    if (display.cooperation != PlatCooperation::exclusive) return PLAT_DDERR_NOEXCLUSIVEMODE;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(display.renderer, &info);
    const int largest_w = info.max_texture_width > 0 ? info.max_texture_width : LARGEST_MODE_SIDE;
    const int largest_h = info.max_texture_height > 0 ? info.max_texture_height : LARGEST_MODE_SIDE;
    if (depth != 16 || width < 1 || height < 1 || width > std::min(largest_w, LARGEST_MODE_SIDE) ||
        height > std::min(largest_h, LARGEST_MODE_SIDE))
        return PLAT_DDERR_UNSUPPORTEDMODE;
    if (display.primary) return PLAT_DDERR_PRIMARYSURFACEALREADYEXISTS;
    display.mode_width = width;
    display.mode_height = height;
    if (environment_flag("VORTAK_DISPLAY_MODE_SWITCH") && !sdl_is_headless()) {
        // A real mode change when the screen has exactly this size; else the
        // picture stays scaled on the desktop's mode.
        SDL_DisplayMode wanted{0, width, height, 0, nullptr}, found{};
        const int screen = SDL_GetWindowDisplayIndex(display.window->sdl);
        if (SDL_GetClosestDisplayMode(screen, &wanted, &found) && found.w == width &&
            found.h == height && SDL_SetWindowDisplayMode(display.window->sdl, &found) == 0 &&
            SDL_SetWindowFullscreen(display.window->sdl, SDL_WINDOW_FULLSCREEN) == 0) {
            display.mode_switched = true;
        } else {
            SDL_SetWindowFullscreen(display.window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
    }
    return PLAT_DD_OK;
}

std::vector<PlatDisplayMode> plat_display_modes() {
    std::vector<PlatDisplayMode> modes;
    if (!sdl_ensure_started()) return modes;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
        const bool seen = std::any_of(modes.begin(), modes.end(), [&](const PlatDisplayMode& d) {
            return d.width == m.w && d.height == m.h;
        });
        if (!seen) modes.push_back({m.w, m.h, 16});
    }
    if (modes.empty()) {
        const PlatRect screen = plat_screen_rect();
        modes.push_back({screen.right - screen.left, screen.bottom - screen.top, 16});
    }
    std::sort(modes.begin(), modes.end(), [](const PlatDisplayMode& a, const PlatDisplayMode& b) {
        return a.width != b.width ? a.width > b.width : a.height > b.height;
    });
    return modes;
}

uint32_t plat_display_wait_vertical_blank() {
    int refresh = DEFAULT_REFRESH_HZ;
    SDL_DisplayMode mode;
    if (display.window && SDL_GetWindowDisplayMode(display.window->sdl, &mode) == 0 &&
        mode.refresh_rate > 0)
        refresh = mode.refresh_rate;
    // The blank is taken to begin on every whole period of the refresh rate.
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 period = std::max<Uint64>(1, frequency / static_cast<Uint64>(refresh));
    const Uint64 next = (SDL_GetPerformanceCounter() / period + 1) * period;
    for (Uint64 now = SDL_GetPerformanceCounter(); now < next; now = SDL_GetPerformanceCounter()) {
        const Uint64 left_ms = (next - now) * 1000 / frequency;
        SDL_Delay(left_ms > 1 ? static_cast<Uint32>(left_ms - 1) : 0);
    }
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

PlatRect plat_display_client_rect() {
    // The primary's picture is the client area itself.
    return {0, 0, display.mode_width, display.mode_height};
}

PlatPixelLayout plat_display_layout() {
    return display.open ? display.layout : display.wanted_layout.value_or(layout_from_environment());
}

// ---- the main window's placement --------------------------------------------

bool plat_display_save_window(PlatWindowPlacement* placement) {
    PlatWindow* window = display.window ? display.window : sdl_main_window();
    if (!window) return false;
    const Uint32 flags = SDL_GetWindowFlags(window->sdl);
    SDL_GetWindowPosition(window->sdl, &placement->x, &placement->y);
    SDL_GetWindowSize(window->sdl, &placement->width, &placement->height);
    placement->full_screen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    placement->resizable = (flags & SDL_WINDOW_RESIZABLE) != 0;
    placement->maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    return true;
}

bool plat_display_fit_window_to_screen() {
    PlatWindow* window = display.window ? display.window : sdl_main_window();
    if (!window) return false;
    SDL_SetWindowResizable(window->sdl, SDL_FALSE);
    const bool done = SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    return done || sdl_is_headless();
}

bool plat_display_size_window(int width, int height) {
    PlatWindow* window = display.window ? display.window : sdl_main_window();
    if (!window || width < 1 || height < 1) return false;
    if (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN)
        SDL_SetWindowFullscreen(window->sdl, 0);
    SDL_SetWindowSize(window->sdl, width, height);
    if (!display.primary) {
        display.mode_width = width;
        display.mode_height = height;
    }
    return true;
}

void plat_display_restore_window(const PlatWindowPlacement& placement) {
    PlatWindow* window = display.window ? display.window : sdl_main_window();
    if (!window) return;
    SDL_SetWindowFullscreen(window->sdl, placement.full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!placement.full_screen) {
        SDL_SetWindowSize(window->sdl, placement.width, placement.height);
        SDL_SetWindowPosition(window->sdl, placement.x, placement.y);
    }
    SDL_SetWindowResizable(window->sdl, placement.resizable ? SDL_TRUE : SDL_FALSE);
    if (placement.maximised) SDL_MaximizeWindow(window->sdl);
}

// ---- surfaces --------------------------------------------------------------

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
    // Drawing straight into the visible picture shows at once.
    if (is_visible(surface) && !surface->lost) return present();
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
    return is_visible(surface) ? present() : PLAT_DD_OK;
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
    return is_visible(destination) ? present() : PLAT_DD_OK;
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

// ---- for tests -------------------------------------------------------------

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

void plat_display_lose_surfaces() { lose_device(); }

bool plat_display_read_presented(std::vector<uint16_t>* pixels, int* width, int* height) {
    const PlatSurface* primary = display.primary;
    if (!primary || display.presents == 0) return false;
    *width = primary->width;
    *height = primary->height;
    if (!display.renderer || !display.texture) {
        *pixels = primary->pixels;
        return true;
    }
    // Draw the texture again one to one and read it back in its own format,
    // so what is checked is what the window shows.
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(display.renderer, &out_w, &out_h);
    if (out_w < primary->width || out_h < primary->height) return false;
    SDL_RenderSetLogicalSize(display.renderer, 0, 0);
    SDL_RenderSetViewport(display.renderer, nullptr);
    SDL_RenderSetScale(display.renderer, 1.0f, 1.0f);
    const SDL_Rect area{0, 0, primary->width, primary->height};
    pixels->assign(static_cast<size_t>(primary->width) * primary->height, 0);
    const bool read = SDL_RenderCopy(display.renderer, display.texture, nullptr, &area) == 0 &&
                      SDL_RenderReadPixels(display.renderer, &area, layout_sdl_format(display.layout),
                                           pixels->data(), primary->width * 2) == 0;
    set_logical_size();
    return read;
}

uint32_t plat_display_present_count() { return display.presents; }
