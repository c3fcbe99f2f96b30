// Stand-in until the shape cache exists: set-up has nothing to prepare.
#include "dunmoss/graphics/shape.h"

void setup_shape(const char*) {}
