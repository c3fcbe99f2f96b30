// What the shell calls of the missions module.
#pragma once

#include <cstdint>
#include <string>

// The mission object (new_mission, check_mission_end, the mission clock).
#include "sim/missions/mission_object_placeholder.h"

int init_Mission_class();
int init_Tutor_class();
int init_SimGUI_class();
int init_MplanGUI_class();
int init_MapIcon_class();
int init_AcpIcon_class();
int init_AcpEdit_class();
int init_InstGUI_class();
int init_SopsGUI_class();
int init_SitRepGUI_class();
int init_UtahGUI_class();

void init_acp_list();
void free_acp_list();
void init_forms();
void free_formations();
// Default object scores; 0 on failure.
int read_default_scores();
void free_mission_scoring();
void tidyup_editor_mission();
void clear_instant_enemies();
// The game type (8, 12 or 16) of the screen that opened the briefing.
extern int32_t briefing_origin;
// Set by the kill recorder when the campaign must end.
extern int32_t campaign_lost_mark;
extern int32_t instant_action_flag;

// The mission being set up: its code names the world file ("DA2" gives
// "DA2.dat").
extern std::string mission_code;
void check_inst_action();
// The flight map: opened in flight for mission types 9, 11, 13, 15, 30, 32.
void flitemap_screen();
