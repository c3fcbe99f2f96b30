// Flares: decoy flares the helicopters release and illumination flares that
// emitters on the ground fire at intervals. They are records kept by the one
// object of class Flare, which moves, fades and lights them, tells each
// owner when its flare burns out and answers the decoy question; letter 29
// announces new flares and emitters to the other players.
//
// Positions are world units (1/1024 m), velocities units per cs, times cs.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "dunmoss/maths/matrix.h"

struct ClassRecord;
struct DriverVertex;
struct ShapeLOD;
struct Vector;
struct ViewElement;
struct ViewPoint;

inline constexpr const char* FLARE_SHAPE = "flare.fsd";
inline constexpr int32_t FLARE_OBJECT_FLAGS = 3;
inline constexpr int32_t FLARE_DECOY = 0;
inline constexpr int32_t FLARE_ILLUMINATION = 1;
inline constexpr int32_t FLARE_FALL_LIMIT = -300;
inline constexpr int32_t FLARE_GROUND_MARGIN = 5120;     // dies 5 m over the ground
inline constexpr int32_t FLARE_LOW_FADE = 20480;         // fades in the last 20 m of a fall
inline constexpr int32_t FLARE_LIGHT_REACH = 5120000;    // 5000 m
inline constexpr int32_t FLARE_LIGHT_RANGE = 11;
inline constexpr int32_t FLARE_DECOY_AGE = 100;          // cs a flare can decoy
inline constexpr int32_t FLARE_DECOY_CHANCE = 95;        // in 100, each query
inline constexpr int32_t EMITTER_HEIGHT = 307200;        // 300 m over the ground
inline constexpr int32_t EMITTER_REACH = 4096000;        // the viewer within 4000 m
inline constexpr int32_t EMITTER_FALL = -100;

inline constexpr int32_t FLARE_LETTER = 29;
inline constexpr int32_t FLARE_LETTER_LENGTH = 36;

struct FlareType {
    int32_t ignition, steady_until, life;
    uint32_t colour;  // 0xAARRGGBB
    bool gravity;
};
inline constexpr FlareType FLARE_TYPES[2] = {{10, 350, 400, 0xFFFF3C00u, true},
                                             {50, 2000, 3000, 0xFFFFFFFFu, false}};

struct FlareRecord {
    int32_t owner;
    int32_t position[3];
    int32_t velocity[3];
    int32_t remaining;  // cs of life left
    int32_t type;
    Matrix matrix;
    ViewElement* element;
    ShapeLOD* shape;
    uint32_t colour;  // 0xAARRGGBB
    int32_t serial;
};

struct FlareEmitter {
    int32_t owner;
    int32_t position[3];
    int32_t second_time;  // carried and announced
    int32_t interval;
    int32_t last_launch;  // game time of the last launch
};

extern ClassRecord* class_flare;

int init_Flare_class();
// The flare object's id, 0 when there is none.
int32_t flare_object();
// The records, in the order they were added (none without the object).
const std::list<FlareRecord>* flare_records();
const std::list<FlareEmitter>* flare_emitters();
// The light handles the flares hold now.
const std::vector<int>* flare_lights();
// The last serial given (0 before the first flare).
int32_t flare_serial_counter();

// (owner, position, velocity, type 0 or 1, broadcast): the new flare's
// serial, 0 when it could not be made.
int32_t new_flare(int32_t owner, const int32_t* position, const int32_t* velocity, int32_t type, int broadcast);
// (owner, position, interval, second time, broadcast): adds an emitter; the
// serial counter, 0 when it could not be made.
int32_t new_signal_flare(int32_t owner, const int32_t* position, int32_t interval, int32_t second_time,
                         int broadcast);
// 1 with the flare's position when the flare of that serial decoys this
// time (younger than 100 cs, 95 in 100), else 0.
int get_flare_decoy_pos(int32_t serial, int32_t* out);
// The flare's colour at its age, before flicker and the low-fall fade.
uint32_t flare_base_colour(const FlareRecord& flare, int sensor_view);

// Letter 29: form 0 for a flare, 1 for an emitter.
void fill_flare_letter(uint8_t* letter, const FlareRecord& flare);
void fill_emitter_letter(uint8_t* letter, const FlareEmitter& emitter);
struct FlareLetter {
    int32_t sender;
    int32_t flare_object;
    int32_t owner;  // on the sender
    int32_t form;
    int32_t position[3];
    int32_t velocity[3];  // form 0
    int32_t second_time;  // form 1
    int32_t interval;     // form 1
};
// False for a letter of another type, shorter than 36 bytes or of a form
// other than 0 and 1.
bool unpack_flare_letter(const uint8_t* letter, int32_t length, FlareLetter& out);
// A received letter 29 for the owner (its local object): a decoy flare or an
// emitter, never announced again. The serial, 0 when the letter was refused.
int32_t receive_flare_letter(const uint8_t* letter, int32_t length, int32_t owner);

// Lights the vertex as usual, then adds the point's tint (the flare's
// colour), each channel saturating, at full alpha.
void flare_vertex_colour(ViewPoint* point, const Vector& normal, DriverVertex* vertex);
