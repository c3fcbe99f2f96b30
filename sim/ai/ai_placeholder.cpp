// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/ai/ai_placeholder.h"

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/objects.h"
#include "sim/common/placeholder_log.h"

int init_radar_symbols() { return 1; }
int init_Command_class() { return 1; }
int init_Allyheli_Command_class() { return 1; }
int init_Threat_class() { return 1; }
int init_Sarge_class() { return 1; }
int init_Grunit_class() { return 1; }
int init_Grall_class() { return 1; }
int init_Grartil_class() { return 1; }
int init_Grartic_class() { return 1; }
int init_Bomber_class() { return 1; }
int init_Eniheli_class() { return 1; }
int init_Man_class() { return 1; }
int init_Allyheli_class() { return 1; }
int init_Aircraft_class() { return 1; }

void read_eniheli_data() {}
void read_allyheli_data() {}
void read_aircraft_data() {}
void free_eniheli_types() {}
void free_allyheli_types() {}
void free_aircraft_data() {}
void free_eniheli_acps() {}
void free_allyheli_acps() {}

void setup_world_blocks(int32_t) {}
int build_pathnet() { return 1; }

void purge_threat_lists() { placeholder_call("purge_threat_lists"); }
void draw_threat_debug_overlay() { placeholder_call("draw_threat_debug_overlay"); }
void write_results_file(int32_t, const char* file_name) { placeholder_call("write_results_file %s", file_name); }
void free_eniheli_targets() { placeholder_call("free_eniheli_targets"); }
void free_radar_helis() { placeholder_call("free_radar_helis"); }

// Stand-in for the threat service's world blocks: no grid, so every point
// lies outside it.
int32_t get_block_index(int32_t, int32_t) { return -1; }
void add_obj_to_block(int32_t, int32_t, int32_t) {}
void remove_obj_from_block(int32_t, int32_t, int32_t) {}
ListNode* placeholder_block_objects = nullptr;
void get_blocks_in_range(int32_t, int32_t, int32_t, ListNode* list) {
    if (placeholder_block_objects != nullptr && list != nullptr) list_append(0, list);
}
ListNode* get_objs_on_block(int32_t block, int32_t selector) {
    return block == 0 && selector == 3 ? placeholder_block_objects : nullptr;
}
void kill_unit(Symbol*, int32_t) {}

// Stand-in for the AI forces' radio commands and debug services, recorded.
void set_radio_channel(int32_t channel) { placeholder_call("set_radio_channel %d", channel); }
void command_set_lead_pair(int32_t pair) { placeholder_call("command_set_lead_pair %d", pair); }
void command_start_engines() { placeholder_call("command_start_engines"); }
void radio_broadcast_wait() { placeholder_call("radio_broadcast_wait"); }
void radio_broadcast_follow_briefing() { placeholder_call("radio_broadcast_follow_briefing"); }
void radio_broadcast_help_pair_x(int32_t pair) { placeholder_call("radio_broadcast_help_pair_x %d", pair); }
void radio_broadcast_follow_me() { placeholder_call("radio_broadcast_follow_me"); }
void radio_broadcast_ignore_non_threat() { placeholder_call("radio_broadcast_ignore_non_threat"); }
void radio_broadcast_suppress_current_tgt() { placeholder_call("radio_broadcast_suppress_current_tgt"); }
void radio_broadcast_engage_players_tgt() { placeholder_call("radio_broadcast_engage_players_tgt"); }
void radio_broadcast_engage_priority_level(int32_t level) {
    placeholder_call("radio_broadcast_engage_priority_level %d", level);
}
void radio_broadcast_status_request() { placeholder_call("radio_broadcast_status_request"); }
void radio_broadcast_pair_location() { placeholder_call("radio_broadcast_pair_location"); }
void radio_allyheli_position() { placeholder_call("radio_allyheli_position"); }
void leader_goto_next_acp() { placeholder_call("leader_goto_next_acp"); }
void leader_goto_prev_acp() { placeholder_call("leader_goto_prev_acp"); }
void leader_goto_final_acp() { placeholder_call("leader_goto_final_acp"); }
void commander_switch_formation(int32_t formation) {
    placeholder_call("commander_switch_formation %d", formation);
}
void add_eniheli_target(int32_t helicopter, int32_t priority) {
    placeholder_call("add_eniheli_target %d %d", helicopter, priority);
}
int32_t next_squad_member(int32_t current) {
    placeholder_call("next_squad_member %d", current);
    return 0;
}
int32_t next_sarge(int32_t current) {
    placeholder_call("next_sarge %d", current);
    return 0;
}
void new_f15_flyby(int32_t side, int32_t unused) { placeholder_call("new_f15_flyby %d %d", side, unused); }
void new_air_strike(const int32_t* position, int32_t unused) {
    placeholder_call("new_air_strike %d %d %d %d", position[0], position[1], position[2], unused);
}
int32_t last_ai_aircraft() { return placeholder_world.ai_aircraft; }
int32_t wingman_commander() { return placeholder_world.commander; }

// Stand-in for the radio voice message queue, recorded.
void queue_voice_message(int32_t message, int32_t follow_up, int32_t speaker_type, int32_t slot,
                         int32_t kind, int32_t subject) {
    placeholder_call("queue_voice_message %d %d %d %d %d %d", message, follow_up, speaker_type, slot,
                     kind, subject);
}

// Stand-in for radio voice messages: no queue to run.
void update_voice_messages() {}

// Flushing the voice queue is logged; nothing to free.
void flush_voice_messages() { placeholder_call("flush_voice_messages"); }
void free_voice_messages() {}

// Stand-ins for the helicopter's AI widget, the target and radar lists and
// the threat lists: the widget's field only; the rest recorded.
void setup_aiwidget(ClassRecord* object_class, int32_t offset) {
    if (object_class == nullptr) stop("unable to setup widget %s:%d", __FILE__, __LINE__);
    if (!declare_field(object_class, "AIWIDGET", offset))
        stop("Unique name %s is already assigned in %s check %s:%d)", "AIWIDGET", object_class->name, __FILE__,
             __LINE__);
}
void remove_eniheli_target(int32_t helicopter) { placeholder_call("remove_eniheli_target %d", helicopter); }
void add_radar_heli(int32_t helicopter) { placeholder_call("add_radar_heli %d", helicopter); }
void remove_from_threat_lists(int32_t object) { placeholder_call("remove_from_threat_lists %d", object); }
