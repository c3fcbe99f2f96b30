// The attack helicopters of the player's flight: class Vortak (an A_mobile),
// its instance record, engines, components and crash damage. The player's
// helicopter and the AI wingmen run the same code.
#pragma once

#include <cstdint>

#include "sim/ai/acps.h"
#include "sim/ai/aimodes.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/heli/easy_heli.h"
#include "sim/heli/flier.h"
#include "sim/heli/pradar.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/heli/vrtkwpns.h"
#include "sim/network/network_placeholder.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/datawidg.h"
#include "sim/objects/game_sounds.h"
#include "sim/heli/shadow.h"
#include "sim/weapons/weapons_placeholder.h"

struct ClassRecord;
struct ListNode;
struct Symbol;

inline constexpr int32_t VORTAK_FULL_LEVEL = 6000;       // engine and rotor levels
inline constexpr int32_t VORTAK_SPIN_LEVEL = 3500;       // spinning rotor shapes from here
inline constexpr int32_t VORTAK_RIGHT_WINGLIGHT[3] = {3000, 700, -1000};
inline constexpr int32_t VORTAK_LEFT_WINGLIGHT[3] = {-3000, 700, -1000};
inline constexpr int32_t VORTAK_WINGLIGHT_PERIOD = 50;  // cs on, then as long off
inline constexpr int32_t VORTAK_SPOOL_UP_MS = 12500;     // 0 to full
inline constexpr int32_t VORTAK_SPOOL_DOWN_MS = 14500;   // full to 0
inline constexpr int32_t VORTAK_START_FUEL = 1184768;
inline constexpr int32_t VORTAK_LOW_FUEL = 143360;       // warning light 9 below
inline constexpr int32_t VORTAK_PAYLOAD = 789504;
inline constexpr int32_t VORTAK_HYDRAULIC_SUPPLY = 6000;  // cs of emergency hydraulics
inline constexpr int32_t VORTAK_START_HOLD = 200;        // cs of a flight with the levels held at 0
inline constexpr int32_t VORTAK_COLLECTIVE_DOWN = 0x7fff;  // ControlT with the lever down

inline constexpr int VORTAK_COMPONENTS = 21;
inline constexpr int VORTAK_PARTS = 33;
inline constexpr int VORTAK_PART_ROWS = 37;
inline constexpr int VORTAK_CONTACTS = 15;
inline constexpr int VORTAK_BUOYANCY_POINTS = 2;
inline constexpr int VORTAK_STORED_POINTS = 10;
inline constexpr int VORTAK_CHAFF_SLOTS = 15;
inline constexpr int VORTAK_UPDATE_LETTER_SIZE = 44;

// Components (damage records 0..20).
enum VortakComponent : int32_t {
    COMP_MAIN_ROTOR = 0,
    COMP_TAIL_ROTOR = 1,
    COMP_TRANSMISSION = 2,
    COMP_HYDRAULICS = 3,
    COMP_LEFT_ENGINE = 4,
    COMP_RIGHT_ENGINE = 5,
    COMP_SIGHT = 6,
    COMP_SENSOR_SIGHT = 7,
    COMP_GUN = 8,
    COMP_ROCKETS = 9,
    COMP_HELLFIRE = 10,
    COMP_STINGER = 11,
    COMP_LEFT_WHEEL = 12,
    COMP_RIGHT_WHEEL = 13,
    COMP_LEFT_WING = 14,
    COMP_RIGHT_WING = 15,
    COMP_TAIL_BOOM = 17,
    COMP_GUNNER = 19,
    COMP_PILOT = 20,
};
inline constexpr int32_t COMP_NONE = 22;  // a contact point that damages nothing

// engine_state
inline constexpr int32_t ENGINES_OFF = 0;
inline constexpr int32_t ENGINES_STARTING = 1;
inline constexpr int32_t ENGINES_RUNNING = 2;
inline constexpr int32_t ENGINES_STOPPING = 3;
// state_of_life
inline constexpr int32_t VORTAK_ALIVE = 0;
inline constexpr int32_t VORTAK_DYING = 1;
inline constexpr int32_t VORTAK_DEAD = 2;

struct VortakComponentRecord {
    int32_t points;
    int32_t stress_time;  // cs
    int32_t level;        // 0 undamaged, 1..4; 4 destroyed
};

// A seat's view: shaped like an A_mobile's position and matrix.
struct VortakSeat {
    int32_t position[3];
    Matrix matrix;
    int32_t view_pitch;
    int32_t view_heading;
};

// The route point the helicopter flies to.
using VortakAcp = Acp;

struct VortakStoredPoint {
    int32_t x, y, z;
    int32_t object;  // 0 a ground point
};

struct VortakDelayedDamage {
    int32_t active;
    int32_t component;
    int32_t points;
    int32_t countdown;  // cs
};

struct VortakChaff {
    int32_t state;  // 0 free, 1 active, 2 spent
    int32_t release_time;
    int32_t x, y, z;
};

