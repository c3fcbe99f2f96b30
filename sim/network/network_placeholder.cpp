// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/shell/network_placeholder.h"

int init_letter_table() { return 1; }
int init_NetGUI_class() { return 1; }
int init_Net4GUI_class() { return 1; }

void host_lobby_tick() {}
void guest_lobby_tick() {}
void show_network_players() {}
void free_text_messages() {}
int32_t network_popup_request = 0;
int32_t host_lobby_running = 0;
int32_t guest_lobby_running = 0;
int32_t network_players_shown = 0;
int32_t network_game_kind = 0;
int32_t network_game_over = 0;
int32_t score_sheet_ready = 0;
int32_t network_results_in = 0;
int32_t network_game_flag = 0;
void do_network_frame(int32_t) {}

void reset_text_messages() {}
#include "sim/controls/placeholder_log.h"

void create_new_netgame() { placeholder_call("create_new_netgame"); }
void join_netgame() { placeholder_call("join_netgame"); }
void announce_network_result() { placeholder_call("announce_network_result"); }
void end_network_game() { placeholder_call("end_network_game"); }
