// What the shell calls of the weapons and effects module.
#pragma once

#include <cstdint>
#include <vector>

// The weapon and effect classes that are built, for the callers of this header.
#include "sim/weapons/bomb.h"
#include "sim/weapons/bsmoke.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/flare.h"
#include "sim/weapons/sm_trail.h"

struct Matrix;

int init_Rotor_class();
int init_BlstWave_class();
int init_Brownout_class();
int init_Rope_class();
int init_Winglite_class();
int init_Irwhiteout_class();

// The rotor-wash dust shapes.
void load_brownout_shapes();

// Weapons and effects.

// Heat sources until they are built: logged.
struct ShapeLOD;
void add_heat_source(const int32_t* position, ShapeLOD* shape, float size);
// (object, matrix, kind 0 torus or 1 sphere): a blast wave when blast
// effects are on.
int32_t new_blstwave(int32_t object, const Matrix* matrix, int32_t kind);
