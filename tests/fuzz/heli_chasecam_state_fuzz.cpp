// Chase camera snapshot text: any text loaded into the camera loads or is
// refused (0); a loaded camera then flies frames in every mode without
// leaving its ranges or running into undefined behaviour.
#include <cstddef>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "sim/heli/chasecam.h"
#include "tests/fuzz/heli_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (heli_fuzz::set_up("heli_chasecam_state"), init_chasecam_class(), true);
    (void)ready;
    static Symbol* load_state = getsym("load_state");
    static Symbol* special_update = getsym("special_update");
    static Symbol* change_mode = getsym("camera_change_mode");
    const fuzz::Files& f = objects_fuzz::files("heli_chasecam_state");
    frame_ms = 20;
    frame_delta = 2;
    FileHandle* in = nullptr;
    try {
        heli_fuzz::read_player();
        const int32_t camera = new_object(class_chasecam);
        if (fuzz::write_file(f.dir + "state.txt", data, size)) in = sfopen(f.path, "state.txt", "r");
        if (in != nullptr && send2(camera, load_state, reinterpret_cast<intptr_t>(in)) != 0) {
            const ChasecamData* c = chasecam_data(camera);
            if (c->offset_index < 0 || c->offset_index > 7 || c->changed < 0 || c->changed > 1) std::abort();
            for (const int32_t mode : {1, 2, 3, 4, 5, 6, 10, 11, 12}) {
                send2(camera, change_mode, mode);
                send1(camera, special_update);
                send1(camera, special_update);
            }
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    if (in != nullptr) sfclose(in);
    heli_fuzz::clear_player();
    heli_fuzz::clear();
    return 0;
}
