// The software renderer's driver: registration, set-up of the 16-bit display
// (full screen with page flipping or in the main window), mode changes,
// tidy-up, presentation, lost surfaces, suspension, front-buffer mode and
// the installer of the graphics operations.
#include "dunmoss/render_soft/soft_driver.h"

#include <utility>

#include "dunmoss/render_soft/soft_2d.h"
#include "dunmoss/render_soft/soft_local.h"
#include "dunmoss/render_soft/soft_poly_setup.h"
#include "dunmoss/render_soft/soft_subdivide.h"
#include "dunmoss/render_soft/soft_surface.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/scene/pipeline.h"

// Brings up a 16-bit display, full screen or in the main window, shows finished frames on it and
// takes it down again. Registration fills the record through which the graphics system reaches
// set-up, mode change and tidy-up. Set-up saves the window, completes the configuration, opens the
// display, makes the surfaces and then installs the operation table, which depends on the pixel
// layout found on the way. The display record carries the surfaces and the presentation method
// from set-up to the frame flip, surface restoration, front-buffer mode and tidy-up. Tidy-up copes
// with a half-finished set-up, so failing steps simply call it.
GraphicsDriver swr_driver = {};
SwrDisplay swr_display = {};
int32_t extra_buffer_count = 0;
DriverKept swr_kept = {};

