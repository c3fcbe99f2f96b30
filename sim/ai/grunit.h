// Grunit: the base of every ground unit (armed vehicles, artillery,
// infantry). A unit belongs to one squad whose leader writes tasks into it;
// each frame it runs the current task, drives along courses with corner and
// braking distances, keeps clear of moving squad mates, follows the ground,
// scans for contacts for its squad, takes damage and dies into a wreck.
//
// Positions are world units (1/1024 m), angles 1/65536 of a turn wrapped
// into -32760..32760 (65520 a full turn), speeds world units per cs, times cs.
#pragma once

#include <cstdint>

#include "sim/ai/gnav.h"
#include "sim/objects/animate.h"
#include "sim/objects/datawidg.h"
#include "sim/weapons/ground_weapon.h"

struct ClassRecord;
struct FileHandle;

inline constexpr int GRUNIT_NAME_SIZE = 32;  // 31 characters and the terminator
inline constexpr int32_t GRUNIT_NO_HEIGHT = INT32_MIN;
inline constexpr int32_t GRUNIT_FULL_TURN = 65520;
inline constexpr int32_t GRUNIT_HALF_TURN = 32760;
inline constexpr int32_t GRUNIT_TURN_PER_CS = 73;
inline constexpr int32_t GRUNIT_CLOSEST_RESET = 10240000;
inline constexpr int32_t GRUNIT_TEXEL_SIZE = 6144;
inline constexpr int32_t GRUNIT_INVULNERABLE = 900;
// The mobile words the unit drives by: the turn it asks for this frame and
// its current speed.
inline constexpr int GRUNIT_TURN_WORD = 7;
inline constexpr int GRUNIT_SPEED_WORD = 9;

// Task types: the order names of the squad orders file, by index.
enum GrunitTaskType : int32_t {
    TASK_STOP = 0, TASK_GOTO_POINT, TASK_TREK, TASK_TREK_EXACT, TASK_DEFEND, TASK_FIRE_AT, TASK_CHARGE_E,
    TASK_SCOUT, TASK_LIMITED_STOP, TASK_LIMITED_GOTO, TASK_GOTO_FORMATION, TASK_GOTO_HARI_KARI,
    TASK_TREK_FORMATION, TASK_TREK_EXACT_FORMATION, TASK_HARI_KARI, TASK_STOP_ALT, TASK_TYPE_COUNT
};
extern const char* const grunit_task_names[TASK_TYPE_COUNT];

// Squad events posted to the leader.
enum GrunitSquadEvent : int32_t {
    SQUAD_EVENT_NONE = 0, SQUAD_EVENT_UNIT_CLOSE, SQUAD_EVENT_UNDER_FIRE, SQUAD_EVENT_SURVIVORS,
    SQUAD_EVENT_MESSAGE, SQUAD_EVENT_CONTINUE, SQUAD_EVENT_RESCUE
};

// What the squad leader writes, and what the task handlers keep.
struct GrunitTask {
    int32_t new_command;
    int32_t bank_index;  // 0 or 1
    int32_t task;
    int32_t bank[2];
    int32_t spoke;
    int32_t face_at_end;
    int32_t final_facing;
    int32_t facing_tolerance;
    int32_t task_point[3];
    int32_t saved_point[3];
    int32_t timer;  // cs, 0 no limit
    int32_t task_speed;
    int32_t noise[3];
};

// One leg towards a destination.
struct GrunitCourse {
    int32_t corner_dist;
    int64_t brake_dist;  // saturated: the task speed can be anything a file gave
    int32_t corner_speed;
    int32_t corner_angle;
    int32_t range;
    int32_t closest;
    int32_t turned;  // signed, accumulated on this leg
    int32_t dest[3];
    int32_t aligned;
    int32_t arrived;
};

// The local planner's navigator record: a 7 x 7 texel map centred on the
// unit and a ring of up to ten path texels.
using GrunitPath = Tmap;
inline constexpr int GRUNIT_MAP_SIZE = TMAP_SIZE;
inline constexpr int GRUNIT_QUEUE_SIZE = TMAP_QUEUE;

struct GrunitData {
    AnimateData animate;
    int32_t spare0;
    int32_t regrnd;
    int32_t aux;
    int32_t sarge;
    char sarge_name[GRUNIT_NAME_SIZE];
    int32_t max_speed;
    int32_t spare1;
    int32_t pitch, heading, roll;
    GrunitTask t;
    float skill;
    int32_t dead;
    int32_t guidance;
    Engagement engage;
    int32_t scan_timer;  // game time of the next scan
    int32_t suppressed;  // cs
    int32_t on_ground;
    DataWidget widget;
    int32_t saved_point_valid;
    int32_t danger;
    int32_t prev_danger;
    GrunitCourse course;
    int32_t must_fire;
    int32_t desired_speed;
    int32_t facing_now;
    GrunitPath path;
    int32_t ideal_tt;
    int32_t reach_flag;
    int32_t move_turn;
    int32_t run_speed;
};

// The local planner as the units call it; tests put their own entries here.
struct GrunitPlanner {
    void (*init)(GrunitPath* path, int32_t texel_size);
    // A new path from the position to the goal; 0 when none can be started.
    int32_t (*shift)(GrunitPath* path, const int32_t* position, const int32_t* goal);
    // Moves on along the path; 0 when the position is not on it.
    int32_t (*advance)(GrunitPath* path, const int32_t* position);
    int32_t (*at_goal_texel)(const GrunitPath* path, int32_t texel_x, int32_t texel_z);
    // The next one or two corners (y 0); answers how many.
    int32_t (*next_waypoints)(GrunitPath* path, int32_t* first, int32_t* second);
    int (*save)(const GrunitPath* path, FileHandle* file);
    int (*load)(GrunitPath* path, FileHandle* file);
    void (*draw)(const GrunitPath* path, int32_t x, int32_t y);
    // 1 when something blocked lies within `reach` texels of the point.
    int32_t (*blocked_near)(GrunitPath* path, const int32_t* point, int32_t reach);
};
extern GrunitPlanner grunit_planner;
// The ground navigation's planner (the default), and a straight-line one
// whose path is the goal itself.
extern const GrunitPlanner grunit_gnav_planner;
extern const GrunitPlanner grunit_straight_planner;
// Texel coordinate of a world coordinate (negative ones round down).
int32_t grunit_texel_of(int32_t world);

extern ClassRecord* class_grunit;
// Live ground units: the ground-data loader adds one per unit, a death takes one.
extern int32_t grunit_live_count;
// The unit the debug views follow (0 none); the controls may point it at
// their own selection.
extern int32_t* grunit_selected_unit;

int init_Grunit_class();
// The instance of a Grunit or a class derived from it; none otherwise.
GrunitData* grunit_data(int32_t id);

// A new leg towards the point; `next` is the point after it, or none.
void set_course(int32_t unit, const int32_t* point, const int32_t* next);
// Time (cs) to cover the approximate distance at the speed; -1 beyond a
// non-zero limit. Fatal for speed 0.
int32_t get_proj(const int32_t* from, const int32_t* to, int32_t speed, int32_t limit);
// Reads a unit parameter file from the data directory into the unit.
void grall_read_param_file(int32_t unit, const char* file_name);
// A GRUNITS entry of a ground-data file: a new unit, attached; its id.
int32_t file_read_grunit(FileHandle* file);
