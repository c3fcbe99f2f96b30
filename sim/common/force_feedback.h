// The game's forces on a force-feedback joystick: a centring spring and a
// damper set each frame by the flight model, a constant force, and short
// sawtooth kicks for the gun and for launches. Only changed values reach
// the device; a lost device is acquired again and the call retried once.
// Without such a joystick every call does nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "dunmoss/input/force_feedback.h"

struct FFContinuousEffect {
    FFEffect* effect;  // none until first used
    int32_t last;      // the last value sent, -1 none
    int32_t resend;    // restart at the next call
};

struct FFTransient {
    int32_t duration_us, magnitude, offset, period_us;
};
inline constexpr FFTransient FF_GUN_RECOIL = {100000, 7000, 1250, 50000};
inline constexpr FFTransient FF_LAUNCH_KICK = {100000, 10000, 1250, 100000};

struct ForceFeedbackState {
    FFInput* input;
    FFDevice* device;
    int32_t acquired;
    int32_t damper, spring, magnitude, direction;  // requested
    FFContinuousEffect spring_effect, damper_effect;
    FFEffect* constant;
    int32_t last_magnitude, last_direction, constant_resend;
    FFEffect* gun;
    FFEffect* launch;
    std::vector<FFEffect*> transients;  // released once they stop
    int32_t slots_made;
};

extern ForceFeedbackState force_feedback;

int init_force_feedback();
int acquire_ff_joystick();
// damper and spring 0..10000, magnitude 0..10000, direction in hundredths
// of a degree.
void set_ff_forces(int32_t damper, int32_t spring, int32_t magnitude, int32_t direction);
void set_ff_damper(int32_t damper);
void play_ff_gun_effect();
void play_ff_launch_effect();
void init_ff_effect_slots();
void update_ff_effects();
// A short effect that update_ff_effects releases once it has stopped.
void add_ff_transient_effect(FFEffect* effect);
// Releases the device and forgets everything (shutdown and tests).
void free_force_feedback();
