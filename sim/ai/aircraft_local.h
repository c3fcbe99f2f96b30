// What the aircraft's class and its flight steps share.
#pragma once

#include <cstdint>

#include "sim/ai/aircraft.h"

struct Symbol;

struct AircraftMessages {
    Symbol *dw_fd_read, *dw_save, *dw_load, *new_shadow, *tidyup_shadow, *save_shadows, *load_shadows,
        *update_objects_shadow, *terr_block_update, *who_killed_me;
};
extern AircraftMessages aircraft_msg;

inline constexpr int32_t TAXI_REACH = 5120;           // 5 m
inline constexpr int32_t TAXI_TURN_SPEED = 20;
inline constexpr int32_t TAXI_TURN_RATE = 54;        // per cs
inline constexpr int32_t TAKE_OFF_SPEED_WINDOW = 70;
inline constexpr int32_t ARRIVAL_NEAR = 20480;        // 20 m
inline constexpr int32_t ARRIVAL_PASSED = 307200;     // 300 m
inline constexpr int32_t LEVEL_PITCH = 182;
inline constexpr int32_t STEER_BANK_LIMIT = 14560;
inline constexpr int32_t BOMB_TOLERANCE = 30720;
inline constexpr int32_t BOMB_SPREAD = 30720;
inline constexpr int32_t ROLL_OUT_STOP = 20;
inline constexpr int32_t DYING_RATE = 1820;          // per 100 cs
inline constexpr int32_t DYING_PITCH_FLOOR = -8190;
inline constexpr int32_t DYING_SINK_FLOOR = -299;
inline constexpr int32_t DYING_SMOKE_TIME = 50;

const AircraftType* type_of(const AircraftData& a);
// Orientation from pitch, heading and bank; velocity along the new nose.
void orient(AircraftData& a);
void move_along_nose(AircraftData& a, int32_t speed);
int32_t& speed_of(AircraftData& a);
int32_t ground_height(int32_t x, int32_t z);
// Wraps an angle into -32768..32767.
int32_t wrap16(int64_t angle);
// The heading that points the nose from (x, z) toward (tx, tz).
int32_t nose_heading_to(int64_t dx, int64_t dz);
int64_t approx_horizontal(int64_t dx, int64_t dz);

// Remembers the AI aircraft made or read last (last_ai_aircraft).
void note_ai_aircraft(int32_t id);

void pitch_law(AircraftData& a, const AircraftType& t, int32_t altitude);
// True on arrival.
bool steering_law(AircraftData& a, const AircraftType& t, const int32_t* point, int32_t speed);
void run_flight_plan(int32_t id, AircraftData& a);
void run_dying(int32_t id, AircraftData& a);
void run_flyby(int32_t id, AircraftData& a);
