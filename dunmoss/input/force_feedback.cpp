// Force feedback on the platform's force devices: a missing argument is
// refused before anything is done, and every failure undoes what was made.
#include "dunmoss/input/force_feedback.h"

#include <new>

#include "platform/input.h"

int32_t ff_create_device(PlatWindow* window, FFInput** input, FFDevice** device) {
    if (window == nullptr || input == nullptr || device == nullptr) return E_INVALIDARG;
    *input = nullptr;
    *device = nullptr;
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

int32_t ff_release_device(FFInput* input, FFDevice* device) {
    if (input == nullptr || device == nullptr) return E_INVALIDARG;
    plat_force_close(device);
    delete input;
    return DI_OK;
}
