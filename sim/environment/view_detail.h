// What the sky and time of day read of the cockpit's view detail and
// infrared view: the fog of each weather type, the IR view flag and its
// background heat level, and the ground ring sizes.
#pragma once

#include <cstdint>

// Fog of one weather type: near and far distance (world units) and the
// density (0 most, 255 least).
struct WeatherFog {
    int32_t near_distance, far_distance, density;
};

// Weather types 0..7; others read as 0.
WeatherFog weather_fog(int weather);
extern int32_t ir_view;
int32_t ir_minimum_heat_level();
// Ring sizes of the four ground levels (the terrain's view detail).
int get_terrain_levels(int* sizes);
