// Stand-in for the graphics system until a renderer driver exists: set-up
// succeeds, drawing does nothing and surfaces are never lost.
#include <cstring>

#include "dunmoss/graphics/graphics.h"

int32_t graphics_ready = 0;
int32_t texture_detail = 0;

static ScreenConfig current_config;

void init_graphics_drivers() {}

int setup_graphics(ScreenConfig* config) {
    current_config = *config;
    graphics_ready = 1;
    return 1;
}

void tidyup_graphics() { graphics_ready = 0; }

const ScreenConfig* get_screen_config() { return &current_config; }

void set_clip_window(int, int, int, int) {}

void show_frame() {}

void clear_rows(int, int, const sColour*) {}

int restore_surfaces() { return 1; }

void set_display_suspended(int) {}