namespace {

// The modes the driver offers, all 16 bits deep.
DisplayMode offered_modes[] = {{1024, 768, 16}, {800, 600, 16}, {640, 480, 16}, {512, 384, 16},
                               {320, 400, 16},  {320, 240, 16}, {320, 200, 16}};

constexpr int DEFAULT_WIDTH = 640, DEFAULT_HEIGHT = 480;

bool full_screen(const ScreenConfig* config) { return (config->screen_flags & SWR_FLAG_FULL_SCREEN) != 0; }

// ---- set-up steps ----------------------------------------------------------

bool save_desktop_and_window() {
    const PlatRect desktop = plat_screen_rect();
    swr_display.desktop_width = desktop.right - desktop.left;
    swr_display.desktop_height = desktop.bottom - desktop.top;
    // The result is kept because tidy-up restores the window only from a placement that was really
    // saved.
    swr_display.window_saved = plat_display_save_window(&swr_display.saved_window);
    return swr_display.window_saved;
}

// Completes the caller's configuration in place. It has to run before enter_graphics_state, which
// copies the configuration for the engine, so that the copy holds the values really used.
void normalise(ScreenConfig* config) {
    // With neither memory flag given, the draw surface is kept out of system memory: screen flags
    // 0x2 become 0x82, and create_screen_surfaces then skips its system-memory attempt.
    if (!(config->screen_flags & (SWR_FLAG_SYSTEM_MEMORY_DRAW | SWR_FLAG_NO_SYSTEM_MEMORY)))
        config->screen_flags |= SWR_FLAG_NO_SYSTEM_MEMORY;
    config->screen_flags &= ~SWR_FLAG_CLEARED_BY_SETUP;
    // One missing dimension replaces both, so 800 by 0 becomes 640 by 480 and not 800 by 480.
    if (config->width == 0 || config->height == 0) {
        config->width = DEFAULT_WIDTH;
        config->height = DEFAULT_HEIGHT;
    }
    config->depth = 16;
    // Zero stands for no preference. Left at zero it would mask out every render flag in
    // enter_graphics_state.
    if (config->render_flags == 0) config->render_flags = SWR_SUPPORTED_RENDER_FLAGS;
}

// Publishes the driver and its limits to the engine before the display is open. The set-up bit
// goes into the driver's flags first, because the next lines copy those flags into the graphics
// state.
void enter_graphics_state(const ScreenConfig* config) {
    swr_driver.capability_flags |= SWR_CAPABILITY_SET_UP;
    graphics_state.driver = &swr_driver;
    graphics_state.config = *config;
    graphics_state.capability_flags = swr_driver.capability_flags;
    graphics_state.supported_render_flags = swr_driver.render_flags | swr_extra_render_flags;
    graphics_state.texture_mode_mask = swr_driver.texture_mode_mask;
    // Starting values only; take_texture_modes replaces both near the end of a successful set-up.
    swr_kept.filter_mode = 1;
    swr_kept.mipmap_mode = 4;
    // A flag must be both supported and asked for. With no extra flags, a request of 0x8C0 against
    // 0x84F1 leaves 0xC0. The flags the engine wants are then cut down to this set.
    graphics_state.allowed_render_flags = graphics_state.supported_render_flags & config->render_flags;
    swr_kept.render_flags = graphics_state.wanted_render_flags & graphics_state.allowed_render_flags;
}

bool place_window(const ScreenConfig* config) {
    return full_screen(config) ? plat_display_fit_window_to_screen()
                               : plat_display_size_window(config->width, config->height);
}

bool set_cooperation(const ScreenConfig* config) {
    const SwrCooperation wanted = full_screen(config) ? SwrCooperation::exclusive : SwrCooperation::normal;
    // Tidy-up puts the level back to none, so a fresh set-up does make the call; the shortcut
    // serves a repeated request for the level already held.
    if (swr_display.cooperation == wanted) return true;
    const bool no_window_changes = (config->screen_flags & SWR_FLAG_NO_WINDOW_CHANGES) != 0;
    if (!swr_result(plat_display_set_cooperation(wanted == SwrCooperation::exclusive
                                                     ? PlatCooperation::exclusive
                                                     : PlatCooperation::normal,
                                                 no_window_changes)))
        return false;
    // Recorded only after the call succeeded, so that a failure does not pass for the wanted level
    // later.
    swr_display.cooperation = wanted;
    return true;
}

// Full screen switches the display to 16 bits. In a window just the size is set and the depth
// stays as it is, which is why display_layout has to check the format afterwards.
bool set_display_mode(const ScreenConfig* config) {
    if (full_screen(config)) return swr_result(plat_display_set_mode(config->width, config->height, 16));
    return plat_display_size_window(config->width, config->height);
}

void rebuild_screen(const ScreenConfig* config) {
    sSurface& screen = swr_display.screen;
    // The lock list outlives the reset of the screen record below. It is taken out first, emptied
    // or created, and put back, since zeroing the record would lose the pointer to it.
    List* locks = screen.locks;
    if (locks)
        list_clear(locks);
    else
        locks = list_new();
    screen = {};
    screen.width = static_cast<uint16_t>(config->width);
    screen.height = static_cast<uint16_t>(config->height);
    screen.palette = &system_palette;
    screen.locks = locks;
    swr_display.screen_store = {};
    swr_display.screen_store.owned_by_driver = true;
    swr_display.screen_store.level_count = 1;
    screen.store = &swr_display.screen_store;
    // The engine draws into the screen again after each rebuild, whatever target was chosen
    // before.
    swr_kept.render_target = &screen;
}

// Takes the pointer by reference and clears it, so releasing the same member twice, or one that
// was not made, does nothing.
void release(PlatSurface*& surface) {
    if (surface) plat_surface_release(surface);
    surface = nullptr;
}

bool make(PlatSurfaceKind kind, int width, int height, PlatSurface** out) {
    return swr_result(plat_surface_create(kind, width, height, out));
}

// Makes a primary with a back buffer. On failure it gives back what it took, so that
// create_screen_surfaces can go on to a copying method from a clean start.
bool try_flipping(const ScreenConfig* config) {
    SwrDisplay& d = swr_display;
    PlatSurface* back = nullptr;
    if (!make(PlatSurfaceKind::primary_flipping, 0, 0, &d.primary)) return false;
    if (!swr_result(plat_surface_get_back_buffer(d.primary, &back))) {
        release(d.primary);
        return false;
    }
    // Without the system-memory flag the back buffer itself is drawn into, and a flip is enough to
    // show it.
    if (!(config->screen_flags & SWR_FLAG_SYSTEM_MEMORY_DRAW)) {
        d.draw_surface = back;
        d.method = SwrPresentation::flip;
        return true;
    }
    // Otherwise drawing goes to a surface in system memory, and the back buffer is merely the stop
    // between that surface and the screen.
    if (!make(PlatSurfaceKind::system_memory, config->width, config->height, &d.draw_surface)) {
        release(back);
        release(d.primary);
        return false;
    }
    d.spare_back_buffer = back;
    d.method = SwrPresentation::copy_and_flip;
    return true;
}

// Makes a plain primary and a separate draw surface of the given kind. The primary is released if
// the second step fails, because the next attempt makes its own.
bool try_copying(const ScreenConfig* config, PlatSurfaceKind draw_kind) {
    SwrDisplay& d = swr_display;
    if (!make(PlatSurfaceKind::primary, 0, 0, &d.primary)) return false;
    if (!make(draw_kind, config->width, config->height, &d.draw_surface)) {
        release(d.primary);
        return false;
    }
    d.method = SwrPresentation::copy;
    return true;
}

// Consecutive one bits upward from the lowest one bit.
int mask_width(uint32_t mask) {
    // Without this test the shift loop below would not end for an empty mask.
    if (mask == 0) return 0;
    while (!(mask & 1)) mask >>= 1;
    int width = 0;
    // Stops at the first zero bit. The mask 0x07e0 is shifted down five places to 0x3f and gives
    // 6.
    for (; mask & 1; mask >>= 1) ++width;
    return width;
}

// Reads the format from the primary and fails unless it is one of the two layouts the renderer is
// built for. The masks 0xf800, 0x07e0 and 0x001f give widths 5, 6 and 5, hence rgb565.
bool display_layout(SwrLayout* layout) {
    PlatPixelFormat f{};
    if (!swr_result(plat_surface_pixel_format(swr_display.primary, &f))) return false;
    constexpr uint32_t refused = PLAT_PF_ALPHA | PLAT_PF_FOURCC | PLAT_PF_PALETTEINDEXEDTO8 |
                                 PLAT_PF_YUV | PLAT_PF_ZBUFFER | PLAT_PF_PALETTEINDEXED1 |
                                 PLAT_PF_PALETTEINDEXED2 | PLAT_PF_PALETTEINDEXED4 |
                                 PLAT_PF_PALETTEINDEXED8;
    // In a window this is where a display of another depth is turned down: 32 bits per pixel fails
    // here and with it the whole set-up.
    if (!(f.flags & PLAT_PF_RGB) || (f.flags & refused) || f.bits != 16) return false;
    const int red = mask_width(f.red_mask), green = mask_width(f.green_mask), blue = mask_width(f.blue_mask);
    if (red != 5 || blue != 5) return false;
    if (green == 5) *layout = SwrLayout::rgb555;
    else if (green == 6) *layout = SwrLayout::rgb565;
    else return false;
    return true;
}

bool create_screen_surfaces(const ScreenConfig* config) {
    rebuild_screen(config);
    const int32_t flags = config->screen_flags;
    // Tries the methods in order and stops at the first that works: flipping in full screen, a
    // copy from system memory, a copy from video memory. Each memory flag rules out one kind of
    // copy, so with both set only full-screen flipping can succeed.
    const bool made = (full_screen(config) && try_flipping(config)) ||
                      (!(flags & SWR_FLAG_NO_SYSTEM_MEMORY) &&
                       try_copying(config, PlatSurfaceKind::system_memory)) ||
                      (!(flags & SWR_FLAG_SYSTEM_MEMORY_DRAW) &&
                       try_copying(config, PlatSurfaceKind::video_memory));
    if (!made) return false;
    SwrLayout layout;
    if (!display_layout(&layout)) return false;
    // The layout has to be settled before the operations are installed, since the choice of table
    // depends on it.
    swr_set_layout(layout);
    swr_give_pixel_format(&swr_display.screen);
    swr_display.screen_store.display_surface = swr_display.draw_surface;
    swr_fit_buffers(config->width, config->height);
    // try_copying does not know about windows, so the method is narrowed here: a window's frame
    // must go to its client area and not over the whole primary.
    if (swr_display.method == SwrPresentation::copy && !full_screen(config))
        swr_display.method = SwrPresentation::window_copy;
    swr_display.flip_parity = false;
    // Copying and then flipping does not count as page flipping: the draw surface stays the same
    // from frame to frame, so a rectangle drawn once need not be drawn again.
    graphics_state.page_flipping = swr_display.method == SwrPresentation::flip ? 1 : 0;
    extra_buffer_count = graphics_state.page_flipping;
    return true;
}

// Maps the modes 8 and 32 to 2, and 16 to 4, before masking. The mask 7 alone would turn each of
// them into 0.
void take_texture_modes(const ScreenConfig* config) {
    int filter = config->filter_mode, mipmap = config->mipmap_mode;
    if (filter == 8 || filter == 32) filter = 2;
    if (mipmap == 16) mipmap = 4;
    swr_kept.filter_mode = filter & SWR_TEXTURE_MODE_MASK;
    swr_kept.mipmap_mode = mipmap & SWR_TEXTURE_MODE_MASK;
}

// Every listed surface gets its store again and, through its loader, its pixels.
void recreate_surface_stores() {
    if (!surface_list) return;
    // The list is circular and its head holds no surface, so the walk ends on coming back to the
    // head. A surface whose store cannot be made is passed over without its loader being run, and
    // the others still get theirs.
    for (ListNode* n = surface_list->next; n != surface_list; n = n->next) {
        auto* surface = reinterpret_cast<sSurface*>(n->item);
        if (swr_create_surface_store(surface) && surface->load) surface->load(surface, surface->load_data);
    }
}

// Exchanges the roles of the visible surface and the draw surface; a second call undoes the first.
// The lock is given up beforehand because it belongs to the surface that is about to change its
// role. The screen's store must then be pointed at the new draw surface.
void swap_primary_and_draw_surface() {
    swr_release_screen_lock();
    std::swap(swr_display.primary, swr_display.draw_surface);
    if (swr_display.screen.store) swr_display.screen_store.display_surface = swr_display.draw_surface;
}

// ---- operations ------------------------------------------------------------

void swr_wait_vertical_blank() { swr_result(plat_display_wait_vertical_blank()); }

// Shows the finished frame by the method chosen at set-up. The result is the flip parity when page
// flipping or in front-buffer mode, and 0 otherwise. The screen lock is released first, since a
// locked surface cannot be copied or flipped.
int swr_flip_frame() {
    SwrDisplay& d = swr_display;
    swr_release_screen_lock();
    // Drawing already lands on the visible surface, so there is nothing to copy or flip; the wait
    // just keeps the frame pace.
    if (d.front_buffer) {
        swr_wait_vertical_blank();
        return d.flip_parity ? 1 : 0;
    }
    if (!d.primary || !d.draw_surface) return 0;
    switch (d.method) {
    case SwrPresentation::flip:
        // The parity follows real flips only.
        if (swr_result(plat_surface_flip(d.primary))) d.flip_parity = !d.flip_parity;
        return d.flip_parity ? 1 : 0;
    case SwrPresentation::window_copy: {
        // Asked for anew each frame, so the picture follows a window that has been moved.
        const PlatRect client = plat_display_client_rect();
        swr_result(plat_surface_blit(d.primary, &client, d.draw_surface, nullptr));
        return 0;
    }
    case SwrPresentation::copy:
        swr_result(plat_surface_blit(d.primary, nullptr, d.draw_surface, nullptr));
        return 0;
    case SwrPresentation::copy_and_flip:
        // The flip depends on the copy, so a back buffer that was not filled is not shown. The
        // parity changes only if both succeed.
        if (swr_result(plat_surface_blit(d.spare_back_buffer, nullptr, d.draw_surface, nullptr)) &&
            swr_result(plat_surface_flip(d.primary)))
            d.flip_parity = !d.flip_parity;
        return 0;
    }
    return 0;
}

void swr_set_driver_clip_window(int, int, int, int) {}

// Returns 1 only when no surface was lost. A call that restores something returns 0 as well as one
// that fails, because restored surfaces come back without their pixels; the next call returns 1 if
// nothing has been lost since.
int swr_restore_surfaces() {
    SwrDisplay& d = swr_display;
    // The visible surface first: in front-buffer mode it is the one the
    // driver draws into.
    PlatSurface* const order[] = {d.front_buffer ? d.draw_surface : d.primary, d.spare_back_buffer,
                                  d.front_buffer ? d.primary : d.draw_surface};
    bool lost = false;
    for (PlatSurface* surface : order) {
        if (!surface || plat_surface_is_lost(surface) != PLAT_DDERR_SURFACELOST) continue;
        lost = true;
        // Gives up at the first failure; surfaces later in the order stay lost until another call.
        if (!swr_result(plat_surface_restore(surface))) return 0;
    }
    return lost ? 0 : 1;
}

void swr_set_display_suspended(int suspend) {
    // Just the value 1 acts. Resuming needs no work here.
    if (suspend != 1) return;
    // With odd parity the desktop's buffer is the hidden one, so it is flipped to the front even
    // without the screen flag. The parity then starts again from false.
    if ((graphics_state.config.screen_flags & SWR_FLAG_SUSPEND_TO_DESKTOP) || swr_display.flip_parity) {
        swr_result(plat_display_flip_to_desktop());
        swr_display.flip_parity = false;
    }
}

int swr_set_front_buffer_mode(int on) {
    const bool wanted = on != 0;
    // Asking for the mode already in force must not swap, or the two surfaces would trade places
    // again.
    if (wanted != swr_display.front_buffer) {
        swap_primary_and_draw_surface();
        swr_display.front_buffer = wanted;
        // Remembers which target was current at the change; swr_front_buffer_offset moves the
        // coordinates of that surface alone.
        swr_display.front_buffer_screen = swr_kept.render_target;
    }
    return 1;
}

// This renderer keeps no palettes or textures of its own on the display, so these operations
// report success, or no texture memory, without doing anything.
int swr_create_palette_store(sPalette*) { return 1; }
void swr_destroy_palette_store(sPalette*) {}
void swr_update_palette_store(sPalette*, int, int) {}
int swr_upload_texture(sSurface*) { return 1; }
void swr_evict_texture(sSurface*) {}
void swr_update_texture_palette(sSurface*, int, int) {}
int64_t swr_get_texture_memory() { return 0; }

}  // namespace

