// The software renderer's 2D operations: colour fills, blits between
// surfaces, and the primitives that draw into the locked render target.
// Coordinates arrive already clipped by the engine's wrappers; an operation
// handed coordinates outside its surface draws nothing there rather than
// writing past it.
#pragma once

#include "dunmoss/graphics/surface.h"

void swr_fill_surface_rect(sSurface* surface, int level, const GfxRect* rect, const sColour* colour);
void swr_clear_surface_rows(sSurface* surface, int level, int top, int bottom, const sColour* colour);
void swr_clear_rows(int top, int bottom, const sColour* colour);
void swr_clear_viewport(int which, const sColour* colour);
// Columns x0..x1 of rows y0..y1, all edges included.
void swr_put_rect(int x0, int y0, int x1, int y1, const sColour* colour);

// flags bit 0: transparent copy (texture to texture: pixels with the
// transparency bit; other to other: non-zero pixels; mixed kinds: none).
void swr_blit_prim(sSurface* source, int source_level, const GfxRect* source_rect,
                   sSurface* destination, int destination_level, int x, int y, int flags);
// Each channel (source * a + destination * (255 - a)) >> 8, a = opacity & 255.
void swr_blit_alpha_prim(sSurface* source, int source_level, const GfxRect* source_rect,
                         sSurface* destination, int destination_level, int x, int y, int opacity);
// Nearest-pixel scaling with integer steps and error terms per axis.
void swr_stretch_blit_prim(sSurface* source, int source_level, const GfxRect* source_rect,
                           sSurface* destination, int destination_level,
                           const GfxRect* destination_rect);
void swr_blit_fx_prim(sSurface* source, int source_level, const GfxRect* source_rect,
                      sSurface* destination, int destination_level, int x, int y, int flags);

// Render-target primitives, drawn through the screen lock.
void swr_put_pixel(int x, int y, const sColour* colour);
void swr_put_pixels(int count, const GfxPoint* points, const sColour* const* colours);
void swr_put_hline(int x0, int x1, int y, const sColour* colour);  // x0 <= x1
void swr_put_pattern_hline(int x, int y, int length, int mask, const sColour* colour);
void swr_put_line(int x0, int y0, int x1, int y1, const sColour* colour);  // x0 <= x1
// One pass over the outline pairing downward and upward edges through the
// polygon stack; spans filled with the 16-bit span filler.
void swr_put_polygon(int count, const GfxPoint* points, const sColour* colour);
// Vertices in quarter pixels.
void swr_draw_3d_points(int count, const DriverVertex* vertices);
void swr_draw_3d_line(const DriverVertex* a, const DriverVertex* b);
void swr_draw_3d_lines(int count, const DriverVertex* vertices);  // count / 2 lines
