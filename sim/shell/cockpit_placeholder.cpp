// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/shell/cockpit_placeholder.h"

int init_chasecam_class() { return 1; }
int init_track_class() { return 1; }
int init_rotate_class() { return 1; }
int init_cockpit_class() { return 1; }
int init_vrtkwpns_class() { return 1; }
int init_sensor_class() { return 1; }
int init_head_class() { return 1; }
int init_gunner_class() { return 1; }
int init_dial_class() { return 1; }
int init_dropcam_class() { return 1; }

void init_hud() {}
void init_cockpit() {}
void init_scockpit() {}
void init_component_damage() {}
void init_frame_counter() {}
void free_frame_counter() {}
void new_read_heli_data() {}
void free_heli_data() {}
sColour hud_colour_table[HUD_COLOUR_COUNT];
int32_t cockpit_drawing_flag = 0;
int32_t cockpit_shape_reselect = 0;

void load_needle_shape() {}
