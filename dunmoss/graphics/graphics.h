// The graphics system: the screen configuration, the driver seam and the
// calls the framework makes at start-up, per frame and at shutdown.
#pragma once

#include <cstdint>

struct ScreenConfig {
    int32_t screen_type;  // 1..5, 11 (11 = software renderer)
    int32_t width;
    int32_t height;
    int32_t depth;         // bits per pixel
    int32_t screen_flags;  // 0x2 full screen, 0x20 palettised, others driver options
    int32_t render_flags;
    int32_t filter_mode;
    int32_t mipmap_mode;
    char description[64];
};

struct sColour {
    uint8_t blue, green, red, alpha;
};

extern int32_t graphics_ready;  // 1 while a driver is set up and drawing
extern int32_t texture_detail;  // largest mip levels dropped when textures load

void init_graphics_drivers();
int setup_graphics(ScreenConfig* config);
void tidyup_graphics();
const ScreenConfig* get_screen_config();
void set_clip_window(int left, int right, int top, int bottom);
void show_frame();

// Operations of the graphics operation table the framework uses.
void clear_rows(int top, int bottom, const sColour* colour);
int restore_surfaces();
void set_display_suspended(int suspend);
