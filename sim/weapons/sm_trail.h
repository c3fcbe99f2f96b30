// Smoke trails: the puffs missiles and rockets leave behind, all kept by the
// one object of class Sm_trail (made with the first puff, gone with the
// last).
//
// Positions are world units (1/1024 m), velocities units per cs, lives cs.
#pragma once

#include <array>
#include <cstdint>
#include <list>

#include "dunmoss/maths/matrix.h"

struct ClassRecord;
struct DriverVertex;
struct ShapeLOD;
struct Vector;
struct ViewElement;
struct ViewPoint;

inline constexpr const char* TRAIL_SHAPE = "trail.fsd";
inline constexpr int32_t TRAIL_RENDER_FLAGS = 11;
// At most this many puffs along one path in a frame; a longer path has none.
inline constexpr int32_t TRAIL_MAX_SPAWN = 50;

struct TrailPuff {
    ViewElement* element;
    int32_t position[3];
    ShapeLOD* shape;
    int32_t velocity[3];
    int32_t life;       // cs left
    int32_t roll;       // 16-bit angle
    int32_t roll_rate;  // angle units per cs
    float size;         // carried; the drawing does not use it
    Matrix matrix;
};

extern ClassRecord* class_sm_trail;

int init_Sm_trail_class();
// The trail object's id, 0 when there is none.
int32_t sm_trail_object();
// Its puffs, oldest first.
const std::list<TrailPuff>& trail_puffs();
// The running value that picks the next puff's shape (0..9).
int32_t& trail_shape_value();
// The shape name the running value picks: 1, 2, 3 and 4 in ten for
// "trail.fsd" .. "trail4.fsd".
const char* trail_shape_name(int32_t value);

// Adds a puff (making the trail object when there is none): nonzero when
// it was added.
int new_trail_puff(const int32_t* position, const int32_t* velocity, float size, int32_t life);
// Puffs every `spacing` units from `last` toward `position`, none when that
// would take more than 50; `last` then becomes `position`. A path shorter
// than one spacing leaves `last` where it is, to grow with the next frames.
void spawn_trail_puffs(const int32_t* position, int32_t* last, int32_t spacing);
