// Control of the input devices of the platform double: a scripted keyboard
// state, a log of synthesised pointer input, joysticks that tests plug in,
// move and pull out, and a force-feedback joystick whose effects tests read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"

// Everything back to the start: no keys down, locks off, no joystick, no
// force device, empty logs, joystick services not started.
void input_double_reset();

void input_double_set_key(int vk, bool down);
void input_double_set_locks(bool caps, bool num, bool scroll);

struct DoubleMouseEvent {
    uint32_t flags;
    int x;
    int y;
};
const std::vector<DoubleMouseEvent>& input_double_mouse_events();

// The number of slots plat_joystick_count reports (PLAT_JOY_MAX at reset).
void input_double_set_joystick_count(int count);
// Caps of a joystick with every axis, `buttons` buttons and a hat.
PlatJoyCaps input_double_full_caps(int buttons = 8);
// Puts a joystick into a slot, centred, no button down.
void input_double_plug_joystick(int index, const PlatJoyCaps& caps);
void input_double_unplug_joystick(int index);
// The reading a plugged-in joystick gives from now on.
void input_double_set_reading(int index, const PlatJoyReading& reading);
// How often plat_joystick_read was asked about a slot since the reset.
int input_double_read_count(int index);
bool input_double_joystick_started();

// Whether the joystick in a slot (when plugged in) can play forces; slots
// are looked at in order by plat_force_open_first.
void input_double_set_force_capable(int index, bool capable);

struct DoubleForceEffect {
    int32_t magnitude;
    int32_t direction;
    int32_t updates;  // plat_force_update_constant calls that reached it
    bool released;
};
// Every effect made since the reset, released ones included, in order.
const std::vector<DoubleForceEffect>& input_double_force_effects();
// Open force devices; the autocentre setting of the last one opened.
int input_double_force_devices_open();
bool input_double_force_autocentre();

// The fake force device's own record: every call of the condition and
// periodic interface, in order ("create spring 5000 5000", "run 3 1",
// "change 3 start", "status 3", "destroy 3", "state", "acquire", with the
// effect's number from 1), and failures on demand.
const std::vector<std::string>& input_double_force_calls();
void input_double_force_clear_calls();
// The next n effect calls (create, run, change) fail.
void input_double_force_fail(int n);
// The device is lost (as unplugged for a moment) until acquired again.
void input_double_force_lose();
// The device lacks the condition and periodic effects.
void input_double_force_unsupported(bool unsupported);
// Every started effect of finite length ends.
void input_double_force_finish();
// Effects alive (made and not destroyed).
int input_double_force_live_effects();
