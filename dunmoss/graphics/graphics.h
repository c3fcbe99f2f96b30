// The graphics system: the screen configuration, the registered renderer
// drivers, the graphics state and the graphics operation table through which
// the engine reaches whichever renderer runs.
#pragma once

#include <cstdint>

#include "dunmoss/runtime/lists.h"

struct sSurface;
struct sPalette;
struct sSurfaceLock;

// Four bytes in memory order blue, green, red, alpha (255 = opaque). In
// palette entries the fourth byte is a flag byte instead.
struct sColour {
    uint8_t blue, green, red, alpha;
};

// Screen types.
inline constexpr int32_t SCREEN_TYPE_DIRECT3D = 5;
inline constexpr int32_t SCREEN_TYPE_SOFTWARE = 11;

// Screen flags; the bits not named here are driver options.
inline constexpr int32_t SCREEN_FLAG_VALID = 0x1;  // set in every reported configuration
inline constexpr int32_t SCREEN_FLAG_FULL_SCREEN = 0x2;
inline constexpr int32_t SCREEN_FLAG_PALETTISED = 0x20;

inline constexpr int SCREEN_DESCRIPTION_SIZE = 64;

struct ScreenConfig {
    int32_t screen_type;   // 1..5 or 11 (11 = software renderer, 5 = Direct3D)
    int32_t width;
    int32_t height;
    int32_t depth;         // bits per pixel
    int32_t screen_flags;  // SCREEN_FLAG_*, others driver options
    int32_t render_flags;  // requested by the configuration
    int32_t filter_mode;   // 1 or 2
    int32_t mipmap_mode;
    char description[SCREEN_DESCRIPTION_SIZE];
};

// Capability flags of a driver that the engine reads.
inline constexpr int32_t GFX_CAP_FORMAT_PREF_0 = 0x80;
inline constexpr int32_t GFX_CAP_FLAGGED_SEARCH_OFF = 0x200;  // with 0x80: plain nearest search
inline constexpr int32_t GFX_CAP_FORMAT_PREF_3 = 0x8000;
inline constexpr int32_t GFX_CAP_FORMAT_PREF_1 = 0x10000;
inline constexpr int32_t GFX_CAP_3D_LINES = 0x20000;
inline constexpr int32_t GFX_CAP_TEXTURE_MEMORY = 0x400000;
inline constexpr int32_t GFX_CAP_FRONT_BUFFER = 0x1000000;

// Scene types (render state 1).
inline constexpr int32_t SCENE_2D = 1;
inline constexpr int32_t SCENE_3D = 2;
inline constexpr int32_t SCENE_NONE = 3;
inline constexpr int32_t RENDER_STATE_SCENE = 1;

inline constexpr int32_t DEFAULT_WANTED_RENDER_FLAGS = 0xccff;
inline constexpr int32_t SHADING_BITS_MASK = 0x300;
inline constexpr int32_t TRANSLUCENCY_OPAQUE = -1;

struct DisplayMode {
    int32_t width;
    int32_t height;
    int32_t depth;
};

// One per registered driver, owned by the driver and linked into
// graphics_driver_list. The entry points are the only way the graphics
// system reaches a renderer outside the operation table.
struct GraphicsDriver {
    int32_t screen_type;
    const char* name;
    int32_t capability_flags;
    int32_t render_flags;       // supported render flags
    int32_t texture_mode_mask;  // filter and mip-map mode values accepted
    List* display_modes;        // items are DisplayMode*, owned by the driver
    char description[SCREEN_DESCRIPTION_SIZE];
    // Puts the display into the configuration's mode (normalising the record
    // in place), fills the graphics state and installs its operations; 1 / 0.
    int (*setup)(ScreenConfig* config);
    // Mode change with fall-back to the mode in force; sets
    // graphics_state.requested_config_ok; 1 / 0.
    int (*config)(ScreenConfig* config);
    void (*tidyup)();
    // Takes the record out of graphics_driver_list and frees its mode list.
    void (*unregister)();
};

// The record that the 3D pipeline hands to the driver's point, line and
// polygon operations.
struct DriverVertex {
    int32_t x, y;   // screen position in quarter pixels
    int32_t depth;  // along the view axis, as the projection delivers it
    int32_t u, v;   // texture coordinates, 65536 = once across the texture
    sColour colour;
    uint32_t fog;    // top byte the fog factor, 255 = no fog
    uint32_t flags;  // bit 0 element flag 0x1, bit 1 tint the texture by the colours
};

