// The AI forces and the threat model until they are built:
// class inits succeed, tables are empty, commands are logged.
#pragma once

#include <cstdint>
#include <vector>

struct Matrix;

#include "sim/ai/voice_messages.h"  // the radio voice queue, for its callers

struct Symbol;

int init_Command_class();
int init_Allyheli_Command_class();
int init_Grall_class();
int init_Grartil_class();
int init_Grartic_class();
int init_Bomber_class();
int init_Eniheli_class();
int init_Man_class();
int init_Allyheli_class();
int init_Aircraft_class();

// Unit type tables and route lists.
void read_eniheli_data();
void read_allyheli_data();
void read_aircraft_data();
void free_eniheli_types();
void free_allyheli_types();
void free_aircraft_data();
void free_eniheli_acps();
void free_allyheli_acps();

// The road path network (0 when it cannot be built).
int build_pathnet();
// The road path network: its distances (world units) and links. A link runs
// along the waypoint chain from a waypoint without a previous one; making it
// sends each waypoint of the chain "pnet_join" (link), which answers the
// next waypoint (0 at the end). The links made are kept in order.
struct PnetLink {
    void* start_node;
    void* end_node;
    int32_t start_waypoint;
    int32_t end_waypoint;
    int32_t link_value;
};
struct PathnetDistances {
    int32_t cut_reach, split_minimum, crater_half;
};
extern PathnetDistances pathnet_distances;
void init_pathnet();
PnetLink* create_pnet_link(int32_t waypoint);  // none when the waypoint has a previous one
void delete_pnet_link(PnetLink* link);
// The links alive, oldest first; freed by free_pathnet.
const std::vector<PnetLink*>& pnet_links();
void free_pathnet();

// The threat model's debug overlay, and the return's clean-up.
void draw_threat_debug_overlay();
void free_eniheli_targets();

void kill_unit(Symbol* name, int32_t value);

// ---- AI forces ----------------------------------------------------------------------
void set_radio_channel(int32_t channel);
void command_set_lead_pair(int32_t pair);
void command_start_engines();
void radio_broadcast_wait();
void radio_broadcast_follow_briefing();
void radio_broadcast_help_pair_x(int32_t pair);
void radio_broadcast_follow_me();
void radio_broadcast_ignore_non_threat();
void radio_broadcast_suppress_current_tgt();
void radio_broadcast_engage_players_tgt();
void radio_broadcast_engage_priority_level(int32_t level);
void radio_broadcast_status_request();
void radio_broadcast_pair_location();
void radio_allyheli_position();
void leader_goto_next_acp();
void leader_goto_prev_acp();
void leader_goto_final_acp();
void commander_switch_formation(int32_t formation);
void add_eniheli_target(int32_t helicopter, int32_t priority);
void new_f15_flyby(int32_t side, int32_t unused);
void new_air_strike(const int32_t* position, int32_t unused);
int32_t last_ai_aircraft();   // the AI aircraft created last, 0 none
int32_t wingman_commander();  // the wingman commander object, 0 none
// The helicopter the wingman commander designates while the player's is dead, 0 none.
int32_t designated_helicopter();
// The commander's route list: its length, and point i (39 fields, the
// point's number last), none outside the list.
int32_t commander_route_length();
const int32_t* commander_route_point(int32_t i);

// ---- the helicopter's AI widget until it is built: the field only (no
// messages), so `setup_ai`, `do_ai` ... answer 0 and wingmen stand still.
struct ClassRecord;
struct AiWidgetData {
    int32_t words[64];
};
void setup_aiwidget(ClassRecord* object_class, int32_t offset);
// The enemy helicopters' target list.
void remove_eniheli_target(int32_t helicopter);
// The AI override setting (0 IGNORE, 1 SEE, 2 NONE).
extern int32_t ai_override;

// ---- what the co-pilot/gunner asks of a ground unit or enemy helicopter
// until the units are built: the longest range of its weapons (world units,
// from the ground weapon table) and whether it is engaging. The stand-ins
// answer the values a test set (0 at start).
int32_t unit_weapon_range(int32_t unit);
int32_t unit_is_engaging(int32_t unit);
extern int32_t placeholder_unit_range;
extern int32_t placeholder_engaging_unit;

// ---- infantry until it is built: a man waits out of sight for his squad's
// popup (in transit) or leaves it (recorded).
struct FileHandle;
void man_set_in_transit(int32_t unit, int32_t in_transit);
// The squad leader's services and debug stepping (sim/ai/sarge.h).
#include "sim/ai/sarge_services.h"
// The armed vehicles' older parameter format, read from its first word on.
void grall_read_old_param_file(int32_t unit, FileHandle* file, const char* first_word);
