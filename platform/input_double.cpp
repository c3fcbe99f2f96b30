// The input devices of the platform double: everything in memory, driven by
// the tests through input_double.h.
#include <algorithm>
#include <array>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/input_double.h"

// Keeps keyboard, pointer, joystick and force-feedback state in one in-memory InputState, which
// the input_double functions set and inspect and the plat functions answer from. Devices and
// effects are owned by its lists and handed out as raw pointers; an effect points at its device
// and at an entry of the effect log that outlives it. Effect calls that can be made to fail write
// to the call record before they spend a requested failure, so refused attempts can be read back
// too. The state lives as long as the program, so input_double_reset has to run wherever a fresh
// start is needed.
struct PlatForceDevice {
    int index;  // joystick slot
    bool open;
    bool autocentre;
    bool lost = false;
    bool paused = false;
};

struct PlatForceEffect {
    PlatForceDevice* device;
    // The log only grows until a reset, so the index stays right while other effects are
    // destroyed.
    size_t record;  // index into the effect log
    int number = 0;  // 1.. in creation order, for the call record
    PlatForceParams params{};
    bool playing = false;
};

namespace {

// force_capable and reads belong to the slot: plugging in or out changes neither, so a slot can be
// marked capable before its joystick arrives.
struct DoubleJoystick {
    bool plugged = false;
    bool force_capable = false;
    PlatJoyCaps caps{};
    PlatJoyReading reading{};
    int reads = 0;
};

struct InputState {
    PlatKeyboardState keyboard{};
    std::vector<DoubleMouseEvent> mouse;
    // Only the number plat_joystick_count reports. Slot checks use PLAT_JOY_MAX, so a lower count
    // does not stop higher slots from reading.
    int joystick_count = PLAT_JOY_MAX;
    std::array<DoubleJoystick, PLAT_JOY_MAX> joysticks{};
    bool started = false;
    // Held through unique_ptr so that raw pointers given to callers stay good when the vector
    // grows or a neighbour is erased.
    std::vector<std::unique_ptr<PlatForceDevice>> devices;
    std::vector<std::unique_ptr<PlatForceEffect>> effects;  // live ones
    std::vector<DoubleForceEffect> effect_log;
    std::vector<std::string> force_calls;
    int fail_next = 0;
    bool unsupported = false;
    // The last effect number given; a failed creation does not use one up.
    int numbered = 0;
};

InputState& input() {
    static InputState s;
    return s;
}

bool valid_slot(int index) { return index >= 0 && index < PLAT_JOY_MAX; }

// The rest position. An all-zero reading would instead mean every axis at its low end and the hat
// pushed forward.
PlatJoyReading centred_reading() {
    PlatJoyReading r{};
    for (uint32_t& a : r.axis) a = 32768;
    r.hat = PLAT_JOY_HAT_CENTRED;
    return r;
}

}  // namespace

// ---- control ---------------------------------------------------------------

void input_double_reset() {
    InputState& s = input();
    s.keyboard = {};
    s.mouse.clear();
    s.joystick_count = PLAT_JOY_MAX;
    s.joysticks = {};
    s.started = false;
    // Frees whatever is still open, so device and effect pointers from before the reset must not
    // be used after it.
    s.effects.clear();
    s.devices.clear();
    s.effect_log.clear();
    s.force_calls.clear();
    s.fail_next = 0;
    s.unsupported = false;
    s.numbered = 0;
}

void input_double_set_key(int vk, bool down) {
    if (vk >= 0 && vk < 256) input().keyboard.down[vk] = down ? 1 : 0;
}

void input_double_set_locks(bool caps, bool num, bool scroll) {
    PlatKeyboardState& k = input().keyboard;
    k.caps_lock = caps;
    k.num_lock = num;
    k.scroll_lock = scroll;
}

const std::vector<DoubleMouseEvent>& input_double_mouse_events() { return input().mouse; }

void input_double_set_joystick_count(int count) { input().joystick_count = count; }

