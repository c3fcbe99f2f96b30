// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/shell/mission_placeholder.h"

int init_Tutor_class() { return 1; }
int init_SimGUI_class() { return 1; }
int init_MplanGUI_class() { return 1; }
int init_MapIcon_class() { return 1; }
int init_AcpIcon_class() { return 1; }
int init_AcpEdit_class() { return 1; }
int init_InstGUI_class() { return 1; }
int init_SopsGUI_class() { return 1; }
int init_SitRepGUI_class() { return 1; }

void init_acp_list() {}
void free_acp_list() {}
void init_forms() {}
void free_formations() {}
int read_default_scores() { return 1; }
void free_mission_scoring() {}
void tidyup_editor_mission() {}
void clear_instant_enemies() {}
int32_t briefing_origin = 0;
int32_t campaign_lost_mark = 0;
int32_t instant_action_flag = 0;
std::string mission_code = "DA2";

#include "sim/controls/placeholder_log.h"
#include "sim/shell/game_modes.h"
#include "sim/shell/game_setup.h"

void check_inst_action() { placeholder_call("check_inst_action"); }
void flitemap_screen() {
    placeholder_call("flitemap_screen");
    if (game_update != GAME_MODE_FLIGHT) return;
    switch (mission_type) {
    case 9: case 11: case 13: case 15: case 30: case 32:
        saved_game_update = game_update;
        game_update = GAME_MODE_FLIGHT_MAP;
        break;
    default: break;
    }
}
