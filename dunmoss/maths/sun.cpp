// The sun's direction and colour.
#include "dunmoss/maths/sun.h"

#include <algorithm>

#include "dunmoss/maths/matrix.h"

namespace {

Sun sun = {{0, 4096, 0}, {0, 4096, 0}, SUN_DEFAULT_COLOUR, {0x80, 0x80, 0x80}, true};

int32_t channel(uint32_t colour, int k) { return static_cast<int32_t>((colour >> (8 * k)) & 0xFF); }

}  // namespace

const Sun& sun_state() { return sun; }

// Needs the trig tables filled first. Pitch 0x4000 with heading 0 gives (0, 4096, 0), the initial
// direction.
void set_sun_direction(int32_t pitch, int32_t heading) {
    Matrix m = identity_matrix;
    matrix_from_angles(&m, {pitch, heading, 0});
    sun.direction = {m.m[6], m.m[7], m.m[8]};  // row r2: the local Z axis
}

// The result is a snapshot: call this again after the direction or the current stack matrix
// changes.
void update_view_sun() { vector_times_stack_matrix(sun.direction, sun.view_direction); }

void set_sun_colour(uint32_t colour) {
    sun.colour = colour;
    if (sun.coloured) {
        for (int k = 0; k < 3; ++k) sun.scale[k] = channel(colour, k);
    } else {
        // The brightest channel wins, so 0xFF204060 gives 0x60; scale[1] and scale[2] keep their
        // earlier values.
        sun.scale[0] = std::max({channel(colour, 0), channel(colour, 1), channel(colour, 2)});
    }
}

void set_sun_coloured_lighting(bool coloured) { sun.coloured = coloured; }
