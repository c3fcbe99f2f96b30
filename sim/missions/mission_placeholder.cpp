// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/missions/mission_placeholder.h"

#include <cstdlib>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/command.h"
#include "sim/ai/threat.h"
#include "sim/common/game_setup.h"
#include "sim/common/mode_state.h"
#include "sim/ai/voice_messages.h"
#include "sim/common/placeholder_log.h"
#include "sim/environment/time_of_day.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/scenery/scenery_lights.h"
#include "sim/weapons/vk_light.h"
#include "sim/heli/hud.h"

int init_Tutor_class() { return 1; }
int init_SimGUI_class() { return 1; }
int init_MapIcon_class() { return 1; }
int init_AcpIcon_class() { return 1; }
int init_AcpEdit_class() { return 1; }
int init_InstGUI_class() { return 1; }
int init_SopsGUI_class() { return 1; }
int init_SitRepGUI_class() { return 1; }

void compute_leg_times() { placeholder_call("compute_leg_times"); }
void build_route_corridors() { placeholder_call("build_route_corridors"); }
int test_route_corridors(const int32_t*, int) { return 1; }
int open_destination_acp(const char* file_name, const FilePath*) {
    placeholder_call("open_destination_acp %s", file_name != nullptr ? file_name : "");
    return 1;
}
int read_default_scores() { return 1; }
void free_mission_scoring() {}
void tidyup_editor_mission() {}
void clear_instant_enemies() {}
int32_t briefing_origin = 0;
int32_t campaign_lost_mark = 0;
int32_t instant_action_flag = 0;
int32_t completed_route_point = -1;
void set_heli_returned(int32_t unused, int32_t helicopter) {
    placeholder_call("set_heli_returned %d %d", unused, helicopter);
}
std::string mission_code = "DA2";

void check_inst_action() { placeholder_call("check_inst_action"); }
void flitemap_screen() {
    placeholder_call("flitemap_screen");
    if (game_update != GAME_MODE_FLIGHT) return;
    switch (mission_type) {
    case 9: case 11: case 13: case 15: case 30: case 32:
        saved_game_update = game_update;
        game_update = GAME_MODE_FLIGHT_MAP;
        break;
    default: break;
    }
}

ClassRecord* class_mission = nullptr;

namespace {
int32_t current_mission = 0;
}  // namespace

int32_t mission_object() { return mission_data(current_mission) != nullptr ? current_mission : 0; }

namespace {

int32_t within_day(int64_t cs) {
    const int64_t t = cs % DAY_CS;
    return static_cast<int32_t>(t < 0 ? t + DAY_CS : t);
}

intptr_t mission_special_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    MissionData* m = mission_data(id);
    if (m == nullptr) return 0;
    m->time_of_day = within_day(int64_t{m->time_of_day} + frame_delta);
    m->elapsed_time += frame_delta;
    update_sky_time_of_day(m->time_of_day, 0);
    return id;
}

// (Colt): kept in the first free of five places; none left, forgotten.
intptr_t mission_inform_of_colt(int32_t id, intptr_t colt, intptr_t, intptr_t, intptr_t) {
    MissionData* m = mission_data(id);
    if (m == nullptr) return 0;
    placeholder_call("inform_mission_god_of_colt %d", static_cast<int>(colt));
    for (int32_t& slot : m->colts)
        if (slot == 0) {
            slot = static_cast<int32_t>(colt);
            return id;
        }
    return 0;
}

intptr_t mission_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (id == current_mission) current_mission = 0;
    return class_chain_send1(class_base, id);
}

}  // namespace

MissionData* mission_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || record->object_class != class_mission || class_mission == nullptr) return nullptr;
    return static_cast<MissionData*>(object_data(id));
}

int init_Mission_class() {
    class_mission = create_class(sizeof(ClassRecord), "Mission", sizeof(MissionData), class_base);
    declare_method(class_mission, "special_update", 1, mission_special_update);
    declare_method(class_mission, "destroy", 1, mission_destroy);
    declare_method(class_mission, "inform_mission_god_of_colt", 2, mission_inform_of_colt);
    current_mission = 0;
    return 1;
}

void inform_mission_god_of_colt(int32_t colt) {
    if (const int32_t mission = mission_object()) send2(mission, getsym("inform_mission_god_of_colt"), colt);
}

namespace {
// A lit city light within twice its range of the point on every axis.
int32_t city_light_near(int32_t x, int32_t y, int32_t z) {
    const CityLightZone& zone = city_light_zone;
    if (zone.active == 0) return 0;
    const int64_t reach = zone.half_size;  // already twice the light's range
    return std::llabs(int64_t{x} - zone.x) < reach && std::llabs(int64_t{y} - zone.y) < reach &&
                   std::llabs(int64_t{z} - zone.z) < reach
               ? 1
               : 0;
}
}  // namespace

