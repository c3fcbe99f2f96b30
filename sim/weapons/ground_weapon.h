// Ground weapon systems ("wattrib.dat"), their timers and the engagement
// cycle a unit's update runs each frame: search, acquire, track, launch,
// guide, reload; the fire routines and the ballistic aim of a ground gun.
#pragma once

#include <cstdint>
#include <vector>

#include "dunmoss/maths/vector.h"
#include "sim/weapons/guidance.h"

struct Matrix;

struct FileHandle;

// The routine that fires a system's weapon, chosen by the weapon type.
enum class GrFireRoutine : int32_t { none = 0, gun, rocket, guided, artillery };

// A ground weapon system: ranges in world units, times in centiseconds.
struct GrWeaponSystem {
    char name[32];
    int32_t weapon_index;
    int32_t weapon_type;
    int32_t max_range;
    int32_t lower_bound, upper_bound;  // target height above its terrain, exclusive
    int32_t burst;
    int32_t interval;
    int32_t reload;
    int32_t damage;
    int32_t fire_rate;  // weight in weapon choice
    int32_t lifetime;
    int32_t muzzle_speed;  // world units per centisecond
    int32_t aim_at_ground;
    GrFireRoutine fire;
    int32_t accuracy[2];  // normal, suppressed
};

extern std::vector<GrWeaponSystem> gr_weapon_table;
const GrWeaponSystem* gr_weapon_system(int32_t index);

// Reads the file from the data directory over the table; answers 1.
int setup_gr_weapon_systems(const char* file_name);
int32_t get_gr_weapon_system(const char* name);  // fatal when none
void free_gr_weapon_systems();

// One record per unit weapon, centiseconds.
struct GrWeaponTimers {
    int32_t shot_delay;
    int32_t shots;  // fired in the current burst
    int32_t reload;
};

enum EngageState : int32_t {
    ENGAGE_OFF = 0, ENGAGE_SEARCH = 1, ENGAGE_FOUND = 2, ENGAGE_TRACK = 3, ENGAGE_LOCK = 4, ENGAGE_GUIDE = 5,
    ENGAGE_LOST = 6
};
// The states' names, the units' debug labels.
extern const char* const engage_state_names[7];

// One record per unit.
struct Engagement {
    int32_t state;
    int32_t deadline;        // game time, cs
    int32_t suppressed;      // suppression time left; non-zero selects the suppressed values
    int32_t seen;            // the last scan's answer
    int32_t scan_countdown;  // cs
};

// What the fire routines launch with: the projectile makers (tests put
// recorders in their place).
struct GrLaunchers {
    int32_t (*bullet)(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index);
    int32_t (*shell)(const int32_t* target, int32_t impact_time, int32_t value, int32_t voice);
    int32_t (*missile)(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t weapon_index,
                       int32_t seeker_row, int32_t target, int32_t accuracy);
};
extern GrLaunchers gr_launchers;

// The time of the record's state (1..3), spread by +-1/6 at random.
int32_t get_task_time(int32_t guidance, const Engagement* record);
void set_engage_state(Engagement* record, int32_t technology, int32_t unit, int32_t state);
// One step of the cycle; 1 when the target has just been acquired. `aim` is
// the aim angles (pitch, heading, roll), or for artillery the aim point.
int32_t run_engagement(int32_t unit, int32_t target, Engagement* record, GrWeaponTimers* timers, int32_t guidance,
                       int32_t system, int32_t may_fire, int32_t* missile, int32_t* aim);
// The system's fire routine: one shot; answers the next engagement state.
int32_t fire_gr_weapon(GrWeaponTimers* timers, int32_t system, int32_t unit, int32_t target, int32_t* aim,
                       int32_t* missile, int32_t suppressed, int32_t guidance);
int32_t fire_gr_gun(GrWeaponTimers* timers, int32_t system, int32_t unit, int32_t target, int32_t* aim,
                    int32_t* missile, int32_t suppressed, int32_t guidance);
int32_t fire_gr_rocket(GrWeaponTimers* timers, int32_t system, int32_t unit, int32_t target, int32_t* aim,
                       int32_t* missile, int32_t suppressed, int32_t guidance);
int32_t fire_gr_guided(GrWeaponTimers* timers, int32_t system, int32_t unit, int32_t target, int32_t* aim,
                       int32_t* missile, int32_t suppressed, int32_t guidance);
int32_t fire_gr_artillery(GrWeaponTimers* timers, int32_t system, int32_t unit, int32_t target, int32_t* aim,
                          int32_t* missile, int32_t suppressed, int32_t guidance);
int32_t fire_gr_none(GrWeaponTimers* timers, int32_t system, int32_t unit, int32_t target, int32_t* aim,
                     int32_t* missile, int32_t suppressed, int32_t guidance);

// 1 when both timers have run out; each call lowers the one running by dt.
int32_t gr_weapon_ready(GrWeaponTimers* timers, int32_t dt);

// The ballistic aim from `unit` at a target at `target` moving by `velocity`
// (world units per cs): angles (pitch, heading, 0) and the flight time in cs;
// answers the approximate distance to the lead point.
int32_t compute_gun_aim(const Vector& unit, const Vector& target, const Vector& velocity, int32_t muzzle_speed,
                        int32_t aim_at_ground, int32_t* angles, int32_t* flight_time);
// The same at an object's position and velocity; fatal without its data.
int32_t aim_gr_weapon(int32_t unit, int32_t target, int32_t muzzle_speed, int32_t aim_at_ground, int32_t* angles,
                      int32_t* flight_time);

void reset_gr_weapon_timers(GrWeaponTimers* timers);
int save_gr_weapon_timers(FileHandle* file, const GrWeaponTimers* timers);
int load_gr_weapon_timers(FileHandle* file, GrWeaponTimers* timers);
void reset_engagement(Engagement* record);
int save_engagement(FileHandle* file, const Engagement* record);
int load_engagement(FileHandle* file, Engagement* record);
