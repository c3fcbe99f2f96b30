// Rotate camera snapshot text: any text loaded into a Rotate loads or is
// refused (0); a loaded camera keeps its mode 0 or 1 and then turns (by the
// controls or aiming itself), drifts and takes the view for some frames,
// whatever object the text named, without undefined behaviour.
#include <cstddef>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "sim/common/flight_axes.h"
#include "sim/heli/track.h"
#include "tests/fuzz/heli_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (heli_fuzz::set_up("heli_rotate_state"), init_track_class(), init_rotate_class(), true);
    (void)ready;
    static Symbol* load_state = getsym("load_state");
    static Symbol* update = getsym("update");
    static Symbol* become_viewer = getsym("become_viewer");
    const fuzz::Files& f = objects_fuzz::files("heli_rotate_state");
    frame_ms = 20;
    frame_delta = 2;
    FileHandle* in = nullptr;
    try {
        heli_fuzz::read_player();
        const int32_t camera = new_object(class_rotate);
        if (fuzz::write_file(f.dir + "state.txt", data, size)) in = sfopen(f.path, "state.txt", "r");
        if (in != nullptr && send2(camera, load_state, reinterpret_cast<intptr_t>(in)) != 0) {
            const RotateData* r = rotate_data(camera);
            if (r->mode != ROTATE_MANUAL && r->mode != ROTATE_AUTOMATIC) std::abort();
            ControlX = static_cast<int32_t>(size * 601) % 32768;
            ControlY = -ControlX;
            ControlZ = ControlX / 2;
            for (int i = 0; i < 4; ++i) send1(camera, update);
            send1(camera, become_viewer);
            send1(camera, update);
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    if (in != nullptr) sfclose(in);
    ControlX = ControlY = ControlZ = 0;
    heli_fuzz::clear_player();
    heli_fuzz::clear();
    return 0;
}
