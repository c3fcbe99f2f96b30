// Joysticks: set-up, the per-pass poll with the retry of absent joysticks,
// and the binding counts that decide what is read.
#include "dunmoss/input/joystick.h"

#include <algorithm>
#include <array>

#include "dunmoss/input/channels.h"
#include "dunmoss/input/vbutton.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "platform/input.h"

// Joystick state moves from the platform layer into one record per joystick and from there to the
// virtual buttons, analog channels and POV channels. A probe fills in capabilities and a first
// reading; each update then refreshes the readings in use and feeds them on. Binding counts,
// changed from outside through the joystick_use functions, gate both steps, but count only where
// they match the capabilities last seen. Everything lives in the single joy object, and updates do
// nothing but warn until setup has run.
static_assert(JOY_DEVICES == PLAT_JOY_MAX && JOY_AXES == PLAT_JOY_AXES &&
              JOY_BUTTONS == PLAT_JOY_BUTTONS);

namespace {

constexpr int64_t FULL_AXIS_RANGE = 65535;
constexpr uint32_t AXIS_CENTRE = 32768;
constexpr uint32_t HAT_LIMIT = 36000;  // hundredths of a degree in a turn

struct JoyDevice {
    PlatJoyCaps caps{};  // as last read; zero until the joystick was seen
    PlatJoyReading reading{};
    bool present = false;
    // Taken from the capabilities: they outlive an unplugging, so a joystick
    // pulled out keeps feeding centred values to what is bound to it.
    bool hat_present = false;
    std::array<bool, JOY_AXES> axis_usable{};
    std::array<bool, JOY_BUTTONS> button_present{};
    // Bindings, counted whatever the joystick offers; only those on what it
    // offers make it worth reading.
    std::array<int32_t, JOY_BUTTONS> button_uses{};
    std::array<int32_t, JOY_AXES> axis_uses{};
    int32_t hat_uses = 0;
};

struct Joysticks {
    bool set_up = false;
    std::array<JoyDevice, JOY_DEVICES> device{};
    int32_t retry_timer = 0;  // centiseconds
};

Joysticks joy;

// The clamp keeps every index below the count inside joy.device, whatever number the platform
// reports.
int32_t platform_count() { return std::clamp(plat_joystick_count(), 0, JOY_DEVICES); }

// All-zero capabilities give no usable axis, no button and no hat, so a joystick never seen has no
// effective uses. Widening to 64 bits keeps the range subtraction from wrapping.
void take_capabilities(JoyDevice& d) {
    for (int a = 0; a < JOY_AXES; ++a)
        d.axis_usable[a] =
            static_cast<int64_t>(d.caps.axis_max[a]) - static_cast<int64_t>(d.caps.axis_min[a]) == FULL_AXIS_RANGE;
    const int32_t buttons = std::clamp(d.caps.buttons, 0, JOY_BUTTONS);
    for (int b = 0; b < JOY_BUTTONS; ++b) d.button_present[b] = b < buttons;
    d.hat_present = d.caps.has_hat != 0;
}

// For an axis running from 0 to 65535 the middle is (0 + 65535 + 1) / 2 = 32768, which feed()
// turns into 0.
void centre(JoyDevice& d) {
    for (int a = 0; a < JOY_AXES; ++a)
        d.reading.axis[a] = static_cast<uint32_t>(
            (static_cast<int64_t>(d.caps.axis_min[a]) + d.caps.axis_max[a] + 1) / 2);
    d.reading.buttons = 0;
    d.reading.hat = PLAT_JOY_HAT_CENTRED;
}

// Reads capabilities and position; the joystick is present when both came.
void probe(int32_t index) {
    JoyDevice& d = joy.device[index];
    // Reading into locals leaves d.caps untouched when either call fails, so centre() still works
    // from the last known axis ranges.
    PlatJoyCaps caps;
    PlatJoyReading reading;
    if (plat_joystick_caps(index, &caps) && plat_joystick_read(index, &reading)) {
        d.caps = caps;
        take_capabilities(d);
        d.reading = reading;
        d.present = true;
    } else {
        centre(d);
        d.present = false;
    }
}

// A binding on button 6 of a joystick with four buttons adds nothing here, though its count is
// kept and takes effect if a later probe finds that button.
int32_t uses_of(const JoyDevice& d) {
    int32_t uses = d.hat_present ? d.hat_uses : 0;
    for (int b = 0; b < JOY_BUTTONS; ++b)
        if (d.button_present[b]) uses += d.button_uses[b];
    for (int a = 0; a < JOY_AXES; ++a)
        if (d.axis_usable[a]) uses += d.axis_uses[a];
    return uses;
}

// A hat direction in the engine's 16-bit angle; -1 when centred.
int32_t hat_angle(uint32_t hat) {
    if (hat >= HAT_LIMIT) return -1;
    // 182 / 100 approximates 65536 / 36000: 9000 (a quarter turn) gives 16380, and the largest
    // input, 35999, gives 65518, still within 16 bits.
    return static_cast<int32_t>(hat * 182 / 100);
}

// Runs on every pass without repeating button callbacks, because vbutton_set_state ignores an
// unchanged state. Joystick 1, button 2 becomes key KEY_JOY_BUTTON0 + 10, and its axis 2 becomes
// analog channel 8.
void feed(int32_t index) {
    const JoyDevice& d = joy.device[index];
    for (int b = 0; b < JOY_BUTTONS; ++b)
        if (d.button_present[b] && d.button_uses[b] > 0)
            vbutton_set_state(KEY_JOY_BUTTON0 + JOY_BUTTONS * index + b, (d.reading.buttons >> b) & 1);
    for (int a = 0; a < JOY_AXES; ++a)
        if (d.axis_usable[a] && d.axis_uses[a] > 0)
            analog_set(JOY_AXES * index + a, static_cast<int32_t>(d.reading.axis[a]) - static_cast<int32_t>(AXIS_CENTRE));
    pov_set(index, hat_angle(d.reading.hat));
}

// Stopping at zero means a surplus removal cannot cancel out a later binding.
void add_use(int32_t& count, int delta) { count = std::max(0, count + delta); }

}  // namespace

