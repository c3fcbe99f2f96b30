// The graphics system: the null driver, and the state that the engine keeps
// on the driver's behalf (scene type, render flags, texture modes, clip
// window, depth range). Set-up and tidy-up are in graphics_setup.cpp.
#include "dunmoss/graphics/graphics.h"

#include <algorithm>


namespace {

// The null driver keeps nothing of its own; drivers of tests built over it
// keep their state here.
DriverKept null_driver_kept = {};

}  // namespace

// The state starts out usable before any driver is set up: driver_kept points at the null driver's
// record, so reads through it need no null test. The clip edges are inclusive, 0 to 639 and 0 to
// 479. allowed_render_flags starts at 0, so no wanted flag counts as pending until it is allowed.
GraphicsState graphics_state = {
    .config = {},
    .driver = nullptr,
    .requested_config_ok = 1,
    .scene_type = SCENE_NONE,
    .frame_counter = 0,
    .capability_flags = 0,
    .supported_render_flags = 0,
    .texture_mode_mask = 0,
    .wanted_render_flags = DEFAULT_WANTED_RENDER_FLAGS,
    .allowed_render_flags = 0,
    .driver_kept = &null_driver_kept,
    .clip_left = 0,
    .clip_right = 639,
    .clip_top = 0,
    .clip_bottom = 479,
    .near_distance = 500,
    .min_near_distance = 500,
    .far_distance = 1024000,
    .view_background_mode = 0,
    .background_colour = {0, 0, 0, 255},
    .shading_shape = 0,
    .shading_flagged = 0,
    .shading_other = 0,
    .min_texture_width = 1,
    .translucency_mode = TRANSLUCENCY_OPAQUE,
    .page_flipping = 0,
    .material_colour = {0.0f, 0.0f, 0.0f},
};
int32_t graphics_ready = 0;
int32_t texture_detail = 0;

namespace {

// The last colour given to set_material_colour; alpha 0 before the first.
sColour last_material_colour = {0, 0, 0, 0};
// Tells "no colour yet" apart from black: the last colour starts as 0, 0, 0, so without this flag
// a first call with black would pass for a repeat.
bool material_colour_set = false;

// The null driver: draws nothing, fails stores and locks, reports restores
// and uploads as done.
int null_set_render_state(int, int) { return 0; }
void null_wait_vertical_blank() {}
int null_flip_frame() { return 0; }
void null_set_driver_clip_window(int, int, int, int) {}
int null_restore_surfaces() { return 1; }
void null_set_display_suspended(int) {}
int null_set_front_buffer_mode(int) { return 0; }
int null_create_surface_store(sSurface*) { return 0; }
void null_destroy_surface_store(sSurface*) {}
void null_clear_surface_rows(sSurface*, int, int, int, const sColour*) {}
void null_fill_surface_rect(sSurface*, int, const GfxRect*, const sColour*) {}
void null_blit_prim(sSurface*, int, const GfxRect*, sSurface*, int, int, int, int) {}
void null_blit_alpha_prim(sSurface*, int, const GfxRect*, sSurface*, int, int, int, int) {}
void null_stretch_blit_prim(sSurface*, int, const GfxRect*, sSurface*, int, const GfxRect*) {}
void null_blit_fx_prim(sSurface*, int, const GfxRect*, sSurface*, int, int, int, int) {}
int null_lock_surface_store(sSurface*, sSurfaceLock*) { return 0; }
void null_unlock_surface_store(sSurfaceLock*) {}
int null_create_palette_store(sPalette*) { return 0; }
void null_destroy_palette_store(sPalette*) {}
void null_update_palette_store(sPalette*, int, int) {}
int null_upload_texture(sSurface*) { return 1; }
void null_evict_texture(sSurface*) {}
int null_set_texture(sSurface*, int) { return 1; }
void null_update_texture_palette(sSurface*, int, int) {}
int64_t null_get_texture_memory() { return 0; }
sSurface* null_set_render_target(sSurface*) { return nullptr; }
void null_clear_rows(int, int, const sColour*) {}
void null_put_pixel(int, int, const sColour*) {}
void null_put_pixels(int, const GfxPoint*, const sColour* const*) {}
void null_put_hline(int, int, int, const sColour*) {}
void null_put_pattern_hline(int, int, int, int, const sColour*) {}
void null_put_line(int, int, int, int, const sColour*) {}
void null_put_rect(int, int, int, int, const sColour*) {}
void null_put_polygon(int, const GfxPoint*, const sColour*) {}
int null_change_render_flags(int32_t, int) { return 0; }
int32_t null_set_render_flags(int32_t) { return 0; }
void null_set_texture_modes(int, int) {}
void null_clear_viewport(int, const sColour*) {}
void null_draw_3d_points(int, const DriverVertex*) {}
void null_draw_3d_line(const DriverVertex*, const DriverVertex*) {}
// Takes the vertices in pairs and drops an odd one at the end: a count of 5 draws 0-1 and 2-3. It
// calls through graphics_ops rather than null_draw_3d_line, so a driver that replaces just
// draw_3d_line still gets its line lists drawn.
void null_draw_3d_lines(int count, const DriverVertex* vertices) {
    if (vertices == nullptr) return;
    for (int i = 0; i + 1 < count; i += 2) graphics_ops.draw_3d_line(&vertices[i], &vertices[i + 1]);
}
int null_draw_3d_polygon(int, const DriverVertex*) { return 0; }
void null_set_translucency() {}

}  // namespace

