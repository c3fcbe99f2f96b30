// Cockpit snapshot text: any text loaded into a Cockpit loads or is refused
// (0); a loaded cockpit keeps its eye offset within its reach and then
// updates and draws for some frames in the virtual cockpit, whatever owner
// the text named, without undefined behaviour.
#include <cstddef>
#include <cstdlib>

#include "dunmoss/runtime/clock.h"
#include "sim/controls/controls.h"
#include "sim/heli/cockpit_local.h"
#include "tests/fuzz/heli_fuzz.h"
#include "tools/shapetool/cockpit_shapes.h"

namespace {

void write_cockpit_files(const fuzz::Files& f) {
    for (const shapekit::DemoFile& file : shapekit::plain_cockpit_shape_files())
        fuzz::write_file(f.dir + file.name, file.bytes.data(), file.bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (heli_fuzz::set_up("heli_cockpit_state"),
                               write_cockpit_files(objects_fuzz::files("heli_cockpit_state")), init_cockpit_class(),
                               true);
    (void)ready;
    static Symbol* load_state = getsym("load_state");
    static Symbol* special_update = getsym("special_update");
    static Symbol* draw = getsym("draw");
    const fuzz::Files& f = objects_fuzz::files("heli_cockpit_state");
    frame_ms = 20;
    frame_delta = 2;
    cockpit_view.state = cockpit_view.virtual_flag = 1;
    try {
        const int32_t player = heli_fuzz::read_player();
        set_viewer_object(player);
        const int32_t cockpit = new_object(class_cockpit);
        const bool written = fuzz::write_file(f.dir + "state.txt", data, size);
        const fuzz::OpenFile in(f.path, written ? "state.txt" : "missing.txt", "r");
        if (in.handle != nullptr && send2(cockpit, load_state, reinterpret_cast<intptr_t>(in.handle)) != 0) {
            const CockpitData* c = cockpit_data(cockpit);
            for (const int32_t v : c->eye_offset)
                if (v < -COCKPIT_EYE_REACH || v > COCKPIT_EYE_REACH) std::abort();
            for (int i = 0; i < 3; ++i) {
                send1(cockpit, special_update);
                send1(cockpit, draw);
            }
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    cockpit_view.state = cockpit_view.virtual_flag = 0;
    heli_fuzz::clear_player();
    heli_fuzz::clear();
    return 0;
}