struct GfxRect {
    int32_t x, y, width, height;
};

struct GfxPoint {
    int32_t x, y;
};

// What the running driver keeps and the engine reads to skip calls that
// would change nothing. Every driver owns one record in its own state;
// installing a driver's operations points graphics_state.driver_kept at
// that driver's record (the null driver's holds zeros). The engine only
// reads it.
struct DriverKept {
    int32_t render_flags;       // the render flags in force in the driver
    int32_t filter_mode;        // the texture filter mode in force
    int32_t mipmap_mode;        // the mip-map mode in force
    sSurface* render_target;    // normally the screen surface
    sSurface* current_texture;  // of the last set_texture; none when untextured
};

// One per process.
struct GraphicsState {
    ScreenConfig config;  // current configuration: config.render_flags are the
                          // configuration render flags, filter and mip-map modes
                          // the configuration's
    GraphicsDriver* driver;
    int32_t requested_config_ok;  // 0 when the last mode change fell back
    int32_t scene_type;           // SCENE_*
    uint32_t frame_counter;       // one per shown frame
    int32_t capability_flags;     // copied from the driver at set-up
    int32_t supported_render_flags;
    int32_t texture_mode_mask;
    int32_t wanted_render_flags;
    int32_t allowed_render_flags;  // configuration AND supported
    DriverKept* driver_kept;       // the installed driver's record; never none
    int32_t clip_left, clip_right, clip_top, clip_bottom;  // inclusive pixels
    int32_t near_distance;  // world units of 1/1024 m
    int32_t min_near_distance;
    int32_t far_distance;
    int32_t view_background_mode;  // 0 no clearing, 1 clear the viewport
    sColour background_colour;
    int32_t shading_shape;    // element shading bits, each within 0x300
    int32_t shading_flagged;  // elements flagged 0x400
    int32_t shading_other;
    int32_t min_texture_width;
    int32_t translucency_mode;  // TRANSLUCENCY_OPAQUE or 0..3
    int32_t page_flipping;      // the draw surface alternates between two buffers
    float material_colour[3];   // red, green, blue fractions of the scene colour
};

extern GraphicsState graphics_state;
extern int32_t graphics_ready;  // 1 while a driver is set up and drawing
extern int32_t texture_detail;  // largest mip levels dropped when textures load
extern List* graphics_driver_list;  // of GraphicsDriver*; none before set-up