void null_set_3d_window(int, int, int, int, int32_t, int32_t) {}

namespace {

// The functions below call through graphics_ops without testing for null, so a new operation needs
// an entry here too.
constexpr GraphicsOperations null_operations = {
    .set_render_state = null_set_render_state,
    .wait_vertical_blank = null_wait_vertical_blank,
    .flip_frame = null_flip_frame,
    .set_driver_clip_window = null_set_driver_clip_window,
    .restore_surfaces = null_restore_surfaces,
    .set_display_suspended = null_set_display_suspended,
    .set_front_buffer_mode = null_set_front_buffer_mode,
    .create_surface_store = null_create_surface_store,
    .destroy_surface_store = null_destroy_surface_store,
    .clear_surface_rows = null_clear_surface_rows,
    .fill_surface_rect = null_fill_surface_rect,
    .blit_prim = null_blit_prim,
    .blit_alpha_prim = null_blit_alpha_prim,
    .stretch_blit_prim = null_stretch_blit_prim,
    .blit_fx_prim = null_blit_fx_prim,
    .lock_surface_store = null_lock_surface_store,
    .unlock_surface_store = null_unlock_surface_store,
    .create_palette_store = null_create_palette_store,
    .destroy_palette_store = null_destroy_palette_store,
    .update_palette_store = null_update_palette_store,
    .upload_texture = null_upload_texture,
    .evict_texture = null_evict_texture,
    .set_texture = null_set_texture,
    .update_texture_palette = null_update_texture_palette,
    .get_texture_memory = null_get_texture_memory,
    .set_render_target = null_set_render_target,
    .clear_rows = null_clear_rows,
    .put_pixel = null_put_pixel,
    .put_pixels = null_put_pixels,
    .put_hline = null_put_hline,
    .put_pattern_hline = null_put_pattern_hline,
    .put_line = null_put_line,
    .put_rect = null_put_rect,
    .put_polygon = null_put_polygon,
    .change_render_flags = null_change_render_flags,
    .set_render_flags = null_set_render_flags,
    .set_texture_modes = null_set_texture_modes,
    .set_3d_window = null_set_3d_window,
    .clear_viewport = null_clear_viewport,
    .draw_3d_points = null_draw_3d_points,
    .draw_3d_line = null_draw_3d_line,
    .draw_3d_lines = null_draw_3d_lines,
    .draw_3d_polygon = null_draw_3d_polygon,
    .set_translucency = null_set_translucency,
};

// The driver hears of the end of a scene only when one is open, so calling this twice in a row is
// harmless.
void leave_scene() {
    if (graphics_state.scene_type != SCENE_NONE)
        graphics_ops.set_render_state(RENDER_STATE_SCENE, SCENE_NONE);
    graphics_state.scene_type = SCENE_NONE;
}

// A flag that is wanted but not allowed stays remembered in wanted_render_flags and takes effect
// once it is allowed. Wanted 7 with allowed 5 gives 5.
int32_t pending_render_flags() {
    return graphics_state.wanted_render_flags & graphics_state.allowed_render_flags;
}

// The lower bound is applied last, so a size of 0 gives 0 and not -1. For a size of 640, 700
// becomes 639 and -5 becomes 0.
int32_t clamp_to(int32_t value, int32_t size) { return std::max(0, std::min(value, size - 1)); }

}  // namespace

