// Force-feedback joysticks on SDL2's haptic interface: a constant force with
// a polar direction, changed while it plays.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/input.h"
#include "platform/sdl_internal.h"

// Plays forces on joysticks through SDL and keeps enough of each effect to put it back after a
// stick is plugged in again. The devices list owns every open device, and each device owns its
// effects; callers get bare pointers, which most effect calls look up by address with owner_of.
// Effects are made by plat_force_create and started by plat_force_run, or made and started in one
// step by plat_force_start_constant. When the window goes inactive, devices are marked lost and
// paused; after it is active again, plat_force_acquire has to succeed before plat_force_create,
// plat_force_run and plat_force_change work.
struct PlatForceEffect {
    int id;  // SDL's effect number on the device; -1 while it has none
    SDL_HapticEffect effect;
    Uint32 started;      // tick of the last start
    int iterations;      // of the last start; 0 never started
};

// Owns the SDL handles and the effects made on them. The handles and joystick_id change when
// reopen() finds the stick again, while this object's address stays the same for callers.
struct PlatForceDevice {
    SDL_Joystick* joystick;
    SDL_JoystickID joystick_id;
    SDL_Haptic* haptic;
    std::vector<std::unique_ptr<PlatForceEffect>> effects;
    // Kept so that reopen() can recognise the stick after it was unplugged, when its instance id
    // no longer helps.
    SDL_JoystickGUID guid{};
    bool lost = false;    // needs acquiring before it plays again
    // Set while the window is inactive; plat_force_acquire refuses until it is cleared.
    bool paused = false;
};

namespace {

// The same mask goes to every SDL_InitSubSystem and SDL_QuitSubSystem call here, since SDL counts
// them per subsystem and they have to balance.
constexpr Uint32 SUBSYSTEMS = SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC;
// Magnitudes, coefficients and saturations from callers run up to this value; larger ones are
// clamped to it.
constexpr int32_t FULL_FORCE = 10000;

std::vector<std::unique_ptr<PlatForceDevice>> devices;

bool is_open(SDL_JoystickID id) {
    for (const auto& d : devices)
        if (d->joystick_id == id) return true;
    return false;
}

// Both count hundredths of a degree clockwise from forward.
Sint32 polar(int32_t direction) { return ((direction % 36000) + 36000) % 36000; }

// Maps -10000..10000 to -32767..32767, so 5000 gives 16383. Clamping first keeps the product
// within 32 bits.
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
    // A stick that cannot play a constant force is closed again and gives null, so the search
    // moves on to the next one.
    if (haptic && (SDL_HapticQuery(haptic) & SDL_HAPTIC_CONSTANT)) {
        auto device = std::unique_ptr<PlatForceDevice>(
            new PlatForceDevice{joystick, SDL_JoystickInstanceID(joystick), haptic, {}});
        device->guid = SDL_JoystickGetGUID(joystick);
        if (SDL_HapticQuery(haptic) & SDL_HAPTIC_GAIN) SDL_HapticSetGain(haptic, 100);
        return device;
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
        // Stops the search instead of trying the next stick, so a second open does not quietly
        // pick another device.
        if (id >= 0 && is_open(id)) break;  // the first one is taken: exclusive
        if (auto opened = open_force_joystick(device)) {
            devices.push_back(std::move(opened));
            return devices.back().get();
        }
    }
    // Nothing was opened, so the initialisation above is undone. On success it stays in force
    // until plat_force_close.
    SDL_QuitSubSystem(SUBSYSTEMS);
    return nullptr;
}

// Every effect pointer handed out for this device is invalid afterwards; the device itself stays
// open.
void plat_force_release_effects(PlatForceDevice* device) {
    if (!device) return;
    for (const auto& e : device->effects) SDL_HapticDestroyEffect(device->haptic, e->id);
    device->effects.clear();
}

// A pointer not in the list is ignored. Effects go first, then the haptic, then the joystick it
// was opened from, and erasing the entry frees the device.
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

// The force plays without end until it is changed, destroyed or stopped. If it cannot be started,
// the new effect is removed from the device again, so a null result leaves nothing behind.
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
    device->effects.push_back(std::unique_ptr<PlatForceEffect>(new PlatForceEffect{id, e, SDL_GetTicks(), 1}));
    return device->effects.back().get();
}

// Searches by address before reading the effect, so a destroyed one gives false. The playing
// effect is altered in place, without a restart.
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

// ---- conditions, periodic effects, state -----------------------------------

