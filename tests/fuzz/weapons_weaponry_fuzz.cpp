// "weaponry.dat" through its reader: any text gives a table of 1 to 99 rows
// with known words, or ends in a fatal message; never an overrun.
#include <cstring>

#include "tests/fuzz/weapons_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = weapons_fuzz::set_up("weapons_weaponry");
    if (!fuzz::write_file(f.dir + "weaponry.dat", data, size)) return 0;
    try {
        read_weaponry();
        if (weapon_data.empty() || weapon_data.size() > WEAPONRY_MAX_ROWS) __builtin_trap();
        for (const WeaponRow& row : weapon_data)
            if (std::memchr(row.name, '\0', sizeof row.name) == nullptr || row.type < 0 || row.type > 9 ||
                row.blast < 0 || row.blast > 10)
                __builtin_trap();
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    fuzz::write_file(f.dir + "weaponry.dat", weapons_fuzz::WEAPONRY, std::strlen(weapons_fuzz::WEAPONRY));
    try {
        read_weaponry();
    } catch (const objects_fuzz::ReaderStopped&) {
        __builtin_trap();
    }
    return 0;
}
