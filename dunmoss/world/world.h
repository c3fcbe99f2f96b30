// The world: the root classes Base, World and Mobile, the lists of attached,
// updating and dying objects with the passes over them, the engine's random
// numbers and the distance operations the game uses.
//
// Positions are world units (1/1024 m); countdowns are centiseconds of game
// time; matrices are fixed point with 4096 = 1.0.
#pragma once

#include <cstdint>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/objects.h"

struct FileHandle;
struct ShapeLOD;
struct Symbol;
struct ViewElement;

// Base flags; the other bits belong to the classes above.
inline constexpr uint32_t OBJ_ATTACHED = 0x10;      // in the world list
inline constexpr uint32_t OBJ_DYING = 0x20;         // in the kill list
inline constexpr uint32_t OBJ_MOBILE = 0x40;        // set by Mobile's reset
inline constexpr uint32_t OBJ_WANTS_UPDATES = 0x80; // set before attaching to join the update list

// Instance data. A class's instance begins with its parent's; classes above
// place their own data (widgets) after these records.
struct BaseData {
    int32_t x, y, z;
    Symbol* symbolic_name;  // the name in its world file, or none (or nil)
    uint32_t flags;
};

struct WorldData {
    BaseData base;
    uint32_t render_flags;  // or'ed into the shape instance's flags (low byte cleared) when drawn
    int32_t class_word;     // for the classes above
    int32_t countdown;      // centiseconds until the next update
    Matrix* orientation;    // normally &matrix
    Matrix matrix;          // identity after reset
    int32_t radius, height_offset, half_width;  // world units, from the shape
    int32_t saved_word;     // kept with the state, for the classes above
    ShapeLOD* shape;        // or none
    ViewElement* instance;  // the object's element in the 3D view, or none
    int32_t spare[2];       // for the classes above
};

inline constexpr int MOBILE_WORDS = 10;  // three, three, three and one

struct MobileData {
    WorldData world;
    int32_t words[MOBILE_WORDS];
};

// The classes made by setup_world.
extern ClassRecord* class_base;
extern ClassRecord* class_world;
extern ClassRecord* class_mobile;

// The instance data of an object whose class holds at least that record;
// none for a missing object or a smaller instance. Classes above use
// instance_as with their own records, which begin with one of these.
template <typename T>
T* instance_as(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || record->object_class == nullptr || record->instance == nullptr ||
        record->object_class->instance_size < static_cast<int32_t>(sizeof(T))) {
        return nullptr;
    }
    return static_cast<T*>(record->instance);
}

BaseData* base_data(int32_t id);
WorldData* world_data(int32_t id);
MobileData* mobile_data(int32_t id);

// The remove handler of classes whose objects come and go often: the id is
// given out again (Base's own remove keeps it out of use).
intptr_t recycling_remove(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);

// Set-up: the three classes, class init, the lists and the message names.
void setup_world();

// World state.
List* world_list();   // attached objects, in attachment order
List* update_list();  // attached objects that want updates
List* kill_list();    // dying objects, each once
// Makes `list` the world list; returns the previous one.
List* set_world_list(List* list);
void set_viewer_object(int32_t id);
int32_t viewer_object();
// Off at start-up; the application switches it on.
void set_collision_checks(int on);

// The world's lists know where each id stands: an object joins and leaves
// them in constant time, and a pass running over a list moves past an object
// that leaves it. Joining appends the id to the world list (once), and to
// the update list too when `updates`.
void join_world_lists(int32_t id, bool updates);
// Takes the id off the world list, and off the update list wherever it was
// put there (`updates`: searched for even if it was not put there here).
void leave_world_lists(int32_t id, bool updates);

int attach_object(int32_t id);
// Marks the object dying and puts it on the kill list, once.
void kill_object(int32_t id);
// Deletes the objects of the kill list: view element removed, detach, delete.
void flush_world_lists();
// Kills every attached object, flushes, and empties all three lists.
void kill_all_objects();
// draw to every attached object, last attached first.
void draw_world_objects();
// update to the objects whose countdown ran out, then check_collide.
void update_world_objects();

// Radius, height offset and half-width from the object's shape (its last
// detail level); all 0 without a shape.
void set_object_extents(int32_t id);

// Random numbers: one linear congruential generator, seed 0 at start-up.
extern uint32_t random_seed;
// 0 .. n - 1 (n taken unsigned); 0 without drawing for n == 0.
int32_t random_int(int32_t n);
// 0 .. 99: draws until bits 8 to 14 of the seed make a number below 100.
int32_t random_percent();

// out = position of b - position of a (saturated); its approximate length.
int32_t object_delta_distance(int32_t a, int32_t b, Vector* out);
// The object of `list` nearest to the line through the origin object along
// the third row of `direction`, within `range` of the origin and nearer than
// `limit` to the line; 0 when none. `distance` gets its distance from the
// line less its radius (INT32_MAX when none), `point` the line's point
// nearest to it.
int32_t nearest_object_to_ray(int32_t origin, int32_t skip, const Matrix* direction, const List* list,
                              int32_t range, int32_t limit, int32_t* distance, Vector* point);

// Recording of replay frames. No recording stream is ever opened, so these
// do nothing; the flight code calls them all the same.
void video_record_close();
void video_record_frame();
void video_record_object(int32_t id);
void video_record_removal(int32_t id);