GraphicsOperations graphics_ops = null_operations;

// Clearing the kept record makes later comparisons start from zero flags and modes. The rest of
// graphics_state, such as the scene type and the config, is left as it was.
void install_null_driver() {
    graphics_ops = null_operations;
    null_driver_kept = {};
    graphics_state.driver_kept = &null_driver_kept;
}

const GraphicsOperations& null_driver_operations() { return null_operations; }

const ScreenConfig* get_screen_config() { return &graphics_state.config; }

// The open scene has to end before the flip, and a 2D scene is open on return whatever was open
// before, so a caller drawing in 3D must call set_draw_mode again each frame. The counter counts
// calls, since the result of the flip is not looked at.
void show_frame() {
    leave_scene();
    graphics_ops.flip_frame();
    ++graphics_state.frame_counter;
    graphics_ops.set_render_state(RENDER_STATE_SCENE, SCENE_2D);
    graphics_state.scene_type = SCENE_2D;
}

// Returns the mode that was set before, so a caller can put it back afterwards. Asking for the
// current mode does nothing, not even resend the render flags.
int set_draw_mode(int mode) {
    const int previous = graphics_state.scene_type;
    if (mode == previous) return previous;
    leave_scene();
    if (mode != SCENE_NONE) graphics_ops.set_render_state(RENDER_STATE_SCENE, mode);
    // Flags and texture modes configured outside a 3D scene were only stored, so they are sent
    // here. Both are compared with the driver's own record, which this function never writes: a
    // driver has to update it, or the same values are sent at every entry into 3D.
    if (mode == SCENE_3D) {
        const int32_t flags = pending_render_flags();
        if (flags != graphics_state.driver_kept->render_flags) graphics_ops.set_render_flags(flags);
        const ScreenConfig& c = graphics_state.config;
        const DriverKept& kept = *graphics_state.driver_kept;
        if (c.filter_mode != kept.filter_mode || c.mipmap_mode != kept.mipmap_mode)
            graphics_ops.set_texture_modes(c.filter_mode, c.mipmap_mode);
    }
    graphics_state.scene_type = mode;
    return previous;
}

// The result comes from the driver's record, not from the wanted flags, so a flag that was wanted
// but not allowed reports 0. With several bits, one that is set is enough for 1.
int set_render_flag(int32_t bits, int on) {
    const int was_set = (graphics_state.driver_kept->render_flags & bits) != 0 ? 1 : 0;
    if (on)
        graphics_state.wanted_render_flags |= bits;
    else
        graphics_state.wanted_render_flags &= ~bits;
    // Turning on a bit that is not allowed leaves the pending flags unchanged, so it causes no
    // driver call by itself. Unlike set_config_render_flags, this does not wait for a 3D scene.
    if (pending_render_flags() != graphics_state.driver_kept->render_flags)
        graphics_ops.change_render_flags(bits, on);
    return was_set;
}

// The config keeps the flags as given, while the allowed ones are cut to what is supported: flags
// 6 with support for 3 allow 2. The allowed flags must be updated before pending_render_flags is
// called, as it reads them.
int32_t set_config_render_flags(int32_t flags) {
    const int32_t previous = graphics_state.config.render_flags;
    graphics_state.config.render_flags = flags;
    graphics_state.allowed_render_flags = flags & graphics_state.supported_render_flags;
    if (graphics_state.scene_type == SCENE_3D &&
        pending_render_flags() != graphics_state.driver_kept->render_flags)
        graphics_ops.set_render_flags(pending_render_flags());
    return previous;
}