// The graphics operation table. Coordinates of the 2D operations are
// render-target pixels, already clipped by the caller.
struct GraphicsOperations {
    int (*set_render_state)(int state, int value);  // returns the previous value
    void (*wait_vertical_blank)();
    int (*flip_frame)();
    void (*set_driver_clip_window)(int left, int right, int top, int bottom);
    int (*restore_surfaces)();  // 1 when nothing was lost
    void (*set_display_suspended)(int suspend);
    int (*set_front_buffer_mode)(int on);
    int (*create_surface_store)(sSurface* surface);  // fills the pixel format; 0 on failure
    void (*destroy_surface_store)(sSurface* surface);
    void (*clear_surface_rows)(sSurface* surface, int level, int top, int bottom,
                               const sColour* colour);
    void (*fill_surface_rect)(sSurface* surface, int level, const GfxRect* rect,
                              const sColour* colour);
    // flags bit 0: skip transparent source pixels.
    void (*blit_prim)(sSurface* source, int source_level, const GfxRect* source_rect,
                      sSurface* destination, int destination_level, int x, int y, int flags);
    void (*blit_alpha_prim)(sSurface* source, int source_level, const GfxRect* source_rect,
                            sSurface* destination, int destination_level, int x, int y,
                            int opacity);
    void (*stretch_blit_prim)(sSurface* source, int source_level, const GfxRect* source_rect,
                              sSurface* destination, int destination_level,
                              const GfxRect* destination_rect);
    void (*blit_fx_prim)(sSurface* source, int source_level, const GfxRect* source_rect,
                         sSurface* destination, int destination_level, int x, int y, int flags);
    int (*lock_surface_store)(sSurface* surface, sSurfaceLock* lock);
    void (*unlock_surface_store)(sSurfaceLock* lock);
    int (*create_palette_store)(sPalette* palette);
    void (*destroy_palette_store)(sPalette* palette);
    void (*update_palette_store)(sPalette* palette, int first, int count);
    int (*upload_texture)(sSurface* surface);
    void (*evict_texture)(sSurface* surface);
    int (*set_texture)(sSurface* surface, int level);  // surface none: untextured
    void (*update_texture_palette)(sSurface* surface, int first, int count);
    int64_t (*get_texture_memory)();  // free bytes
    sSurface* (*set_render_target)(sSurface* surface);  // returns the previous target
    void (*clear_rows)(int top, int bottom, const sColour* colour);
    void (*put_pixel)(int x, int y, const sColour* colour);
    void (*put_pixels)(int count, const GfxPoint* points, const sColour* const* colours);
    void (*put_hline)(int x0, int x1, int y, const sColour* colour);
    // Pixel x+i is written where bit 15-i of the mask is set.
    void (*put_pattern_hline)(int x, int y, int length, int mask, const sColour* colour);
    void (*put_line)(int x0, int y0, int x1, int y1, const sColour* colour);
    void (*put_rect)(int x0, int y0, int x1, int y1, const sColour* colour);
    void (*put_polygon)(int count, const GfxPoint* points, const sColour* colour);
    int (*change_render_flags)(int32_t bits, int on);  // whether the bits were set
    int32_t (*set_render_flags)(int32_t flags);        // returns the previous flags
    void (*set_texture_modes)(int filter, int mipmap);
    // Quarter pixels; right and bottom are the last quarter pixel inside.
    void (*set_3d_window)(int left, int top, int right, int bottom, int32_t min_near,
                          int32_t far);
    void (*clear_viewport)(int mode, const sColour* colour);
    void (*draw_3d_points)(int count, const DriverVertex* vertices);
    void (*draw_3d_line)(const DriverVertex* a, const DriverVertex* b);
    // count is the number of vertices: a line joins each consecutive pair,
    // count / 2 lines in all; an odd last vertex is ignored.
    void (*draw_3d_lines)(int count, const DriverVertex* vertices);
    int (*draw_3d_polygon)(int count, const DriverVertex* vertices);
    void (*set_translucency)();
};

inline constexpr int GRAPHICS_OPERATION_COUNT = 44;

extern GraphicsOperations graphics_ops;

// Fills every operation of graphics_ops with the null driver's, which draws
// nothing, fails stores and locks and reports restores and uploads as done,
// and points graphics_state.driver_kept at the null driver's record, emptied.
void install_null_driver();
// The null driver's table, for telling which operations a driver left as the
// null driver's.
const GraphicsOperations& null_driver_operations();
// The null driver's set_3d_window, for drivers that keep no 3D window of
// their own and put it in their tables.
void null_set_3d_window(int left, int top, int right, int bottom, int32_t min_near, int32_t far);

// Driver list. Registration appends the record; both create the list when
// it is missing.
void register_graphics_driver(GraphicsDriver* driver);
void unregister_graphics_driver(GraphicsDriver* driver);
// Creates the driver list once and registers the program's driver.
void init_graphics_drivers();
// Supplied by each program (and by tests that set up graphics): registers
// the renderer drivers the program links, with register_graphics_driver.
// vortak registers the software renderer.
void register_program_drivers();

// The current configuration as the system reports it (flag bit 0 set).
void get_graphics_config(ScreenConfig* config);
const ScreenConfig* get_screen_config();

void show_frame();
int set_draw_mode(int mode);  // returns the previous mode
int set_render_flag(int32_t bits, int on);
int32_t set_config_render_flags(int32_t flags);
int select_texture_modes(int filter, int mipmap);
void set_clip_window_2d(int left, int right, int top, int bottom);
void set_near_clip(int32_t distance);
void set_view_background(int mode, const sColour* colour);
int64_t get_free_texture_memory();  // -1 without GFX_CAP_TEXTURE_MEMORY
int is_true_colour_display();
int texture_format_preference();  // 0..3
void set_material_colour(const sColour* colour);

// Operations of the table that the framework calls as plain functions.
void clear_rows(int top, int bottom, const sColour* colour);
int restore_surfaces();
void set_display_suspended(int suspend);
