// Record bodies and state text of the animated and wreck classes: the first
// byte picks the class (Animate, Anim2d, Dead, Rock, Dieing, Debris) and
// whether the rest is a world-file record body or load_state text; either
// fills the object or ends in a fatal message, then the object is drawn
// and updated a few frames without an overrun.
#include <algorithm>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/worldfile.h"
#include "tests/fuzz/objects_anim_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Files& f = objects_fuzz::set_up_animated("objects_anim_state");
    static Symbol* fd_read = getsym("fd_read");
    static Symbol* load_state = getsym("load_state");
    if (size == 0) return 0;
    ClassRecord* const classes[] = {class_animate, class_anim2d, class_dead, class_rock, class_dieing, class_debris};
    ClassRecord* c = classes[(data[0] >> 1) % 6];
    const int32_t id = new_object(c);
    world_data(id)->shape = get_shape("crate.fsd");
    try {
        if (data[0] & 1) {
            RecordBody body{};
            body.size = static_cast<int32_t>(std::min<size_t>(size - 1, RECORD_BODY_MAX));
            std::memcpy(body.text, data + 1, static_cast<size_t>(body.size));
            send2(id, fd_read, reinterpret_cast<intptr_t>(&body));
        } else if (fuzz::write_file(f.dir + "fuzz.state", data + 1, size - 1)) {
            FileHandle* in = sfopen(f.path, "fuzz.state", "r");
            if (in != nullptr) {
                try {
                    send2(id, load_state, reinterpret_cast<intptr_t>(in));
                } catch (...) {
                    sfclose(in);
                    throw;
                }
                sfclose(in);
            }
        }
        attach_object(id);
        for (int frame = 0; frame < 3; ++frame) {
            draw_world_objects();
            update_world_objects();
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    objects_fuzz::clear_animated();
    return 0;
}
