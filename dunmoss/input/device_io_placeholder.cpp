// Stand-in until the input devices exist.
#include "dunmoss/input/device_io.h"

// Satisfies the linker with no input devices behind it: start-up reports success, updates and
// window messages are dropped.
int init_device_io() { return 1; }
int setup_device_io() { return 1; }
void update_device_io() {}
void tidyup_device_io() {}
void keyboard_window_message(uint32_t, uintptr_t, intptr_t) {}
void mouse_window_message(uint32_t, uintptr_t, intptr_t) {}
void keyboard_resync() {}