PlatJoyCaps input_double_full_caps(int buttons) {
    PlatJoyCaps caps{};
    // axis_min stays 0 from the initialisation, which gives each axis the full 0..65535.
    for (int a = 0; a < PLAT_JOY_AXES; ++a) caps.axis_max[a] = 65535;
    caps.buttons = buttons;
    caps.has_hat = 1;
    return caps;
}

void input_double_plug_joystick(int index, const PlatJoyCaps& caps) {
    if (!valid_slot(index)) return;
    DoubleJoystick& j = input().joysticks[index];
    j.plugged = true;
    j.caps = caps;
    // Replaces any earlier reading, so input_double_set_reading has to come after plugging in to
    // have an effect.
    j.reading = centred_reading();
}

void input_double_unplug_joystick(int index) {
    // An open force device on this slot stays open but counts as unattached until a joystick is
    // plugged in again.
    if (valid_slot(index)) input().joysticks[index].plugged = false;
}

void input_double_set_reading(int index, const PlatJoyReading& reading) {
    if (valid_slot(index)) input().joysticks[index].reading = reading;
}

int input_double_read_count(int index) {
    return valid_slot(index) ? input().joysticks[index].reads : 0;
}

bool input_double_joystick_started() { return input().started; }

void input_double_set_force_capable(int index, bool capable) {
    if (valid_slot(index)) input().joysticks[index].force_capable = capable;
}

const std::vector<DoubleForceEffect>& input_double_force_effects() { return input().effect_log; }

int input_double_force_devices_open() { return static_cast<int>(input().devices.size()); }

bool input_double_force_autocentre() {
    const auto& devices = input().devices;
    return !devices.empty() && devices.back()->autocentre;
}

// ---- keyboard and pointer --------------------------------------------------

void plat_keyboard_state(PlatKeyboardState* out) {
    if (out) *out = input().keyboard;
}

// Logged as given; neither a pointer position nor the mouse buttons in the keyboard state change.
void plat_mouse_event(uint32_t flags, int x, int y) { input().mouse.push_back({flags, x, y}); }

// ---- joysticks -------------------------------------------------------------

bool plat_joystick_init() {
    input().started = true;
    return true;
}

void plat_joystick_shutdown() { input().started = false; }

int plat_joystick_count() { return input().joystick_count; }

void plat_joystick_poll() {}

bool plat_joystick_caps(int index, PlatJoyCaps* caps) {
    if (!valid_slot(index) || !input().joysticks[index].plugged) return false;
    if (caps) *caps = input().joysticks[index].caps;
    return true;
}

bool plat_joystick_read(int index, PlatJoyReading* reading) {
    if (!valid_slot(index)) return false;
    DoubleJoystick& j = input().joysticks[index];
    // Counted before the plugged check, so attempts on an empty slot count too; an index outside
    // the slots does not.
    ++j.reads;
    if (!j.plugged) return false;
    if (reading) *reading = j.reading;
    return true;
}

// ---- force feedback --------------------------------------------------------

namespace {

// All three numbers are passed every time and a format naming fewer ignores the rest. Text past 95
// characters is cut.
void record(const char* format, int a = 0, int b = 0, int c = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c);
    input().force_calls.emplace_back(text);
}

// Spends one requested failure. Callers test it last, so a call refused for another reason does
// not use one up: after input_double_force_fail(1), a run on a lost device leaves the failure for
// the next usable call.
bool failing() {
    InputState& s = input();
    if (s.fail_next <= 0) return false;
    --s.fail_next;
    return true;
}

bool usable(const PlatForceDevice* d) { return plat_force_attached(d) && !d->lost; }

// Compares addresses without following the pointer, so a null or destroyed effect can be asked
// about.
bool live(const PlatForceEffect* effect) {
    const auto& e = input().effects;
    return std::any_of(e.begin(), e.end(), [effect](const auto& x) { return x.get() == effect; });
}

const char* kind_name(int kind) {
    switch (kind) {
    case PLAT_FORCE_SPRING: return "spring";
    case PLAT_FORCE_DAMPER: return "damper";
    case PLAT_FORCE_SAWTOOTH_DOWN: return "sawtooth";
    default: return "constant";
    }
}

}  // namespace


