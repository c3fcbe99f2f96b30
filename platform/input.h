// Input devices below the window messages: the keyboard's state, the
// pointer, joysticks and force-feedback joysticks.
//
// Key messages themselves come through the message queue (messages.h); this
// interface gives what the engine asks of the devices directly.
#pragma once

#include <cstdint>

// ---- keyboard --------------------------------------------------------------

// The keys held down at one moment, by virtual-key number (the numbers of the
// key messages; 1, 2 and 4 are the left, right and middle mouse buttons, and
// 0xA0-0xA5 the left and right Shift, Ctrl and Alt beside 0x10-0x12), and the
// three lock toggles.
struct PlatKeyboardState {
    uint8_t down[256];  // 1 down, 0 up
    uint8_t caps_lock;  // 1 while the lock is on
    uint8_t num_lock;
    uint8_t scroll_lock;
};

void plat_keyboard_state(PlatKeyboardState* out);

// ---- pointer ---------------------------------------------------------------

// Flags of plat_mouse_event, with the classic values.
enum : uint32_t {
    PLAT_MOUSE_MOVE = 0x0001,
    PLAT_MOUSE_LEFTDOWN = 0x0002,
    PLAT_MOUSE_LEFTUP = 0x0004,
    PLAT_MOUSE_RIGHTDOWN = 0x0008,
    PLAT_MOUSE_RIGHTUP = 0x0010,
    PLAT_MOUSE_MIDDLEDOWN = 0x0020,
    PLAT_MOUSE_MIDDLEUP = 0x0040,
    PLAT_MOUSE_ABSOLUTE = 0x8000,
};

// Synthesised pointer input. With PLAT_MOUSE_MOVE the pointer moves: with
// PLAT_MOUSE_ABSOLUTE to (x, y) of the main window, otherwise by (x, y), both
// in the pixels its mouse messages use (the display's pixels while the
// display scales the window); an absolute move stays inside the window.
// Moves never use or change the desktop's pointer acceleration. Button flags
// reach the main window as button messages at the pointer's position.
void plat_mouse_event(uint32_t flags, int x, int y);

// ---- joysticks -------------------------------------------------------------

inline constexpr int PLAT_JOY_MAX = 16;
inline constexpr int PLAT_JOY_AXES = 6;     // X, Y, Z, R, U, V
inline constexpr int PLAT_JOY_BUTTONS = 8;  // buttons read per joystick
inline constexpr uint32_t PLAT_JOY_HAT_CENTRED = 0xFFFF;

// What a joystick offers. An axis it has spans 0..65535; an axis it lacks
// has min = max = 0.
struct PlatJoyCaps {
    uint32_t axis_min[PLAT_JOY_AXES];
    uint32_t axis_max[PLAT_JOY_AXES];
    int32_t buttons;  // how many it has (may exceed PLAT_JOY_BUTTONS)
    int32_t has_hat;
};

// One reading: axis positions 0..65535 (centre 32768), button n down when bit
// n is set, the hat in hundredths of a degree clockwise from forward or
// PLAT_JOY_HAT_CENTRED.
struct PlatJoyReading {
    uint32_t axis[PLAT_JOY_AXES];
    uint32_t buttons;
    uint32_t hat;
};

// Starts and stops the joystick (and force-feedback) services; false when
// the platform has none, and every joystick then reads as absent.
bool plat_joystick_init();
void plat_joystick_shutdown();
// Joysticks are numbered by slot. A joystick keeps its slot while it stays
// plugged in; one plugged in later takes the lowest free slot when that slot
// is next read, so the count is the number of slots and an empty slot simply
// fails to read.
int plat_joystick_count();
// Brings the joysticks' states up to date; once per input pass.
void plat_joystick_poll();
// false for an empty slot.
bool plat_joystick_caps(int index, PlatJoyCaps* caps);
bool plat_joystick_read(int index, PlatJoyReading* reading);

// ---- force feedback --------------------------------------------------------

struct PlatForceDevice;
struct PlatForceEffect;

// The first attached joystick that can play a constant force, opened for
// forces only and exclusively (a second open of it fails); none when there is
// none, which is an ordinary case.
PlatForceDevice* plat_force_open_first();
// Releases the device's effects and the device.
void plat_force_close(PlatForceDevice* device);
// Every device still open (at shutdown).
void plat_force_close_all();
// false once the joystick has been unplugged.
bool plat_force_attached(const PlatForceDevice* device);
bool plat_force_set_autocentre(PlatForceDevice* device, bool on);
// A constant force that plays until released: magnitude -10000..10000, polar
// direction in hundredths of a degree clockwise from forward. It starts at
// once. None when the device cannot play it.
PlatForceEffect* plat_force_start_constant(PlatForceDevice* device, int32_t magnitude,
                                           int32_t direction);
// Changes magnitude and direction while it plays; nothing else changes.
bool plat_force_update_constant(PlatForceEffect* effect, int32_t magnitude, int32_t direction);
// Stops and frees every effect made on the device; their pointers die.
void plat_force_release_effects(PlatForceDevice* device);

// Effects beyond the constant force: conditions (spring, damper: a
// coefficient and a saturation per axis, 0..10000) and the periodic
// sawtooth-down (magnitude, offset, period), on axes X and Y. Made stopped;
// plat_force_run starts them.
inline constexpr int PLAT_FORCE_CONSTANT = 0;
inline constexpr int PLAT_FORCE_SPRING = 1;
inline constexpr int PLAT_FORCE_DAMPER = 2;
inline constexpr int PLAT_FORCE_SAWTOOTH_DOWN = 3;
inline constexpr int32_t PLAT_FORCE_INFINITE = -1;

struct PlatForceParams {
    int kind;                 // PLAT_FORCE_*
    int32_t length_ms;        // PLAT_FORCE_INFINITE plays until stopped
    int32_t direction;        // polar, hundredths of a degree
    int32_t magnitude;        // constant and periodic, -10000..10000
    int32_t offset;           // periodic
    int32_t period_ms;        // periodic
    int32_t coefficient[2];   // conditions, per axis
    int32_t saturation[2];    // conditions, per axis
};

// What a device can do now.
inline constexpr int PLAT_FORCE_READY = 0;        // open, attached, window active
inline constexpr int PLAT_FORCE_UNSUPPORTED = 1;  // lacks the condition or periodic effects
inline constexpr int PLAT_FORCE_LOST = 2;         // unplugged, or the window lost the focus

PlatForceEffect* plat_force_create(PlatForceDevice* device, const PlatForceParams& params);
bool plat_force_run(PlatForceEffect* effect, int iterations);
// New parameters for a made effect; `start` also (re)starts it.
bool plat_force_change(PlatForceEffect* effect, const PlatForceParams& params, bool start);
// 1 playing, 0 stopped, -1 unknown or its device gone.
int plat_force_status(PlatForceEffect* effect);
void plat_force_destroy(PlatForceEffect* effect);
int plat_force_state(PlatForceDevice* device);
// Takes the device back after a loss: reopens an unplugged joystick that is
// back, resumes a paused one; false while the window is inactive or the
// joystick is away.
bool plat_force_acquire(PlatForceDevice* device);
// The main window's activation: inactive pauses every device and marks it
// lost until it is acquired again, as exclusive foreground use does.
void plat_force_window_active(bool active);
