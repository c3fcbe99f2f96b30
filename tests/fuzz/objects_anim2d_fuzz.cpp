// Sprite definition files: any file gives a definition whose frame time is
// not negative, or ends in a fatal message; a sprite made from it plays its
// frames without an overrun.
#include "tests/fuzz/objects_anim_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = objects_fuzz::set_up_animated("objects_anim2d");
    if (!fuzz::write_file(f.dir + "fuzz.a2d", data, size)) return 0;
    try {
        const Anim2dDef* def = find_anim2d_def("fuzz.a2d");
        if (def->frame_time < 0) __builtin_trap();
        const int32_t parent = new_object(class_rock);
        attach_object(parent);
        const int32_t sprite = new_anim2d(parent, "fuzz.a2d");
        for (int frame = 0; frame < 20 && sprite != 0; ++frame) {
            draw_world_objects();
            update_world_objects();
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    objects_fuzz::clear_animated();
    return 0;
}
