// The moon: a textured square far from the viewer in a fixed direction for
// the mission's sky set and phase, turned to face the camera, cut at the
// horizon when partly below it, and one point light of the 3D view.
//
// Distances world units (1/1024 m); directions 4096 = 1.0; angles 16-bit.
#pragma once

#include <cstdint>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/vector.h"

struct ShapeTextureRecord;
struct ViewShape;
struct ViewElement;

struct MoonState {
    int32_t distance;  // initial 5000 m
    int32_t size;      // half-width, initial 800 m
    Vector direction;  // initial straight up
    uint32_t colour;
    int32_t enabled;
    ShapeTextureRecord* texture;
    ViewShape* shape;
    ViewElement* instance;
    int light;  // 0 none
    Matrix matrix;
    Vector position;  // where the moon stood at the last update
};

extern MoonState moon;

// A size of 0 keeps the current size; a null name only adds the light.
void setup_moon(int32_t size, int32_t distance, const char* texture_name);
void update_moon(const Vector& viewer);
void free_moon(int remove_instance);
int set_moon_enabled(int on);
void set_moon_colour(uint32_t colour);
void set_moon_direction(int32_t angle, int32_t azimuth);
