// Mission calls the scenery's destructible objects make: the tutorial's
// target groups and instant action's enemy list and count. The ground units
// below make them too, so they are declared on that floor.
#pragma once

#include "sim/heli/vortak_placeholder.h"