int joystick_setup() {
    if (joy.set_up) {
        debug_trace("WARNING", "Joystick module already setup");
        return 1;
    }
    plat_joystick_init();
    const int32_t count = platform_count();
    for (int32_t i = 0; i < JOY_DEVICES; ++i) {
        JoyDevice& d = joy.device[i];
        // Old capabilities are cleared before the probe, so a joystick missing at setup offers
        // nothing. The binding counts are left alone, so bindings made earlier still count.
        d.caps = {};
        take_capabilities(d);
        if (i < count) {
            probe(i);
        } else {
            centre(d);
            d.present = false;
        }
    }
    joy.retry_timer = 0;
    joy.set_up = true;
    return 1;
}

void joystick_tidyup() {
    if (!joy.set_up) {
        debug_trace("WARNING", "Tidyup joystick called without previous setup");
        return;
    }
    plat_force_close_all();
    plat_joystick_shutdown();
    for (JoyDevice& d : joy.device) d.present = false;
    joy.set_up = false;
}

void joystick_update() {
    if (!joy.set_up) {
        debug_trace("WARNING", "Joystick update called without previous init");
        return;
    }
    plat_joystick_poll();
    const int32_t count = platform_count();
    for (int32_t i = 0; i < count; ++i) {
        JoyDevice& d = joy.device[i];
        if (!d.present) {
            joy.retry_timer += frame_delta;
            if (joy.retry_timer >= JOY_RETRY_CS) {
                joy.retry_timer = 0;
                probe(i);
            }
        } else if (uses_of(d) > 0 && !plat_joystick_read(i, &d.reading)) {
            // Centring clears the button bits, so the feed below releases any bound button that
            // was down when the read failed.
            centre(d);
            d.present = false;
        }
    }
    // Feeding waits until every joystick has been handled, so callbacks fired here run after all
    // of this pass's readings are in.
    for (int32_t i = 0; i < count; ++i)
        if (uses_of(joy.device[i]) > 0) feed(i);
}

void joystick_use_button(int32_t key, int delta) {
    const int32_t n = key - KEY_JOY_BUTTON0;
    if (n < 0 || n >= JOY_DEVICES * JOY_BUTTONS) return;
    // Inverts the numbering used by feed(): key KEY_JOY_BUTTON0 + 19 is joystick 2, button 3.
    add_use(joy.device[n / JOY_BUTTONS].button_uses[n % JOY_BUTTONS], delta);
}

void joystick_use_axis(int32_t channel, int delta) {
    if (channel < 0 || channel >= JOY_DEVICES * JOY_AXES) return;
    add_use(joy.device[channel / JOY_AXES].axis_uses[channel % JOY_AXES], delta);
}

void joystick_use_hat(int32_t channel, int delta) {
    if (channel < 0 || channel >= JOY_DEVICES) return;
    add_use(joy.device[channel].hat_uses, delta);
}

int32_t joystick_use_count(int32_t device) {
    return device >= 0 && device < JOY_DEVICES ? uses_of(joy.device[device]) : 0;
}

int32_t joystick_present(int32_t device) {
    return device >= 0 && device < JOY_DEVICES && joy.device[device].present ? 1 : 0;
}

// Called from vbutton_setup. Seeding writes the key state without firing callbacks, so a button
// already held then fires no press until it has been released and pressed again.
void joystick_seed_buttons() {
    for (int32_t i = 0; i < JOY_DEVICES; ++i)
        for (int b = 0; b < JOY_BUTTONS; ++b)
            vbutton_seed_state(KEY_JOY_BUTTON0 + JOY_BUTTONS * i + b, (joy.device[i].reading.buttons >> b) & 1);
}
