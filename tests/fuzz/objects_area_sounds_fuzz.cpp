// The area ambience sets ("utahsnds.dat" and its kind): any count and any
// entries fill only the 32 slots; sample names reach the cache's checks.
#include <cstring>

#include "dunmoss/sound/sstage.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objects_fuzz::run_reader("objects_area_sounds", "utahsnds.dat", data, size, [](FileHandle* file) {
        clear_sound_sample_cache();
        read_area_sound_set(file);
    });
    return 0;
}