namespace {

// Constant force is not listed because open_force_joystick already demands it.
constexpr Uint32 NEEDED_EFFECTS = SDL_HAPTIC_SPRING | SDL_HAPTIC_DAMPER | SDL_HAPTIC_SAWTOOTHDOWN;

Sint16 coefficient(int32_t v) { return static_cast<Sint16>(std::clamp(v, -FULL_FORCE, FULL_FORCE) * 32767 / FULL_FORCE); }
// Unlike level(), the result is unsigned: 0..10000 maps to 0..65535, negative input counts as 0,
// and 5000 gives 32767.
Uint16 saturation(int32_t v) { return static_cast<Uint16>(std::clamp(v, 0, FULL_FORCE) * 65535 / FULL_FORCE); }
// Any negative length means endless.
Uint32 length(int32_t ms) { return ms < 0 ? SDL_HAPTIC_INFINITY : static_cast<Uint32>(ms); }

// Translates the caller's parameters into a fresh SDL effect; fields not set here stay zero. Kinds
// other than spring, damper and sawtooth become a constant force.
SDL_HapticEffect describe(const PlatForceParams& p) {
    SDL_HapticEffect e{};
    switch (p.kind) {
    case PLAT_FORCE_SPRING:
    case PLAT_FORCE_DAMPER:
        e.type = p.kind == PLAT_FORCE_SPRING ? SDL_HAPTIC_SPRING : SDL_HAPTIC_DAMPER;
        e.condition.direction.type = SDL_HAPTIC_CARTESIAN;
        e.condition.length = length(p.length_ms);
        for (int axis = 0; axis < 2; ++axis) {
            // Both sides of an axis get the same values, so the force acts alike in either
            // direction from the centre.
            e.condition.right_coeff[axis] = e.condition.left_coeff[axis] = coefficient(p.coefficient[axis]);
            e.condition.right_sat[axis] = e.condition.left_sat[axis] = saturation(p.saturation[axis]);
        }
        break;
    case PLAT_FORCE_SAWTOOTH_DOWN:
        e.type = SDL_HAPTIC_SAWTOOTHDOWN;
        e.periodic.direction.type = SDL_HAPTIC_POLAR;
        e.periodic.direction.dir[0] = polar(p.direction);
        e.periodic.length = length(p.length_ms);
        // SDL holds the period in 16 bits, so longer ones are cut to 65535 ms and not wrapped
        // round.
        e.periodic.period = static_cast<Uint16>(std::clamp(p.period_ms, 0, 65535));
        e.periodic.magnitude = level(p.magnitude);
        e.periodic.offset = level(p.offset);
        break;
    default:
        e.type = SDL_HAPTIC_CONSTANT;
        e.constant.length = length(p.length_ms);
        set_constant(e, p.magnitude, p.direction);
        break;
    }
    return e;
}

// Finds the device by comparing addresses and never reads the effect, so null and destroyed
// pointers give null. The index is for plat_force_destroy.
PlatForceDevice* owner_of(const PlatForceEffect* effect, size_t* index = nullptr) {
    for (const auto& d : devices)
        for (size_t i = 0; i < d->effects.size(); ++i)
            if (d->effects[i].get() == effect) {
                if (index) *index = i;
                return d.get();
            }
    return nullptr;
}

bool usable(const PlatForceDevice* d) { return d && !d->lost && SDL_JoystickGetAttached(d->joystick); }

// Puts every effect of the device on the (re)opened haptic again.
void remake_effects(PlatForceDevice* d) {
    // Effect numbers belong to the haptic that was closed, so each stored description is uploaded
    // for a new one. The effects are not started, and one the device refuses gets a negative id,
    // which later calls check for.
    for (auto& e : d->effects) e->id = SDL_HapticNewEffect(d->haptic, &e->effect);
}

bool reopen(PlatForceDevice* d) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
        // The GUID tells the model of a stick, not the single unit, so another of the same model
        // matches as well.
        if (std::memcmp(&guid, &d->guid, sizeof guid) != 0) continue;
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        if (!joystick) continue;
        SDL_Haptic* haptic = SDL_JoystickIsHaptic(joystick) == 1 ? SDL_HapticOpenFromJoystick(joystick) : nullptr;
        if (!haptic) {
            SDL_JoystickClose(joystick);
            continue;
        }
        // The old handles are closed only once the new ones are open, so a failed attempt leaves
        // the device with the handles it had.
        SDL_HapticClose(d->haptic);
        SDL_JoystickClose(d->joystick);
        d->joystick = joystick;
        d->joystick_id = SDL_JoystickInstanceID(joystick);
        d->haptic = haptic;
        if (SDL_HapticQuery(haptic) & SDL_HAPTIC_AUTOCENTER) SDL_HapticSetAutocenter(haptic, 0);
        if (SDL_HapticQuery(haptic) & SDL_HAPTIC_GAIN) SDL_HapticSetGain(haptic, 100);
        remake_effects(d);
        return true;
    }
    return false;
}

}  // namespace

