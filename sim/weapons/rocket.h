// Shells and unguided rockets: the class Shell (the submunitions), the
// class Rocket with its own millisecond flight model (half a second of
// motor along the nose, then a ballistic coast), its exhaust sprite, smoke
// trail, optional aim point and submunition load; the impact predictor and
// the lob angle the weapon system aims with; letter 25 that announces a
// rocket or missile to the other players.
//
// Positions are world units (1/1024 m). A rocket's fine velocity is in
// 1/1024 world unit per millisecond; its lifetime counts milliseconds.
#pragma once

#include <cstdint>

#include "dunmoss/maths/matrix.h"
#include "sim/weapons/weapon.h"

struct ViewElement;

inline constexpr const char* ROCKET_SHAPE = "M_hyd.fsd";
inline constexpr const char* SUBMUNITION_ROCKET_SHAPE = "hyd_subm.FSD";
inline constexpr const char* SUBMUNITION_SHAPE = "bomb.FSD";
inline constexpr const char* ROCKET_EXHAUST_SHAPE = "misglow.fsd";

inline constexpr int32_t ROCKET_MOTOR_MS = 500;
inline constexpr int32_t ROCKET_THRUST = 1000;        // 1/1024 unit per ms², along the nose
inline constexpr int32_t ROCKET_COAST_GRAVITY = 10;   // same unit
inline constexpr int32_t ROCKET_LAUNCH_SPEED = 50;    // units per ms
inline constexpr int32_t ROCKET_SPEED_FIELD = 500;    // units per cs
inline constexpr int32_t ROCKET_COAST_STEP = 500;     // ms
inline constexpr int32_t ROCKET_GROUND_TOLERANCE = 5120;
inline constexpr int32_t ROCKET_FLYING = 2147483647;
inline constexpr int32_t ROCKET_NO_AIM = -1;
inline constexpr int32_t ROCKET_SUBMUNITIONS = 9;
inline constexpr int32_t ROCKET_SUBMUNITION_ROW = 3;
inline constexpr int32_t ROCKET_ELEVATION_ROW = 4;
inline constexpr int32_t ROCKET_EXHAUST_OFFSET = -2500;  // behind the nose
inline constexpr int32_t ROCKET_TRAIL_GHOST = 5120;

// The predictor: 250 ms steps for at most 5 s.
inline constexpr int32_t PREDICT_STEP_MS = 250;
inline constexpr int32_t PREDICT_LIMIT_MS = 5000;

inline constexpr int32_t ROCKET_LETTER = 25;
inline constexpr int32_t ROCKET_LETTER_LENGTH = 115;

struct RocketData {
    WeaponData weapon;
    int32_t motor_time;  // ms of thrust left; a guided missile's guidance time (cs)
    int32_t submunition_count;
    int32_t submunition_index;
    int32_t launch_lifetime;  // ms
    int32_t aim[3];           // all -1: none
    int32_t launch_point[3];
    int32_t fine_velocity[3];  // 1/1024 unit per ms
    int32_t exhaust_flag;
    ViewElement* exhaust_element;
    Matrix exhaust_matrix;
    int32_t reserved[4];
    float exhaust_scale;
};

// Shell and Rocket with their messages (called by init_weapon_classes).
int init_shell_class();
int init_rocket_class();
// The instance of a Rocket or of a class derived from it; none otherwise.
RocketData* rocket_data(int32_t id);

// (firer, position, matrix, weapon index, aim point or none): the rocket's
// id; 0 without a position or matrix, or when no rocket could be made.
int32_t launch_rocket(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t index,
                      const int32_t* aim);
// As launch_rocket with nine submunitions of row 3, bursting at the latest
// (time + 1000) x 10 ms after launch.
int32_t launch_submunition_rocket(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t index,
                                  int32_t time, const int32_t* aim);
// Releases `count` shells of the row at the object (spread per axis in
// units per cs; none: 50, 50, 100). The shells made.
int32_t release_submunitions(int32_t object, int32_t index, const int32_t* spread, int32_t count, int32_t firer);

// Advances the flight by `ms`: 0 once stopped (ground or aim plane), else
// ROCKET_FLYING.
int32_t rocket_flight_step(RocketData& rocket, int32_t ms);

// The predicted time of flight of a rocket of the row fired along the
// firer's nose (cs, at most 500; 1 when the firer has no data), the impact
// point written to `impact`.
int32_t predict_rocket_impact(int32_t firer, int32_t* impact, int32_t index);
// The elevation (16-bit angle) lobbing a row-4 rocket to the target's
// distance; beyond the reach the reach's own angle (5461), 0 for a row
// speed of 0.
int32_t rocket_elevation(int32_t firer, const int32_t* target, const Matrix* matrix);

// Letter 25 for the rocket or missile (`target_player`, `radar` as the
// missile classes pass them); false when it cannot be described.
bool fill_rocket_letter(int32_t id, uint8_t* letter, int32_t target_player, int32_t radar);
// Letter 25 from another player: the ghost's id, 0 when refused (another
// type, short, side 3, an index outside the table, an unterminated or
// unknown shape name).
int32_t new_rocket_ghost(const uint8_t* letter, int32_t length);

// The smoke trail width a rocket leaves `elapsed` ms after launch.
int32_t rocket_trail_width(int32_t elapsed, int32_t effects_detail, int software);
