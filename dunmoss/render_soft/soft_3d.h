// The software renderer's 3D operations: points, lines and textured
// polygons into the locked render target.
#pragma once

// Puts the 3D operations into the graphics operation table.
void swr_install_3d_operations();
