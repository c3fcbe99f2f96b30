// 2D drawing primitives on the current render target: every primitive clips
// against the graphics state's clip window (inclusive pixels) and only then
// calls the unclipped operations of the graphics operation table. Colours
// are pointers to an sColour.
#pragma once

#include "dunmoss/graphics/graphics.h"

void plot_pixel(int x, int y, const sColour* colour);
// The two variable coordinates come first; the ends may be in any order.
void draw_hline(int x0, int x1, int y, const sColour* colour);
void draw_vline(int y0, int y1, int x, const sColour* colour);
// Pixel x+i of row y where bit 15-i of the mask is set, i < length (at most
// 16 pixels); the part outside the clip window is cut off.
void draw_pattern_hline(int x, int y, int length, int mask, const sColour* colour);
void draw_line(int x0, int y0, int x1, int y1, const sColour* colour);
// Corners in any order, both included.
void fill_rectangle(int x0, int y0, int x1, int y1, const sColour* colour);

// The most corners fill_polygon accepts; more are refused and nothing is
// drawn. Clipping a convex polygon of this many corners against the clip
// window never needs more than FILL_POLYGON_MAX_CLIPPED points; an outline
// that would need more (a concave one) is refused as well.
inline constexpr int FILL_POLYGON_MAX_POINTS = 8;
inline constexpr int FILL_POLYGON_MAX_CLIPPED = 12;
void fill_polygon(int count, const GfxPoint* points, const sColour* colour);

void draw_circle(int x, int y, int radius, const sColour* colour);
void fill_circle(int x, int y, int radius, const sColour* colour);

// Clip the segment a-b, updated in place, to the clip window's x range (or
// y range): 0 when it lies wholly outside, 2 when b was moved, else 1.
int clip_segment_x(GfxPoint* a, GfxPoint* b);
int clip_segment_y(GfxPoint* a, GfxPoint* b);

// 16-segment stroke font; graphics set-up restores width 5, height 7,
// spacing 2.
void set_stroke_text_size(int width, int height, int spacing);
void draw_stroke_char(int x, int y, char character, const sColour* colour);
void draw_stroke_text(int x, int y, const char* text, const sColour* colour);

// Seven-segment digits drawn around the centre (x, y): the small set is
// 3 x 5 pixels with an advance of 4, the large set 5 x 9 with an advance
// of 7. select_digit_glyphs picks the large set when the screen is at
// least 512 pixels wide.
void select_digit_glyphs();
void draw_digit(int x, int y, int digit, const sColour* colour);  // digit 0..9, others ignored
int digit_glyph_advance();
