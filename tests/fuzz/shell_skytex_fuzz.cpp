// "skytex.dat" from outside (see sky_fuzz.h).
#include "tests/fuzz/sky_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sky_fuzz::run(false, data, size);
    return 0;
}