// Filter values 8 and 32 are folded into 2, and 4 and 16 into 1, before the mask is consulted.
// With a mask of 2, a filter of 16 becomes 1, is not allowed, and ends as 2.
int select_texture_modes(int filter, int mipmap) {
    if (filter == 8 || filter == 32) filter = 2;
    if (filter == 4 || filter == 16) filter = 1;
    const int32_t mask = graphics_state.texture_mode_mask;
    // All bits of the mode must be in the mask. Zero needs its own test, because it would
    // otherwise match every mask.
    const auto allowed = [mask](int mode) { return mode != 0 && (mask & mode) == mode; };
    if (!allowed(filter)) filter = filter == 2 ? 1 : 2;
    const DriverKept& kept = *graphics_state.driver_kept;
    // A mipmap mode that is not allowed, 0 included, keeps the one the driver has now.
    if (!allowed(mipmap)) mipmap = kept.mipmap_mode;
    graphics_state.config.filter_mode = filter;
    graphics_state.config.mipmap_mode = mipmap;
    // Outside a 3D scene the choice just stays in the config, and set_draw_mode sends it on the
    // next entry into 3D.
    if (graphics_state.scene_type == SCENE_3D && (filter != kept.filter_mode || mipmap != kept.mipmap_mode))
        graphics_ops.set_texture_modes(filter, mipmap);
    return 1;
}

// The edges are inclusive pixel positions, each clamped on its own: on a 640 wide screen a right
// edge of 640 becomes 639. They are not sorted, so a left edge beyond the right one reaches the
// driver that way.
void set_clip_window_2d(int left, int right, int top, int bottom) {
    const int32_t width = graphics_state.config.width;
    const int32_t height = graphics_state.config.height;
    graphics_state.clip_left = clamp_to(left, width);
    graphics_state.clip_right = clamp_to(right, width);
    graphics_state.clip_top = clamp_to(top, height);
    graphics_state.clip_bottom = clamp_to(bottom, height);
    graphics_ops.set_driver_clip_window(graphics_state.clip_left, graphics_state.clip_right,
                                        graphics_state.clip_top, graphics_state.clip_bottom);
}


// A distance below the minimum is ignored, not raised to it: with the initial minimum of 500,
// passing 499 keeps the old distance.
void set_near_clip(int32_t distance) {
    if (distance >= graphics_state.min_near_distance) graphics_state.near_distance = distance;
}


// A null colour changes the mode and keeps the earlier background colour.
void set_view_background(int mode, const sColour* colour) {
    graphics_state.view_background_mode = mode;
    if (colour != nullptr) graphics_state.background_colour = *colour;
}


// Here -1 means that the driver does not report its texture memory, as distinct from a reported 0.
int64_t get_free_texture_memory() {
    if ((graphics_state.capability_flags & GFX_CAP_TEXTURE_MEMORY) == 0) return -1;
    return graphics_ops.get_texture_memory();
}

int is_true_colour_display() {
    return (graphics_state.config.screen_flags & SCREEN_FLAG_PALETTISED) == 0 ? 1 : 0;
}

// The first matching bit wins, in the order 0, 1, 3; with none of them set the answer is 2.
int texture_format_preference() {
    const int32_t caps = graphics_state.capability_flags;
    if (caps & GFX_CAP_FORMAT_PREF_0) return 0;
    if (caps & GFX_CAP_FORMAT_PREF_1) return 1;
    return (caps & GFX_CAP_FORMAT_PREF_3) ? 3 : 2;
}

// Alpha is left out of the comparison, so a colour differing in alpha alone counts as a repeat and
// is not stored. Components are scaled from 0-255 to 0-1, so 51 becomes 0.2.
void set_material_colour(const sColour* colour) {
    if (colour == nullptr) return;
    const sColour& c = *colour;
    const sColour& last = last_material_colour;
    if (material_colour_set && c.red == last.red && c.green == last.green && c.blue == last.blue)
        return;
    last_material_colour = c;
    material_colour_set = true;
    graphics_state.material_colour[0] = c.red / 255.0f;
    graphics_state.material_colour[1] = c.green / 255.0f;
    graphics_state.material_colour[2] = c.blue / 255.0f;
}

// The rows are passed on as given, without clamping to the screen or the clip window.
void clear_rows(int top, int bottom, const sColour* colour) { graphics_ops.clear_rows(top, bottom, colour); }

int restore_surfaces() { return graphics_ops.restore_surfaces(); }

void set_display_suspended(int suspend) { graphics_ops.set_display_suspended(suspend); }
