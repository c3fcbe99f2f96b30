// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/scenery/scenery_placeholder.h"

int init_minimal_class() { return 1; }
int init_animcult_class() { return 1; }
int init_groundob_class() { return 1; }
int init_wpt_class() { return 1; }
int init_road_class() { return 1; }
int init_target_class() { return 1; }
int init_colt_class() { return 1; }
int init_citylite_class() { return 1; }
int init_runway_lights_class() { return 1; }
int init_clearing_class() { return 1; }
int init_rearm_site_class() { return 1; }
