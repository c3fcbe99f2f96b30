// Vortak world-file records and their flight-model file: the first byte
// picks the helicopter's name (Vortak1..Vortak6 or a wrong one) and whether
// the rest is the record body or the "pilot.dat" it names. Any input sets
// the fields within their ranges or ends in a fatal message.
#include <algorithm>
#include <cstddef>

#include "tests/fuzz/heli_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (heli_fuzz::set_up("heli_records"), true);
    (void)ready;
    if (size == 0) return 0;
    static const char* const names[8] = {"Vortak1", "Vortak2", "Vortak3", "Vortak4",
                                         "Vortak5", "Vortak6", "Vortak7", "Heli"};
    const char* name = names[data[0] & 7];
    const bool pilot_file = (data[0] & 8) != 0;
    const fuzz::Files& f = objects_fuzz::files("heli_records");
    try {
        if (pilot_file) {
            fuzz::write_file(f.dir + "pilot.dat", data + 1, size - 1);
            const char body[] = ":Type VORTAK 2 :Fmodel \"pilot.dat\" ";
            heli_fuzz::read_vortak(name, body, sizeof body - 1);
        } else {
            fuzz::write_file(f.dir + "pilot.dat", "\"version\" 1 \"pilot\" 1 \"autopilot_on\" 0", 38);
            heli_fuzz::read_vortak(name, reinterpret_cast<const char*>(data + 1), size - 1);
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    heli_fuzz::clear();
    return 0;
}
