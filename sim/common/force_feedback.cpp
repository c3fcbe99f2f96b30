// Force-feedback effects over the engine's force module.
#include "sim/common/force_feedback.h"

#include <algorithm>

#include "dunmoss/app/app_window.h"

namespace {

// The last values start at -1, outside the 0..10000 range of requests, so that even a first
// request of 0 differs from them and creates its effect.
constexpr ForceFeedbackState START = {
    nullptr, nullptr, 0, 0, 0, 0, 0, {nullptr, -1, 1}, {nullptr, -1, 1}, nullptr, -1, -1, 1, nullptr, nullptr, {}, 0};

bool succeeded(int32_t result) { return result == DI_OK || result == DI_EFFECTRESTARTED; }

// Creates the effect on first use, then sends only changes. c.last is updated only after a
// success, so a value the device refused is tried again at the next call.
void drive_condition(FFContinuousEffect& c, int kind, int32_t value) {
    ForceFeedbackState& f = force_feedback;
    // A pending resend lets an unchanged value through, because the effect must be restarted after
    // the device was lost.
    if (value == c.last && !c.resend) return;
    if (c.effect == nullptr) {
        if (!succeeded(ff_create_condition(f.device, kind, value, &c.effect))) {
            acquire_ff_joystick();
            // acquire_ff_joystick may have given the device up, so the flag is tested before the
            // second try.
            if (!f.acquired || !succeeded(ff_create_condition(f.device, kind, value, &c.effect))) {
                c.effect = nullptr;
                return;
            }
        }
        ff_start_effect(c.effect, 1);
        c.last = value;
        c.resend = 0;
        return;
    }
    // The restart comes before the test for an unchanged value, which would otherwise return with
    // the effect still stopped.
    if (c.resend) {
        ff_start_effect(c.effect, 1);
        c.resend = 0;
    }
    if (value == c.last) return;
    int32_t result = ff_set_condition(c.effect, kind, value);
    if (!succeeded(result)) {
        // Acquiring again also sets c.resend, so the next call restarts this effect even if its
        // value stays the same.
        acquire_ff_joystick();
        result = ff_set_condition(c.effect, kind, value);
    }
    if (succeeded(result)) c.last = value;
}

// Creation already carries the magnitude and direction, so an update is sent only to an existing
// effect, and only when either value changed or a restart is due.
void drive_constant() {
    ForceFeedbackState& f = force_feedback;
    if (f.constant == nullptr) {
        if (ff_create_effect(f.device, &f.constant, f.magnitude, f.direction) != DI_OK) {
            acquire_ff_joystick();
            if (!f.acquired || ff_create_effect(f.device, &f.constant, f.magnitude, f.direction) != DI_OK) {
                f.constant = nullptr;
                return;
            }
        }
    } else if (f.magnitude != f.last_magnitude || f.direction != f.last_direction || f.constant_resend) {
        if (!succeeded(ff_update_effect(f.constant, f.magnitude, f.direction))) {
            acquire_ff_joystick();
            ff_update_effect(f.constant, f.magnitude, f.direction);
        }
    } else {
        return;
    }
    f.last_magnitude = f.magnitude;
    f.last_direction = f.direction;
    f.constant_resend = 0;
}

// `effect` refers to the caller's slot in force_feedback: the first kick creates the effect there
// and later kicks restart that same one, so a kind of kick holds one device effect at most.
void play_transient(FFEffect*& effect, const FFTransient& t) {
    ForceFeedbackState& f = force_feedback;
    if (!f.acquired) return;
    constexpr int32_t DIRECTION = 0;
    if (effect == nullptr) {
        if (ff_create_sawtooth(f.device, t.duration_us, t.magnitude, t.offset, t.period_us, DIRECTION, &effect) !=
            DI_OK) {
            effect = nullptr;
            return;
        }
        ff_start_effect(effect, 1);
        return;
    }
    if (!succeeded(ff_restart_sawtooth(effect, t.duration_us, t.magnitude, t.offset, t.period_us, DIRECTION))) {
        acquire_ff_joystick();
        ff_restart_sawtooth(effect, t.duration_us, t.magnitude, t.offset, t.period_us, DIRECTION);
    }
}

}  // namespace

