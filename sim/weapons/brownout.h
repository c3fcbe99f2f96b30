// Rotor-wash dust: class Brownout, three flat layers of dust that spin,
// swell and fade in staggered 18-frame cycles on the ground 4 m behind a
// low helicopter, brown, grey or white (spray over water) by the ground
// colour there, thinning out with height and gone from 10 m up. The
// helicopter makes its dust and sends it special_update each frame.
#pragma once

#include <cstdint>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/scene/view.h"
#include "sim/objects/a_mobile.h"

struct ClassRecord;
struct ViewElement;

inline constexpr int BROWNOUT_LAYERS = 3;
inline constexpr int32_t BROWNOUT_CYCLE = 18;        // frames
inline constexpr int32_t BROWNOUT_MAX_ALPHA = 150;
inline constexpr int32_t BROWNOUT_CEILING = 10240;   // 10 m
inline constexpr int32_t BROWNOUT_BEHIND = 4096;     // 4 m behind the helicopter
inline constexpr int32_t BROWNOUT_RENDER_FLAG = 0x80;
inline constexpr uint32_t BROWNOUT_INSTANCE_FLAGS = 10;
inline constexpr uint32_t BROWNOUT_PART_FLAGS = 11;
enum : int32_t { DUST_BROWN = 0, DUST_GREY = 1, DUST_WHITE = 2 };
inline constexpr const char* BROWNOUT_SHAPES[3] = {"brown.fsd", "grey.fsd", "white.fsd"};

struct BrownoutData {
    AMobileData amobile;
    int32_t owner;
    ViewElement* layers[BROWNOUT_LAYERS];
    uint16_t angles[BROWNOUT_LAYERS];
    Matrix matrices[BROWNOUT_LAYERS];
    float growth[BROWNOUT_LAYERS];   // advanced, not drawn
    float applied[BROWNOUT_LAYERS];  // the scale the layer's instance has
    int32_t spin[BROWNOUT_LAYERS];   // 1: the angle grows
    int32_t active;
    int32_t dust_type;
    int32_t counters[BROWNOUT_LAYERS];  // 0..17
    int32_t height;  // the owner's height above the ground
};

extern ClassRecord* class_brownout;

int init_Brownout_class();
BrownoutData* brownout_data(int32_t id);
// The dust of a helicopter, attached; 0 when none is made.
int32_t new_brownout(int32_t helicopter);
// Loads "brown.fsd", "grey.fsd" and "white.fsd".
void load_brownout_shapes();
// The dust type over a ground colour (0x00RRGGBB).
int32_t brownout_dust_type(uint32_t ground);
// The dust's greatest alpha at a height: 150 on the ground, 0 at 10 m; a
// height below 0 counts as 0.
int32_t brownout_max_alpha(int32_t height);
// A layer's alpha at a frame counter of its cycle, never above `top`.
int32_t brownout_layer_alpha(int32_t top, int32_t counter);
// The dust parts' lighting outside the thermal view, on a renderer without
// per-vertex colour routines: the view's normal lighting of the part's own
// colour (its polygons carry the translucency code in red while drawn).
void brownout_vertex_light(ViewPoint* point, const Vector& normal, DriverVertex* vertex);
// Draws an element of one colour blended by its polygons' alpha: while it is
// drawn its polygons carry the translucency code in red, which
// `brownout_vertex_light` gives back to each vertex. The dust and the blast
// wave draw their parts through it.
int draw_blended_by_alpha(ViewElement* e, int32_t depth, int32_t radius);
