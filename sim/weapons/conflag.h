// Conflag: a fire that puffs fire and smoke around its place at an interval
// for its life, lit by one sustained dynamic light; a burning one hands over
// to a short smoke-only one when its life ends.
#pragma once

#include <cstdint>

#include "sim/objects/a_mobile.h"

struct ClassRecord;

inline constexpr int32_t CONFLAG_FAST_INTERVAL = 5;    // cs, sizes above 20
inline constexpr int32_t CONFLAG_SLOW_SIZE = 20;
inline constexpr int32_t CONFLAG_LIGHT_HEIGHT = 30720;  // 30 m above the fire
inline constexpr int32_t CONFLAG_LIGHT_SHIFT = 10;
inline constexpr int32_t CONFLAG_LIGHT_FADE = 1000;     // cs
inline constexpr int32_t CONFLAG_SMOKE_SIZE = 64;
inline constexpr int32_t CONFLAG_SMOKE_TIME = 512;      // cs
inline constexpr float CONFLAG_FIRE_SIZE = 4.0f;
inline constexpr int32_t CONFLAG_FIRE_DURATION = 3000;

struct ConflagData {
    AWorldData aworld;  // the World radius is the spread of the emissions
    int32_t interval;   // cs
    int32_t countdown;  // cs
    int32_t life;       // cs
    int32_t fire;
};

extern ClassRecord* class_conflag;

int init_conflag_class();
// (source object, spread radius, life in cs, size, fire flag): the new
// Conflag's id, or 0 when none could be made.
int32_t new_conflag(int32_t source, int32_t spread, int32_t life, int32_t size, int32_t fire);
ConflagData* conflag_data(int32_t id);