// Instance record, in this order after the A_mobile part.
struct VortakData {
    AMobileData amobile;
    int32_t shadow_variant;  // 1 main rotor, 2 tail boom, 4 right wing, 8 left wing gone
    int32_t start_angles[3];  // pitch, heading, roll
    int32_t engine_level;
    int32_t rotor_level;
    int32_t pilot;  // non-zero: the pilot's (rear) seat
    int32_t autopilot_on;
    VortakAcp current_acp;
    int32_t tail_rotor_offset[3];
    int32_t weapon_system;
    int32_t sensor;
    int32_t target;
    int32_t target_priority_level;
    int32_t previous_target;
    int32_t previous_priority;
    PradarRecord radar_display;  // the radar warning display
    int32_t cockpit;
    int32_t ground_height;  // 0 outside the terrain
    VortakSeat pilot_seat;
    VortakSeat gunner_seat;
    VortakStoredPoint stored_points[VORTAK_STORED_POINTS];
    int32_t stored_count;
    VortakComponentRecord components[VORTAK_COMPONENTS];
    FlierData flier;
    DataWidget data_widget;
    int32_t main_rotor_attitude[3];  // tilt about x, spin angle, tilt about z
    EasyHeliData easy_heli;
    DrawbitsData drawbits;
    int32_t cockpit_vibration[2];
    VortakSoundFields sounds;
    int32_t wreck_sound_time;
    int32_t hydraulic_lock;
    int32_t hydraulic_countdown;  // cs
    int32_t last_axes[3];         // the lagged axes of the previous frame
    int32_t fuel;
    int32_t payload_weight;
    VortakDelayedDamage delayed_damage[2];
    int32_t pilot_head;
    int32_t gunner_head;
    int32_t ghost_stores[8];
    ShadowWidgetData shadow;
    int32_t gunner;
    AiWidgetData ai;
    int32_t engine_state;
    int32_t state_of_life;
    int32_t blade_sweep_angle;
    int32_t terrain_class;
    MessageWidgetData messages;
    int32_t incoming_missile;
    int32_t incoming_warned;
    int32_t engine_start_lock;
    int32_t broken_parts;  // bits for parts 0, 1, 2, 3, 8, 9, 19, 20
    int32_t start_position[3];
    int32_t brownout;
    int32_t letter_time;
    int32_t letter_position[3];
    int32_t letter_angles[3];
    ListNode* missile_list;
    int32_t gun_flash;
    VortakChaff chaff[VORTAK_CHAFF_SLOTS];
    int32_t chaff_left;
    int32_t chaff_active;
    int32_t right_winglight;
    int32_t left_winglight;
    ListNode* flare_list;
    int32_t crew_recorded;
    int32_t flares_left;
    int32_t repel_time;  // ms
    uint8_t last_update_letter[VORTAK_UPDATE_LETTER_SIZE];
    int32_t spool_rest;  // engine level x spool time not yet added (whole frames of ms)
    int32_t sensor_elevation;  // the sensor turret's angles as the crew sets them (16-bit)
    int32_t sensor_azimuth;
    WingmanRecord wingman;  // kept by the commander and the AI modes; not saved
};

// One row of the part table.
struct VortakPartRow {
    int32_t part;
    int32_t broken;  // variant 0 intact, 1 broken
    const char* normal;
    const char* spinning;
    const char* alternative;
};

extern ClassRecord* class_vortak;
extern const VortakPartRow vortak_part_rows[VORTAK_PART_ROWS];
extern ContactPoint vortak_contacts[VORTAK_CONTACTS];
extern BuoyancyPoint vortak_buoyancy[VORTAK_BUOYANCY_POINTS];
// 20 columns per component; see component_stats in vortak_damage.cpp.
extern const int32_t component_stats[VORTAK_COMPONENTS][20];

// The global autopilot state of the player's helicopter: 0 off, 1 route, 2 hover.
extern int32_t autopilot_state;
// The flight-model switches behind the keys and the options (1 on).
extern int32_t building_collisions;
extern int32_t rotor_strikes;

int init_vortak_class();
// The instance record of a Vortak, none for any other object.
VortakData* vortak_data(int32_t id);
// The player's helicopter (the object bound to the player-name symbol), 0 none.
int32_t vortak_player();
// 0 alive, 1 dying, 2 dead; anything but a Vortak counts as alive.
int32_t vortak_state_of_life(int32_t id);
// Once the terrain around the flight is loaded: lifts each of Vortak1 ..
// Vortak6 that stands below the ground there (a world file read before
// the terrain leaves them at height 0) to the height a record on loaded
// terrain gets, and makes that its start position.
void place_vortaks_on_ground();

// ---- engines
// The engine state machine's step for one frame (frame_delta ms).
void run_engine_state(int32_t id);
void toggle_engines(int32_t helicopter);
void kill_engines(int32_t helicopter);
void set_engines_running(int32_t helicopter);
void set_rotor_shapes(int32_t helicopter, int32_t spinning);

// ---- components and crash damage
void init_component_damage();
void add_kp_to_component(int32_t helicopter, int32_t component, int32_t points);
// The warning lights of a component at a damage level 1..4 switched on.
void light_component_warnings(int32_t component, int32_t level);
void add_kp_to_component_wrap(int32_t helicopter, int32_t component, int32_t points);
void destroy_component(int32_t helicopter, int32_t component);
void clear_component_damage(int32_t helicopter);
void update_stress_damage(int32_t helicopter);
// Points spread at random over components 0..19 in chunks of 0..49.
void spread_damage(int32_t helicopter, int32_t points);
void record_crew_outcome(int32_t helicopter);
// Level of a component (0..4); 0 for anything but a Vortak or a component outside 0..20.
int32_t component_level(int32_t helicopter, int32_t component);

// ---- the player's mission-area watch (fly-by waves outside the area)
void watch_mission_area(int32_t helicopter);
void reset_area_watch();
int32_t area_watch_time();  // cs outside the area, counting down inside

// ---- queries
inline constexpr int32_t TERRAIN_CLASS_ORDINARY = 0;
// Surface class at (x, z): 0 ordinary, 2 water, 1 or 3 others.
int32_t get_terrain_class(int32_t x, int32_t z);
// Where a test stands in its own surface classes: the class of every point
// comes from here while set.
extern int32_t (*terrain_class_probe)(int32_t x, int32_t z);

// The keys' view of the player's helicopter record; none for anything but a Vortak.
HeliKeyFields* heli_key_fields(int32_t helicopter);
