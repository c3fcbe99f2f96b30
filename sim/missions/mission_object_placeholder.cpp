/*
 * Keeps one mission object whose clock runs with the flight. new_mission creates it and starts the
 * clock, special_update advances it by the frame's time and passes the time of day to the sky, and
 * the time functions reach it through mission_data. current_mission holds its id, and an id that
 * no longer resolves counts as no mission.
 */
#include "sim/missions/mission_object_placeholder.h"

#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "sim/environment/time_of_day.h"
#include "sim/shell/game_modes.h"
#include "sim/shell/game_setup.h"

ClassRecord* class_mission = nullptr;

namespace {
int32_t current_mission = 0;
}  // namespace

int32_t mission_object() { return mission_data(current_mission) != nullptr ? current_mission : 0; }

namespace {

int32_t within_day(int64_t cs) {
    // The remainder keeps its sign, so going back past midnight needs a day added: -6000 becomes
    // 8634000, one minute before midnight.
    const int64_t t = cs % DAY_CS;
    return static_cast<int32_t>(t < 0 ? t + DAY_CS : t);
}

intptr_t mission_special_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    MissionData* m = mission_data(id);
    if (m == nullptr) return 0;
    // Only the time of day wraps at midnight; elapsed_time keeps counting.
    m->time_of_day = within_day(int64_t{m->time_of_day} + frame_delta);
    m->elapsed_time += frame_delta;
    update_sky_time_of_day(m->time_of_day, 0);
    return id;
}

intptr_t mission_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // Forgets the id before the base class handles the destruction.
    if (id == current_mission) current_mission = 0;
    return class_chain_send1(class_base, id);
}

}  // namespace

MissionData* mission_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    // The null test keeps a record without a class from matching before init_Mission_class has
    // run.
    if (record == nullptr || record->object_class != class_mission || class_mission == nullptr) return nullptr;
    return static_cast<MissionData*>(object_data(id));
}

int init_Mission_class() {
    class_mission = create_class(sizeof(ClassRecord), "Mission", sizeof(MissionData), class_base);
    declare_method(class_mission, "special_update", 1, mission_special_update);
    declare_method(class_mission, "destroy", 1, mission_destroy);
    current_mission = 0;
    return 1;
}

int32_t new_mission() {
    if (current_mission != 0) delete_object(current_mission);
    const int32_t id = new_object(class_mission);
    MissionData* m = mission_data(id);
    if (m == nullptr) stop("error in new_mission");
    m->start_time_of_day = mission_start_time;
    m->time_of_day = within_day(mission_start_time);
    m->elapsed_time = 0;
    current_mission = id;
    return id;
}

int check_mission_end(int32_t, int32_t kind) {
    if (kind != MISSION_END_ABORT) return 0;
    const MissionData* m = mission_data(current_mission);
    // An abort with no time elapsed stores 1, so mission_result is not left at 0.
    mission_result = m != nullptr && m->elapsed_time != 0 ? m->elapsed_time : 1;
    return 1;
}

int32_t get_time_of_day() {
    const MissionData* m = mission_data(current_mission);
    return m != nullptr ? m->time_of_day : mission_start_time;
}

void adjust_mission_time(int32_t minutes) {
    MissionData* m = mission_data(current_mission);
    if (m == nullptr) return;
    // A minute is 6000 cs; the 64-bit sum lets large steps in either direction wrap correctly.
    m->time_of_day = within_day(int64_t{m->time_of_day} + int64_t{minutes} * 6000);
}
