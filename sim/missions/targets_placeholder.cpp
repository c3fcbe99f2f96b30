// Stand-in for the mission: difficulty NORMAL until a mission sets it.
#include "sim/objects/object_links.h"

int32_t difficulty_level = 2;
void add_primary_target(int32_t) {}
