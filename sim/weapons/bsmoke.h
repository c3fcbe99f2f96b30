// Smoke columns: class BSmoke, a small emitter of up to 32 camera-facing
// puffs that rise, drift with the wind and fade, optionally attached to a
// burning object or ejected from it as fire, handing over to a follow-on
// column when it ends; and letter 58 that announces one to the others.
//
// Positions are world units (1/1024 m), velocities units per cs, times ms.
#pragma once

#include <cstdint>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/scene/view.h"
#include "sim/objects/a_mobile.h"

struct ClassRecord;
struct ViewElement;

inline constexpr int BSMOKE_PUFFS = 32;
inline constexpr int32_t BSMOKE_RISE = 200;  // the base velocity's y
inline constexpr int32_t BSMOKE_FADE_TIME = 512;
inline constexpr uint32_t BSMOKE_RENDER_FLAGS = 8;
inline constexpr const char* BSMOKE_SHAPE = "smokenew.fsd";
inline constexpr const char* BSMOKE_FIRE_SHAPE = "sm_flame.fsd";
inline constexpr const char* BSMOKE_SENSOR_SHAPE = "trail.fsd";
inline constexpr int32_t BSMOKE_LETTER = 58;
inline constexpr int32_t BSMOKE_LETTER_LENGTH = 50;

struct BSmokeData {
    AMobileData amobile;
    int32_t active[BSMOKE_PUFFS];
    ViewElement* elements[BSMOKE_PUFFS];
    int32_t position[BSMOKE_PUFFS][3];
    Matrix matrix[BSMOKE_PUFFS];
    int32_t roll[BSMOKE_PUFFS];
    // Held in 32 bits: a lifetime of size x 32 ms passes 16 bits from size 2048.
    uint32_t age[BSMOKE_PUFFS];
    float pending_scale[BSMOKE_PUFFS];  // applied once to the puff's instance
    int32_t velocity[BSMOKE_PUFFS][3];
    int32_t accumulator;
    int32_t size;  // also the base spawn interval
    int32_t jitter;
    int32_t elapsed;
    int32_t lifetime;  // size x 32
    int32_t duration;
    int32_t attached;
    int32_t ejection;  // 1 with an ejection vector: a fire column
    int32_t follow_on;
    const void* drawn_shape;  // the shape the puffs' instances were made of
};

// Letter 58's values.
struct BSmokeLetter {
    int32_t sender;
    int32_t column;
    int32_t position[3];
    int32_t size;
    int32_t duration;
    int32_t ejection[3];
    int32_t has_ejection;
    int32_t attached;  // the sender's id, 0 none
    int32_t follow_on;
};

extern ClassRecord* class_bsmoke;

int init_BSmoke_class();
BSmokeData* bsmoke_data(int32_t id);
// (position, size, duration ms, attached object or 0, ejection vector or
// none, broadcast, follow-on duration ms): the column's id, 0 when none is
// made. A size below 1, or whose lifetime (x 32) passes 32 bits, makes none.
int32_t new_bsmoke(const int32_t* position, int32_t size, int32_t duration, int32_t attached,
                   const int32_t* ejection, int32_t broadcast, int32_t follow_on);
// A new puff's age: larger puffs (scale 4.0..10.1875) start younger and
// live longer; from scale 10 a puff starts at its lifetime (dropped).
uint32_t bsmoke_start_age(int32_t lifetime, float scale);
// The shape a column's puffs take: in the thermal view, as fire, or smoke.
const char* bsmoke_shape_name(int32_t ir, int32_t ejection);
// The smoke puffs' lighting outside the thermal view, on a renderer without
// per-vertex colour routines: the view's normal lighting of a light grey at
// 5/8 of the polygon's alpha (the puff quad has no texture to thin it).
void bsmoke_puff_vertex_light(ViewPoint* point, const Vector& normal, DriverVertex* vertex);

// Letter 58 for a column and the ejection vector it was given (none).
void fill_bsmoke_letter(uint8_t* letter, int32_t column, const int32_t* ejection);
// False for a letter that is not 58, shorter than 50 bytes (traced) or
// carrying a size no column takes.
bool unpack_bsmoke_letter(const uint8_t* letter, int32_t length, BSmokeLetter& out);
// The column a received letter asks for, attached to the local object
// `attached` (0 none) and never announced again; 0 when refused.
int32_t receive_bsmoke_letter(const uint8_t* letter, int32_t length, int32_t attached);
