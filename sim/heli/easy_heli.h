// EASY_HELI: the simplified flight model of the player's helicopter. A rigid
// body with an integer world state (the Mobile position, velocity per cs and
// orientation) and a float integration state (velocity per ms, rates, rests),
// stepped in sub-steps of at most 10 ms. Lift, thrust tilt and rotation rates
// come from the four flight channels; gravity, drag, wind, blast pushes,
// ground effect, self-levelling, weathercocking and tail-rotor-loss torque
// act on it; contact with the world is sim/heli/contact.h.
//
// Units: positions world units (1024 a metre), angles 1/65536 of a turn,
// matrices 4096 = 1.0, forces integers where gravity is 512.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dunmoss/maths/vector.h"
#include "sim/common/flight_axes.h"

struct ClassRecord;
struct FileHandle;
struct ListNode;
struct ObjectSound;
struct ShatterDesc;
struct ViewElement;

inline constexpr int EASYHELI_KEY_COUNT = 18;
inline constexpr int EASYHELI_MAX_TOUCHING = 4;
inline constexpr int32_t EASYHELI_GRAVITY = 512;
inline constexpr int32_t EASYHELI_SUBSTEP_MS = 10;
inline constexpr int32_t EASYHELI_PLACE_CLEARANCE = 869;   // above the ground when placed
inline constexpr int32_t EASYHELI_PLACE_PITCH = 728;       // nose-up tilt when placed (4 degrees)
inline constexpr int32_t EASYHELI_SETTLE_TIME = 200;       // cs of flight before breaks and strikes count
inline constexpr int32_t EASYHELI_SETTLE_DROP = 4096;      // higher than this during the settle time: put back
inline constexpr int32_t EASYHELI_LIFT_FADE_HEIGHT = 1024000;
inline constexpr int32_t EASYHELI_CEILING = 2048000;
inline constexpr int32_t EASYHELI_NEAR_GROUND = 10240;
inline constexpr int32_t EASYHELI_BUILDING_RANGE = 51200;
inline constexpr int32_t EASYHELI_STRIKE_RANGE = 153600;
inline constexpr int32_t EASYHELI_BLADE_STEP = 21294;
inline constexpr int32_t COMPONENT_DESTROYED = 4;
inline constexpr int COMPONENT_MAIN_ROTOR = 0;
inline constexpr int COMPONENT_TAIL_ROTOR = 1;

inline constexpr int CONTACT_LABEL_SIZE = 16;  // blank-padded, no terminator

// One body contact point: the helicopter class fills label .. position and
// (at its first reset) direction and reach; the model writes the rest.
struct ContactPoint {
    char label[CONTACT_LABEL_SIZE];
    int32_t part;         // DRAWBITS part carrying the point
    int32_t state;        // 0 intact part, 1 broken part
    int32_t break_limit;  // contact load that destroys `component`; 0 never
    int32_t component;    // 22 none
    int32_t stiffness;
    int32_t position[3];   // helicopter axes
    int32_t direction[3];  // position scaled to length 4096
    int32_t reach;         // approximate length of position
    int32_t world_offset[3];
    int32_t force[3];
    int32_t normal[3];
    int32_t world_point[3];
    int32_t depth, last_depth, impact;
};

struct BuoyancyPoint {
    int32_t position[3];
    int32_t half_depth;
    int32_t strength;
    int32_t part;  // component whose destruction removes the point; -1 none
    ContactPoint work;
};

// The shared parameter set ("easyheli.dat"; one for every helicopter of
// the class).
struct EasyHeliParams {
    float max_g, gnd_effect_mult, rot_base_drag, rot_proportional_drag, rot_water_base_drag,
        rot_water_prop_drag, cyclic_multiplier, pedal_multiplier, pitch_into_wind, yaw_into_wind,
        bounce_torque;
    int32_t max_pitch_rate_i, max_roll_rate_i, max_yaw_rate_i;  // angle units a second
    float max_pitch_rate, max_roll_rate, max_yaw_rate;           // angle units a ms
    float min_pitch_rate, min_roll_rate, min_yaw_rate;
    int32_t max_lift;
    int32_t max_speed;  // halved
    float drag;
    int32_t spare;
    int32_t ground_effect;      // 256 = 1.0
    int32_t gnd_effect_height;  // world units
    int32_t spare2[2];
    int32_t base_stability;
    int32_t draft_speed;  // world units a cs
    int32_t climb_draft_speed;
    int32_t centre_of_mass[3];
    int32_t tail_fin[3];
    int32_t rotor_hub[3];
    int32_t rotor_radius;
    int32_t contact_count;
    ContactPoint* contact_table;
    int32_t buoyancy_count;
    BuoyancyPoint* buoyancy_table;
    ShatterDesc* ground_shatter;
};
extern EasyHeliParams simple_flight_params;

