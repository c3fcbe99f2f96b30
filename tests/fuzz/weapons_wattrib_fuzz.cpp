// "wattrib.dat" through its reader over the weapon rows: any text gives a
// table or a fatal message, never a fault or a leak.
#include <cstddef>
#include <cstdint>

#include "sim/weapons/ground_weapon.h"
#include "sim/weapons/weapon.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = objects_fuzz::files("weapons_wattrib");
    // The rows the demo's systems name, as "weaponry.dat" would give them.
    if (weapon_data.empty())
        weapon_data = {{"No_weapon", 0, 0, 0, 1, 0, 0, 0, 0, 2},
                       {"Ground_Gun", 1, 7000, 4, 300, 0, 0, 1024, 0, 10},
                       {"Vortak_Rocket", 3, 6500, 20, 6000, 1, 1, 2048, 1, 2},
                       {"Hvyart_shell", 9, 3000, 70, 6000, 1, 1, 5120, 10, 2}};
    if (!fuzz::write_file(f.dir + "wattrib.dat", data, size)) return 0;
    try {
        setup_gr_weapon_systems("wattrib.dat");
        for (size_t i = 0; i < gr_weapon_table.size(); ++i) (void)get_gr_weapon_system(gr_weapon_table[i].name);
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    free_gr_weapon_systems();
    return 0;
}