PlatForceDevice* plat_force_open_first() {
    InputState& s = input();
    for (int i = 0; i < PLAT_JOY_MAX; ++i) {
        const DoubleJoystick& j = s.joysticks[i];
        if (!j.plugged || !j.force_capable) continue;
        // Only the first capable joystick is considered: with slots 2 and 5 capable and slot 2
        // already open, the result is null, not slot 5.
        for (const auto& d : s.devices)
            if (d->index == i) return nullptr;  // exclusive
        s.devices.push_back(std::make_unique<PlatForceDevice>(PlatForceDevice{i, true, true}));
        return s.devices.back().get();
    }
    return nullptr;
}

// Marks each log entry released before freeing the effect that holds its index. erase returns the
// following element, so the loop steps forward only when nothing was removed. Unlike
// plat_force_destroy, this adds nothing to the call record.
void plat_force_release_effects(PlatForceDevice* device) {
    auto& effects = input().effects;
    for (auto it = effects.begin(); it != effects.end();) {
        if ((*it)->device == device) {
            input().effect_log[(*it)->record].released = true;
            it = effects.erase(it);
        } else {
            ++it;
        }
    }
}

void plat_force_close(PlatForceDevice* device) {
    if (!device) return;
    // Effects go first, while the device they point to still exists.
    plat_force_release_effects(device);
    auto& devices = input().devices;
    for (auto it = devices.begin(); it != devices.end(); ++it) {
        if (it->get() == device) {
            devices.erase(it);
            return;
        }
    }
}

// Each close takes the front device off the list, which is what ends the loop.
void plat_force_close_all() {
    while (!input().devices.empty()) plat_force_close(input().devices.front().get());
}

// The slot is read through the device, so a non-null pointer must belong to a device still open.
// Being lost does not count here; usable() adds that.
bool plat_force_attached(const PlatForceDevice* device) {
    return device && input().joysticks[device->index].plugged;
}

bool plat_force_set_autocentre(PlatForceDevice* device, bool on) {
    if (!plat_force_attached(device)) return false;
    device->autocentre = on;
    return true;
}

PlatForceEffect* plat_force_start_constant(PlatForceDevice* device, int32_t magnitude,
                                           int32_t direction) {
    if (!plat_force_attached(device)) return nullptr;
    InputState& s = input();
    record("create constant %d %d", magnitude, direction);
    if (failing()) return nullptr;
    s.effect_log.push_back({magnitude, direction, 0, false});
    // The log entry was pushed just before, so its index is the size less one: 0 for the first
    // effect after a reset.
    s.effects.push_back(std::make_unique<PlatForceEffect>(PlatForceEffect{device, s.effect_log.size() - 1}));
    s.effects.back()->number = ++s.numbered;
    s.effects.back()->playing = true;
    // Left at 0, the length would count as finite and input_double_force_finish would stop the
    // effect.
    s.effects.back()->params.length_ms = PLAT_FORCE_INFINITE;
    return s.effects.back().get();
}

bool plat_force_update_constant(PlatForceEffect* effect, int32_t magnitude, int32_t direction) {
    const auto& live = input().effects;
    const bool known = std::any_of(live.begin(), live.end(), [effect](const auto& e) { return e.get() == effect; });
    if (!known) return false;
    record("update %d %d %d", effect->number, magnitude, direction);
    if (!usable(effect->device) || failing()) return false;
    DoubleForceEffect& e = input().effect_log[effect->record];
    e.magnitude = magnitude;
    e.direction = direction;
    ++e.updates;
    return true;
}

// ---- conditions, periodic effects, state -----------------------------------


