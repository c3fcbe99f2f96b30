// Joysticks on SDL2's joystick interface, in 16 slots that keep their
// joystick while it stays plugged in.
#include <algorithm>
#include <array>

#include "platform/input.h"
#include "platform/sdl_internal.h"

namespace {

struct Slot {
    SDL_Joystick* joystick;
    SDL_JoystickID id;
};

std::array<Slot, PLAT_JOY_MAX> slots{};
bool started = false;

bool holds(SDL_JoystickID id) {
    for (const Slot& s : slots)
        if (s.joystick && s.id == id) return true;
    return false;
}

// Joysticks attached but in no slot yet go into the lowest free slots, in
// SDL's device order.
void adopt_new_joysticks() {
    const int attached = SDL_NumJoysticks();
    for (int device = 0; device < attached; ++device) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        if (id < 0 || holds(id)) continue;
        Slot* free = nullptr;
        for (Slot& s : slots)
            if (!s.joystick) {
                free = &s;
                break;
            }
        if (!free) return;
        if (SDL_Joystick* joystick = SDL_JoystickOpen(device)) *free = {joystick, id};
    }
}

// The slot's joystick while it is plugged in; an empty slot first looks for
// a newly plugged one.
SDL_Joystick* joystick_in(int index) {
    if (!started || index < 0 || index >= PLAT_JOY_MAX) return nullptr;
    Slot& slot = slots[index];
    if (slot.joystick && !SDL_JoystickGetAttached(slot.joystick)) {
        SDL_JoystickClose(slot.joystick);
        slot = {};
    }
    if (!slot.joystick) adopt_new_joysticks();
    return slot.joystick;
}

uint32_t hat_hundredths(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return PLAT_JOY_HAT_CENTRED;
    }
}

}  // namespace

bool plat_joystick_init() {
    if (started) return true;
    // The engine polls only while its window is active; the state must be
    // current then even when the window manager reports focus late.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    // Read by polling; as events they would only fill the queue.
    SDL_JoystickEventState(SDL_IGNORE);
    started = true;
    adopt_new_joysticks();
    return true;
}

void plat_joystick_shutdown() {
    if (!started) return;
    for (Slot& s : slots) {
        if (s.joystick) SDL_JoystickClose(s.joystick);
        s = {};
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    started = false;
}

int plat_joystick_count() { return started ? PLAT_JOY_MAX : 0; }

void plat_joystick_poll() {
    if (started) SDL_JoystickUpdate();
}

bool plat_joystick_caps(int index, PlatJoyCaps* caps) {
    SDL_Joystick* joystick = joystick_in(index);
    if (!joystick) return false;
    if (caps) {
        *caps = {};
        const int axes = SDL_JoystickNumAxes(joystick);
        for (int a = 0; a < PLAT_JOY_AXES && a < axes; ++a) caps->axis_max[a] = 65535;
        caps->buttons = std::max(SDL_JoystickNumButtons(joystick), 0);
        caps->has_hat = SDL_JoystickNumHats(joystick) > 0;
    }
    return true;
}

bool plat_joystick_read(int index, PlatJoyReading* reading) {
    SDL_Joystick* joystick = joystick_in(index);
    if (!joystick) return false;
    if (reading) {
        *reading = {};
        const int axes = SDL_JoystickNumAxes(joystick);
        for (int a = 0; a < PLAT_JOY_AXES; ++a)
            reading->axis[a] = a < axes ? static_cast<uint32_t>(SDL_JoystickGetAxis(joystick, a) + 32768) : 32768;
        const int buttons = std::min(SDL_JoystickNumButtons(joystick), 32);
        for (int b = 0; b < buttons; ++b)
            if (SDL_JoystickGetButton(joystick, b)) reading->buttons |= 1u << b;
        reading->hat = SDL_JoystickNumHats(joystick) > 0 ? hat_hundredths(SDL_JoystickGetHat(joystick, 0))
                                                         : PLAT_JOY_HAT_CENTRED;
    }
    return true;
}
