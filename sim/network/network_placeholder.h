// What the shell calls of the network play module.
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
// game over, score sheet ready, results in, network game running.
extern int32_t network_popup_request;
extern int32_t host_lobby_running;
extern int32_t guest_lobby_running;
extern int32_t network_players_shown;
extern int32_t network_game_kind;
extern int32_t network_game_over;
extern int32_t score_sheet_ready;
extern int32_t network_results_in;
extern int32_t network_game_flag;
// One whole frame of network flight; with the flag set it is not shown.
void do_network_frame(int32_t first_frame);

// Empties the network message ticker for a new mission.
void reset_text_messages();
void create_new_netgame();
void join_netgame();
void announce_network_result();
void end_network_game();
