// Input maps from outside: any bytes as an .iom file either load or end in
// the map reader's fatal message, and whatever loaded binds, fires and
// unloads within bounds.
//
// The fatal exit is replaced here: this file defines every function of the
// fatal module, so the engine's own is not linked, and `stop` throws back to
// the fuzzer instead of ending the process.
#include <cstdint>
#include <vector>

#include "dunmoss/input/channels.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/input/input_map.h"
#include "dunmoss/input/vbutton.h"
#include "dunmoss/runtime/fatal.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct MapStopped {};

fuzz::Files set_up() {
    fuzz::Files files = fuzz::set_up_symbols_and_files("iom");
    init_device_io();
    setup_device_io();
    return files;
}

intptr_t fired(intptr_t, int32_t) { return 0; }

int32_t values[8];

}  // namespace

void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw MapStopped{}; }
void stop_titled(const char*, const char*, ...) { throw MapStopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = set_up();
    if (!fuzz::write_file(files.dir + "fuzz.iom", data, size)) return 0;
    try {
        load_map(files.path, "fuzz.iom");
    } catch (const MapStopped&) {
        // Records read before the fault stay loaded; they are unloaded below.
    }

    std::vector<const char*> buttons, analogs, povs;
    for (const ButtonMap& b : map_button_records()) buttons.push_back(b.input->name);
    for (const ChannelMap& a : map_analog_records()) analogs.push_back(a.input->name);
    for (const ChannelMap& p : map_pov_records()) povs.push_back(p.input->name);
    int kind = 0;
    for (const char* name : buttons) map_button(kind++ % 4, name, fired, 0);
    size_t v = 0;
    for (const char* name : analogs) map_analog(name, &values[v++ % 8]);
    for (const char* name : povs) map_pov(name, &values[v++ % 8]);

    std::vector<int32_t> keys;
    for (const ButtonMap& b : map_button_records()) keys.push_back(b.key);
    for (int32_t key : {16, 17, 18}) vbutton_set_state(key, 1);
    for (int32_t key : keys) vbutton_set_state(key, 1);
    vbutton_update_held();
    for (int32_t channel = 0; channel < 12; ++channel) analog_set(channel, channel);
    for (int32_t channel = 0; channel < 4; ++channel) pov_set(channel, channel * 100);
    for (int32_t key : {16, 17, 18}) vbutton_set_state(key, 0);
    for (int32_t key : keys) vbutton_set_state(key, 0);

    unload_map_by_name("fuzz.iom");
    return 0;
}
