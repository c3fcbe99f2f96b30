// Stand-in until the shape cache exists: set-up has nothing to prepare.
#include "dunmoss/scene/shape.h"

void setup_shape(const char*) {}