// Read during set-up, so a change takes effect with the next set-up or mode change.
int32_t swr_extra_render_flags = 0;

// ---- registration ----------------------------------------------------------

void soft_register_driver() { register_swr_driver(); }

// May be called again: the mode list is created only if there is none and filled only if it is
// empty, so the modes are not listed twice.
int register_swr_driver() {
    swr_driver.screen_type = SCREEN_TYPE_SOFTWARE;
    swr_driver.name = SWR_DRIVER_NAME;
    swr_driver.capability_flags = SWR_CAPABILITIES;
    swr_driver.render_flags = SWR_SUPPORTED_RENDER_FLAGS;
    swr_driver.texture_mode_mask = SWR_TEXTURE_MODE_MASK;
    swr_driver.description[0] = '\0';
    swr_driver.setup = swr_setup;
    swr_driver.config = swr_config;
    swr_driver.tidyup = swr_tidyup;
    swr_driver.unregister = unregister_swr_driver;
    if (!swr_driver.display_modes) swr_driver.display_modes = list_new();
    // The list holds the addresses of the entries in offered_modes, so that array has to last as
    // long as the list.
    if (swr_driver.display_modes && list_count(swr_driver.display_modes) == 0)
        for (DisplayMode& mode : offered_modes)
            list_append(reinterpret_cast<ListItem>(&mode), swr_driver.display_modes);
    register_graphics_driver(&swr_driver);
    return 1;
}

