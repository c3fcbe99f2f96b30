// What the shell calls of the sky and lens flare modules.
#pragma once

#include <cstdint>

struct FilePath;

// The sun's lens flare.
void build_flare_falloff();
void setup_lens_flare(int32_t count, int32_t type);

void update_city_light();
void tidyup_rain();
