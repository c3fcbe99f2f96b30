// Saved state of aircraft and bombers: any text loaded into an Aircraft
// (with its shadows) or a Bomber (the first byte chooses) loads, is refused
// (0) or ends in a fatal message; what loads can be flown a frame.
#include <cstdlib>
#include <string>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/aircraft.h"
#include "sim/ai/bomber.h"
#include "sim/common/geometry.h"
#include "sim/objects/emitters.h"
#include "tests/fuzz/objects_fuzz.h"
#include "tools/shapetool/shape_model.h"

namespace {

// Prepares everything the classes look up before any input runs. The data files and shapes are
// written before the classes are set up, the mobile classes come before Aircraft and Bomber, and
// the id mark is last, so that later clean-up removes only objects made for an input.
void set_up() {
    const fuzz::Files& f = objects_fuzz::files("ai_air_state");
    fuzz::write_file(f.dir + "obj_list.dat", "\"OBJECT_LIST\" 0", 15);
    fuzz::write_file(f.dir + "grthreat.dat", "\"GR_THREAT_LIST\" 0", 18);
    // One flat triangle stands in for every shape by name, as the tests need shapes that load and
    // not their looks.
    shapekit::ShapeLevel level;
    level.range = 1000;
    level.points = {{-512, 0, -512}, {512, 0, -512}, {0, 0, 512}};
    level.polygons = {{0x20, {0, 1, 2}}};
    shapekit::ShapeModel model;
    model.levels.push_back(level);
    const std::string flat = shapekit::write_fsd(model);
    for (const char* name : {"genshad.fsd", "shad_c130.fsd", "c130_2.FSD", "invis.fsd"})
        fuzz::write_file(f.dir + name, flat.data(), flat.size());
    set_shape_dir(f.path);
    set_shape_texture_dir(f.path);
    setup_trig_tables();
    setup_objects();
    setup_world();
    build_random_table();
    init_a_world_class();
    init_a_mobile_class();
    init_object_sounds();
    init_Aircraft_class();
    init_Bomber_class();
    const AircraftType type{"CARGO", 1820, 1820, 600, 400, 150, 5460, 182, 91, 91, 300, "nil", "shad_c130.fsd"};
    // Three equal types make 0, 1 and 2 the valid type numbers, which the check after loading
    // relies on.
    set_aircraft_types({type, type, type});
    mark_object_ids();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (set_up(), true);
    (void)ready;
    if (size < 1) return 0;
    static Symbol* load_state = getsym("load_state");
    static Symbol* update = getsym("update");
    const fuzz::Files& f = objects_fuzz::files("ai_air_state");
    const bool bomber = (data[0] & 1) != 0;
    try {
        int32_t id = 0;
        if (bomber) {
            const int32_t target[3] = {1024000, 0, 1024000};
            // new_bomber may give 0, and the loading below is then skipped.
            id = new_bomber(0, target, 0);
        } else {
            id = new_object(class_aircraft);
            aircraft_data(id)->type = 1;
            send3(id, getsym("new_shadow"), reinterpret_cast<intptr_t>("shad_c130.fsd"), 0);
        }
        if (id != 0 && fuzz::write_file(f.dir + "state.txt", data + 1, size - 1)) {
            const fuzz::OpenFile in(f.path, "state.txt", "r");
            if (in.handle != nullptr) {
                // A result of 0 means the text was refused; the object is then neither checked nor
                // flown.
                if (send2(id, load_state, reinterpret_cast<intptr_t>(in.handle)) != 0) {
                    if (bomber) {
                        const BomberData* b = bomber_data(id);
                        // The abort turns a wrong value that was accepted into a crash the fuzzer
                        // reports.
                        if (b->profile != 0 && b->profile != 1) std::abort();
                    } else {
                        const AircraftData* a = aircraft_data(id);
                        if (a->type < 0 || a->type >= 3) std::abort();
                        // The last byte must be zero, or later use of the name as a string could
                        // run past the array.
                        if (a->ground_shape[sizeof a->ground_shape - 1] != '\0') std::abort();
                    }
                    send1(id, update);
                }
            }
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    // Reached after a normal end and after a ReaderStopped alike, so the next input starts with
    // the same objects.
    kill_all_objects();
    delete_objects_above_mark();
    return 0;
}
