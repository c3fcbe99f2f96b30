// "wattrib.dat" through its reader over the weapon rows: any text gives a
// table or a fatal message, never a fault or a leak.
#include <cstddef>
#include <cstdint>

#include "sim/weapons/ground_weapon.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = objects_fuzz::files("weapons_wattrib");
    if (!fuzz::write_file(f.dir + "wattrib.dat", data, size)) return 0;
    try {
        setup_gr_weapon_systems("wattrib.dat");
        for (size_t i = 0; i < gr_weapon_table.size(); ++i) (void)get_gr_weapon_system(gr_weapon_table[i].name);
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    free_gr_weapon_systems();
    return 0;
}
