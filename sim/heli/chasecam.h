// The chase camera: the one object of class Chasecam that gives every
// outside view of the flight. It follows a target (normally the player's
// helicopter) in one of twelve modes, moves and turns itself once a frame
// (special_update, sent by the flight frame), keeps 3 m above the ground and
// goes back to the player's helicopter when its target disappears.
#pragma once

#include <cstdint>

#include "sim/objects/a_mobile.h"

struct ClassRecord;

enum ChasecamMode : int32_t {
    CHASE_COCKPIT = 0,   // the player's helicopter is the viewer
    CHASE_FOLLOW = 1,    // spring-follow
    CHASE_FLYBY = 2,     // placed once, looks on
    CHASE_ORBIT = 3,     // orbit in the world frame
    CHASE_ORBIT_LOCAL = 4,
    CHASE_PADLOCK = 5,
    CHASE_ORBIT_LOCAL2 = 6,
    CHASE_ENEMIES = 7,   // orbit around enemy-side objects near the player
    CHASE_FRIENDS = 8,   // the same around friendly-side objects
    CHASE_REPLAY = 9,    // only while a replay plays
    CHASE_SIDE = 10,     // rigid side view
    CHASE_HOLD = 11,     // stays where it is; mode 1 from the next frame
    CHASE_NEXT = 12,     // a request: the next mode
};

inline constexpr int32_t CHASE_MIN_DISTANCE = 14336;
inline constexpr int32_t CHASE_MAX_DISTANCE = 512000;
inline constexpr int32_t CHASE_START_DISTANCE = 20480;
inline constexpr int32_t CHASE_GROUND_CLEARANCE = 3072;
inline constexpr int32_t CHASE_LOST_TARGET_MS = 2000;
inline constexpr int32_t CHASE_ELEVATION_MIN = -5460;
inline constexpr int32_t CHASE_ELEVATION_MAX = 10920;
inline constexpr int32_t CHASE_AZIMUTH_TURN = 65520;
inline constexpr int32_t CHASE_SEARCH_RANGE = 3072000;  // the threat model's search around the player
inline constexpr int32_t CHASE_PICK_REACH = 2048000;    // per axis, for a picked object
inline constexpr int32_t CHASE_ORBIT_REACH = 3072000;   // per axis, before the view goes home

struct ChasecamData {
    AMobileData amobile;
    int32_t target;
    int32_t padlock;
    int32_t changed;
    int32_t mode;
    int32_t offset_index;  // 0..7
    int32_t elevation;
    int32_t azimuth;
    int32_t distance;
    int32_t spring_velocity[3];  // 1/256 world unit per cs
    int32_t replay_position[3];
    int32_t replay_matrix[9];
    int32_t replay_valid;
    int32_t lost_countdown;  // ms; 0 while the target is there
};

extern ClassRecord* class_chasecam;
// The camera's thermal-view switch, the last mode set other than 7, 8 and
// 11, and the side of the rigid side view (0 right, 1 left).
extern int32_t chasecam_thermal;
extern int32_t chasecam_last_mode;
extern int32_t chasecam_side_flag;
// Set while the camera is the viewer (the keys send zoom and head moves to it
// and keep the cockpit views closed), cleared when the helicopter is.
extern int32_t chasecam_active;
extern int32_t camera_external_view;

int init_chasecam_class();
ChasecamData* chasecam_data(int32_t id);
// The camera, made (bound to "Chasecam" and attached) on first use; 0
// before the class exists.
int32_t get_chasecam();
// The mode, 0 without a camera; the followed object in modes 7 and 8, else 0.
int32_t get_chasecam_mode();
int32_t get_chasecam_subject();
void toggle_ir_chasecam();