int32_t new_mission() {
    if (current_mission != 0) delete_object(current_mission);
    const int32_t id = new_object(class_mission);
    MissionData* m = mission_data(id);
    if (m == nullptr) stop("error in new_mission");
    m->start_time_of_day = mission_start_time;
    m->time_of_day = within_day(mission_start_time);
    m->elapsed_time = 0;
    current_mission = id;
    // The threat model's object, when the game has made its class (a tool or
    // test that runs the mission alone has not).
    if (class_threat != nullptr) attach_object(new_threater());
    // The wingman commander next, before the world file's helicopters ask
    // it for their slots.
    completed_route_point = -1;
    command_city_light_near = city_light_near;
    if (class_command != nullptr) attach_object(new_commander());
    new_allyheli_commander();
    create_light_manager();
    return id;
}

int check_mission_end(int32_t, int32_t kind) {
    if (kind != MISSION_END_ABORT) return 0;
    const MissionData* m = mission_data(current_mission);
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
    m->time_of_day = within_day(int64_t{m->time_of_day} + int64_t{minutes} * 6000);
}

// Stand-in for the mission's targets: none are kept.
void add_primary_target(int32_t) {}

// Stand-in for the tutorial's registry of control bindings: one record per
// record type and control, kept so that a run can be checked.
void register_control_binding(const ControlBinding& binding) {
    auto& records = placeholder_world.bindings;
    for (const ControlBinding& r : records)
        if (r.type == binding.type && r.control == binding.control) return;
    records.push_back(binding);
}

void unregister_control_bindings(int32_t type, const Symbol* control) {
    auto& records = placeholder_world.bindings;
    std::erase_if(records, [&](const ControlBinding& r) {
        return (type == 0 || r.type == type) && (control == nullptr || r.control == control);
    });
}

// Stand-in for the tutorial's state that the radio reads: not running, no
// instructor.
int32_t tutorial_running = 0;
int32_t tutor_object = 0;

// The mission's calls from the objects below it (declared with the
// helicopter, their lowest caller): recorded.
void register_with_mission_god(int32_t object) { placeholder_call("register_with_mission_god %d", object); }
void add_mission_heli(int32_t helicopter) { placeholder_call("add_mission_heli %d", helicopter); }
void record_kill(int32_t object, int32_t killer) { placeholder_call("record_kill %d %d", object, killer); }
void check_reach_point(int32_t unit) { placeholder_call("check_reach_point %d", unit); }
void record_unit_pickup(int32_t unit) { placeholder_call("record_unit_pickup %d", unit); }
int32_t bomb_runs_completed = 0;
void bomb_run_completed(int32_t bomber) {
    ++bomb_runs_completed;
    placeholder_call("bomb_run_completed %d", bomber);
}
void record_squad_pickup(int32_t squad) { placeholder_call("record_squad_pickup %d", squad); }
// Stand-in for the mission's scoring texts until "miss_end.dat" is read: text
// 0 is the line every result ends with, 1..16 the results.
namespace {
constexpr const char* RESULT_TEXTS[17] = {
    " - press Escape to leave the mission",
    "Your helicopter is down.",
    "All primary targets destroyed.",
    "Mission failed: the convoy was lost.",
    "The landing zone has been overrun.",
    "Primary targets survived the attack.",
    "Your wingmen have all been lost.",
    "The bridge still stands.",
    "Enemy armour has broken through.",
    "The airfield is secure.",
    "The supply column arrived safely.",
    "Out of fuel, the flight returns to base.",
    "The radar site is destroyed.",
    "Too many friendly losses.",
    "The enemy helicopters are destroyed.",
    "The patrol area is clear.",
    "Time is up: the mission is over.",
};
}  // namespace

const char* mission_result_text(int32_t n) { return n >= 0 && n <= 16 ? RESULT_TEXTS[n] : nullptr; }

// Stand-in for the route points: the one the stand-ins' world holds.
int32_t current_route_point(int32_t, int32_t* point) {
    for (int i = 0; i < 3; ++i) point[i] = placeholder_world.route_point[i];
    return placeholder_world.route_number;
}

// Stand-in for the tutor's drawing: recorded.
void tutor_draw_message(int32_t width, int32_t height) { placeholder_call("tutor_draw_message %d %d", width, height); }
void tutor_draw_highlights() { placeholder_call("tutor_draw_highlights"); }

// The mission's enemy quality: what was last set, 1 at first.
namespace {
int32_t current_enemy_quality = 1;
}
void inform_enemy_quality(int32_t quality) { current_enemy_quality = quality; }
int32_t enemy_quality() { return current_enemy_quality; }
void call_strike(int32_t kind, const int32_t* point) {
    placeholder_call("call_strike %d %d %d %d", kind, point[0], point[1], point[2]);
}
