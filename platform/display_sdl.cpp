// The 16-bit display on SDL2. Surfaces are plain memory, kept by
// display_surfaces_common.cpp as for the double; the primary's picture
// reaches the main window through a streaming texture of the display's
// layout, drawn by the window's SDL renderer scaled to the window with the
// aspect ratio kept. SDL's software renderer (the one headless, under the
// dummy video driver) scales only pictures of the window's own format
// quickly, so for it the texture takes that format and the picture is
// converted into it through a table of SDL's own colours for each 16-bit
// value: the window shows what SDL's slow scaling would, and the picture
// can still be read back.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/display.h"
#include "platform/display_surfaces_common.h"
#include "platform/sdl_internal.h"

SurfaceDisplay surface_display;

namespace {

constexpr int DEFAULT_REFRESH_HZ = 60;

// What only the SDL display keeps: the window and its renderer.
struct Device {
    PlatWindow* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // of the primary's size
    Uint32 window_format = 0;        // the window's, when pictures are converted into it
    Uint32 texture_format = 0;       // the layout's, or the window's when converted
    std::vector<Uint32> colours;     // each 16-bit value in the texture's format, when converted
    bool mode_switched = false;      // the screen itself changed mode
};

Device device;

Uint32 layout_sdl_format(PlatPixelLayout layout) {
    return layout == PlatPixelLayout::rgb555 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565;
}

bool environment_flag(const char* name) {
    const char* text = std::getenv(name);
    return text && std::strcmp(text, "1") == 0;
}

void destroy_texture() {
    if (device.texture) SDL_DestroyTexture(device.texture);
    device.texture = nullptr;
}

// The window's own format when the picture is converted into it: for the
// software renderer on a plain 32-bit window; else 0 (the layout's format).
Uint32 converted_format(SDL_Renderer* renderer, SDL_Window* window) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE)) return 0;
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    const bool plain = format != SDL_PIXELFORMAT_UNKNOWN && SDL_BYTESPERPIXEL(format) == 4 &&
                       !SDL_ISPIXELFORMAT_ALPHA(format) && !SDL_ISPIXELFORMAT_INDEXED(format) &&
                       !SDL_ISPIXELFORMAT_FOURCC(format);
    return plain ? format : 0;
}

bool ensure_texture(const PlatSurface* primary) {
    const Uint32 layout = layout_sdl_format(surface_display.layout);
    const Uint32 format = device.window_format != 0 ? device.window_format : layout;
    if (device.texture) {
        int w = 0, h = 0;
        SDL_QueryTexture(device.texture, nullptr, nullptr, &w, &h);
        if (w == primary->width && h == primary->height && format == device.texture_format) return true;
        destroy_texture();
    }
    device.texture = SDL_CreateTexture(device.renderer, format, SDL_TEXTUREACCESS_STREAMING,
                                       primary->width, primary->height);
    if (!device.texture) return false;
    device.texture_format = format;
    SDL_SetTextureBlendMode(device.texture, SDL_BLENDMODE_NONE);
    device.colours.clear();
    if (format == layout) return true;
    SDL_PixelFormat* from = SDL_AllocFormat(layout);
    SDL_PixelFormat* to = SDL_AllocFormat(format);
    const bool made = from && to;
    if (made) {
        device.colours.resize(0x10000);
        for (Uint32 value = 0; value < 0x10000; ++value) {
            Uint8 r = 0, g = 0, b = 0;
            SDL_GetRGB(value, from, &r, &g, &b);
            device.colours[value] = SDL_MapRGB(to, r, g, b);
        }
    }
    if (from) SDL_FreeFormat(from);
    if (to) SDL_FreeFormat(to);
    if (!made) destroy_texture();
    return made;
}

// The primary's picture into the texture, converted when their formats differ.
bool upload_picture(const PlatSurface* primary) {
    const Uint32 layout = layout_sdl_format(surface_display.layout);
    const int pitch = primary->width * 2;
    if (device.texture_format == layout)
        return SDL_UpdateTexture(device.texture, nullptr, primary->pixels.data(), pitch) == 0;
    void* texels = nullptr;
    int texel_pitch = 0;
    if (SDL_LockTexture(device.texture, nullptr, &texels, &texel_pitch) != 0) return false;
    const Uint32* colours = device.colours.data();
    for (int y = 0; y < primary->height; ++y) {
        const uint16_t* from = primary->pixels.data() + static_cast<size_t>(y) * primary->width;
        auto* to = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(texels) + static_cast<ptrdiff_t>(y) * texel_pitch);
        for (int x = 0; x < primary->width; ++x) to[x] = colours[from[x]];
    }
    SDL_UnlockTexture(device.texture);
    return true;
}

