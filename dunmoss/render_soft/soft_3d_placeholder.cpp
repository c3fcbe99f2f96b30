// Stand-in until the rasteriser exists: the 3D operations stay the null
// driver's, so 3D drawing does nothing.
#include "dunmoss/render_soft/soft_3d.h"

void swr_install_3d_operations() {}