ForceFeedbackState force_feedback = START;

// Returns 1 with `acquired` set when the device can be used. Once the flag is 0 the force calls
// return early, so only a direct call to this function can bring the forces back.
int acquire_ff_joystick() {
    ForceFeedbackState& f = force_feedback;
    if (f.device != nullptr) {
        const int32_t state = ff_device_state(f.device);
        if (state == DI_OK) {
            f.acquired = 1;
            return 1;
        }
        // Only these two states are worth a new acquire; another error gives the device up at
        // once.
        if (state != DIERR_NOTEXCLUSIVEACQUIRED && state != DIERR_INPUTLOST) {
            f.acquired = 0;
            return 0;
        }
        // A device that cannot be had again is not usable: clearing the flag
        // keeps every later call from failing twice on it.
        if (ff_acquire_device(f.device) != DI_OK) {
            f.acquired = 0;
            return 0;
        }
        // The continuous effects are marked here rather than restarted, and each is sent again
        // when its own drive function next runs.
        f.spring_effect.resend = f.damper_effect.resend = f.constant_resend = 1;
        f.acquired = 1;
        return 1;
    }
    if (ff_create_device(main_window.window, &f.input, &f.device) != DI_OK) {
        f.input = nullptr;
        f.device = nullptr;
        f.acquired = 0;
        return 0;
    }
    ff_release_effects(f.device);
    f.acquired = 1;
    return 1;
}

// Each step may lose the device, so the flag is tested again before the damper and before the
// constant force.
void set_ff_forces(int32_t damper, int32_t spring, int32_t magnitude, int32_t direction) {
    ForceFeedbackState& f = force_feedback;
    if (!f.acquired) return;
    f.damper = damper;
    f.spring = spring;
    f.magnitude = magnitude;
    f.direction = direction;
    drive_condition(f.spring_effect, FF_SPRING, spring);
    set_ff_damper(damper);
    if (f.acquired) drive_constant();
}

void set_ff_damper(int32_t damper) {
    if (!force_feedback.acquired) return;
    drive_condition(force_feedback.damper_effect, FF_DAMPER, damper);
}

// The gun's 100000 us at a period of 50000 us make two sawtooth cycles; the launch kick makes one.
void play_ff_gun_effect() { play_transient(force_feedback.gun, FF_GUN_RECOIL); }
void play_ff_launch_effect() { play_transient(force_feedback.launch, FF_LAUNCH_KICK); }

void init_ff_effect_slots() {
    force_feedback.transients.clear();
    force_feedback.slots_made = 1;
}

// The list takes over the effect: update_ff_effects destroys it once it stops, so the caller must
// not destroy it too.
void add_ff_transient_effect(FFEffect* effect) {
    if (effect != nullptr) force_feedback.transients.push_back(effect);
}

void update_ff_effects() {
    ForceFeedbackState& f = force_feedback;
    if (!f.acquired) return;
    // The predicate destroys what it reports as stopped. remove_if applies it exactly once to an
    // element, so no effect is destroyed twice.
    auto stopped = [](FFEffect* e) {
        int playing = 0;
        ff_effect_status(e, &playing);
        if (playing) return false;
        ff_destroy_effect(e);
        return true;
    };
    f.transients.erase(std::remove_if(f.transients.begin(), f.transients.end(), stopped), f.transients.end());
}

int init_force_feedback() {
    if (acquire_ff_joystick()) {
        force_feedback.damper = force_feedback.spring = force_feedback.magnitude = force_feedback.direction = 0;
        // Sending zeros creates the spring, damper and constant effects now instead of during
        // play.
        set_ff_forces(0, 0, 0, 0);
    }
    init_ff_effect_slots();
    return 1;
}

// Going back to START clears the device pointer, so a later init_force_feedback creates the device
// afresh.
void free_force_feedback() {
    ForceFeedbackState& f = force_feedback;
    if (f.input != nullptr && f.device != nullptr) ff_release_device(f.input, f.device);
    f = START;
}
