// Record bodies of waypoints, road pieces, ground objects, city lights and
// runway lights: any body of up to 1023 characters sets the fields or ends
// in a fatal message. The first byte picks the class.
#include "tests/fuzz/scenery_lights_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    scenery_lights_fuzz::set_up("scenery_light_records");
    if (size == 0) return 0;
    ClassRecord* classes[] = {class_wpt, class_road, class_groundob, class_citylite, class_colt, class_target};
    ClassRecord* c = classes[data[0] % (sizeof classes / sizeof classes[0])];
    RecordBody body{};
    body.size = static_cast<int32_t>(std::min<size_t>(size - 1, RECORD_BODY_MAX));
    std::memcpy(body.text, data + 1, static_cast<size_t>(body.size));
    body.text[body.size] = '\0';
    const int32_t id = new_object(c);
    try {
        send2(id, getsym("fd_read"), reinterpret_cast<intptr_t>(&body));
        // A piece read whole takes a hit.
        if (c == class_road) {
            const int32_t shell = new_object(class_target);
            send4(id, getsym("vk_hit"), shell, 1, 0);
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    scenery_lights_fuzz::tidy();
    return 0;
}
