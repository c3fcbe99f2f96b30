// The missions until they are built: the mission object keeps the
// mission's clock (time of day and elapsed time, centiseconds), drives the
// sky's time of day from it every flight frame and turns an abort into the
// mission's end value; the tutorial's registry of control bindings; class
// inits and set-ups succeed.
#pragma once

#include <cstdint>
#include <string>

#include "dunmoss/world/world.h"
#include "sim/common/placeholder_log.h"
#include "sim/scenery/scenery_mission_calls.h"  // instant action's flag, for its callers
#include "sim/heli/vortak_placeholder.h"  // get_time_of_day, declared on its callers' floor

int init_Mission_class();
int init_Tutor_class();
int init_SimGUI_class();
int init_MapIcon_class();
int init_AcpIcon_class();
int init_AcpEdit_class();
int init_InstGUI_class();
int init_SopsGUI_class();
int init_SitRepGUI_class();

// The route's leg times, its corridors and its state copy: each call is
// logged; the state copy answers 1 and writes nothing.
void compute_leg_times();
void build_route_corridors();
// Whether a position (world units) lies in the route's corridors (loose:
// the wider test); every position does until the corridors are built.
int test_route_corridors(const int32_t position[3], int loose);
struct FilePath;
int open_destination_acp(const char* file_name, const FilePath* directory);
// Default object scores; 0 on failure.
int read_default_scores();
void free_mission_scoring();
void tidyup_editor_mission();
void clear_instant_enemies();
// The game type (8, 12 or 16) of the screen that opened the briefing.
extern int32_t briefing_origin;
// Set by the kill recorder when the campaign must end.
extern int32_t campaign_lost_mark;

// The mission being set up: its code names the world file ("DA2" gives
// "DA2.dat").
extern std::string mission_code;
void check_inst_action();
// The flight map: opened in flight for mission types 9, 11, 13, 15, 30, 32.
void flitemap_screen();

inline constexpr int32_t MISSION_END_ABORT = 4;
inline constexpr int32_t DAY_CS = 24 * 360000;

struct MissionData {
    BaseData base;
    int32_t start_time_of_day;  // cs
    int32_t time_of_day;        // cs, within a day
    int32_t elapsed_time;       // cs since the start
    int32_t colts[5];           // observers told to the mission, 0 = free
};

extern ClassRecord* class_mission;
// The current mission object, 0 when none.
int32_t mission_object();

MissionData* mission_data(int32_t id);

// Makes the mission object for a mission set-up (a previous one is deleted):
// its clock starts at mission_start_time; the Threat ("Threater") and then
// the wingman commander ("Commander") are made and attached with it once
// their classes exist, and no route point is completed yet. The new id.
int32_t new_mission();
// (unused, kind): kind 4 (abort) ends the mission at once, storing its
// elapsed time (1 when none, or without a mission object) in
// mission_result; 1 when the mission ended.
int check_mission_end(int32_t object, int32_t kind);
// get_time_of_day (declared in sim/heli/vortak_placeholder.h): the mission
// object's time of day (cs), or mission_start_time without one.
// Adds minutes to the mission object's time of day; nothing without one.
void adjust_mission_time(int32_t minutes);

// The tutorial's registry of control bindings (one record per type and control).
void register_control_binding(const ControlBinding& binding);
void unregister_control_bindings(int32_t type, const Symbol* control);

// The bomb runs reported complete by air strikes' bombers (bomb_run_completed).
extern int32_t bomb_runs_completed;
