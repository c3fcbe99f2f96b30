// What the shell calls of the weapons and effects module.
#pragma once

#include <cstdint>
#include <vector>

// The weapon and effect classes that are built, for the callers of this header.
#include "sim/weapons/bomb.h"
#include "sim/weapons/bsmoke.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/flare.h"
#include "sim/weapons/ir_source.h"
#include "sim/weapons/rope.h"
#include "sim/weapons/rotor.h"
#include "sim/weapons/winglite.h"
#include "sim/weapons/sm_trail.h"

struct Matrix;

int init_BlstWave_class();
int init_Brownout_class();

// The rotor-wash dust shapes.
void load_brownout_shapes();

// Weapons and effects.

// (object, matrix, kind 0 torus or 1 sphere): a blast wave when blast
// effects are on.
int32_t new_blstwave(int32_t object, const Matrix* matrix, int32_t kind);
