// Blast waves: class BlstWave, the ring ("torus.fsd") or dome
// ("sphere.fsd") a large explosion of scenery pushes out over half a second.
// The shape is split into one element per polygon, tinted by the ground
// under each part (brightened), and spread out from the centre while its
// alpha falls from 128 to 0. A ring widens without growing taller.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"
#include "sim/objects/a_mobile.h"

struct ClassRecord;
struct Matrix;

inline constexpr int32_t BLAST_WAVE_RING = 0;
inline constexpr int32_t BLAST_WAVE_DOME = 1;
inline constexpr const char* BLAST_WAVE_RING_SHAPE = "torus.fsd";
inline constexpr const char* BLAST_WAVE_DOME_SHAPE = "sphere.fsd";
inline constexpr int32_t BLAST_WAVE_DURATION = 50;      // cs
inline constexpr float BLAST_WAVE_RATE = 0.1f;          // scale per cs
inline constexpr int32_t BLAST_WAVE_ALPHA = 128;        // at the start
inline constexpr int32_t BLAST_WAVE_SORT_RADIUS = 307200;
inline constexpr float BLAST_WAVE_MAX_SPREAD = 64.0f;
// The renderer's flag without which no blast wave is made.
inline constexpr int32_t BLAST_WAVE_RENDER_FLAG = 0x800;
// Vertex flag and unlit, as the effect asks, and bit 1 so that the
// polygons' alpha counts.
inline constexpr uint32_t BLAST_WAVE_PART_FLAGS = 0x1 | 0x2 | 0x8;

struct BlstWaveData {
    AMobileData amobile;
    List* parts;        // one view element per polygon
    int32_t* offsets;   // per part x, y, z from the centre, world units
    int32_t part_count;
    int32_t elapsed;    // cs
    float rate;
    int32_t duration;   // cs, never below 1
    float scale;        // the scale the parts were last drawn at
    int32_t kind;       // BLAST_WAVE_RING or BLAST_WAVE_DOME
};

extern ClassRecord* class_blstwave;

int init_BlstWave_class();
BlstWaveData* blstwave_data(int32_t id);
// (position, matrix, kind): the wave's id, or 0 when blast waves are off
// (renderer flag or the user's switch), the kind is neither a ring nor a
// dome, its shape is missing or no object is free. No matrix is the identity.
int32_t new_blstwave(const int32_t* position, const Matrix* matrix, int32_t kind);
// The ground colour (0x00RRGGBB) brightened: each channel of 200 or more
// becomes 255, any other gains a quarter of itself; alpha as given.
sColour blast_wave_colour(uint32_t ground, uint8_t alpha);
// The wave's alpha after `elapsed` cs of `duration`: 128 down to 0, never
// below.
int32_t blast_wave_alpha(int32_t elapsed, int32_t duration);
// The wave's spread after `elapsed` cs: 1.0 at the start, 6.0 at the end
// of a wave's life; held within 1.0 and BLAST_WAVE_MAX_SPREAD whatever a
// snapshot holds.
float blast_wave_spread(int32_t elapsed, float rate);
