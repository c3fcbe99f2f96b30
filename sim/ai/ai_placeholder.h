// The AI forces, the threat model and the radio voice until they are built:
// class inits succeed, tables are empty, commands are logged.
#pragma once

#include <cstdint>

struct ListNode;
struct Symbol;

int init_radar_symbols();
int init_Command_class();
int init_Allyheli_Command_class();
int init_Threat_class();
int init_Sarge_class();
int init_Grunit_class();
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

// The area's world blocks and the road path network (0 when it cannot be built).
void setup_world_blocks(int32_t area);
int build_pathnet();
// Per-frame threat bookkeeping, its debug overlay, and the return's clean-up.
void purge_threat_lists();
void draw_threat_debug_overlay();
// Writes the results record of the "Threater" object to the named file.
void write_results_file(int32_t threater, const char* file_name);
void free_eniheli_targets();
void free_radar_helis();

// The threat service's world blocks.
int32_t get_block_index(int32_t x, int32_t z);  // -1 outside the grid
void add_obj_to_block(int32_t id, int32_t block, int32_t side);
void remove_obj_from_block(int32_t id, int32_t block, int32_t side);
// Appends the index of every block overlapping the square of half-side r;
// the block's list (0, 1, 2 by side, 3 all objects), none without a grid.
// With no grid no block is in range, unless a test stands one in: block 0,
// whose list of all objects is `placeholder_block_objects`.
void get_blocks_in_range(int32_t x, int32_t z, int32_t r, ListNode* list);
ListNode* get_objs_on_block(int32_t block, int32_t selector);
extern ListNode* placeholder_block_objects;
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
int32_t next_squad_member(int32_t current);
int32_t next_sarge(int32_t current);
void new_f15_flyby(int32_t side, int32_t unused);
void new_air_strike(const int32_t* position, int32_t unused);
int32_t last_ai_aircraft();   // the AI aircraft created last, 0 none
int32_t wingman_commander();  // the wingman commander object, 0 none

// Radio voice messages: the queue, its per-frame update, flush and release.
void queue_voice_message(int32_t message, int32_t follow_up, int32_t speaker_type, int32_t slot,
                         int32_t kind, int32_t subject);
void update_voice_messages();
void flush_voice_messages();
void free_voice_messages();

// ---- the helicopter's AI widget until it is built: the field only (no
// messages), so `setup_ai`, `do_ai` ... answer 0 and wingmen stand still.
struct ClassRecord;
struct AiWidgetData {
    int32_t words[64];
};
void setup_aiwidget(ClassRecord* object_class, int32_t offset);
// The enemy helicopters' target list and the radar mix-in's helicopter list.
void remove_eniheli_target(int32_t helicopter);
void add_radar_heli(int32_t helicopter);
// The threat lists lose a killed object.
void remove_from_threat_lists(int32_t object);
