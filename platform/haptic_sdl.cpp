// Force-feedback joysticks on SDL2's haptic interface: a constant force with
// a polar direction, changed while it plays.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/input.h"
#include "platform/sdl_internal.h"

struct PlatForceEffect {
    int id;  // SDL's effect number on the device
    SDL_HapticEffect effect;
};

struct PlatForceDevice {
    SDL_Joystick* joystick;
    SDL_JoystickID joystick_id;
    SDL_Haptic* haptic;
    std::vector<std::unique_ptr<PlatForceEffect>> effects;
};

namespace {

constexpr Uint32 SUBSYSTEMS = SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC;
constexpr int32_t FULL_FORCE = 10000;

std::vector<std::unique_ptr<PlatForceDevice>> devices;

bool is_open(SDL_JoystickID id) {
    for (const auto& d : devices)
        if (d->joystick_id == id) return true;
    return false;
}

// Both count hundredths of a degree clockwise from forward.
Sint32 polar(int32_t direction) { return ((direction % 36000) + 36000) % 36000; }

Sint16 level(int32_t magnitude) {
    return static_cast<Sint16>(std::clamp(magnitude, -FULL_FORCE, FULL_FORCE) * 32767 / FULL_FORCE);
}

void set_constant(SDL_HapticEffect& e, int32_t magnitude, int32_t direction) {
    e.constant.level = level(magnitude);
    e.constant.direction.type = SDL_HAPTIC_POLAR;
    e.constant.direction.dir[0] = polar(direction);
}

// Opens joystick `device` for forces when it can play a constant force.
std::unique_ptr<PlatForceDevice> open_force_joystick(int device) {
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    if (!joystick) return nullptr;
    SDL_Haptic* haptic = SDL_JoystickIsHaptic(joystick) == 1 ? SDL_HapticOpenFromJoystick(joystick) : nullptr;
    if (haptic && (SDL_HapticQuery(haptic) & SDL_HAPTIC_CONSTANT)) {
        return std::unique_ptr<PlatForceDevice>(
            new PlatForceDevice{joystick, SDL_JoystickInstanceID(joystick), haptic, {}});
    }
    if (haptic) SDL_HapticClose(haptic);
    SDL_JoystickClose(joystick);
    return nullptr;
}

}  // namespace

PlatForceDevice* plat_force_open_first() {
    if (SDL_InitSubSystem(SUBSYSTEMS) != 0) return nullptr;
    const int attached = SDL_NumJoysticks();
    for (int device = 0; device < attached; ++device) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        if (id >= 0 && is_open(id)) break;  // the first one is taken: exclusive
        if (auto opened = open_force_joystick(device)) {
            devices.push_back(std::move(opened));
            return devices.back().get();
        }
    }
    SDL_QuitSubSystem(SUBSYSTEMS);
    return nullptr;
}

void plat_force_release_effects(PlatForceDevice* device) {
    if (!device) return;
    for (const auto& e : device->effects) SDL_HapticDestroyEffect(device->haptic, e->id);
    device->effects.clear();
}

void plat_force_close(PlatForceDevice* device) {
    const auto it = std::find_if(devices.begin(), devices.end(),
                                 [device](const auto& d) { return d.get() == device; });
    if (it == devices.end()) return;
    plat_force_release_effects(device);
    SDL_HapticClose(device->haptic);
    SDL_JoystickClose(device->joystick);
    devices.erase(it);
    SDL_QuitSubSystem(SUBSYSTEMS);
}

void plat_force_close_all() {
    while (!devices.empty()) plat_force_close(devices.back().get());
}

bool plat_force_attached(const PlatForceDevice* device) {
    return device && SDL_JoystickGetAttached(device->joystick);
}

bool plat_force_set_autocentre(PlatForceDevice* device, bool on) {
    if (!plat_force_attached(device)) return false;
    // A joystick without auto-centring has nothing to switch.
    if (!(SDL_HapticQuery(device->haptic) & SDL_HAPTIC_AUTOCENTER)) return true;
    return SDL_HapticSetAutocenter(device->haptic, on ? 100 : 0) == 0;
}

PlatForceEffect* plat_force_start_constant(PlatForceDevice* device, int32_t magnitude,
                                           int32_t direction) {
    if (!plat_force_attached(device)) return nullptr;
    SDL_HapticEffect e{};
    e.type = SDL_HAPTIC_CONSTANT;
    e.constant.length = SDL_HAPTIC_INFINITY;
    set_constant(e, magnitude, direction);
    const int id = SDL_HapticNewEffect(device->haptic, &e);
    if (id < 0) return nullptr;
    if (SDL_HapticRunEffect(device->haptic, id, 1) != 0) {
        SDL_HapticDestroyEffect(device->haptic, id);
        return nullptr;
    }
    device->effects.push_back(std::unique_ptr<PlatForceEffect>(new PlatForceEffect{id, e}));
    return device->effects.back().get();
}

bool plat_force_update_constant(PlatForceEffect* effect, int32_t magnitude, int32_t direction) {
    if (!effect) return false;
    for (const auto& d : devices) {
        for (const auto& e : d->effects) {
            if (e.get() != effect) continue;
            if (!SDL_JoystickGetAttached(d->joystick)) return false;
            set_constant(effect->effect, magnitude, direction);
            return SDL_HapticUpdateEffect(d->haptic, effect->id, &effect->effect) == 0;
        }
    }
    return false;
}
