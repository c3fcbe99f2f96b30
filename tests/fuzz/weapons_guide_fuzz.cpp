// "guide.dat" through its reader: any text gives a table or a fatal message,
// never a fault or a leak.
#include <cstddef>
#include <cstdint>

#include "sim/weapons/guidance.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = objects_fuzz::files("weapons_guide");
    if (!fuzz::write_file(f.dir + "guide.dat", data, size)) return 0;
    try {
        setup_guidance_systems("guide.dat");
        for (size_t i = 0; i < guidance_table.size(); ++i) (void)get_guidance_system(guidance_table[i].name);
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    free_guidance_systems();
    return 0;
}
