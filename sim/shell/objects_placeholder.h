// What the shell calls of the game object, sound, voice, force-feedback and GUI piece modules.
#pragma once

#include <cstdint>

int init_animate_class();
int init_anim2d_class();
int init_vk_light_class();
int init_drag_class();
int init_drop_class();
int init_droparea_class();
int init_clickregion_class();
int init_TextWin_class();
int init_Scrollbmp_class();

// Sounds and voice messages.
void flush_voice_messages();
void free_voice_messages();
void free_animations();

// Force feedback: 1 when set up (always, with or without a joystick).
int init_force_feedback();
int acquire_ff_joystick();
void set_ff_forces(int32_t damper, int32_t spring, int32_t magnitude, int32_t direction);

void update_ff_effects();
// The dynamic-light manager object, 0 none.
int32_t dynamic_light_manager();
