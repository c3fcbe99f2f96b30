// What repeated scenery calls in modules still to come: explosions and blast
// waves of the weapons and effects, and fires on wrecks. Each is defined by
// its own module; until then a stand-in in scenery_placeholder.cpp makes
// nothing.
#pragma once

#include <cstdint>

struct Matrix;

// (position, velocity or none, size in metres, kind 0..5, duration in tenths
// of a second, broadcast flag): the explosion's id, 0 when none was made.
int32_t new_explosion(const int32_t* position, const int32_t* velocity, const float* size, int32_t kind,
                      int32_t duration, int32_t broadcast);
// (object, matrix, kind 0 torus or 1 sphere): a blast wave when blast
// effects are on.
int32_t new_blstwave(int32_t object, const Matrix* matrix, int32_t kind);
// (source object, spread radius, life in cs, size, fire flag): the Conflag's
// id or 0.
int32_t new_conflag(int32_t source, int32_t spread, int32_t life, int32_t size, int32_t fire);