// Draws the primary's picture into the renderer's buffer, letterboxed.
bool render_picture() {
    const PlatSurface* primary = surface_display.primary;
    SDL_SetRenderDrawColor(device.renderer, 0, 0, 0, 255);
    SDL_RenderClear(device.renderer);
    if (!primary || primary->lost || !device.texture) return false;
    return SDL_RenderCopy(device.renderer, device.texture, nullptr, nullptr) == 0;
}

void set_logical_size() {
    if (const PlatSurface* primary = surface_display.primary; device.renderer && primary)
        SDL_RenderSetLogicalSize(device.renderer, primary->width, primary->height);
}

void lose_device() {
    surfaces_lose_video();
    destroy_texture();
}

int SDLCALL watch_device_events(void*, SDL_Event* event) {
    if (event->type == SDL_RENDER_DEVICE_RESET || event->type == SDL_RENDER_TARGETS_RESET)
        lose_device();
    return 0;
}

}  // namespace

// ---- presentation of the shared surfaces -------------------------------------

uint32_t surfaces_show_primary() {
    PlatSurface* primary = surface_display.primary;
    if (!device.renderer || !primary) return PLAT_DD_OK;
    if (!ensure_texture(primary)) return PLAT_DDERR_OUTOFVIDEOMEMORY;
    if (!upload_picture(primary)) return PLAT_DDERR_GENERIC;
    set_logical_size();
    render_picture();
    SDL_RenderPresent(device.renderer);
    return PLAT_DD_OK;
}

void surfaces_primary_freed() { destroy_texture(); }

// ---- painting over the display (window_sdl.cpp) ------------------------------

SDL_Renderer* sdl_display_renderer(const PlatWindow* window) {
    return surface_display.open && window && window == device.window ? device.renderer : nullptr;
}

void sdl_display_paint_begin() {
    if (!device.renderer) return;
    set_logical_size();
    render_picture();
    // Paints come in window pixels.
    SDL_RenderSetLogicalSize(device.renderer, 0, 0);
    SDL_RenderSetViewport(device.renderer, nullptr);
    SDL_RenderSetScale(device.renderer, 1.0f, 1.0f);
}

void sdl_display_paint_end() {
    if (!device.renderer) return;
    SDL_RenderPresent(device.renderer);
    set_logical_size();
}

// ---- the device ------------------------------------------------------------

