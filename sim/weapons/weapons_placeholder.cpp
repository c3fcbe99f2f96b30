// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/shell/weapons_placeholder.h"

int init_Explode_class() { return 1; }
int init_Fire_class() { return 1; }
int init_Rotor_class() { return 1; }
int init_Ashell_class() { return 1; }
int init_Sm_trail_class() { return 1; }
int init_Flashobj_class() { return 1; }
int init_BlstWave_class() { return 1; }
int init_Brownout_class() { return 1; }
int init_BSmoke_class() { return 1; }
int init_Rope_class() { return 1; }
int init_Winglite_class() { return 1; }
int init_Irwhiteout_class() { return 1; }
int init_Flare_class() { return 1; }
int init_weapon_classes() { return 1; }

void setup_guidance_systems(const char*) {}
void free_guidance_systems() {}
void setup_gr_weapon_systems(const char*) {}
void free_gr_weapon_systems() {}

void load_brownout_shapes() {}
#include "sim/controls/placeholder_log.h"

void free_shatter_files() { placeholder_call("free_shatter_files"); }
