// Explode: a camera-facing billboard whose texture steps through a 4 x 4
// atlas of 16 frames. The sprite animations (Anim2d) derive from it.
#pragma once

#include <cstdint>

#include "sim/objects/a_mobile.h"

struct ClassRecord;

inline constexpr int32_t EXPLODE_FRAMES = 16;
inline constexpr int32_t EXPLODE_ATLAS_COLUMNS = 4;
inline constexpr int32_t EXPLODE_CELL = 16384;  // of 65536 across the texture
inline constexpr uint32_t EXPLODE_RENDER_FLAGS = 10;

struct ExplodeData {
    AMobileData amobile;
    int32_t reserved_first;  // 160 when made; kept with the state
    int32_t reserved_second;
    float size;              // scale given to a new shape instance
    int32_t reserved_third;
    int32_t moving;          // 1 when given a velocity
    int32_t elapsed;         // ms since made
    int32_t frame_time;      // ms per atlas frame
};

extern ClassRecord* class_explode;

int init_Explode_class();
ExplodeData* explode_data(int32_t id);

// Shows atlas frame 0..15 (column = frame mod 4, row = frame div 4) on the
// first polygon of the object's shape instance; nothing without one.
void set_explode_frame(int32_t id, int32_t frame);
// The same on a polygon of any instance.
struct GPolygon;
void set_atlas_frame(GPolygon* polygon, int32_t frame);
