// Set-up, mode change and tidy-up of the graphics system: the driver of the
// configuration's screen type, then the view and its lighting.
#pragma once

#include "dunmoss/graphics/graphics.h"

int setup_graphics(ScreenConfig* config);
int config_graphics(ScreenConfig* config);
void tidyup_graphics();
