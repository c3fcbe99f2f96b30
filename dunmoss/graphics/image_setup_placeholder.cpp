// Stand-ins until the SUR loader, image files, shapes, card quirks and
// lighting exist.
#include "dunmoss/graphics/image_setup.h"

void setup_SUR() {}
void init_image_buffers() {}
void free_image_buffers() {}
void setup_shape(const char*) {}
