// Scripted fixed-wing aircraft (class Aircraft): a world-file aircraft
// working through its ".fpo" flight plan (taxi, take-off, fly and bomb
// points, landing, roll-out, waits), and the jets of the fly-by that meets a
// player straying out of the mission area. Performance figures come from
// "aircraft.dat". Angles are 16-bit units, positions world units (1/1024 m),
// speeds world units per centisecond, times centiseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/heli/shadow.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/datawidg.h"

struct ClassRecord;
struct FileHandle;

inline constexpr const char* AIRCRAFT_DATA_FILE = "aircraft.dat";
inline constexpr int32_t AIRCRAFT_JET_TYPE = 2;  // the fly-by jet's row
inline constexpr int AIRCRAFT_SHAPE_NAME_SIZE = 128;  // as long as the shape cache's names

struct AircraftType {
    std::string name;
    int32_t climb_angle, dive_angle;
    int32_t take_off_speed, landing_speed, taxi_speed;
    int32_t bank_angle;
    int32_t roll_rate, turn_rate, pitch_rate;  // per centisecond
    int32_t acceleration;                      // per 100 cs
    std::string flying_shape;                  // "nil": keep the ground shape
    std::string shadow_shape;
};

enum FlightPointType : int32_t {
    TAXI_POINT,
    START_TAKE_OFF_POINT,
    TAKE_OFF_POINT,
    FLY_POINT,
    LAND_POINT,
    END_LAND_POINT,
    BOMB_POINT,
    WAIT_POINT,
    FLIGHT_POINT_TYPES
};
extern const char* const flight_point_names[FLIGHT_POINT_TYPES];
extern const char* const bomb_level_names[4];

struct FlightOrder {
    int32_t kind;
    int32_t point[3];
    int32_t altitude;  // fly and bomb points
    int32_t speed;
    int32_t target[3];  // bomb points; y filled from the terrain when first used
    int32_t target_filled;
    int32_t weapon;  // weapon row
    int32_t bombs;   // releases left
    int32_t wait;    // wait points: centiseconds left
};
using FlightPlan = std::vector<FlightOrder>;

struct AircraftData {
    AMobileData amobile;
    DataWidget data_widget;
    ShadowWidgetData shadow;
    FlightPlan* plan;  // owned
    int32_t type;
    int32_t aligned;
    int32_t step_timer;
    char ground_shape[AIRCRAFT_SHAPE_NAME_SIZE];  // empty: none saved
    int32_t pitch, bank;
    int32_t landing[3];  // the last is the heading timer
    int32_t dying;
    int32_t flyby_side;   // 1 or 2
    int32_t flyby_phase;  // 0 approach, 1 pass, 2 leave
    int32_t flyby_offset[3];
    int32_t last_launch;  // mission clock
    int32_t flyby_kind;
    int32_t routine;  // 0 the flight plan, 1 the fly-by
    int32_t heading;
    int32_t smoke_timer;
    int32_t last_distance;
};

// The type table ("aircraft.dat", read at game start).
void read_aircraft_data();
void free_aircraft_data();
// Reads a type table from an open file (fatal messages name `name`).
void read_aircraft_types(FileHandle* file, const char* name, std::vector<AircraftType>& out);
const std::vector<AircraftType>& aircraft_types();
void set_aircraft_types(std::vector<AircraftType> types);
// The row of a type name compared whole; -1 none.
int32_t aircraft_type_index(const char* name);

// A flight plan from an open ".fpo" file; every fault is fatal.
FlightPlan read_flight_plan(FileHandle* file, const char* name);

int init_Aircraft_class();
extern ClassRecord* class_aircraft;
AircraftData* aircraft_data(int32_t id);
// The last aircraft read from a world file, 0 once gone.
int32_t last_aircraft_read();
// The later of the last aircraft read and the last bomber made, 0 once gone.
int32_t last_ai_aircraft();
// One fly-by jet: its id, 0 without the jet's row or the player's helicopter.
int32_t new_f15_flyby(int32_t side, int32_t kind);
// The jets' end counter (-2, -1, 0, 1 in turn), for tests.
extern int32_t flyby_end_counter;

// The flight laws (exposed for tests). The pitch command toward altitude A.
int32_t aircraft_pitch_command(const AircraftType& type, int32_t y, int32_t altitude);
// R of the take-off run: the remaining distance over half the take-off speed.
int32_t take_off_time(int32_t distance, int32_t take_off_speed);