// The record leaves the graphics system before its mode list is freed. The cleared pointer makes a
// later registration build a new list.
void unregister_swr_driver() {
    unregister_graphics_driver(&swr_driver);
    list_free(swr_driver.display_modes);
    swr_driver.display_modes = nullptr;
}

// ---- set-up, mode change, tidy-up --------------------------------------------

int swr_setup(ScreenConfig* config) {
    // A set-up over a display still set up starts from a clean one.
    if (swr_display.device_open) swr_tidyup();
    // Has to come before the window is placed or the mode is changed, or the wrong size and
    // placement would be kept.
    if (!save_desktop_and_window()) {
        swr_tidyup();
        return 0;
    }
    normalise(config);
    enter_graphics_state(config);
    // Every failure below gives back what was made and the window's place.
    if (!place_window(config) || !swr_result(plat_display_open())) {
        swr_tidyup();
        return 0;
    }
    // Set as soon as the display is open, because tidy-up closes it only if this is set.
    swr_display.device_open = true;
    // The order matters: full screen needs exclusive cooperation before the mode can change, and
    // the surfaces are made for the mode then in force.
    if (!set_cooperation(config) || !set_display_mode(config) || !create_screen_surfaces(config)) {
        swr_tidyup();
        return 0;
    }
    swr_clear_texture();
    swr_install_operations();
    swr_lock_screen();
    swr_release_screen_lock();
    take_texture_modes(config);
    // Tidy-up destroyed the stores of the listed surfaces, so after a mode change this is what
    // brings their contents back.
    recreate_surface_stores();
    return 1;
}

