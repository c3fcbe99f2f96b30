// The mission object until the missions module exists: it keeps the
// mission's clock (time of day and elapsed time, centiseconds), drives the
// sky's time of day from it every flight frame and turns an abort into the
// mission's end value.
#pragma once

#include <cstdint>

#include "dunmoss/world/world.h"

inline constexpr int32_t MISSION_END_ABORT = 4;
inline constexpr int32_t DAY_CS = 24 * 360000;

struct MissionData {
    BaseData base;
    int32_t start_time_of_day;  // cs
    int32_t time_of_day;        // cs, within a day
    int32_t elapsed_time;       // cs since the start
};

extern ClassRecord* class_mission;
// The current mission object, 0 when none.
int32_t mission_object();

int init_Mission_class();
MissionData* mission_data(int32_t id);

// Makes the mission object for a mission set-up (a previous one is deleted):
// its clock starts at mission_start_time. The new id.
int32_t new_mission();
// (unused, kind): kind 4 (abort) ends the mission at once, storing its
// elapsed time (1 when none, or without a mission object) in
// mission_result; 1 when the mission ended.
int check_mission_end(int32_t object, int32_t kind);
// The mission object's time of day (cs), or mission_start_time without one.
int32_t get_time_of_day();
// Adds minutes to the mission object's time of day; nothing without one.
void adjust_mission_time(int32_t minutes);
