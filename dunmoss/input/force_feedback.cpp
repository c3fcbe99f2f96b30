// Force feedback on the platform's force devices: a missing argument is
// refused before anything is done, and every failure undoes what was made.
#include "dunmoss/input/force_feedback.h"

#include <new>

#include "platform/input.h"

// Turns the platform's force calls into result codes: null arguments give E_INVALIDARG, and a
// platform call that fails usually becomes DIERR_INPUTLOST, on which the caller acquires the
// device again. A device is created first, effects are then made on it, and the FFInput and the
// device go back together at the end. The constant force is started and then steered in place.
// Conditions and the sawtooth are described afresh by a PlatForceParams for each create or change,
// and have their own start, status and destroy calls.
int32_t ff_create_device(PlatWindow* window, FFInput** input, FFDevice** device) {
    if (window == nullptr || input == nullptr || device == nullptr) return E_INVALIDARG;
    *input = nullptr;
    *device = nullptr;
    // Allocated before the device is opened, so that running out of memory leaves no open device
    // to close.
    auto* made = new (std::nothrow) FFInput{0};
    if (made == nullptr) return E_FAIL;
    PlatForceDevice* opened = plat_force_open_first();
    if (opened == nullptr) {
        delete made;
        return DIERR_DEVICENOTREG;
    }
    // The joystick must not pull itself back to the centre against the
    // forces the game plays.
    if (!plat_force_set_autocentre(opened, false)) {
        // Both of the caller's pointers are still null here, so closing and deleting leaves
        // nothing behind for the caller to release.
        plat_force_close(opened);
        delete made;
        return DIERR_INPUTLOST;
    }
    made->devices = 1;
    *input = made;
    *device = opened;
    return DI_OK;
}

int32_t ff_create_effect(FFDevice* device, FFEffect** effect, int32_t parameter, int32_t direction) {
    if (device == nullptr || effect == nullptr) return E_INVALIDARG;
    *effect = nullptr;
    // Tested ahead of the start so that a lost device is told apart from an effect that could not
    // be made, which gives E_FAIL.
    if (!plat_force_attached(device)) return DIERR_INPUTLOST;
    PlatForceEffect* made = plat_force_start_constant(device, parameter, direction);
    if (made == nullptr) return E_FAIL;
    *effect = made;
    return DI_OK;
}

int32_t ff_update_effect(FFEffect* effect, int32_t parameter, int32_t direction) {
    if (effect == nullptr) return E_INVALIDARG;
    // A failure here means the joystick went away; the caller acquires again.
    return plat_force_update_constant(effect, parameter, direction) ? DI_OK : DIERR_INPUTLOST;
}

int32_t ff_release_effects(FFDevice* device) {
    if (device == nullptr) return E_INVALIDARG;
    plat_force_release_effects(device);
    return DI_OK;
}

// With either pointer null nothing is released, not even the other one. After DI_OK both pointers
// are dead.
int32_t ff_release_device(FFInput* input, FFDevice* device) {
    if (input == nullptr || device == nullptr) return E_INVALIDARG;
    plat_force_close(device);
    delete input;
    return DI_OK;
}

namespace {

PlatForceParams condition(int kind, int32_t coefficient) {
    PlatForceParams p{};
    // Every kind other than FF_SPRING makes a damper; the value is not checked.
    p.kind = kind == FF_SPRING ? PLAT_FORCE_SPRING : PLAT_FORCE_DAMPER;
    p.length_ms = PLAT_FORCE_INFINITE;
    p.coefficient[0] = p.coefficient[1] = coefficient;
    p.saturation[0] = p.saturation[1] = 10000;
    return p;
}

PlatForceParams sawtooth(int32_t duration_us, int32_t magnitude, int32_t offset, int32_t period_us,
                         int32_t direction) {
    PlatForceParams p{};
    p.kind = PLAT_FORCE_SAWTOOTH_DOWN;
    // Whole-number division drops the remainder: 250000 becomes 250 ms, 1999 becomes 1 and
    // anything from 0 to 999 becomes 0. The period below is cut the same way.
    p.length_ms = duration_us / 1000;
    p.magnitude = magnitude;
    p.offset = offset;
    p.period_ms = period_us / 1000;
    p.direction = direction;
    return p;
}

}  // namespace

int32_t ff_device_state(FFDevice* device) {
    if (device == nullptr) return E_INVALIDARG;
    switch (plat_force_state(device)) {
    case PLAT_FORCE_READY: return DI_OK;
    case PLAT_FORCE_UNSUPPORTED: return E_NOTIMPL;
    default: return DIERR_INPUTLOST;
    }
}

int32_t ff_acquire_device(FFDevice* device) {
    if (device == nullptr) return E_INVALIDARG;
    return plat_force_acquire(device) ? DI_OK : DIERR_INPUTLOST;
}

int32_t ff_create_condition(FFDevice* device, int kind, int32_t coefficient, FFEffect** effect) {
    if (device == nullptr || effect == nullptr) return E_INVALIDARG;
    *effect = plat_force_create(device, condition(kind, coefficient));
    // A failed create has already stored null in the caller's place.
    return *effect != nullptr ? DI_OK : DIERR_INPUTLOST;
}

int32_t ff_set_condition(FFEffect* effect, int kind, int32_t coefficient) {
    if (effect == nullptr) return E_INVALIDARG;
    // A playing effect takes new parameters by restarting.
    const bool playing = plat_force_status(effect) > 0;
    if (!plat_force_change(effect, condition(kind, coefficient), false)) return DIERR_INPUTLOST;
    return playing ? DI_EFFECTRESTARTED : DI_OK;
}

int32_t ff_create_sawtooth(FFDevice* device, int32_t duration_us, int32_t magnitude, int32_t offset,
                           int32_t period_us, int32_t direction, FFEffect** effect) {
    if (device == nullptr || effect == nullptr) return E_INVALIDARG;
    *effect = plat_force_create(device, sawtooth(duration_us, magnitude, offset, period_us, direction));
    return *effect != nullptr ? DI_OK : DIERR_INPUTLOST;
}

int32_t ff_restart_sawtooth(FFEffect* effect, int32_t duration_us, int32_t magnitude, int32_t offset,
                            int32_t period_us, int32_t direction) {
    if (effect == nullptr) return E_INVALIDARG;
    // Asked before the change, because the change also starts the effect and the earlier state
    // could not be told afterwards.
    const bool playing = plat_force_status(effect) > 0;
    if (!plat_force_change(effect, sawtooth(duration_us, magnitude, offset, period_us, direction), true))
        return DIERR_INPUTLOST;
    return playing ? DI_EFFECTRESTARTED : DI_OK;
}

int32_t ff_start_effect(FFEffect* effect, int iterations) {
    if (effect == nullptr) return E_INVALIDARG;
    return plat_force_run(effect, iterations) ? DI_OK : DIERR_INPUTLOST;
}

int32_t ff_effect_status(FFEffect* effect, int* playing) {
    if (effect == nullptr || playing == nullptr) return E_INVALIDARG;
    // Negative means the state could not be had, zero stopped, positive playing. The caller's flag
    // is written in all three cases, as 0 on failure.
    const int status = plat_force_status(effect);
    *playing = status > 0 ? 1 : 0;
    return status < 0 ? DIERR_INPUTLOST : DI_OK;
}

int32_t ff_destroy_effect(FFEffect* effect) {
    if (effect == nullptr) return E_INVALIDARG;
    plat_force_destroy(effect);
    return DI_OK;
}