uint32_t plat_display_open() {
    if (surface_display.open) return PLAT_DD_OK;
    if (!sdl_ensure_started()) return PLAT_DDERR_GENERIC;
    PlatWindow* window = sdl_main_window();
    if (!window) return PLAT_DDERR_NOHWND;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_Renderer* renderer = SDL_CreateRenderer(window->sdl, -1, 0);
    if (!renderer) renderer = SDL_CreateRenderer(window->sdl, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return PLAT_DDERR_GENERIC;
    surfaces_open();
    device.window = window;
    device.renderer = renderer;
    device.window_format = converted_format(renderer, window->sdl);
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    surface_display.mode_width = w;
    surface_display.mode_height = h;
    device.mode_switched = false;
    SDL_AddEventWatch(watch_device_events, nullptr);
    return PLAT_DD_OK;
}

void plat_display_close() {
    if (!surface_display.open) return;
    SDL_DelEventWatch(watch_device_events, nullptr);
    surfaces_close();
    destroy_texture();
    SDL_DestroyRenderer(device.renderer);
    device.renderer = nullptr;
    device.window = nullptr;
}

uint32_t plat_display_set_cooperation(PlatCooperation level, bool no_window_changes) {
    if (!surface_display.open) return PLAT_DDERR_INVALIDOBJECT;
    const bool exclusive = level == PlatCooperation::exclusive;
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, exclusive && !no_window_changes ? "1" : "0");
    SDL_RenderSetVSync(device.renderer, exclusive ? 1 : 0);
    if (!exclusive && device.mode_switched) {
        SDL_SetWindowFullscreen(device.window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        device.mode_switched = false;
    }
    surface_display.cooperation = level;
    return PLAT_DD_OK;
}

uint32_t plat_display_set_mode(int width, int height, int depth) {
    if (!surface_display.open) return PLAT_DDERR_INVALIDOBJECT;
    if (surface_display.cooperation != PlatCooperation::exclusive) return PLAT_DDERR_NOEXCLUSIVEMODE;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(device.renderer, &info);
    const int largest_w = std::min(info.max_texture_width > 0 ? info.max_texture_width : SURFACES_LARGEST_SIDE,
                                   SURFACES_LARGEST_SIDE);
    const int largest_h = std::min(info.max_texture_height > 0 ? info.max_texture_height : SURFACES_LARGEST_SIDE,
                                   SURFACES_LARGEST_SIDE);
    if (depth != 16 || width < 1 || height < 1 || width > largest_w || height > largest_h)
        return PLAT_DDERR_UNSUPPORTEDMODE;
    if (surface_display.primary) return PLAT_DDERR_PRIMARYSURFACEALREADYEXISTS;
    surface_display.mode_width = width;
    surface_display.mode_height = height;
    if (environment_flag("VORTAK_DISPLAY_MODE_SWITCH") && !sdl_is_headless()) {
        // A real mode change when the screen has exactly this size; else the
        // picture stays scaled on the desktop's mode.
        SDL_DisplayMode wanted{0, width, height, 0, nullptr}, found{};
        const int screen = SDL_GetWindowDisplayIndex(device.window->sdl);
        if (SDL_GetClosestDisplayMode(screen, &wanted, &found) && found.w == width &&
            found.h == height && SDL_SetWindowDisplayMode(device.window->sdl, &found) == 0 &&
            SDL_SetWindowFullscreen(device.window->sdl, SDL_WINDOW_FULLSCREEN) == 0) {
            device.mode_switched = true;
        } else {
            SDL_SetWindowFullscreen(device.window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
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
    if (device.window && SDL_GetWindowDisplayMode(device.window->sdl, &mode) == 0 &&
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

// ---- the main window's placement --------------------------------------------

bool plat_display_save_window(PlatWindowPlacement* placement) {
    PlatWindow* window = device.window ? device.window : sdl_main_window();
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
    PlatWindow* window = device.window ? device.window : sdl_main_window();
    if (!window) return false;
    SDL_SetWindowResizable(window->sdl, SDL_FALSE);
    const bool done = SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    return done || sdl_is_headless();
}

// The window keeps the size the player gave it (the one it opened with until
// then): only the picture takes the game's resolution, and it is scaled into
// the window like the full-screen one.
bool plat_display_size_window(int width, int height) {
    PlatWindow* window = device.window ? device.window : sdl_main_window();
    if (!window || width < 1 || height < 1) return false;
    if (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN)
        SDL_SetWindowFullscreen(window->sdl, 0);
    if (!surface_display.primary) {
        surface_display.mode_width = width;
        surface_display.mode_height = height;
    }
    return true;
}

// Back to a window or to full screen as it was; a window keeps the size and
// the place the player gave it (leaving full screen, the desktop puts back
// the window it had). Placing it again would move it by its frame.
void plat_display_restore_window(const PlatWindowPlacement& placement) {
    PlatWindow* window = device.window ? device.window : sdl_main_window();
    if (!window) return;
    const bool full_now = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
    if (full_now != placement.full_screen)
        SDL_SetWindowFullscreen(window->sdl, placement.full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_SetWindowResizable(window->sdl, placement.resizable ? SDL_TRUE : SDL_FALSE);
    if (placement.maximised) SDL_MaximizeWindow(window->sdl);
}

// ---- for tests -------------------------------------------------------------

void plat_display_lose_surfaces() { lose_device(); }

bool plat_display_read_presented(std::vector<uint16_t>* pixels, int* width, int* height) {
    const PlatSurface* primary = surface_display.primary;
    if (!primary || surface_display.presents == 0) return false;
    *width = primary->width;
    *height = primary->height;
    if (!device.renderer || !device.texture) {
        *pixels = primary->pixels;
        return true;
    }
    // Draw the texture again one to one and read it back in the layout's
    // format, so what is checked is what the window shows; into a target of
    // the picture's size when the window's output is smaller than it.
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(device.renderer, &out_w, &out_h);
    SDL_Texture* target = nullptr;
    if (out_w < primary->width || out_h < primary->height) {
        target = SDL_CreateTexture(device.renderer, device.texture_format, SDL_TEXTUREACCESS_TARGET,
                                   primary->width, primary->height);
        if (!target || SDL_SetRenderTarget(device.renderer, target) != 0) {
            if (target) SDL_DestroyTexture(target);
            return false;
        }
    }
    SDL_RenderSetLogicalSize(device.renderer, 0, 0);
    SDL_RenderSetViewport(device.renderer, nullptr);
    SDL_RenderSetScale(device.renderer, 1.0f, 1.0f);
    const SDL_Rect area{0, 0, primary->width, primary->height};
    pixels->assign(static_cast<size_t>(primary->width) * primary->height, 0);
    const bool read = SDL_RenderCopy(device.renderer, device.texture, nullptr, &area) == 0 &&
                      SDL_RenderReadPixels(device.renderer, &area,
                                           layout_sdl_format(surface_display.layout), pixels->data(),
                                           primary->width * 2) == 0;
    if (target) {
        SDL_SetRenderTarget(device.renderer, nullptr);
        SDL_DestroyTexture(target);
    }
    set_logical_size();
    return read;
}
