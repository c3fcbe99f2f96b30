// Heat sources for the thermal view: explosions, flares and the player's
// own launches register short-lived sources with the one Irwhiteout object.
// Each frame it works out the green wash of the fresh sources in view (the
// whiteout level) and the darkened background the thermal picture recovers
// from over 1.6 s (the background level the thermal colours read).
#pragma once

#include <cstdint>
#include <list>

#include "dunmoss/maths/matrix.h"

struct ClassRecord;
struct ShapeLOD;
struct ViewElement;

inline constexpr int32_t IR_SOURCE_LIFE = 2700;       // ms
inline constexpr int32_t IR_WHITEOUT_TIME = 500;      // ms of wash after creation
inline constexpr int32_t IR_RECOVERY_START = 1600;    // remaining ms when the background starts to recover
inline constexpr int32_t IR_SOURCE_REACH = 1000;      // m
inline constexpr int32_t IR_ATLAS_LAST_CELL = 15;

struct IrSource {
    int32_t position[3];
    int32_t remaining;     // ms
    int32_t positionless;  // a launch flash of the player's own weapons
    ViewElement* element;
    Matrix matrix;
    float scale;  // intensity x 1.5
    ShapeLOD* shape;
};

extern ClassRecord* class_irwhiteout;
int init_Irwhiteout_class();

// Heat effects on or off (the user's setting; on by default).
extern int32_t heat_effects_switch;

// (position or none, shape or none, intensity): a source of 2.7 s; nothing
// with heat effects off. The object is made with the first source.
void add_ir_source(const int32_t* position, ShapeLOD* shape, float intensity);
// The object's id, 0 before the first source.
int32_t irwhiteout_object();
// Its sources in the order they came, or none.
const std::list<IrSource>* ir_sources();
// The alpha of the green wash (0..255), from the last update.
int32_t ir_whiteout_level();
// The animation cell of a positioned source by its remaining time: from 15
// at 1600 ms of age; past the 4 x 4 atlas it holds cell 15.
int32_t ir_source_cell(int32_t remaining);
// The thermal view's overlay step, while the IR view is on: the heat-source
// shapes over the scene in the view window, then the green wash of fresh
// sources when the screen takes translucent full-screen fills.
void draw_ir_sources();