PlatForceEffect* plat_force_create(PlatForceDevice* device, const PlatForceParams& params) {
    if (!usable(device)) return nullptr;
    SDL_HapticEffect e = describe(params);
    const int id = SDL_HapticNewEffect(device->haptic, &e);
    if (id < 0) return nullptr;
    // Zero iterations marks the effect as never started, and plat_force_status then answers 0.
    device->effects.push_back(std::unique_ptr<PlatForceEffect>(new PlatForceEffect{id, e, 0, 0}));
    return device->effects.back().get();
}

// Counts below 1 are played once. The start time and count are stored only after SDL accepts, for
// plat_force_status to estimate from.
bool plat_force_run(PlatForceEffect* effect, int iterations) {
    PlatForceDevice* d = owner_of(effect);
    if (!usable(d) || effect->id < 0) return false;
    if (SDL_HapticRunEffect(d->haptic, effect->id, static_cast<Uint32>(std::max(iterations, 1))) != 0) return false;
    effect->started = SDL_GetTicks();
    effect->iterations = std::max(iterations, 1);
    return true;
}

bool plat_force_change(PlatForceEffect* effect, const PlatForceParams& params, bool start) {
    PlatForceDevice* d = owner_of(effect);
    if (!usable(d) || effect->id < 0) return false;
    SDL_HapticEffect e = describe(params);
    if (SDL_HapticUpdateEffect(d->haptic, effect->id, &e) != 0) return false;
    // Stored only after the device took the change, so remake_effects later uploads what was last
    // accepted. SDL does not let an update change an effect's type, so such a request fails above.
    effect->effect = e;
    return !start || plat_force_run(effect, 1);
}

// Gives 1 while playing, 0 when stopped or never started, and -1 when the effect is unknown, has
// no number or its stick is unplugged.
int plat_force_status(PlatForceEffect* effect) {
    PlatForceDevice* d = owner_of(effect);
    if (!d || !SDL_JoystickGetAttached(d->joystick) || effect->id < 0) return -1;
    if (effect->iterations == 0) return 0;
    if (SDL_HapticQuery(d->haptic) & SDL_HAPTIC_STATUS) {
        const int status = SDL_HapticGetEffectStatus(d->haptic, effect->id);
        // A negative answer is an error, and the estimate below is used instead.
        if (status >= 0) return status;
    }
    // Without the device's answer, by its length.
    const Uint32 ms = effect->effect.type == SDL_HAPTIC_SAWTOOTHDOWN ? effect->effect.periodic.length
                      : effect->effect.type == SDL_HAPTIC_CONSTANT   ? effect->effect.constant.length
                                                                     : effect->effect.condition.length;
    if (ms == SDL_HAPTIC_INFINITY) return 1;
    // An effect of 200 ms run 3 times counts as playing for 600 ms. The unsigned subtraction stays
    // right when the tick counter wraps.
    return SDL_GetTicks() - effect->started < ms * static_cast<Uint32>(effect->iterations) ? 1 : 0;
}

void plat_force_destroy(PlatForceEffect* effect) {
    size_t index = 0;
    PlatForceDevice* d = owner_of(effect, &index);
    if (!d) return;
    // An effect that could not be remade has no number on the device, but its entry is still
    // removed.
    if (effect->id >= 0) SDL_HapticDestroyEffect(d->haptic, effect->id);
    d->effects.erase(d->effects.begin() + static_cast<std::ptrdiff_t>(index));
}

int plat_force_state(PlatForceDevice* device) {
    if (!device) return PLAT_FORCE_LOST;
    if (!usable(device)) return PLAT_FORCE_LOST;
    // All three kinds must be there; a stick lacking just one is reported as unsupported.
    if ((SDL_HapticQuery(device->haptic) & NEEDED_EFFECTS) != NEEDED_EFFECTS) return PLAT_FORCE_UNSUPPORTED;
    return PLAT_FORCE_READY;
}

// Refused while the window is inactive. A stick still plugged in only has its lost mark cleared;
// an unplugged one must first be found again by reopen().
bool plat_force_acquire(PlatForceDevice* device) {
    if (!device || device->paused) return false;
    if (!SDL_JoystickGetAttached(device->joystick) && !reopen(device)) return false;
    device->lost = false;
    return true;
}

void plat_force_window_active(bool active) {
    for (const auto& d : devices) {
        const bool can_pause = (SDL_HapticQuery(d->haptic) & SDL_HAPTIC_PAUSE) != 0;
        if (!active) {
            if (can_pause) SDL_HapticPause(d->haptic);
            else SDL_HapticStopAll(d->haptic);
            // Marked lost whether the device could pause or had to stop its effects. Becoming
            // active again clears only paused, so the caller still has to acquire it, and effects
            // that were stopped have to be run again.
            d->lost = true;
            d->paused = true;
        } else if (d->paused) {
            if (can_pause) SDL_HapticUnpause(d->haptic);
            d->paused = false;
        }
    }
}
