// Placed scenery that lights or marks the world: Runway_Lights (rows of
// light sprites from a runway light file, one object for all of them),
// Citylite (one dynamic light over a city that follows the viewer within its
// range, moved by update_city_light), Clearing (a patch lying on the
// terrain), Target (a marker shape) and Colt (a ground observer told to the
// mission).
//
// Positions are world units (1/1024 m); metres in files are refused when
// they do not fit 32 bits as world units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dunmoss/maths/matrix.h"
#include "sim/objects/a_mobile.h"

struct ClassRecord;
struct ShapeLOD;
struct ViewElement;

inline constexpr uint32_t RUNWAY_RENDER_FLAGS = 0x0a;  // self-lit and 0x02
inline constexpr int32_t RUNWAY_LIGHT_RAISE = 200;     // units above the reported height
inline constexpr int32_t CITY_LIGHT_LOW = 10240;       // 10 m above the ground
inline constexpr int32_t CITY_LIGHT_HIGH = 153600;     // 150 m
inline constexpr int32_t CITY_LIGHT_EDGE = 102400;     // 100 m on the range circle
inline constexpr int32_t TARGET_HEIGHT = 20480;        // 20 m
inline constexpr int32_t TARGET_STEPS = 10;            // the walk down the source's axis

struct runway_el {
    ViewElement* instance;
    int32_t x, y, z;
    Matrix matrix;
    ShapeLOD* shape;
};

struct RunwayLightsData {
    AMobileData amobile;
    std::vector<runway_el>* lights;  // owned
};

struct CityliteData {
    AWorldData aworld;
    int32_t movement_range;      // units
    int32_t illumination_range;  // range shift
};

struct TargetData {
    AWorldData aworld;
    int32_t source;  // 0 none
    int32_t pitch, heading, roll;
};

struct ColtData {
    AMobileData amobile;
    int32_t lase_timer;  // cs
    int32_t look[3];     // pitch, heading, roll
    int32_t last_seen;
};

// Written by update_city_light; read by the wingman commander.
struct CityLightZone {
    int32_t active;
    int32_t x, y, z;
    int32_t half_size;
};
extern CityLightZone city_light_zone;

extern ClassRecord* class_runway_lights;
extern ClassRecord* class_citylite;
extern ClassRecord* class_clearing;
extern ClassRecord* class_target;
extern ClassRecord* class_colt;

int init_target_class();
int init_colt_class();
int init_citylite_class();
int init_runway_lights_class();
int init_clearing_class();

RunwayLightsData* runway_lights_data(int32_t id);
CityliteData* citylite_data(int32_t id);
TargetData* target_data(int32_t id);
ColtData* colt_data(int32_t id);

// Tells the mission object of an observer (it keeps up to five); defined by
// the missions.
void inform_mission_god_of_colt(int32_t colt);

// Once per flight frame, before the ground is rebuilt.
void update_city_light();
// The city light's view handle (0 none).
int city_light_handle();
// Every Citylite, in the order they were read.
const std::vector<int32_t>& city_lights();
