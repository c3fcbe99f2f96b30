// The stored-coordinate marker: "gr_line.fsd" laid on the ground, tilted to
// the slope, where the player last stored a coordinate. It stays until the
// next store or until it is removed, and shows in every frame the player's
// helicopter is the viewer and the terrain leaves the point in sight.
#pragma once

#include <cstdint>

#include "dunmoss/maths/matrix.h"

struct ShapeLOD;
struct ViewElement;

inline constexpr const char* GROUND_MARKER_SHAPE = "gr_line.fsd";
inline constexpr int32_t GROUND_MARKER_REACH = 38400;  // the three side heights, 37.5 m out
inline constexpr uint32_t GROUND_MARKER_VIEW_FLAGS = 10;

struct GroundMarker {
    int32_t point[3];  // on the ground: the lowest of the four heights
    Matrix matrix;     // lies on the slope
    int32_t enabled;
    const ShapeLOD* shape;     // loaded once a flight
    int32_t shape_missing;     // the shape could not be had: nothing is shown
    ViewElement* instance;     // in the view, drawn only by draw_ground_marker
};
extern GroundMarker ground_marker;

// Lays the marker at the point (x, y, z); y is taken from the ground.
void place_ground_marker(const int32_t* point);
// Once a frame after the world's draw pass: the instance made, moved or
// removed.
void update_ground_markers();
// In the post-object pass: draws the marker when the player's helicopter is
// the viewer and the point is in sight. 1 when it was drawn.
int32_t draw_ground_marker();
// The instance removed and the marker off (the helicopter destroyed).
void remove_ground_markers();
// The helicopter the shown instance belongs to, 0 while none is shown.
int32_t ground_marker_owner();
