// Stand-in until the object system exists.
#include "dunmoss/world/objects.h"

void setup_objects() {}
