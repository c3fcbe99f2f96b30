// Ropes: a chain of one-metre segments that sags from a top point to a
// bottom point, rebuilt in the update after its ends were set. The cable
// lift hangs its load on two of them.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "dunmoss/maths/matrix.h"

struct ClassRecord;
struct ShapeLOD;
struct ViewElement;

inline constexpr int32_t ROPE_SEGMENT_LENGTH = 1024;  // one metre
inline constexpr int32_t ROPE_MAX_SEGMENTS = 301;
inline constexpr const char* ROPE_SHAPE = "rope.fsd";

struct RopeSegment {
    ViewElement* element;  // its instance in the view, or none
    int32_t position[3];
    Matrix matrix;
};

// Kept by the object; the segment records are reused from one rebuild to
// the next.
struct RopeState {
    std::list<RopeSegment> segments;
    int32_t used;  // segments placed by the last rebuild
    int32_t bottom[3];
    int32_t top[3];
    int32_t tautness;  // percent: 100 straight, 0 sags most
    int32_t up_to_date;
    ShapeLOD* shape;
};

extern ClassRecord* class_rope;
int init_Rope_class();

// (top, bottom, tautness percent): the rope's id; 0 when a point is missing
// or no object could be made. Its first update builds the chain.
int32_t new_rope(const int32_t* top, const int32_t* bottom, int32_t tautness);
// New ends and tautness, rebuilt at the next update. The rope's id; nothing
// for id 0, a missing point or an object without data.
int32_t set_rope_ends(int32_t rope, const int32_t* top, const int32_t* bottom, int32_t tautness);
// The rope's own fields, or none.
RopeState* rope_state(int32_t rope);

// The chain's walk alone: each segment's start and matrix, from the top
// point down. Ends that coincide give one segment.
struct RopeLink {
    int32_t position[3];
    Matrix matrix;
};
std::vector<RopeLink> rope_chain(const int32_t* top, const int32_t* bottom, int32_t tautness);
// The bend at a step: (100 - d) percent of the arc cosine of the nearer
// end's share, by sign the half of the rope the step lies in; 0 when both
// distances are 0.
int32_t rope_bend(int64_t from_top, int64_t to_bottom, int32_t straightness);
