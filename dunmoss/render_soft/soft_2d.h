// The software renderer's 2D operations: colour fills of surfaces and of
// the render target.
#pragma once

#include "dunmoss/graphics/surface.h"

void swr_fill_surface_rect(sSurface* surface, int level, const GfxRect* rect, const sColour* colour);
void swr_clear_surface_rows(sSurface* surface, int level, int top, int bottom, const sColour* colour);
void swr_clear_rows(int top, int bottom, const sColour* colour);
void swr_clear_viewport(int which, const sColour* colour);
// Columns x0..x1 of rows y0..y1, all edges included.
void swr_put_rect(int x0, int y0, int x1, int y1, const sColour* colour);

// Puts the 2D operations into the graphics operation table.
void swr_install_2d_operations();