// Changes the mode by a full tidy-up and set-up, and falls back to the old configuration. If 1024
// by 768 fails while 640 by 480 was in force, the latter is set up again and the result is 1, with
// requested_config_ok at 0. A result of 0 means that both failed and no display is left.
int swr_config(ScreenConfig* config) {
    ScreenConfig in_force;
    // Copied before anything is torn down, since set-up overwrites the configuration in the
    // graphics state.
    get_graphics_config(&in_force);
    swr_tidyup();
    if (swr_setup(config)) {
        graphics_state.requested_config_ok = 1;
        return 1;
    }
    if (swr_setup(&in_force)) {
        graphics_state.requested_config_ok = 0;
        return 1;
    }
    return 0;
}

// Undoes set-up from whatever point it reached. Each step tests or clears its own state, so a
// second call finds nothing left to release, close or restore.
void swr_tidyup() {
    SwrDisplay& d = swr_display;
    if (d.draw_surface && swr_state.screen_locked) swr_release_screen_lock();
    // Leaves front-buffer mode first, so that the surfaces are back in their usual roles before
    // they are released.
    if (d.front_buffer) {
        swap_primary_and_draw_surface();
        d.front_buffer = false;
        d.front_buffer_screen = swr_kept.render_target;
    }
    swr_driver.capability_flags &= ~SWR_CAPABILITY_SET_UP;
    swr_clear_texture();
    if (surface_list)
        for (ListNode* n = surface_list->next; n != surface_list; n = n->next)
            swr_destroy_surface_store(reinterpret_cast<sSurface*>(n->item));
    // The screen's lock list empties with its store; the screen keeps no
    // store while no display exists.
    if (d.screen.store) swr_destroy_surface_store(&d.screen);
    swr_state.screen_locked = false;
    // The draw surface and the spare may be back buffers attached to the primary, so the primary
    // goes last.
    release(d.draw_surface);
    release(d.spare_back_buffer);
    release(d.primary);
    // Needs the display open, hence before the close. A level of none also gets the call, which
    // covers a set-up that failed while setting it.
    if (d.device_open && d.cooperation != SwrCooperation::normal)
        swr_result(plat_display_set_cooperation(PlatCooperation::normal, false));
    if (d.device_open) plat_display_close();
    d.device_open = false;
    d.cooperation = SwrCooperation::none;
    if (d.window_saved) plat_display_restore_window(d.saved_window);
    d.window_saved = false;
}

