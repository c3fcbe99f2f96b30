// Runway light files: any file gives as many lights as it has whole entries
// (two numbers and a quoted name of a known shape) or ends in a fatal
// message; never an overrun, a wrapped position or a hang.
#include "tests/fuzz/scenery_lights_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = scenery_lights_fuzz::set_up("scenery_runway");
    if (!fuzz::write_file(f.dir + "fuzz.rwy", data, size)) return 0;
    const int32_t id = new_object(class_runway_lights);
    RecordBody body{};
    std::strcpy(body.text, ":LightDataFile fuzz.rwy ");
    body.size = static_cast<int32_t>(std::strlen(body.text));
    try {
        send2(id, getsym("fd_read"), reinterpret_cast<intptr_t>(&body));
        const RunwayLightsData* lights = runway_lights_data(id);
        // Two numbers and a quoted name take at least seven characters.
        if (lights != nullptr && lights->lights != nullptr && lights->lights->size() > size / 7 + 1) __builtin_trap();
        send2(id, getsym("height_change"), 1000);
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    scenery_lights_fuzz::tidy();
    return 0;
}
