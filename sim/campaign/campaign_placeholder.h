// The campaign and its screens until they are built: class inits succeed,
// no campaign runs.
#pragma once

#include <cstdint>

int initialise_maintenance();
int intern_gui_symbols();
int init_CampGUI_class();
int init_LoadGUI_class();
int init_SaveGUI_class();
int init_RecruitGUI_class();
int init_Camclock_class();
int init_MntGUI_class();
int init_PilotGUI_class();
int init_FuelarmGUI_class();
int init_UnitGUI_class();
int init_RankGUI_class();
int init_NewsGUI_class();

// The crew abilities get_crew_abilities answers (gunner, pilot, combined).
extern int32_t placeholder_crew_abilities[3];

// 0 while the campaign goes on, 3 or 4 when it ends.
int get_campaign_outcome();
// The campaign's landing step; nothing outside a campaign mission.
void end_campaign_mission(int32_t mission_end);
void free_repair_list();
extern int32_t campaign_clock_flag;  // the GUI frame sends update_cam while set
extern int32_t campaign_state;       // 6: go on to the next campaign step

// The campaign mission chosen by the campaign screen, flown by request 2.
extern int32_t campaign_mission_number;
void launch_campaign_mission(int32_t number);
// The load screen's back handler, shared by the screens that lead to it.
intptr_t LoadGUI_GUI_previous(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
