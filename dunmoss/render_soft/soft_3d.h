// The software renderer's 3D operations: textured polygons into the locked
// render target, and the subdivision of textured polygons near the viewer.
#pragma once

// Puts draw_3d_polygon of the display's layout into the graphics operation
// table and gives the polygon pipeline its subdivider. Called by the
// driver's installer once the display layout is known.
void swr_install_3d_operations();
