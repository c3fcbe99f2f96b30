// The scenery classes and the terrain's start-up switches until they are
// built: class inits succeed.
#pragma once

#include <cstdint>

int init_animcult_class();
int init_rearm_site_class();
