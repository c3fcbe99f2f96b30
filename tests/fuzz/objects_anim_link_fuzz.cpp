// Animation link files: any file adds links to an Animate (names kept
// whole) or ends in a fatal message; never an overrun or a hang.
#include "tests/fuzz/objects_anim_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = objects_fuzz::set_up_animated("objects_anim_link");
    if (!fuzz::write_file(f.dir + "fuzz.lnk", data, size)) return 0;
    const int32_t id = new_object(class_animate);
    AnimateData* object = animate_data(id);
    object->amobile.mobile.world.shape = get_shape("crate.fsd");
    try {
        read_anim_file(object, "fuzz.lnk");
        for (const auto& link : object->links->items)
            if (link->name.empty() || link->playing == nullptr) __builtin_trap();
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    objects_fuzz::clear_animated();
    return 0;
}