PlatForceEffect* plat_force_create(PlatForceDevice* device, const PlatForceParams& params) {
    InputState& s = input();
    const bool periodic = params.kind == PLAT_FORCE_SAWTOOTH_DOWN;
    const std::string head = std::string("create ") + kind_name(params.kind);
    // A sawtooth records magnitude, period and direction. Other kinds record the first axis alone,
    // so a spring with coefficient and saturation 5000 gives "create spring 5000 5000".
    if (periodic)
        record((head + " %d %d %d").c_str(), params.magnitude, params.period_ms, params.direction);
    else
        record((head + " %d %d").c_str(), params.coefficient[0], params.saturation[0]);
    if (!usable(device) || s.unsupported || failing()) return nullptr;
    s.effect_log.push_back({params.magnitude, params.direction, 0, false});
    auto made = std::make_unique<PlatForceEffect>(PlatForceEffect{device, s.effect_log.size() - 1});
    made->number = ++s.numbered;
    made->params = params;
    s.effects.push_back(std::move(made));
    return s.effects.back().get();
}

// The iteration count goes only into the record. No time passes here: the effect plays until
// input_double_force_finish ends it or it is freed.
bool plat_force_run(PlatForceEffect* effect, int iterations) {
    if (!live(effect)) return false;
    record("run %d %d", effect->number, iterations);
    if (!usable(effect->device) || failing()) return false;
    effect->playing = true;
    return true;
}

// Replaces the parameters whole but leaves the effect log alone. Without start, a playing effect
// goes on playing and a stopped one stays stopped.
bool plat_force_change(PlatForceEffect* effect, const PlatForceParams& params, bool start) {
    if (!live(effect)) return false;
    if (params.kind == PLAT_FORCE_SAWTOOTH_DOWN)
        record(start ? "change %d direction %d start" : "change %d direction %d", effect->number, params.direction);
    else
        record(start ? "change %d %d start" : "change %d %d", effect->number, params.coefficient[0]);
    if (!usable(effect->device) || failing()) return false;
    effect->params = params;
    if (start) effect->playing = true;
    return true;
}

int plat_force_status(PlatForceEffect* effect) {
    if (!live(effect)) return -1;
    record("status %d", effect->number);
    // Asks only for attachment, so effects on a lost but plugged-in device still report playing or
    // stopped.
    if (!plat_force_attached(effect->device)) return -1;
    return effect->playing ? 1 : 0;
}

void plat_force_destroy(PlatForceEffect* effect) {
    auto& effects = input().effects;
    for (auto it = effects.begin(); it != effects.end(); ++it) {
        if (it->get() != effect) continue;
        // Number and log index are read before erase frees the effect; an unknown pointer leaves
        // no line in the record.
        record("destroy %d", effect->number);
        input().effect_log[effect->record].released = true;
        effects.erase(it);
        return;
    }
}

int plat_force_state(PlatForceDevice* device) {
    record("state");
    // Loss is reported ahead of missing support, and a null device counts as lost.
    if (!usable(device)) return PLAT_FORCE_LOST;
    return input().unsupported ? PLAT_FORCE_UNSUPPORTED : PLAT_FORCE_READY;
}

bool plat_force_acquire(PlatForceDevice* device) {
    record("acquire");
    if (!plat_force_attached(device) || device->paused) return false;
    device->lost = false;
    return true;
}

void plat_force_window_active(bool active) {
    for (const auto& d : input().devices) {
        // Going inactive sets both flags, but coming back clears only paused. The device then
        // stays lost until plat_force_acquire, which refuses while paused is set.
        if (!active) d->lost = true;
        d->paused = !active;
    }
}

const std::vector<std::string>& input_double_force_calls() { return input().force_calls; }
void input_double_force_clear_calls() { input().force_calls.clear(); }
// Replaces the remaining count instead of adding to it; 0 turns failures off. Starting and
// updating a constant force draw on it too.
void input_double_force_fail(int n) { input().fail_next = n; }

void input_double_force_lose() {
    for (const auto& d : input().devices) d->lost = true;
}

void input_double_force_unsupported(bool unsupported) { input().unsupported = unsupported; }

// A length of 0 or more is finite, while PLAT_FORCE_INFINITE is -1 and plays on. Ended effects
// stay alive and can be run again.
void input_double_force_finish() {
    for (const auto& e : input().effects)
        if (e->params.length_ms >= 0) e->playing = false;
}

int input_double_force_live_effects() { return static_cast<int>(input().effects.size()); }
