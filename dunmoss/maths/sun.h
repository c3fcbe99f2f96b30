// The sun's direction and colour, read by the vertex lighting.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/maths/vector.h"

inline constexpr uint32_t SUN_DEFAULT_COLOUR = 0xFF808080;

// Colours are packed as bytes blue, green, red, alpha from the low end;
// channel 0 is blue, 1 green, 2 red.
struct Sun {
    Vector direction;       // towards the sun, world space, 4096 = 1.0
    Vector view_direction;  // the same in view space
    uint32_t colour;
    std::array<int32_t, 3> scale;  // per channel, 0 ... 255
    bool coloured;  // coloured lighting; mono lighting uses channel 0 only
};

const Sun& sun_state();

// Direction (0, 0, 4096)·matrix_from_angles(pitch, heading, 0).
void set_sun_direction(int32_t pitch, int32_t heading);
// view direction = the world direction times the current stack matrix.
void update_view_sun();
// Stores the colour and derives the channel scales for the lighting mode.
void set_sun_colour(uint32_t colour);
// The lighting mode, chosen by the driver's capabilities at lighting set-up;
// takes effect at the next set_sun_colour.
void set_sun_coloured_lighting(bool coloured);
