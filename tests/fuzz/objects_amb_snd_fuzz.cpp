// "amb_snd.dat": any bytes fill the sixteen entries within their fields or
// end in the labelled reader's fatal message.
#include "sim/objects/game_sounds.h"
#include "tests/fuzz/objects_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    objects_fuzz::run_reader("objects_amb_snd", "amb_snd.dat", data, size, read_ambient_sounds);
    return 0;
}
