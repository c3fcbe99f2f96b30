// The cockpit's stages of the flight frame: the 3D view's passes before and
// after the world's objects, the screen-overlay pass after the simulation
// and the split cockpit's late needle pass; the frame-rate read-out, the IR
// view's vignette and the chase camera's target label.
#pragma once

#include <cstdint>

struct sSurface;

// The frame's flags: set while the 3D view is drawn; set when the 2D panel
// was blitted (the bezel goes over it).
extern int32_t drawing_3d;
extern int32_t panel_drawn;
// The flight frame's cockpit layout for this frame (defined there): 3 the
// 2D panel, 4 the virtual cockpit, 0, 1 or 2 the split cockpit on a screen
// 512, 640 or 800 wide, else -1. The cockpit's layout tables go by it.
extern int32_t cockpit_layout_index;
// Set by the 3D cockpit when it has drawn the rain this frame; the
// post-object pass clears it.
extern int32_t rain_suppressed;
// The user's IR-frame option (the vignette over the IR view).
extern int32_t ir_frame_option;

void draw_view_background();
void draw_view_overlays();
void draw_screen_overlays();
void draw_scockpit_dials();

// "digits3d.sur" of the cockpit directory: a 256 x 256 picture of twelve
// 64 x 64 glyphs, four a row: 0-9, "-" and ".".
inline constexpr int FRAME_DIGIT_SIZE = 64;
inline constexpr int FRAME_DIGITS_PER_ROW = 4;
inline constexpr int FRAME_RATE_WINDOW = 20;  // frames averaged
void init_frame_counter();
void free_frame_counter();
sSurface* frame_counter_glyphs();
// The frame rate with its top left corner at (x, y); nothing until 20
// frames have been timed.
void draw_frame_rate(int32_t x, int32_t y);
// Forgets the timing (a new run of the read-out), keeping the glyphs.
void reset_frame_rate();
float last_frame_rate();

// The chase camera's target label: the type name in the side's font.
void draw_chase_target_label(int32_t object);
// 1 when the screen configuration asks for translucent fills (render flags
// 0x40 and 0x80).
int test_screen_mode_bits();
// The twelve gradient polygons darkening the clip window's edges.
void draw_ir_vignette_polygons();
