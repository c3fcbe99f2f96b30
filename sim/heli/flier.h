// The FLIER widget: the autopilot flight shared by the player's autopilot,
// the wingmen and the AI helicopters. It moves a helicopter's position
// directly with rate-, acceleration- and jerk-limited velocities and sets
// its attitude from the motion; it also drops and crashes dead
// helicopters, tests for a landing, takes blast and repel kicks and runs
// the per-frame avoidance pass that stacks helicopters whose paths meet.
//
// Units: positions in world units (1024 a metre); speeds in world units per
// 1024 ms (512 a knot); accelerations in speed units per 1024 ms, jerks in
// acceleration units per 1024 ms; angles 65536 a turn, rates per 1024 ms.
#pragma once

#include <cstdint>

struct ClassRecord;
struct FileHandle;
struct Vector;

// One row of a speed table: the deceleration and the distance run from rest
// when the speed (in knots) reached the row's index + 1.
struct FlierTableRow {
    int32_t deceleration;
    int32_t distance;
};

inline constexpr int FLIER_GROUND_TABLE = 300;
inline constexpr int FLIER_VERTICAL_TABLE = 100;
inline constexpr int FLIER_TYPE_NAME = 9;  // 8 characters and the terminator

// One flight type of "new_heli.dat".
struct FlierType {
    char name[FLIER_TYPE_NAME];
    int32_t max_ground_speed;
    int32_t ground_accel;
    int32_t ground_jerk;
    FlierTableRow ground_table[FLIER_GROUND_TABLE];
    int32_t max_sideways_speed;
    int32_t max_backwards_speed;
    int32_t max_vertical_speed;
    int32_t vertical_accel;
    int32_t vertical_jerk;
    FlierTableRow vertical_table[FLIER_VERTICAL_TABLE];
    int32_t max_yaw_rate, yaw_accel;
    int32_t max_pitch;
    int32_t max_pitch_rate, pitch_accel;
    int32_t pitch_aim_range;
    int32_t max_roll;
    int32_t max_roll_rate, roll_accel;
};

// The widget record, at its host's instance offset. The type and the group
// are handles (1-based; 0 none) so that the record holds no pointers.
struct FlierData {
    int32_t commanded_height;  // absolute height the vertical controller steers to
    int32_t registered;        // 1 while in the avoidance registry
    int32_t group;             // the avoidance group this frame, 0 none
    int32_t stack_offset;      // set by the avoidance pass
    int32_t min_height;        // set by the avoidance pass
    int32_t terrain;           // terrain height under the helicopter this frame (0 where none)
    int32_t prev_terrain;
    int32_t velocity[3];
    int32_t accel[3];
    int32_t speed;  // horizontal: the larger of |vx|, |vz| plus half the smaller
    int32_t unused[3];
    int32_t heading, yaw_rate, pitch, pitch_rate, roll, roll_rate;
    int32_t type;  // flier_type_handle of the type, 0 none
    int32_t clearance;
    int32_t rest_pitch;
    int32_t wanted_height;
    int32_t weave_side;
    int32_t spare[35];  // the record keeps the size its hosts were laid out with
};
static_assert(sizeof(FlierData) == 63 * sizeof(int32_t));

// The flight order new_auto_fly takes; senders start from an all-zero one.
struct FlierOrder {
    const int32_t* dest;             // x, z the destination, y the wanted height above terrain; or none
    const int32_t* face;             // a point to face, or none
    int32_t aim;                     // with face: pitch toward it too
    const int32_t* target_velocity;  // world units per cs, or none
    int32_t climb;
    int32_t speed_limit;             // -1 the type's ground speed, else the limit (x 1024 / 10)
    int32_t weave;
};

inline constexpr int32_t FLIER_LANDED_REACH = 10239;         // horizontal, AI helicopters
inline constexpr int32_t FLIER_LANDED_REACH_VIEWER = 204799; // the viewpoint helicopter
inline constexpr int32_t FLIER_LANDED_HEIGHT = 2048;         // above terrain + clearance + 200
inline constexpr int32_t FLIER_GROUND_MARGIN = 200;
inline constexpr int32_t FLIER_ANGLE_WRAP = 65520;
inline constexpr int32_t FLIER_ANGLE_LIMIT = 32760;
inline constexpr int32_t FLIER_TILT_LIMIT = 10920;
inline constexpr int32_t FLIER_FALL_GRAVITY = 10486;
inline constexpr int32_t FLIER_AVOID_DISTANCE = 40960;
inline constexpr int32_t FLIER_AVOID_RANGE = 204800;
inline constexpr int32_t FLIER_STACK_STEP = 15360;
inline constexpr int32_t FLIER_STACK_FLOOR = 10240;  // minimum height above the own terrain
inline constexpr int32_t FLIER_WEAVE_SPEED = 25600;
inline constexpr int32_t FLIER_REPEL_PUSH = 5000;
inline constexpr int32_t FLIER_REPEL_KICK = 350;

// Installs the field FLIER and its messages (fatal for a missing class or a
// taken field name).
void setup_flier_widget(ClassRecord* object_class, int32_t offset);
FlierData* flier_data(int32_t id);

// "new_heli.dat": read once at start-up from the data directory (a second
// reading is fatal), freed at shutdown; `read_heli_data` reads the types
// from a file already open (its name for the messages).
void new_read_heli_data();
void read_heli_data(FileHandle* file, const char* file_name);
void free_heli_data();
// The types read, in file order; a handle is the 1-based position, 0 none.
int flier_type_count();
int32_t flier_type_handle(const char* name);
const FlierType* flier_type(int32_t handle);
// Fills a table from a start at rest in 10 ms ticks; 0 when the
// acceleration or the jerk adds nothing in a tick (the table would never
// fill), else 1.
int build_speed_table(FlierTableRow* table, int32_t max_accel, int32_t jerk, int n);

// The building blocks of a step, over the frame time `frame_ms`.
int32_t wrap_flier_angle(int64_t angle);
void steer_angle(int32_t target, int32_t& angle, int32_t& rate, int32_t accel, int32_t max_rate);
void approach_value(int32_t& value, int32_t target, int32_t rate);
void move_axis(int32_t& velocity, int32_t& accel, int32_t jerk, int32_t distance, int32_t target_velocity,
               int32_t speed, int32_t max_accel, const FlierTableRow* table, int n);
// The speed cap for an angle between nose and motion (0 .. 32760).
int32_t flier_direction_cap(const FlierType& type, int32_t diff);

// The push away from a point (offset: from the point to the helicopter).
void flier_repel(int32_t id, const Vector& offset, int32_t amount);

// The avoidance registry, for its users and tests: whether the lists exist,
// how many entries and groups they hold.
bool avoidance_registry_exists();
bool avoidance_groups_exist();
int avoidance_registry_size();
int avoidance_group_count();
// Members of a group (1-based handle), lowest first; 0 when no such group.
int avoidance_group_members(int32_t group, int32_t* ids, int capacity);
