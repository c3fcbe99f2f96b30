// The weapon system of a player-side helicopter: class Vrtkwpns (an
// A_world) holding the stores on seven stations, the selected weapon and
// burst, the gun's aim, the targeting state and the missiles in flight.
// vrtkwpns.cpp has the loads, stations and messages; vrtkwpns_fire.cpp the
// per-frame step (read-outs, sights, gun turret, rocket solution, firing)
// and the wingmen's firing routine.
//
// Weapons: 0 gun, 1 rockets, 2 laser-guided missiles, 3 air-to-air
// missiles. Positions are world units, times centiseconds, angles 16-bit.
#pragma once

#include <cstdint>

#include "sim/objects/a_mobile.h"

struct ClassRecord;
struct Matrix;
struct ListNode;
struct ObjectSound;

inline constexpr int WPN_GUN = 0;
inline constexpr int WPN_ROCKETS = 1;
inline constexpr int WPN_MISSILE = 2;
inline constexpr int WPN_AIR = 3;
inline constexpr int WPN_COUNT = 4;
inline constexpr int VRTK_STATIONS = 7;
inline constexpr int VRTK_GUN_STATION = 6;
inline constexpr int VRTK_BURST_POSITIONS = 7;
inline constexpr int VRTK_SCAN_ENTRIES = 16;
inline constexpr int32_t VRTK_GUN_ROUNDS = 1200;
inline constexpr int32_t VRTK_POD_ROCKETS = 19;
inline constexpr int32_t VRTK_RACK_MISSILES = 4;
inline constexpr int32_t VRTK_BURST_SKIP = -2;
// The weight each shot takes off the helicopter's payload.
inline constexpr int32_t VRTK_ROUND_WEIGHT = 680;
inline constexpr int32_t VRTK_ROCKET_WEIGHT = 18000;
inline constexpr int32_t VRTK_MISSILE_WEIGHT = 45800;
inline constexpr int32_t VRTK_AIR_WEIGHT = 10000;
// Values written by save_state, before the stations that follow them.
inline constexpr int VRTK_SAVED_VALUES = 52;

struct VrtkStation {
    int32_t kind;  // WPN_*
    int32_t count;
    int32_t offset[3];  // in the helicopter's frame
    int32_t part;       // the helicopter's drawn part showing it
    int32_t value[2];   // gun: elevation, azimuth; else the launch kick's argument (0)
    int32_t capacity;
};

struct VrtkSight {
    int32_t pitch, heading, roll;
    int32_t dwell;  // cs at the scan entry
    int32_t entry;  // 0..15
};

struct VrtkwpnsData {
    AWorldData world;
    int32_t owner;
    int32_t current;
    int32_t burst[WPN_COUNT];  // -1 continuous
    int32_t shots_left;        // -1 continuous
    int32_t cycle_timer;
    int32_t reserved[2];
    int32_t cool_down;
    int32_t loaded[WPN_COUNT];
    int32_t capacity[WPN_COUNT];
    int32_t per_weapon[WPN_COUNT];  // 3, 10, 200, 100 once armed
    int32_t damaged[WPN_COUNT];
    int32_t modes[4];  // [3]: pass the designated target to the missiles in flight
    int32_t single;
    int32_t blocks[2][3][4];
    int32_t load;
    int32_t loal;  // 1 lock after launch, 0 lock before launch
    int32_t predicted_flight;  // cs of the rocket's predicted flight
    int32_t flight_countdown;  // cs shown after a launch
    int32_t gun_firing;
    ObjectSound* gun_sound;
    int32_t designation_time;
    int32_t target;
    int32_t impact[3];  // the predicted rocket impact point
    VrtkStation stations[VRTK_STATIONS];
    int32_t gun_aim;  // the gun has an aim point
    int32_t gun_aim_point[3];
    int32_t gun_limits;
    int32_t solution_valid;
    int32_t solution_pitch;
    int32_t burst_index[WPN_COUNT];
    int32_t firing;
    int32_t trigger;
    ListNode* missiles;  // ids of the laser-guided missiles in flight
    int32_t lock;
    VrtkSight sight[2];  // the gunner's sight, the pilot's head
    int32_t tutor_disabled[WPN_COUNT];
    int32_t air_lock_time;
};

extern ClassRecord* class_vrtkwpns;

// The burst sizes per weapon and position (-1 continuous, -2 skipped).
extern const int32_t vrtk_burst_table[WPN_COUNT][VRTK_BURST_POSITIONS];
// 1 while the air-to-air lock tone plays.
extern int32_t lock_tone_playing;
// The weapons-armed switch (the master arm): 1 in network play, 0 otherwise
// when a weapon system is made; the arm key flips it.
extern int32_t weapons_armed;
// 1: the helicopters fire submunition rockets (set by initarm for the run).
extern int32_t rocket_warhead_switch;
// The gunner's sight (0) and the pilot's head (1) scan tables: pitch,
// heading and dwell per entry, shared by every weapon system.
extern int32_t vrtk_scan_tables[2][VRTK_SCAN_ENTRIES][3];

// What the weapon system fires through: the launchers and the rocket
// predictor; tests put recording ones in their place.
struct VrtkwpnsLaunchers {
    int32_t (*rocket)(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t index, const int32_t* aim);
    int32_t (*submunition_rocket)(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t index,
                                  int32_t time, const int32_t* aim);
    int32_t (*predict)(int32_t firer, int32_t* impact, int32_t index);
    int32_t (*elevation)(int32_t firer, const int32_t* target, const Matrix* matrix);
    int32_t (*hellfire)(int32_t firer, int32_t designator, const int32_t* position, const Matrix* matrix,
                        int32_t target, int32_t mode);
    int32_t (*guided)(int32_t firer, const int32_t* position, const Matrix* matrix, int32_t index,
                      int32_t seeker_row, int32_t target, int32_t accuracy);
};
extern VrtkwpnsLaunchers vrtkwpns_launchers;

int init_vrtkwpns_class();
VrtkwpnsData* vrtkwpns_data(int32_t id);
// The weapon system of a helicopter, made and attached: its id, 0 when it
// could not be made. For the player's helicopter the scan tables are
// filled anew.
int32_t new_vrtkwpns(int32_t helicopter);
// The burst step of the current weapon (+1 or -1), skipping unused positions.
void cycle_burst(int32_t weapon_system, int32_t step);
// The designation time (cs) of a helicopter's weapon system, the quality of
// its laser spot; 0 without a weapon system.
int32_t designation_time(int32_t helicopter);
// The player's lock-after-launch switch flipped, with the gunner's call.
void toggle_lobl_mode();
// The fire trigger let go: the weapon system's next burst starts at once.
void release_trigger(int32_t helicopter);
// The helicopter shows a station's stores on its part: a rack of n as
// "hel0n.fsd", a pod as "hydra2.fsd", a loaded rail as "stinger.fsd",
// nothing when empty.
void show_station_stores(int32_t helicopter, int32_t part, int32_t kind, int32_t count);

// What the HUD reads: 1 with the gun's elevation and azimuth, 0 without a
// weapon system.
int weapon_system_gun_angles(int32_t weapon_system, int32_t* elevation, int32_t* azimuth);

// ---- the per-frame step and the wingmen's firing (vrtkwpns_fire.cpp)
intptr_t vrtkwpns_special_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t vrtkwpns_auto_fire_weapon(int32_t id, intptr_t weapon, intptr_t, intptr_t, intptr_t);
// The station of that kind holding the most stores (a tie decided by a
// random bit); -1 when none is of that kind.
int vrtk_pick_station(const VrtkwpnsData& w, int32_t kind);
