// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/shell/objects_placeholder.h"

int init_a_world_class() { return 1; }
int init_a_mobile_class() { return 1; }
int init_animate_class() { return 1; }
int init_anim2d_class() { return 1; }
int init_vk_light_class() { return 1; }
int init_drag_class() { return 1; }
int init_drop_class() { return 1; }
int init_droparea_class() { return 1; }
int init_clickregion_class() { return 1; }
int init_TextWin_class() { return 1; }
int init_Scrollbmp_class() { return 1; }

void register_sounds() {}
void update_object_sounds() {}
void flush_voice_messages() {}
void free_voice_messages() {}
void free_animations() {}
int init_force_feedback() { return 1; }
int acquire_ff_joystick() { return 0; }
void set_ff_forces(int32_t, int32_t, int32_t, int32_t) {}
