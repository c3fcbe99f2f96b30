// The rearm letter: any bytes of any length reach the receiver, which
// rearms only the local helicopter the letter names and refuses the rest.
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "sim/heli/countermeasures.h"
#include "sim/objects/letter_bytes.h"
#include "tests/fuzz/heli_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (heli_fuzz::set_up("heli_rearm_letter"), true);
    (void)ready;
    try {
        const char body[] = ":Type VORTAK 2 ";
        const int32_t heli = heli_fuzz::read_vortak("Vortak2", body, sizeof body - 1);
        // The letter as received, in a buffer of exactly its length.
        const std::vector<uint8_t> letter(data, data + size);
        const int32_t rearmed = rearm_letter_handler(letter.data(), static_cast<int32_t>(letter.size()));
        if (rearmed != 0 && (size < REARM_LETTER_LENGTH || rearmed != heli)) std::abort();
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    getsym("Vortak2")->value = make_int_value(0);
    heli_fuzz::clear();
    return 0;
}
