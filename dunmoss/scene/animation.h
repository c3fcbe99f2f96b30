// Shape animation: a hierarchy of nodes that each move a consecutive run of
// one shape level's points, driven by keyframes of position, scale and
// rotation, read from a text file:
//
//   KVRAnimation <version 1> <node count> <spare> <length in key units>
//   per node, depth first:
//     <path: its '.' characters give the depth> "<name, at most 31>"
//     <point count> <second count> <three spare integers>
//     keyframe lines: <time> <type 0 position | 1 scale | 2 rotation> <x> <y> <z>
//     an end line: <time> End   (a keyframe time of -2 also ends the list)
//
// Key times are whole key units; evaluation times are tenths of one.
// Positions are halved on reading (the points' units), scales shifted
// right by 4 (4096 = 1.0), rotations are whole degrees.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/scene/shape_types.h"

struct Symbol;
struct ViewElement;

inline constexpr int ANIMATION_NAME_SIZE = 32;  // 31 characters and the terminator
inline constexpr int32_t ANIMATION_POSITION_LIMIT = 524288;

// Change flags.
inline constexpr uint32_t ANIMATION_TIME_CHANGED = 0x01;
inline constexpr uint32_t ANIMATION_ROTATION_CHANGED = 0x02;
inline constexpr uint32_t ANIMATION_POSITION_CHANGED = 0x04;
inline constexpr uint32_t ANIMATION_SCALE_CHANGED = 0x08;
inline constexpr uint32_t ANIMATION_TIME_IN_TENTHS = 0x10;

struct Keyframe {
    Keyframe* next;
    int32_t sharers;  // on the first key of a chain: further nodes sharing it
    int32_t time;     // key units
    int32_t x, y, z;  // position, scale (4096 = 1.0) or rotation (degrees)
    Matrix* matrix;   // rotation keys: the rotation accumulated up to this key
};

// The node's points in its own frame; shared between copies.
struct AnimationPoints {
    int32_t sharers;  // further nodes sharing the array
    int32_t count;
    Vector* points;
};

// A message sent to an object each time the node is evaluated.
struct AnimationTarget {
    const Symbol* message;  // none: no target
    int32_t object;
    intptr_t user;
};

struct AnimationNode;

// What the target's handler receives (its one argument) and may change.
struct AnimationMessage {
    intptr_t user;
    AnimationNode* node;
    int32_t frame;  // time / 10
    int32_t time;   // tenths
    Vector position;
    Vector scale;
    Matrix parent_matrix;
    Matrix matrix;
};

struct AnimationNode {
    char name[ANIMATION_NAME_SIZE];
    int32_t frame;   // time / 10
    int32_t length;  // key units, the same in every node
    int32_t time;    // tenths, the last evaluation
    int32_t depth;   // 1 for a top node
    AnimationNode* parent;
    List* children;  // of AnimationNode*, file order
    Matrix matrix;   // rotation and position (the points' unshifted units)
    Vector scale;
    int32_t first_point;
    int32_t point_count;
    AnimationPoints* local_points;
    int32_t second_count;
    int32_t second_offset;
    const ShapeLOD* level;
    int32_t position_shift;
    Keyframe* position_keys;
    Keyframe* scale_keys;
    Keyframe* rotation_keys;
    AnimationTarget target;
    intptr_t last_result;  // of the target's handler; not 0 before the first send
    uint32_t change_flags;
};

// Sends the target's message with the record as its one argument; the
// object system's one-argument send. None: no messages are sent.
using AnimationSender = intptr_t (*)(int32_t object, const Symbol* message, intptr_t record);
void set_animation_sender(AnimationSender sender);

// The first node, evaluated at time 0; none when the file cannot be opened,
// has no nodes or a node cannot be allocated. A malformed file stops the
// program with a message naming it.
AnimationNode* load_shape_animation(const ShapeLOD* level, const char* file_name);
void set_animation_time(AnimationNode* node, int32_t time);
void set_animation_frame(AnimationNode* node, int32_t key_time);
int32_t animation_length(const AnimationNode* node);
void set_animation_level(AnimationNode* node, const ShapeLOD* level);
void update_animation_points(const AnimationNode* node, ViewElement* element);
AnimationNode* copy_animation(const AnimationNode* node, int share_keys, int keep_target);
void free_animation(AnimationNode* node);
// The node state as text; load returns 0 when the stream ends early or
// holds something else.
void save_animation_state(AnimationNode* node, FILE* stream);
int load_animation_state(AnimationNode* node, FILE* stream);

// Shared by the animation's files. Evaluates one node at a time (tenths)
// without messages and returns the time after wrapping.
int32_t evaluate_animation_node(AnimationNode* node, int32_t time);
// A new node with every field zero and an empty child list; none when out
// of memory.
AnimationNode* new_animation_node();
