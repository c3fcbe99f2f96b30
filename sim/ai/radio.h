// The player's radio commands to the wingmen, behind the radio keys. Each
// changes the wingman commander's state, sends orders to the helicopters
// the radio channel addresses, shows the call as a radio text line and
// queues the spoken call and the wingmen's replies.
//
// Nothing happens while the player's helicopter is not alive or there is no
// commander; during instant action only the formation, engine and leader
// route point keys work.
#pragma once

#include <cstdint>

#include "sim/ai/command.h"

// Channel 0 all, 1..3 pair 1..3; other values are ignored.
void set_radio_channel(int32_t channel);
// The channel's pair leads (channel 0: pair 1); the key's argument is not used.
void command_set_lead_pair(int32_t unused);
void command_start_engines();
void radio_broadcast_wait();
void radio_broadcast_follow_briefing();
// Pair 0..2 (pair 1..3 on the radio) gets help.
void radio_broadcast_help_pair_x(int32_t pair);
void radio_broadcast_follow_me();
void radio_broadcast_ignore_non_threat();
void radio_broadcast_suppress_current_tgt();
void radio_broadcast_engage_players_tgt();
// 4 threats, 2 mission primaries, 1 targets of opportunity, 0 all.
void radio_broadcast_engage_priority_level(int32_t level);
void radio_broadcast_status_request();
void radio_broadcast_pair_location();
void leader_goto_next_acp();
void leader_goto_prev_acp();
void leader_goto_final_acp();
// 0 the route points' formations, 1 and 2 the alternatives.
void commander_switch_formation(int32_t formation);
