// Start-up and shut-down of the picture loaders, shape cache and card quirks
// that the framework and the command line call.
#pragma once

#include "dunmoss/graphics/card_quirks.h"  // set_graphics_card_option, for the command line

int setup_SUR();  // 1: the SUR loader needs nothing prepared
void init_image_buffers();
void free_image_buffers();
void setup_shape(const char* directory);
void set_ramp_size(int size);
