// What the shell calls of the weapons and effects module.
#pragma once

#include <cstdint>
#include <vector>

// The weapon and effect classes that are built, for the callers of this header.
#include "sim/weapons/blstwave.h"
#include "sim/weapons/bomb.h"
#include "sim/weapons/brownout.h"
#include "sim/weapons/bsmoke.h"
#include "sim/weapons/explosion.h"
#include "sim/weapons/flare.h"
#include "sim/weapons/ir_source.h"
#include "sim/weapons/rope.h"
#include "sim/weapons/rotor.h"
#include "sim/weapons/winglite.h"
#include "sim/weapons/sm_trail.h"
