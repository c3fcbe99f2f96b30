// The DRAWBITS widget: an object drawn as up to 33 separately shaped parts
// (fuselage, rotors, wings, wheels, stores), each with its own shape,
// offset, pose, optional spin, level of detail and shading flags, optionally
// cut by a clip plane (the water surface). Parts are exchanged at run time
// and saved with the game.
//
// The host answers `pose_for_camera` (sent with 1 at every draw and after a
// load) by setting the draw order and the parts' poses for the camera.
#pragma once

#include <cstdint>

#include "dunmoss/maths/matrix.h"

struct ClassRecord;
struct FileHandle;
struct ShapeLOD;
struct ViewElement;
struct Vector;

inline constexpr int32_t DRAWBITS_PARTS = 33;
inline constexpr int32_t DRAWBITS_SPIN_X = 1;
inline constexpr int32_t DRAWBITS_SPIN_Y = 2;
inline constexpr int32_t DRAWBITS_SPIN_Z = 4;
// The custom view element of an object drawn from parts.
inline constexpr int32_t DRAWBITS_ELEMENT_VALUE = 512000;
inline constexpr int32_t DRAWBITS_ELEMENT_SHIFT = 3;

struct DrawbitsPart {
    int32_t changed;  // set by every setter, cleared when the part is saved
    ShapeLOD* shape;  // or none
    int32_t offset[3];    // in the object's axes, world units
    int32_t rotation[3];  // about x, y, z: 16-bit angles kept sign-extended
    int32_t spin;         // DRAWBITS_SPIN_* bits
    ViewElement* element;  // the part's instance, outside the view's buckets; or none
    int32_t smoothable;
    int32_t reflective;
    Matrix matrix;  // a turned part's matrix, valid through the frame's drawing
};

struct DrawbitsData {
    int32_t changed;       // any part changed since the last save of changes
    const int32_t* order;  // part indices ended by one outside 0..32, or none
    DrawbitsPart parts[DRAWBITS_PARTS];
    int32_t clip_mode;  // 0: not cut
    int32_t clip_plane[4];
};

// Installs the widget's field and messages in the class (fatal when the
// class is missing or already has one).
void setup_drawbits_widget(ClassRecord* object_class, int32_t offset);

// The widget of an object of a class that has one, or none.
DrawbitsData* drawbits_data(int32_t id);

// The instance of the shape's level of detail for a part at the position:
// the current one while that level stays, else a new one (the current one
// removed), or none out of the shape's range. New instances are kept out of
// the view's buckets: the owner draws them.
ViewElement* select_lod_instance(const ShapeLOD* shape, const Vector& position, Matrix* matrix,
                                 ViewElement* current);
// One instance culled against the view and drawn with its own routine, or
// cut at the plane (world space). The current stack matrix must be the
// view's rotation.
void cull_draw_instance(ViewElement* instance);
void cull_draw_clipped_instance(ViewElement* instance, const int32_t* plane);

// The parts in drawing order into `out`: the order list up to its first
// index outside 0..32, at most 33 entries; without a list, 0..32. The count.
int drawbits_order(const DrawbitsData& d, int32_t* out);

// The angle step of spinning parts this frame for an object: 180..195 by id
// per millisecond step factor, about one turn a second.
int32_t drawbits_spin_step(int32_t id, int32_t milliseconds);
