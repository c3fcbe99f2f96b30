// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/scenery/scenery_placeholder.h"

int init_animcult_class() { return 1; }
int init_rearm_site_class() { return 1; }

