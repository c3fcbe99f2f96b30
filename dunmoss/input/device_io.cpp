// The Device I/O module's life: devices first, then the virtual buttons,
// channels and maps that sit on them; torn down in the opposite order.
#include "dunmoss/input/device_io.h"

#include "dunmoss/input/channels.h"
#include "dunmoss/input/input_map.h"
#include "dunmoss/input/joystick.h"
#include "dunmoss/input/vbutton.h"
#include "dunmoss/runtime/fatal.h"

namespace {

bool initialised = false;
bool set_up = false;

}  // namespace

int init_device_io() {
    if (initialised) {
        debug_trace("WARNING", "Device I/O module initialised for a second time");
        return 1;
    }
    int ok = keyboard_init();
    ok &= mouse_init();
    ok &= joystick_setup();
    initialised = true;
    return ok ? 1 : 0;
}

int setup_device_io() {
    if (!initialised || set_up) {
        debug_trace("WARNING", "Device I/O module setup called illegally");
        return 1;
    }
    int ok = vbutton_setup();
    ok &= analog_setup();
    ok &= pov_setup();
    ok &= setup_map();
    set_up = true;
    return ok ? 1 : 0;
}

void update_device_io() {
    joystick_update();
    vbutton_update_held();
}

void tidyup_device_io() {
    if (set_up) {
        tidyup_map();
        pov_tidyup();
        analog_tidyup();
        vbutton_tidyup();
        set_up = false;
    }
    if (initialised) {
        joystick_tidyup();
        mouse_tidyup();
        keyboard_tidyup();
        initialised = false;
    }
}
