// Anim2d: a sprite animation of at most 16 atlas frames (an Explode) held at
// an offset from another object, turned toward the viewer, optionally
// emitting smoke. Its look comes from a definition file in "anim2d".
#pragma once

#include <cstdint>
#include <string>

#include "sim/weapons/explode.h"

struct ClassRecord;

inline constexpr int ANIM2D_NAME_SIZE = 32;  // 31 characters and the terminator
inline constexpr const char* ANIM2D_NO_SHAPE = "NO_ANIM";
inline constexpr const char* ANIM2D_SMOKER = "SMOKER";
inline constexpr int32_t ANIM2D_DEFAULT_FRAME_MS = 50;
inline constexpr int32_t ANIM2D_SMOKE_SIZE = 64;
inline constexpr uint32_t ANIM2D_RENDER_FLAGS = 10;

struct Anim2dData {
    ExplodeData explode;
    int32_t parent;
    int32_t offset[3];  // in the parent's frame
    int32_t smoker;
    char smoke_name[ANIM2D_NAME_SIZE];
    int32_t smoke_value1;
    int32_t smoke_interval;  // cs
    float smoke_value2;
    int32_t smoke_countdown;  // cs
    int32_t smoke_duration;   // tenths of a second
};

// One definition file, cached by its name for the run; names kept whole.
struct Anim2dDef {
    std::string file_name;
    std::string shape_name;  // "NO_ANIM": none
    int32_t offset[3];
    int32_t frame_time;  // hundredths of a second; 0 plays at 50 ms a frame
    float scale;
    int32_t smoker;
    std::string smoke_name;
    int32_t smoke_value1;
    int32_t smoke_interval;
    float smoke_value2;
    int32_t smoke_duration;
};

extern ClassRecord* class_anim2d;

int init_anim2d_class();
Anim2dData* anim2d_data(int32_t id);

// The sprite's id, 0 when the object has no data or none could be made.
int32_t new_anim2d(int32_t object, const char* file_name);
// The definition of that file, read on first use; fatal when it cannot be
// opened or is malformed.
const Anim2dDef* find_anim2d_def(const char* file_name);
void free_anim2d_defs();
