// Display-settings files from outside: any bytes read by Sim_config's
// load_configs either load, putting the screen into a mode a registered
// driver offers, or are refused with nothing changed. Writing back what was
// loaded must read again to the same records.
#include <cstdint>
#include <cstring>

#include "dunmoss/app/app_window.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/sim_config.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/sim_config_drivers.h"

namespace {

// Loads the input through a Sim_config object and checks one of two promises. A load that returns
// 0 must leave the GUI record unchanged byte for byte; any other result is saved to out.cfg and
// read back with sim_config_read for comparison. Nothing here catches Stopped, so a fatal message
// ends the run and does not count as a refusal.
struct Stopped {};

// Lives at namespace scope because set_up installs it once and later inputs still use it.
sim_config_drivers::FakeDrivers drivers;

fuzz::Files set_up() {
    fuzz::Files files = fuzz::set_up_symbols_and_files("sim_config");
    imagekit::install_memory_driver();
    init_surface_list();
    setup_objects();
    setup_world();
    init_GUI_core_classes();
    init_Sim_config_class();
    drivers.install();
    return files;
}

}  // namespace

void register_program_drivers() {}
MainWindowState main_window = {};
void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw Stopped{}; }
void stop_titled(const char*, const char*, ...) { throw Stopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = set_up();
    if (!fuzz::write_file(files.dir + "in.cfg", data, size)) return 0;
    const int32_t config = new_object(class_sim_config);
    const SimConfigData* s = sim_config_data(config);
    // A copy, since the pointer would show the record as it is after the load.
    const ScreenConfig gui_before = *s->gui_config;
    FileHandle* in = sfopen(files.path, "in.cfg", "r");
    const intptr_t loaded = send2(config, getsym("load_configs"), reinterpret_cast<intptr_t>(in));
    sfclose(in);
    s = sim_config_data(config);
    if (loaded == 0 && std::memcmp(s->gui_config, &gui_before, sizeof gui_before) != 0) __builtin_trap();
    if (loaded != 0) {
        const ScreenConfig gui = *s->gui_config, sim = *s->sim;
        FileHandle* out = sfopen(files.path, "out.cfg", "wt");
        send2(config, getsym("save_configs"), reinterpret_cast<intptr_t>(out));
        // Closed before it is reopened, so that the reader finds the whole text.
        sfclose(out);
        FileHandle* again = sfopen(files.path, "out.cfg", "r");
        unsigned version = 0;
        // Zeroed because memcmp below compares whole records, including bytes the reader might not
        // set.
        ScreenConfig gui2{}, sim2{};
        // The order is that of the file: version, GUI record, sim record. The first failed read
        // skips the rest.
        const bool same = sfread_uint(again, &version) && version == 1 && sim_config_read(again, &gui2) &&
                          sim_config_read(again, &sim2) && std::memcmp(&gui, &gui2, sizeof gui) == 0 &&
                          std::memcmp(&sim, &sim2, sizeof sim) == 0;
        sfclose(again);
        if (!same) __builtin_trap();
    }
    delete_object(config);
    return 0;
}
