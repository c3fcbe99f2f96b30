// Explosions, fires and flashes: making an explosion (worth it only near
// the viewer and in front of him), its atlas animation, letters 23 and 24
// that rebuild them on the other machines, and the classes Fire and
// Flashobj.
//
// Positions are world units (1/1024 m); velocities per centisecond.
#pragma once

#include <cstdint>

#include "sim/objects/a_mobile.h"

struct ClassRecord;

inline constexpr int32_t EXPLOSION_LETTER = 23;
inline constexpr int32_t FIRE_LETTER = 24;
inline constexpr int32_t EFFECT_LETTER_LENGTH = 32;
inline constexpr int32_t EXPLOSION_KINDS = 6;
inline constexpr int32_t EXPLOSION_REACH = 24000;  // 3000 m in 1/8 m
inline constexpr int32_t EXPLOSION_DEFAULT_FRAME_MS = 100;
inline constexpr int32_t FIRE_SMOKE_SIZE = 64;
inline constexpr int32_t FIRE_SMOKE_TIME = 30000;  // cs
inline constexpr int32_t EXPLOSION_FLASH_REACH = 10;
enum : int32_t { EXPLOSION_LARGE, EXPLOSION_FLAME, EXPLOSION_GROUND, EXPLOSION_CHAFF = 5 };

// (position, velocity or none, size, kind 0..5, centiseconds per animation
// frame (0 or less: 10), broadcast flag): the new explosion's id, 0 when it
// is too far (over 3000 m), behind the viewer or cannot be made. A kind
// outside 0..5 is fatal.
int32_t new_explosion(const int32_t* position, const int32_t* velocity, const float* size, int32_t kind,
                      int32_t duration, int32_t broadcast);
// (position, velocity or none, size, smoke flag, time value, broadcast
// flag): the flame's id, 0 when none was made (then no smoke, no letter).
int32_t new_fire(const int32_t* position, const int32_t* velocity, float size, int32_t smoke, int32_t duration,
                 int32_t announce);

// The letters: what new_explosion and new_fire send.
void fill_explosion_letter(uint8_t* letter, int32_t id, const int32_t* position, const int32_t* velocity,
                           float size, int32_t kind, int32_t duration);
void fill_fire_letter(uint8_t* letter, int32_t id, const int32_t* position, const int32_t* velocity, float size,
                      int32_t smoke, int32_t duration);
// The receivers; both answer 1. A letter of another type, shorter than 32
// bytes or (23) of kind 6 or 7 is ignored.
int explode_object_handler(const uint8_t* letter, int32_t length);
int fire_object_handler(const uint8_t* letter, int32_t length);

// Explode's animation step (the class lives in explode.cpp).
intptr_t explode_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);

struct FlashData {
    AMobileData amobile;
    int32_t lifetime;  // cs
};
extern ClassRecord* class_fire;
extern ClassRecord* class_flashobj;
int init_Fire_class();
int init_Flashobj_class();
FlashData* flash_data(int32_t id);
