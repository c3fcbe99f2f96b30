// Stand-ins until the SUR loader, image files, shapes, card quirks and
// lighting exist.
#include "dunmoss/graphics/image_setup.h"

void setup_shape(const char*) {}