// ---- helpers for the other operations -------------------------------------------

bool swr_front_buffer_offset(const sSurface* surface, int* dx, int* dy) {
    *dx = 0;
    *dy = 0;
    // The offsets are already zero here, so a caller may add them without testing the result. With
    // the client area at 100, 50 on the screen, the surface's point 0, 0 lies at 100, 50.
    const SwrDisplay& d = swr_display;
    if (!d.front_buffer || surface != d.front_buffer_screen || d.cooperation != SwrCooperation::normal)
        return false;
    const PlatRect client = plat_display_client_rect();
    *dx = client.left;
    *dy = client.top;
    return true;
}

bool swr_result(uint32_t result) {
    // Successes are stored too, so a failure is visible here only until the next display call.
    swr_display.last_result = result;
    return result == PLAT_DD_OK;
}

// ---- the operation table ---------------------------------------------------------

namespace {

// The whole table of this renderer, in the order of the null driver's; the
// two layouts differ only in their polygon build.
constexpr GraphicsOperations swr_operations(int (*draw_3d_polygon)(int, const DriverVertex*)) {
    // Designated initialisers must follow the order in which the structure declares its members,
    // so a new operation has to go in at its declared place.
    return {
        .set_render_state = swr_set_render_state,
        .wait_vertical_blank = swr_wait_vertical_blank,
        .flip_frame = swr_flip_frame,
        .set_driver_clip_window = swr_set_driver_clip_window,
        .restore_surfaces = swr_restore_surfaces,
        .set_display_suspended = swr_set_display_suspended,
        .set_front_buffer_mode = swr_set_front_buffer_mode,
        .create_surface_store = swr_create_surface_store,
        .destroy_surface_store = swr_destroy_surface_store,
        .clear_surface_rows = swr_clear_surface_rows,
        .fill_surface_rect = swr_fill_surface_rect,
        .blit_prim = swr_blit_prim,
        .blit_alpha_prim = swr_blit_alpha_prim,
        .stretch_blit_prim = swr_stretch_blit_prim,
        .blit_fx_prim = swr_blit_fx_prim,
        .lock_surface_store = swr_lock_surface_store,
        .unlock_surface_store = swr_unlock_surface_store,
        .create_palette_store = swr_create_palette_store,
        .destroy_palette_store = swr_destroy_palette_store,
        .update_palette_store = swr_update_palette_store,
        .upload_texture = swr_upload_texture,
        .evict_texture = swr_evict_texture,
        .set_texture = swr_set_texture,
        .update_texture_palette = swr_update_texture_palette,
        .get_texture_memory = swr_get_texture_memory,
        .set_render_target = swr_set_render_target,
        .clear_rows = swr_clear_rows,
        .put_pixel = swr_put_pixel,
        .put_pixels = swr_put_pixels,
        .put_hline = swr_put_hline,
        .put_pattern_hline = swr_put_pattern_hline,
        .put_line = swr_put_line,
        .put_rect = swr_put_rect,
        .put_polygon = swr_put_polygon,
        .change_render_flags = swr_change_render_flags,
        .set_render_flags = swr_set_render_flags,
        .set_texture_modes = swr_set_texture_modes,
        // The null operation is right here: this renderer keeps no copy of
        // the 3D window or depth range. The pipeline clips every polygon to
        // the projection window before handing it over, and the subdivider
        // places the points it adds with the engine's own projection
        // (project_view_position), so its pieces agree with the clipper.
        .set_3d_window = null_set_3d_window,
        .clear_viewport = swr_clear_viewport,
        .draw_3d_points = swr_draw_3d_points,
        .draw_3d_line = swr_draw_3d_line,
        .draw_3d_lines = swr_draw_3d_lines,
        .draw_3d_polygon = draw_3d_polygon,
        .set_translucency = swr_set_translucency,
    };
}

// Both tables are built at compile time; installing one is a plain copy.
constexpr GraphicsOperations SWR_OPERATIONS_555 = swr_operations(draw_3d_polygon_555);
constexpr GraphicsOperations SWR_OPERATIONS_565 = swr_operations(draw_3d_polygon_565);

}  // namespace

void swr_install_operations() {
    // Replaces the whole table at once, so no operation of the driver before it stays behind. Any
    // layout other than rgb565 gets the 555 build.
    graphics_ops = swr_state.layout == SwrLayout::rgb565 ? SWR_OPERATIONS_565 : SWR_OPERATIONS_555;
    graphics_state.driver_kept = &swr_kept;
    polygon_subdivider = swr_subdivide_polygon;
}
