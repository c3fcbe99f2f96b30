// The sensor turret in every helicopter's nose: class Sensor, placed each
// frame from its helicopter's position and the two sensor angles the crew
// sets, the 3D viewpoint with a zoom of 1 to 32 while its display is on,
// and the flicker and failure of its picture as the sensor is damaged.
#pragma once

#include <cstdint>

#include "sim/heli/vortak.h"
#include "sim/objects/a_mobile.h"

struct ClassRecord;

// Turret limits (16-bit angles): -60 to +30 degrees, +-120 degrees.
inline constexpr int32_t SENSOR_ELEVATION_MIN = -10920;
inline constexpr int32_t SENSOR_ELEVATION_MAX = 5460;
inline constexpr int32_t SENSOR_AZIMUTH_LIMIT = 21840;
inline constexpr int32_t SENSOR_ZOOM_MAX = 32;
inline constexpr int32_t SENSOR_ZOOM_DELAY = 25;      // cs between zoom steps
inline constexpr int32_t SENSOR_FLICKER_WINDOW = 100;  // ms between flicker decisions
// The mounting point in the helicopter's frame (1/1024 m).
inline constexpr int32_t SENSOR_MOUNT[3] = {0, 750, 3500};

struct SensorData {
    AMobileData amobile;
    int32_t owner;
    int32_t view;  // 1 while the sensor display is shown
    int32_t elevation;
    int32_t azimuth;
    int32_t roll;  // always 0
    int32_t zoom;  // 1, 2, 4, 8, 16 or 32
    // The helicopter's sensor component record (points, over-stress time,
    // level: 0 intact, 1..3 damaged, 4 destroyed) in slot 0; slot 1 spare.
    VortakComponentRecord damage[2];
    int32_t flicker_time;  // ms since the last flicker decision
    int32_t spare;
    int32_t eye[3];
};

extern ClassRecord* class_sensor;
// 1 while the sensor picture shows this frame, 0 while damage blanks it.
extern int32_t sensor_picture_flag;
// ms since the player's sensor was destroyed, -1 before.
extern int32_t sensor_failure_timer;
// Raised by the view window once it has finished collapsing a destroyed
// sensor's picture; cleared with the failure timer by the damage reset.
extern int32_t sensor_display_dead;
// Game time (cs) before which no further zoom step is taken.
extern int32_t sensor_last_zoom_time;
// The thermal picture's two display levels, set when a sensor display is
// switched on (kept for palette displays; a 16-bit display reads none).
extern int32_t thermal_display_levels[2];

int init_sensor_class();
SensorData* sensor_data(int32_t id);
// A sensor for the helicopter, attached: no shape, view off, zoom 1; 0 when
// it cannot be made.
int32_t new_sensor(int32_t owner);
// The player helicopter's sensor view flag when a player exists (0 without a
// sensor), else the given sensor's (0 for none).
int32_t get_sensor_view(int32_t sensor = 0);
// The zoom of the player helicopter's sensor, else of the given sensor; 1
// without a sensor.
int32_t get_sensor_zoom(int32_t sensor = 0);
// One zoom step (direction non-zero: in) unless the last step was under
// 25 cs ago; returns 1.
int32_t zoom_sensor(int32_t sensor, int32_t direction);
// The failure state back to intact (the helicopter's damage reset).
void reset_sensor_failure();
