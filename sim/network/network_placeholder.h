// The game's side of network play until it is built: no game runs, letters
// go nowhere (the last one is kept: net_record.h), lobby steps do nothing.
#pragma once

#include <cstdint>

int init_letter_table();
int init_NetGUI_class();
int init_Net4GUI_class();

void host_lobby_tick();
void guest_lobby_tick();
void show_network_players();
void free_text_messages();

// Network state: pop-up request, lobby run flags, game kind (1 head-to-head),
// game over, score sheet ready, results in (the running flag is the mode
// state's network_game_flag).
extern int32_t network_popup_request;
extern int32_t host_lobby_running;
extern int32_t guest_lobby_running;
extern int32_t network_players_shown;
extern int32_t network_game_kind;
// The head-to-head game's weapon setting (2..7 override the helicopters'
// loads; anything else changes nothing).
extern int32_t network_weapon_setting;
extern int32_t network_game_over;
extern int32_t score_sheet_ready;
extern int32_t network_results_in;
// One whole frame of network flight; with the flag set it is not shown.
void do_network_frame(int32_t first_frame);

// Empties the network message ticker for a new mission.
void reset_text_messages();
void create_new_netgame();
void join_netgame();
void announce_network_result();
void end_network_game();

// The ghost protocol's handlers and letter makers live with the bases;
// network play calls them.
#include "sim/objects/ghosts.h"

extern int32_t local_player_id;  // this machine's player id
// (player id or 0 for all, letter type, bytes, length, engine send flags,
// budget share): nonzero when sent.
int send_letter(int32_t player, int32_t type, const uint8_t* letter, int32_t length, int32_t flags,
                int32_t share);
// Nonzero: ghost letters go into the batch letter (type 36) instead.
extern int32_t batch_ghost_letters;
// The same arguments as send_letter; nonzero when appended (counts as sent).
int add_letter_to_batch(int32_t player, int32_t type, const uint8_t* letter, int32_t length, int32_t flags,
                        int32_t share);
int send_kill_ghost(int32_t id);
// Update letters received (12 and 17), counted by the ghosts' update
// handlers when they apply one.
extern int32_t received_update_count;
// (remote object id, sender player id, local object id); local 0 unbinds.
void bind_remote_id(int32_t remote_id, int32_t player, int32_t local_id);
// The local object bound to (remote object id, sender player id); 0 none.
int32_t remote_object(int32_t remote_id, int32_t player);
// Forgets every binding (a new game).
void clear_remote_ids();

// Chat.
void start_chat_entry(int32_t team);
void send_chat_message(const char* line, int32_t unused);
inline constexpr int CHAT_LINE_LENGTH = 40;
int32_t canned_chat_count();
const char* canned_chat_line(int32_t n);  // 40 characters at most, terminated

// ---- the radio text widget until it is built: the field only (no messages).
struct ClassRecord;
struct MessageWidgetData {
    int32_t words[16];
};
void add_message_widget(ClassRecord* object_class, int32_t offset);
// A radio text line to the player: (player's helicopter, addressee or text
// code, text code, extra value); recorded.
void message_to_player(int32_t helicopter, int32_t addressee, int32_t text, int32_t extra);
// Set by the player's helicopter when a convoy reports it has arrived.
extern int32_t convoy_arrived;

// Countdown (cs) after a network game's start during which no one may fire;
// 0 when not counting.
extern int32_t network_no_fire_countdown;

// The host's target-names setting in network play (the guests show what it says).
extern int32_t host_target_info;

// Head-to-head play in teams, and this machine's team (1 or 2).
extern int32_t network_team_game;
extern int32_t network_local_team;