// The widget record inside each helicopter instance (zeroed memory at
// creation; the active point list is made on first use).
struct EasyHeliData {
    int32_t placed;        // 0 until the first flight step set it on the ground
    float velocity[3];     // world units per millisecond
    float rates[3];        // pitch (x), yaw (y), roll (z); angle units per millisecond
    float position_rest[3];
    float angle_rest[3];   // pitch, yaw, roll
    int32_t gravity;
    float force_scale;
    int32_t pivot[3];      // helicopter axes
    EasyHeliParams* params;
    int32_t contact_count;
    int32_t debris_count;
    int32_t object_contacts;
    ListNode* active_points;  // ContactPoint* items
    int32_t buoyancy_count;
    BuoyancyPoint* buoyancy_table;
    ContactPoint* touching[EASYHELI_MAX_TOUCHING];
    uint16_t rotor_phase;
    int32_t torque_percent;  // 0..120
    int32_t blast_push[3];
    int32_t crunch_level;
    ObjectSound* crunch_sound;
    int32_t splash_armed;  // 1 while out of the water: the next entry splashes
};

// The shaped collective (0..65535) of the last player flight step; the
// engines read it as the rotor's load. 0 before the first step.
extern int32_t easyheli_collective;

// The flight model's switches from the user configuration (the options
// screen and keys change them); "Building Collisions" and "Rotor Strikes"
// are the helicopter class's `building_collisions` and `rotor_strikes`.
int32_t wind_effects_on();
int32_t blast_effects_on();
int32_t extra_stability_on();
int32_t extra_ground_effect_on();

// The record of the viewpoint's flight each step (instruments, cameras).
struct PlayerFlightReadout {
    int32_t height_above_ground;
    int32_t torque_percent;
    int32_t position[3];
    int32_t velocity[3];
    uint32_t float_velocity[3];  // the widget's float velocity, bit for bit
    const void* matrix;
};
extern PlayerFlightReadout player_flight_readout;

// The stick curve: entry i = min(i (i + 256), 65535).
extern std::array<int32_t, 256> stick_curve;
void build_stick_curve();

// Input shaping, as one flight step does it.
struct ShapedInputs {
    int32_t collective;  // 0..65535
    int32_t pitch, roll, yaw;  // -65279..65279 after the dead zone
};
int32_t shape_axis(int32_t value);
int32_t shape_collective(int32_t control_t);
// The channels of the frame's copy (player_fly reads `frame_controls`)
// shaped, with the dead zone and the damage rules of the two rotors
// (their component levels).
ShapedInputs shape_inputs(const FrameControls& controls, int32_t main_rotor_level, int32_t tail_rotor_level);
int32_t pitch_tilt_of(int32_t pitch);

// Reads the parameter file into `params` (defaults first). Stops the
// program on a missing file, a key without a value, an unknown key, or a
// value that leaves the model without lift or drag (naming file and key).
// The contact and buoyancy tables the set holds are kept.
void read_easyheli_params(const char* file_name, EasyHeliParams* params);
// The same over a file already open (its name for the messages).
void read_easyheli_file(FileHandle* file, const char* file_name, EasyHeliParams* params);

// Installs EASY_HELI (field and messages) into a class at an instance offset.
void setup_easyheli_widget(ClassRecord* object_class, int32_t offset);
// The widget record of an object, none when it has none.
EasyHeliData* easyheli_data(int32_t id);

// The frame's step, as player_fly runs it; `rotor_attitude` gets the tilts.
intptr_t player_fly(int32_t id, int32_t* rotor_attitude);

// Moves each non-zero component toward 0 by dt x friction (stopping at 0),
// then takes component x dt x proportional from each.
void damp_vector(float* v, float proportional, float friction, float dt);

// One frame's flight step: the shaped inputs, the surface, the building
// scan's collision list and, for a trial, the state to restore.
struct FlightStep {
    int32_t id;
    int32_t collective;
    int32_t pitch_tilt;
    int32_t height_above_ground;
    Vector body_velocity;  // units a cs, helicopter axes
    float pitch_target, roll_target, yaw_target;
    int32_t pitch, roll, yaw;
    intptr_t ground_shape;  // the shown ground shape's element under the helicopter, 0 none
    std::vector<ViewElement*>* collision_list;  // none without buildings near
    int32_t terrain_class;
    int32_t water_height;
    int32_t frame_ms;
    int32_t engine_state;
    int32_t levels[21];  // damage level of each component
    // The saved state of a trial.
    struct Saved {
        int32_t velocity[3];
        int32_t rates[3];
        int32_t position[3];
        int32_t matrix[12];
        float velocity_f[3], rates_f[3], position_rest[3], angle_rest[3];
        int32_t blast_push[3];
    } saved;
};

// Runs the sub-steps of one frame. A trial (committed 0) saves the state,
// resolves contact once at the end in test mode and, when anything
// touches, restores the state and answers 1; otherwise 0.
int integrate_flight_step(FlightStep& step, int committed);
// The sub-step lengths of a frame of `ms` milliseconds.
std::vector<int32_t> substep_lengths(int32_t ms);
