// Sarge: the invisible leader of one squad of ground units. It owns the
// member list, the squad's enemy contacts and its orders (a looping list of
// jobs and up to 15 contingencies with their actions), reacts to squad
// events, lets a contingency interrupt the running job and resumes the job
// afterwards, and writes the tasks of each job into its members. Members
// choose their targets from its contacts.
//
// Positions are world units (1/1024 m), angles 65520 a turn, times cs.
#pragma once

#include <cstdint>

#include "dunmoss/runtime/lists.h"
#include "sim/ai/sarge_services.h"
#include "sim/ai/squad_orders.h"
#include "sim/objects/a_mobile.h"

struct ClassRecord;
struct FileHandle;
struct Symbol;
struct Event_message_handler;

inline constexpr int32_t SARGE_DANGER_TIME = 12000;     // cs
inline constexpr int32_t SARGE_DANGER_RANGE = 1024000;  // 1000 m
inline constexpr int32_t SARGE_CONTACT_AGE = 6000;      // cs
inline constexpr int32_t SARGE_MAX_SPEED = 4000;
inline constexpr int32_t SARGE_NO_CONTACT_DISTANCE = 5120000;

enum SargeStatus : int32_t { SARGE_NORM = 0, SARGE_WAR, SARGE_SCARED };
// The AI override setting.
enum SargeOverride : int32_t { OVERRIDE_IGNORE = 0, OVERRIDE_SEE, OVERRIDE_NONE };

struct SargeContact {
    int32_t enemy;
    int32_t threat;
    int32_t assigned_fire;
    int32_t type;       // object type
    int32_t last_seen;  // game time
    int32_t distance;   // approximate, world units
};

struct SargeData {
    AMobileData amobile;
    char squad_name[SQUAD_NAME_SIZE];
    char orders_name[SQUAD_NAME_SIZE];
    int32_t member_count;
    List* members;   // of member ids, the newest first
    List* contacts;  // of SargeContact*, owned
    int32_t keep_alive;
    int32_t charge_target;
    int32_t spare_a[2];
    int32_t charge_pos[3];
    int32_t charge_heading;
    int32_t status;
    int32_t spare_b[2];
    int32_t danger_timer;
    SquadOrders orders;  // job count, current, next, contingency action, records, slots
    int32_t spare_c;
    SquadEvent pending;
    SquadEvent active;
    int32_t in_transit;
    int32_t pop_object;
    Symbol* pop_symbol;
    int32_t pop_pos[3];
    int32_t pop_offset[3];  // x, heading, z
};

extern ClassRecord* class_sarge;
// The squad debug log.
extern Event_message_handler* squad_debug_log;
// The selected debug squad and unit (the controls point them at their own
// selection), the debug request to force the next order and the debug step.
extern int32_t* sarge_selected_squad;
extern int32_t* sarge_debug_force;
extern int32_t* sarge_debug_step;
// The squad-leader view's switch.
extern int32_t* sarge_view_switch;

// The instance of a Sarge; none otherwise.
SargeData* sarge_data(int32_t id);

// Posts an event to the squad (danger, then the pending contingency); 1.
int32_t post_squad_event_record(int32_t sarge, const SquadEvent& event);
int32_t get_targets_for_sarge(int32_t sarge, int32_t unit, int32_t type_filter, int32_t old_target);
void contact_seen(int32_t sarge, int32_t enemy, int32_t distance, int32_t seen);
int32_t find_sarge_by_name(const char* name);
// The SARGEDATA entries of the rest of a ground-data file; the last squad
// leader made, 0 none.
int32_t file_read_sarge(FileHandle* file);
// Shouts the squad's current order to its members.
void shout_current_order(int32_t sarge);
// The player's damage capacity as the AI override leaves it: forced
// invulnerable under "IGNORE" and "SEE", the user's own value back on "NONE".
void apply_ai_override();
// A man of a squad waiting in transit: below the ground, out of sight.
void sarge_put_in_transit(int32_t unit);
