// The simplified flight model of the player's helicopter: the EASY_HELI
// widget, its parameter set ("easyheli.dat") and the contact and buoyancy
// point records that the helicopter class hands it.
#pragma once

#include <cstdint>

struct ClassRecord;
struct ListNode;
struct ObjectSound;
struct ShatterDesc;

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

// The shared parameter set (one for every helicopter of the class).
struct EasyHeliParams {
    float max_g, gnd_effect_mult, rot_base_drag, rot_proportional_drag, rot_water_base_drag,
        rot_water_prop_drag, cyclic_multiplier, pedal_multiplier, pitch_into_wind, yaw_into_wind,
        bounce_torque;
    int32_t max_pitch_rate_i, max_roll_rate_i, max_yaw_rate_i;
    float max_pitch_rate, max_roll_rate, max_yaw_rate;
    float min_pitch_rate, min_roll_rate, min_yaw_rate;
    int32_t max_lift;
    int32_t max_speed;
    float drag;
    int32_t spare;
    int32_t ground_effect;
    int32_t gnd_effect_height;
    int32_t spare2[2];
    int32_t base_stability;
    int32_t draft_speed;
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

// The widget record inside each helicopter instance.
struct EasyHeliData {
    int32_t placed;        // 0 until the first flight step set it on the ground
    float velocity[3];     // world units per millisecond
    float rates[3];        // pitch, yaw, roll; angle units per millisecond
    float position_rest[3];
    float angle_rest[3];
    int32_t gravity;
    float force_scale;
    int32_t pivot[3];
    EasyHeliParams* params;
    int32_t contact_count;
    int32_t debris_count;
    int32_t object_contacts;
    ListNode* active_points;
    int32_t buoyancy_count;
    BuoyancyPoint* buoyancy_table;
    ContactPoint* touching[4];
    uint16_t rotor_phase;
    int32_t torque_percent;
    int32_t blast_push[3];
    int32_t crunch_level;
    ObjectSound* crunch_sound;
    int32_t splash_armed;
};

extern EasyHeliParams simple_flight_params;
// The shaped collective (0..65535) of the last player flight step; the
// engines read it as the rotor's load. 0 before the first step.
extern int32_t easyheli_collective;

// Installs EASY_HELI (field and messages) into a class at an instance offset.
void setup_easyheli_widget(ClassRecord* object_class, int32_t offset);
// Reads the parameter file into a set (defaults first).
void read_easyheli_params(const char* file_name, EasyHeliParams* params);
// The widget record of an object, none when it has none.
EasyHeliData* easyheli_data(int32_t id);
