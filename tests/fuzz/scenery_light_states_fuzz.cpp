// Saved-state text of the light manager, fires, targets, waypoints, road
// pieces and ground objects: any text loads within the records it holds,
// refuses, or ends in a fatal message (a bad count of the light manager);
// the manager then runs a frame over what it read. The first byte picks
// the class.
#include "dunmoss/runtime/clock.h"
#include "tests/fuzz/scenery_lights_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = scenery_lights_fuzz::set_up("scenery_light_states");
    if (size == 0) return 0;
    ClassRecord* classes[] = {class_vk_light, class_conflag, class_target, class_wpt, class_road, class_groundob};
    ClassRecord* c = classes[data[0] % (sizeof classes / sizeof classes[0])];
    if (!fuzz::write_file(f.dir + "fuzz.sav", data + 1, size - 1)) return 0;
    const int32_t id = c == class_vk_light ? create_light_manager() : new_object(c);
    FileHandle* file = sfopen(f.path, "fuzz.sav", "r");
    if (file == nullptr) return 0;
    try {
        if (send2(id, getsym("load_state"), reinterpret_cast<intptr_t>(file)) != 0) {
            frame_delta = 5;
            send1(id, getsym(c == class_vk_light ? "special_update" : "update"));
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    sfclose(file);
    if (dynamic_light_manager() != 0) delete_object(dynamic_light_manager());
    scenery_lights_fuzz::tidy();
    return 0;
}
