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

// Ghost protocol of network play (handlers of both bases).
intptr_t ghost_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t ghost_update_letter(int32_t id, intptr_t letter, intptr_t length, intptr_t, intptr_t);
intptr_t ghost_kill_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t ghost_broadcast_update(int32_t id, intptr_t force, intptr_t, intptr_t, intptr_t);
intptr_t ghost_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);

extern int32_t local_player_id;  // this machine's player id
// (player id or 0 for all, letter type, bytes, length, engine send flags,
// budget share): nonzero when sent.
int send_letter(int32_t player, int32_t type, const uint8_t* letter, int32_t length, int32_t flags,
                int32_t share);
int send_kill_ghost(int32_t id);
// (remote object id, sender player id, local object id); local 0 unbinds.
void bind_remote_id(int32_t remote_id, int32_t player, int32_t local_id);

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
// Set by the player's helicopter when a convoy reports it has arrived.
extern int32_t convoy_arrived;
