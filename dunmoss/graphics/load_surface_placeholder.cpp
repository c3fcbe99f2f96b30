// Stand-in until the image-file module exists: no image can be loaded, so
// surfaces made from image files are refused.
#include "dunmoss/graphics/surface.h"

int load_surface_callback(sSurface*, void*) { return 0; }
