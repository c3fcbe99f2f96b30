// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/shell/objects_placeholder.h"

#include "sim/controls/placeholder_log.h"

int init_animate_class() { return 1; }
int init_anim2d_class() { return 1; }
int init_vk_light_class() { return 1; }
int init_drag_class() { return 1; }
int init_drop_class() { return 1; }
int init_droparea_class() { return 1; }
int init_clickregion_class() { return 1; }
int init_TextWin_class() { return 1; }
int init_Scrollbmp_class() { return 1; }

// Reports its name through placeholder_call, which marks the calls that would have had an effect.
void flush_voice_messages() { placeholder_call("flush_voice_messages"); }
void free_voice_messages() {}
void free_animations() { placeholder_call("free_animations"); }
int init_force_feedback() { return 1; }
// Answers 0 although init_force_feedback answers 1: successful set-up does not mean that a
// joystick was acquired.
int acquire_ff_joystick() { return 0; }
void set_ff_forces(int32_t damper, int32_t spring, int32_t magnitude, int32_t direction) {
    // The four values must stay in the order of the format string, damper first and direction
    // last.
    placeholder_call("set_ff_forces %d %d %d %d", damper, spring, magnitude, direction);
}
void update_ff_effects() { placeholder_call("update_ff_effects"); }
int32_t dynamic_light_manager() { return 0; }
