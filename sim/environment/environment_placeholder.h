// Lens flare and rain until they are built.
#pragma once

#include <cstdint>

struct FilePath;

// The sun's lens flare.
void build_flare_falloff();
void setup_lens_flare(int32_t count, int32_t type);

// Precipitation for the mission: type 0 rain or 1 snow, drop count,
// density, lightning on; none until called.
void init_rain(int32_t type, int32_t count, int32_t density, int32_t lightning);
void tidyup_rain();
// The rain's drops in use and allocated.
int32_t rain_drops_in_use();
int32_t rain_drops_allocated();
void set_rain_drops_in_use(int32_t n);
