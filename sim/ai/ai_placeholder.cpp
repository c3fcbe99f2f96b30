// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/shell/units_placeholder.h"

int init_radar_symbols() { return 1; }
int init_Command_class() { return 1; }
int init_Allyheli_Command_class() { return 1; }
int init_Threat_class() { return 1; }
int init_Sarge_class() { return 1; }
int init_Grunit_class() { return 1; }
int init_Grall_class() { return 1; }
int init_Grartil_class() { return 1; }
int init_Grartic_class() { return 1; }
int init_Bomber_class() { return 1; }
int init_Eniheli_class() { return 1; }
int init_Man_class() { return 1; }
int init_Allyheli_class() { return 1; }
int init_Aircraft_class() { return 1; }

void read_eniheli_data() {}
void read_allyheli_data() {}
void read_aircraft_data() {}
void free_eniheli_types() {}
void free_allyheli_types() {}
void free_aircraft_data() {}
void free_eniheli_acps() {}
void free_allyheli_acps() {}

void setup_world_blocks(int32_t) {}
int build_pathnet() { return 1; }
#include "sim/controls/placeholder_log.h"

void purge_threat_lists() { placeholder_call("purge_threat_lists"); }
void draw_threat_debug_overlay() { placeholder_call("draw_threat_debug_overlay"); }
void write_results_file(int32_t, const char* file_name) { placeholder_call("write_results_file %s", file_name); }
void free_eniheli_targets() { placeholder_call("free_eniheli_targets"); }
void free_radar_helis() { placeholder_call("free_radar_helis"); }
