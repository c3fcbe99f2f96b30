// Cameras a world file may make by class name: Track rides at an offset
// from the object it follows; TrackB stays put and aims at it; Rotate is
// turned by the flight controls or, in its automatic mode, aims itself at
// the followed object. The game never makes them itself.
#pragma once

#include <cstdint>

#include "sim/objects/a_mobile.h"

struct ClassRecord;

inline constexpr int32_t TRACK_CLEARANCE = 2048;        // above the terrain
inline constexpr int32_t TRACKB_REACH = 15360000;       // per axis, for aiming
inline constexpr int32_t TRACKB_AIM_LOWER = 910;        // 5 degrees under the object
inline constexpr int32_t ROTATE_DEAD_ZONE = 4200;       // of a control axis
inline constexpr int32_t ROTATE_AXIS_DIVISOR = 61;
inline constexpr int32_t ROTATE_SIGHT_RANGE = 3072000;
inline constexpr int32_t ROTATE_RECKON_FRAMES = 25;

enum RotateMode : int32_t { ROTATE_MANUAL = 0, ROTATE_AUTOMATIC = 1 };

struct TrackData {
    AMobileData amobile;
    int32_t followed;
    int32_t look[3];
    int32_t offset[3];   // in the followed object's frame
    int32_t angles[3];   // pitch, heading, roll of the camera's own turn
    int32_t aim[3];      // TrackB: the last aim (pitch, heading, roll); not saved
};

struct RotateData {
    TrackData track;
    int32_t carried[3];  // saved and loaded; nothing reads them
    int32_t spare;
    int32_t mode;        // RotateMode
    // The automatic mode's last turn and the frames it may still be repeated
    // while the followed object is out of sight; not saved.
    int32_t last_turn[3];
    int32_t reckon_frames;
};

extern ClassRecord* class_track;
extern ClassRecord* class_trackb;
extern ClassRecord* class_rotate;

// Track and, derived from it, TrackB.
int init_track_class();
// Rotate, on Track (made first).
int init_rotate_class();

TrackData* track_data(int32_t id);
RotateData* rotate_data(int32_t id);

// Shared by the three classes: the camera becomes the viewer with its look
// vector turned by the player's view angles as the offset, negated.
intptr_t track_become_viewer(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
// Whether the followed object exists (0 is none).
bool track_followed_exists(int32_t followed);
