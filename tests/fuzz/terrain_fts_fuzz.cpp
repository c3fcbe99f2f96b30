// .FTS files from outside through load_terrain_tile (see terrain_tile_fuzz.h).
#include "tests/fuzz/terrain_tile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { terrain_fuzz::run("FTS", data, size); return 0; }
