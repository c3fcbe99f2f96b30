// What is left when something is destroyed: wrecks (Dead), flying debris
// (Debris) that tumbles, bounces and floats before settling into a wreck,
// objects placed to fall until they hit the ground (Dieing), and the plain
// indestructible Rock. Wrecks and debris near water are drawn cut at the
// water surface. The makers are declared in sim/objects/wrecks.h.
#pragma once

#include <cstdint>

#include "sim/objects/a_mobile.h"
#include "sim/objects/wrecks.h"

struct ClassRecord;

inline constexpr int32_t DEBRIS_MAX_CONTACTS = 8;    // the ninth contact ends a piece
inline constexpr int32_t DEBRIS_REST_SPEED = 20;     // units per cs at a contact
inline constexpr int32_t DEBRIS_FLOAT_SIZE = 1024;   // pieces above 1 m float
inline constexpr int32_t DEBRIS_WATER_BAND = 5120;   // drawn cut within 5 m of the water
inline constexpr int32_t TERRAIN_CLASS_WATER = 2;
inline constexpr const char* DEBRIS_SINKING_SHAPE = "rotshat.fsd";

// Words of the Mobile part a piece moves by.
inline constexpr int DEBRIS_VELOCITY_WORD = 3;  // units per cs, x y z
inline constexpr int DEBRIS_SPIN_WORD = 6;      // angle per cs about x y z
inline constexpr int DEBRIS_SPEED_WORD = 9;     // approximate length of the velocity

struct DeadData {
    AWorldData aworld;
    int32_t water_clip;
    int32_t clip_plane[4];  // normal x, y, z (4096 = 1.0), offset
};

struct DebrisData {
    AMobileData amobile;
    int32_t kind;       // 1 pieces of a shattered object, 0 parts off a helicopter
    int32_t disappear;  // 1: leaves no wreck
    int32_t spare;
    int32_t bounce_count;
    int32_t water_clip;
    int32_t clip_plane[4];
};

extern ClassRecord* class_dead;
extern ClassRecord* class_rock;
extern ClassRecord* class_dieing;
extern ClassRecord* class_debris;

int init_dead_class();
int init_rock_class();
int init_dieing_class();
int init_debris_class();

DeadData* dead_data(int32_t id);
DebrisData* debris_data(int32_t id);

// The 64 bytes of the debris letter for a piece (its id on this machine);
// false when its shape name does not fit the letter's 13 characters.
bool fill_debris_letter(int32_t id, uint8_t* letter);
// A shape name from outside is tried only when its text or binary file is in
// the shape directory: the loader stops the program on a name it cannot
// find. Only ".fsd" and ".fsb" names count; "nil" and names with a path are
// never there.
bool shape_file_exists(const char* name);
