// .FTD files from outside through load_terrain_tile (see terrain_tile_fuzz.h).
#include "tests/fuzz/terrain_tile_fuzz.h"

// Hands each input to terrain_fuzz::run as an FTD file; both stop functions throw
// terrain_fuzz::Stopped, and message_box answers 1 without showing anything.
void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw terrain_fuzz::Stopped{}; }
void stop_titled(const char*, const char*, ...) { throw terrain_fuzz::Stopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    terrain_fuzz::run("FTD", data, size);
    return 0;
}
