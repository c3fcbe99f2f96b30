// An enemy helicopter's snapshot text through load_state: after a
// well-formed A_mobile part, any text loads a state the helicopter can save
// again, or is refused (answer 0 or a fatal message), without a fault; a
// target that is not listed is none.
#include <cstdlib>
#include <string>

#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/eniheli_local.h"
#include "sim/common/geometry.h"
#include "sim/objects/emitters.h"
#include "tests/fuzz/ai_eniheli_fuzz.h"

namespace {

// Builds a snapshot prefix once, then loads that prefix plus the input into a new helicopter on
// each run. The prefix is what class_a_mobile alone saves for a fresh helicopter, so the input
// takes over where that part ends. The classes have to be set up before the first object is made,
// and the ids are marked between the two, so that the clean-up after a run removes only objects
// made since. A load that answers the object's id is saved again; another answer is a refusal and
// passes.
std::string set_up() {
    const fuzz::Files& f = eniheli_fuzz::set_up("ai_eniheli_state");
    setup_trig_tables();
    setup_objects();
    setup_world();
    build_random_table();
    init_a_world_class();
    init_a_mobile_class();
    init_object_sounds();
    init_Eniheli_class();
    mark_object_ids();
    const int32_t id = new_object(class_eniheli);
    FileHandle* out = sfopen(f.path, "part.txt", "w");
    class_send2(class_a_mobile, id, getsym("save_state"), reinterpret_cast<intptr_t>(out));
    sfclose(out);
    delete_object(id);
    FileHandle* in = sfopen(f.path, "part.txt", "r");
    std::string text;
    for (int c = sfgetc(in); c >= 0; c = sfgetc(in)) text += static_cast<char>(c);
    sfclose(in);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string prefix = set_up();
    static Symbol* load_state = getsym("load_state");
    static Symbol* save_state = getsym("save_state");
    const fuzz::Files& f = objects_fuzz::files("ai_eniheli_state");
    std::string text = prefix;
    text.append(reinterpret_cast<const char*>(data), size);
    if (!fuzz::write_file(f.dir + "state.txt", text.data(), text.size())) return 0;
    add_eniheli_target(1, 1);
    const int32_t id = new_object(class_eniheli);
    FileHandle* in = sfopen(f.path, "state.txt", "r");
    try {
        char class_name[32];
        // The prefix still starts with the class name, so that token is taken off before
        // load_state reads on.
        sfread_token(in, class_name, sizeof class_name);
        if (send2(id, load_state, reinterpret_cast<intptr_t>(in)) == id) {
            const EniheliData* e = eniheli_data(id);
            // Target 1 is the only one listed above, so text naming, say, 7 has to end as 0.
            if (e->target != 0 && e->target != 1) std::abort();
            FileHandle* out = sfopen(f.path, "again.txt", "w");
            send2(id, save_state, reinterpret_cast<intptr_t>(out));
            sfclose(out);
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    // Reached after a refusal or a fatal message too, so the handle is opened outside the try.
    sfclose(in);
    kill_all_objects();
    delete_objects_above_mark();
    free_eniheli_targets();
    return 0;
}
