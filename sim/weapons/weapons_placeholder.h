// What the shell calls of the weapons and effects module.
#pragma once

#include <cstdint>
#include <vector>

// The weapon and effect classes that are built, for the callers of this header.
#include "sim/weapons/bomb.h"
#include "sim/weapons/explosion.h"

struct Matrix;

int init_Rotor_class();
int init_Sm_trail_class();
int init_BlstWave_class();
int init_Brownout_class();
int init_BSmoke_class();
int init_Rope_class();
int init_Winglite_class();
int init_Irwhiteout_class();
int init_Flare_class();

// The rotor-wash dust shapes.
void load_brownout_shapes();

// Weapons and effects.
// Guided missiles until they are built: (firer, position, matrix, weapon
// index, seeker row, target, accuracy) recorded; the missile's id is what a
// test set in `placeholder_guided_missile`, else 0.
int32_t launch_guided(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index,
                      int32_t seeker_row, int32_t target, int32_t accuracy);
extern int32_t placeholder_guided_missile;
void new_signal_flare(int32_t id, const int32_t* position, int32_t time1, int32_t time2, int announce);
// Flares until they are built: (owner, position, velocity, type, broadcast)
// recorded, answering serials 1, 2, ...; the decoy test (serial, out
// position) recorded, answering 0 (no decoy).
int32_t new_flare(int32_t owner, const int32_t* position, const int32_t* velocity, int32_t type, int32_t broadcast);
int32_t get_flare_decoy_pos(int32_t serial, int32_t* position);

// Heat sources until they are built: logged.
struct ShapeLOD;
void add_heat_source(const int32_t* position, ShapeLOD* shape, float size);
// (object, matrix, kind 0 torus or 1 sphere): a blast wave when blast
// effects are on.
int32_t new_blstwave(int32_t object, const Matrix* matrix, int32_t kind);
// (position, size, duration in cs, attached object or 0, ejection offset or
// none, announce flag, follow-on duration or style): a smoke column's id.
int32_t new_bsmoke(const int32_t* position, int32_t size, int32_t duration, int32_t attached,
                   const int32_t* offset, int32_t announce, int32_t style);

// ---- the shadow widget until it is built: the field only (no messages).
struct ClassRecord;
struct ShadowWidgetData {
    int32_t words[24];
};
void setup_shadwidg(ClassRecord* object_class, int32_t offset);
