// Stand-in for the AI forces' radio commands and debug services, recorded.
#include "sim/controls/placeholder_log.h"

// Gives the radio and AI entry points bodies that pass their name and arguments to
// placeholder_call and carry out no order. Functions that must return an id give 0 or a value from
// placeholder_world. Several signatures are the same as those in radio.cpp, so a program can link
// only one of the two; a changed signature there has to be changed here as well.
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
    // The level is recorded unchecked, so an unknown one does not stop the program here.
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
    // The answer is 0 whatever the current id is, so the result does not step through any squad.
    return 0;
}
int32_t next_sarge(int32_t current) {
    placeholder_call("next_sarge %d", current);
    return 0;
}
void new_f15_flyby(int32_t side, int32_t unused) { placeholder_call("new_f15_flyby %d %d", side, unused); }
void new_air_strike(const int32_t* position, int32_t unused) {
    // Reads three values without a null test, so the caller must pass a full position.
    placeholder_call("new_air_strike %d %d %d %d", position[0], position[1], position[2], unused);
}
// Not recorded; the answer is whatever placeholder_world holds at the time of the call.
int32_t last_ai_aircraft() { return placeholder_world.ai_aircraft; }
int32_t wingman_commander() { return placeholder_world.commander; }
