// The instrument dials (class Dial): one object per needle of the 2D panel
// and the virtual cockpit, placed each frame in front of the viewer at its
// base offset and turned by its needle angle, and the artificial horizon
// ball. The split cockpit and the virtual cockpit read the same table and
// angles.
#pragma once

#include <array>
#include <cstdint>

#include "sim/objects/a_mobile.h"

struct ClassRecord;
struct ShapeLOD;

// Needle kinds.
inline constexpr int32_t DIAL_AIRSPEED = 0;
inline constexpr int32_t DIAL_ALTIMETER = 1;
inline constexpr int32_t DIAL_CLOCK_HOURS = 2;
inline constexpr int32_t DIAL_CLOCK_MINUTES = 3;
inline constexpr int32_t DIAL_RADAR_ALTIMETER = 4;
inline constexpr int32_t DIAL_VERTICAL_SPEED = 5;
inline constexpr int32_t DIAL_COMPASS = 6;
inline constexpr int32_t DIAL_WAYPOINT = 7;
inline constexpr int32_t DIAL_HORIZON = 100;

inline constexpr int DIAL_COUNT = 8;
// The view flag every dial's instance carries.
inline constexpr uint32_t DIAL_VIEW_FLAGS = 8;

// Face shapes of the table.
inline constexpr int32_t DIAL_FACE_NEEDLE = 0;   // "needle.fsd"
inline constexpr int32_t DIAL_FACE_COMPASS = 1;  // "compass.fsd"
inline constexpr int32_t DIAL_FACE_BEARING = 2;  // "needle2.fsd"

struct DialData {
    AWorldData aworld;
    int32_t kind;
    int32_t angle;  // 65536 a turn
    int32_t base_offset[3];   // in front of the viewer, viewer space
    int32_t extra_offset[3];  // added to the base (the horizon's pitch shift in y)
};

// A split-cockpit placement: needle pivot and length in pixels.
struct DialSplitPlace {
    int32_t x, y, length;
};
// A virtual-cockpit needle line: pivot in cockpit units and length.
struct DialNeedleLine {
    int32_t x, y, z, length;
};

struct DialRow {
    int32_t kind;
    int32_t face;
    std::array<DialSplitPlace, 3> split;  // split layouts 0..2; dials 0-5 only
    std::array<int32_t, 3> base_offset;   // the panel needle, viewer space
    DialNeedleLine line;                  // dials 0-5 only
};

extern const std::array<DialRow, DIAL_COUNT> dial_table;
inline constexpr std::array<int32_t, 3> HORIZON_BASE_OFFSET = {0, 0, 17000};

// The dial objects of the table rows and the horizon ball (0 before
// init_dials).
extern std::array<int32_t, DIAL_COUNT> dial_ids;
extern int32_t horizon_dial;
// Kept by the updates for the panel's drum and heading digits and the split
// cockpit's compass: the altimeter's thousands of feet and the compass card's
// angle (minus the heading).
extern int32_t altimeter_thousands;
extern int32_t compass_value;

extern ClassRecord* class_dial;
int init_dial_class();
DialData* dial_data(int32_t id);

// What the needles read, gathered from the player's helicopter each frame.
struct DialReadings {
    int32_t speed;          // helicopter speed / 5
    int32_t altitude_feet;  // of the helicopter's height
    int32_t minutes;        // time of day
    int32_t radar_feet;     // above the ground under the helicopter
    int32_t climb;          // flight-model vertical velocity x 198 / 10
    int32_t compass;        // minus the nose's heading
    int32_t bearing;        // to the current route point
    bool has_route_point;
};

// The needle angle of a kind for the readings; the waypoint needle without
// a route point keeps `previous`. Another kind is fatal.
int32_t dial_angle(int32_t kind, const DialReadings& readings, int32_t previous = 0);

// The needle shape of every dial, loaded at mission set-up.
void load_needle_shape();
// A dial object with the needle shape, attached; its id.
int32_t new_dial();
// Dials 0-7 and the horizon ball, for the player's helicopter when it is read
// (nothing while the class is not set up).
void init_dials();
// Per frame while a cockpit presentation is on: every needle and the ball.
void update_dials();
// The needle angle (65536 a turn) this frame of dial 0..7: 0..5 the needles,
// 6 the compass card, 7 the waypoint needle; 0 before init_dials.
int32_t dial_needle_angle(int32_t dial);
// The needles 0-7 over the 2D panel: full-screen clip, centre at the screen
// centre, zoom 2.0 (the view window is restored afterwards).
void draw_cockpit_dials();
