// Steered missiles: the class Guided (every missile that turns toward its
// target within its seeker's cone, flying straight along its nose without
// gravity) and its subclass Hellfire, the helicopters' laser-guided missile
// that follows the firing helicopter's designation, lofts and dives.
//
// Positions are world units (1/1024 m), speeds world units per centisecond,
// angles 16-bit fractions of a turn, times centiseconds.
#pragma once

#include <array>
#include <cstdint>

#include "sim/ai/radar_mix.h"
#include "sim/weapons/rocket.h"
#include "sim/weapons/weapon.h"

struct Matrix;
struct ViewElement;

inline constexpr const char* GUIDED_SHAPE = "M_sti.fsd";
inline constexpr const char* HELLFIRE_SHAPE = "M_hel.fsd";
inline constexpr int SEEKER_ROW_COUNT = 10;
inline constexpr int32_t HELLFIRE_SEEKER_ROW = 9;
inline constexpr int32_t HELLFIRE_GUIDANCE_TIME = 4000;    // cs
inline constexpr int32_t HELLFIRE_RANGE = 102400000;       // 100 km, kept with the state
inline constexpr int32_t HELLFIRE_MARK = 22;               // kept with the state
inline constexpr int32_t LOAL_CLIMB = 573440;              // 560 m over the launch height
inline constexpr int32_t OVERSHOOT_LIMIT = -120;           // 15 m behind, in 128ths
inline constexpr int32_t HELLFIRE_TRAIL_WIDTH = 5120;
inline constexpr int32_t GUIDED_RADAR_RANGE = 3072000;    // 3000 m
inline constexpr int32_t GUIDED_SOUND_NEAR = 10240;       // 10 m
inline constexpr int32_t GUIDED_SOUND_FAR = 204800;       // 200 m

// Seeker kinds: 0 none, 1 radar against helicopters, 2 and 4 plain, 3 radar
// of the ground units, 5 the laser.
struct SeekerRow {
    int32_t kind;
    int32_t active;        // 1: the missile's own seeker asks; 0: the firer
    int32_t half_cone;     // beyond it in pitch or heading the missile flies straight
    int32_t top_speed;
    int32_t acceleration;  // per cs
    int32_t turn_rate;     // per cs
    int32_t reserved;
};
extern const std::array<SeekerRow, SEEKER_ROW_COUNT> seeker_table;

struct GuidedData {
    RocketData rocket;  // the guidance time in motor_time; the trail's last point in launch_point
    int32_t done;        // the guidance time ran out: killed on the next update
    int32_t seeker_row;  // 0..9
    int32_t target;      // 0 none
    int32_t accuracy;
    int32_t aim_error[3];  // x, reserved, z; fixed at launch
    RadarRecord radar;
    int32_t target_valid;  // cleared whenever a target position was found
    int32_t elapsed;       // cs since launch
};

// Hellfire modes and phases.
enum : int32_t { LOCK_ON_TARGET = 0, LOCK_AFTER_LAUNCH = 1 };
enum : int32_t { PHASE_LAUNCHED, PHASE_LOFT, PHASE_DIVE };

struct HellfireData {
    GuidedData guided;
    int32_t designator;  // the helicopter holding the laser spot
    int32_t mark;        // 22
    int32_t reserved;
    int32_t launch_time;  // game time
    int32_t range;        // 102400000
    int32_t mode;         // LOCK_ON_TARGET or LOCK_AFTER_LAUNCH
    int32_t phase;
    int32_t aim[3];  // y 0: the loft height is not chosen yet
    int32_t launch_position[3];
    int32_t lock_timer;
    int32_t launch_mode;
};

// Made by the weapon classes' set-up after Rocket.
int init_guided_classes();

// The instance data when the object is a Guided (or Hellfire) / a Hellfire.
GuidedData* guided_data(int32_t id);
HellfireData* hellfire_data(int32_t id);

// A Guided missile of that weapon row and seeker row: its id, 0 without a
// position or matrix, for a row outside either table or when no object
// could be made.
int32_t launch_guided(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index,
                      int32_t seeker_row, int32_t target, int32_t accuracy);
// A laser-guided missile (weapon row 5, seeker row 9), mode LOCK_ON_TARGET
// or LOCK_AFTER_LAUNCH: its id, or 0 as above.
int32_t launch_hellfire(int32_t firer, int32_t designator, const int32_t* position, const Matrix* matrix,
                        int32_t target, int32_t mode);

// Where the laser missile reads its designator's designation time: the
// weapon system's `designation_time`, unless a test puts its own.
using DesignationSource = int32_t (*)(int32_t helicopter);
extern DesignationSource designation_source;

// The aim error of one axis for a random value r of 0..65534 and a spread
// d: uniform in about +-102.4 d world units.
int32_t guided_aim_error(int32_t r, int32_t d);
// Whether the laser spot is lost for this frame: designation quality q,
// realism f (800, 400 or 0) and a random value r.
bool laser_spot_lost(int32_t q, int32_t f, int32_t r);
