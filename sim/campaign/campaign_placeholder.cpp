// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/campaign/campaign_placeholder.h"

#include "dunmoss/gui/widgets.h"
#include "dunmoss/world/objects.h"
#include "sim/ai/voice_messages.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/vortak_placeholder.h"

int initialise_maintenance() { return 1; }
int intern_gui_symbols() { return 1; }
int init_CampGUI_class() { return 1; }
int init_LoadGUI_class() { return 1; }
int init_SaveGUI_class() { return 1; }
int init_RecruitGUI_class() { return 1; }
int init_Camclock_class() { return 1; }
int init_MntGUI_class() { return 1; }
int init_PilotGUI_class() { return 1; }
int init_FuelarmGUI_class() { return 1; }
int init_UnitGUI_class() { return 1; }
int init_RankGUI_class() { return 1; }
int init_NewsGUI_class() { return 1; }

int get_campaign_outcome() { return 0; }
int32_t get_pilot_skill(int32_t) { return 100; }
int32_t get_crew_skill(int32_t) { return 100; }
void end_campaign_mission(int32_t) {}
void free_repair_list() {}
int32_t campaign_clock_flag = 0;
int32_t campaign_state = 0;

int32_t campaign_mission_number = 0;
void launch_campaign_mission(int32_t number) { placeholder_call("launch_campaign_mission %d", number); }

// Stand-in for the load screen's shared back handler: the plain Screen's
// way back until the campaign screens exist.
intptr_t LoadGUI_GUI_previous(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    return class_chain_send1(class_screen, id);
}

// Stand-in for the campaign crews' voices: no crews assigned.
SpeakerSlot crew_assignments[VOICE_SLOTS] = {};

// The crews' records of the helicopters below (declared with the
// helicopter, their lowest caller): recorded.
void assign_crew_stats(int32_t helicopter) { placeholder_call("assign_crew_stats %d", helicopter); }
int32_t placeholder_crew_abilities[3] = {100, 100, 100};
void get_crew_abilities(int32_t helicopter, int32_t* abilities) {
    placeholder_call("get_crew_abilities %d", helicopter);
    if (abilities != nullptr)
        for (int i = 0; i < 3; ++i) abilities[i] = placeholder_crew_abilities[i];
}
void record_crew_downed(int32_t helicopter, int32_t pilot_killed, int32_t gunner_killed) {
    placeholder_call("record_crew_downed %d %d %d", helicopter, pilot_killed, gunner_killed);
}
