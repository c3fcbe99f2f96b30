// Stand-in until the world classes exist.
#include "dunmoss/world/world.h"

void setup_world() {}
