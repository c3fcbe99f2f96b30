// What the shell calls of the AI forces and threat module.
#pragma once

#include <cstdint>

int init_radar_symbols();
int init_Command_class();
int init_Allyheli_Command_class();
int init_Threat_class();
int init_Sarge_class();
int init_Grunit_class();
int init_Grall_class();
int init_Grartil_class();
int init_Grartic_class();
int init_Bomber_class();
int init_Eniheli_class();
int init_Man_class();
int init_Allyheli_class();
int init_Aircraft_class();

// Unit type tables and route lists.
void read_eniheli_data();
void read_allyheli_data();
void read_aircraft_data();
void free_eniheli_types();
void free_allyheli_types();
void free_aircraft_data();
void free_eniheli_acps();
void free_allyheli_acps();

// The area's world blocks and the road path network (0 when it cannot be built).
void setup_world_blocks(int32_t area);
int build_pathnet();
// Per-frame threat bookkeeping, its debug overlay, and the return's clean-up.
void purge_threat_lists();
void draw_threat_debug_overlay();
// Writes the results record of the "Threater" object to the named file.
void write_results_file(int32_t threater, const char* file_name);
void free_eniheli_targets();
void free_radar_helis();
