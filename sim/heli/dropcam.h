// The drop camera: one object of class Dropcam that the player leaves in the
// air where the view was ("NewDropCam"), looks through ("ViewDropCam"),
// turns with the head keys and raises or lowers ("MoveDropCamUp",
// "MoveDropCamDown"); held keys speed up from frame to frame.
#pragma once

#include <cstdint>

#include "sim/objects/a_mobile.h"

struct ClassRecord;

inline constexpr int32_t DROPCAM_ELEVATION_LIMIT = 10920;
inline constexpr int32_t DROPCAM_AZIMUTH_TURN = 65536;
inline constexpr int32_t DROPCAM_LOWEST = 10240;     // above the terrain
inline constexpr int32_t DROPCAM_HIGHEST = 1024000;  // above the terrain
// Held-key speeds: the vertical one in units per cs, the turn one in angle
// units per second.
inline constexpr int32_t DROPCAM_CLIMB_START = 20;
inline constexpr int32_t DROPCAM_CLIMB_GROWTH = 16;  // per cs held
inline constexpr int32_t DROPCAM_CLIMB_MAX = 1600;
inline constexpr int32_t DROPCAM_TURN_START = 1820;
inline constexpr int32_t DROPCAM_TURN_MAX = 32768;

struct DropcamData {
    AMobileData amobile;
    int32_t elevation;     // -10920..10920
    int32_t azimuth;       // -65536..65536
    int32_t spare;
    int32_t heading_base;  // the view's heading when the camera was dropped
};

// The held-key speeds (reset when the key was not used in the previous frame).
struct DropcamSpeeds {
    int32_t vertical;
    int32_t turn;
    int32_t vertical_frame;  // clock_frames of the last use; -2 never
    int32_t turn_frame;
};
extern DropcamSpeeds dropcam_speeds;

extern ClassRecord* class_dropcam;

int init_dropcam_class();
DropcamData* dropcam_data(int32_t id);
// Made and attached on first use; moved to the viewer's place and matrix.
// The id, 0 when it cannot be made.
int32_t new_dropcam();
// The drop camera, made and attached on first use; 0 when it cannot be made.
int32_t get_dropcam();
// Direction 0 up, 1 down, while the drop camera is the viewer; the speed
// grows while the key is held. Kept 10 m to 1000 m above the terrain.
void move_dropcam(int32_t down);
