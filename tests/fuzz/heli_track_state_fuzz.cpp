// Track camera snapshot text: any text loaded into a Track or a TrackB loads
// or is refused (0); a loaded camera then follows, aims and takes the view
// for some frames, whatever object, offset and angles the text named,
// without undefined behaviour, keeping its angles 16-bit.
#include <cstddef>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "sim/heli/track.h"
#include "tests/fuzz/heli_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (heli_fuzz::set_up("heli_track_state"), init_track_class(), true);
    (void)ready;
    static Symbol* load_state = getsym("load_state");
    static Symbol* update = getsym("update");
    static Symbol* become_viewer = getsym("become_viewer");
    const fuzz::Files& f = objects_fuzz::files("heli_track_state");
    frame_ms = 20;
    frame_delta = 2;
    FileHandle* in = nullptr;
    try {
        heli_fuzz::read_player();
        // The text's first byte picks the class: Track or TrackB.
        const int32_t camera = new_object(size > 0 && (data[0] & 1) != 0 ? class_trackb : class_track);
        if (fuzz::write_file(f.dir + "state.txt", data, size)) in = sfopen(f.path, "state.txt", "r");
        if (in != nullptr && send2(camera, load_state, reinterpret_cast<intptr_t>(in)) != 0) {
            for (int i = 0; i < 3; ++i) {
                send1(camera, update);
                send1(camera, become_viewer);
            }
            const TrackData* t = track_data(camera);
            for (const int32_t angle : t->angles)
                if (angle < -32768 || angle > 32767) std::abort();
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    if (in != nullptr) sfclose(in);
    heli_fuzz::clear_player();
    heli_fuzz::clear();
    return 0;
}
